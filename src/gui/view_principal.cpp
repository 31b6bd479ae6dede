/*
 * Main window laid out as a wizard: five database pages, a conversion page and a result page
 * stacked in order. The footer's Voltar and Próximo step through them. Próximo first connects the
 * current page's database and advances only if that succeeds; opening the web database also loads
 * the municipality list. The conversion driver is given this window and reports through its log,
 * title, progress and message methods, which post their widget work to the GUI thread. While a run
 * is under way, FEmConversao and the disabled controls keep the connections and the municipality
 * fixed until RunEnded shows the result page.
 */
#include "gui/view_principal.h"

#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "gui/gui_thread.h"
#include "gui/markup.h"
#include "gui/messages.h"
#include "gui/operator_guide.h"
#include "gui/pagina_resultado.h"
#include "gui/painel_diagnostico.h"
#include "gui/program_version.h"
#include "gui/remembered_connections.h"
#include "gui/view_principal_texts.h"
#include "run/connection_failure.h"
#include "run/explicacao_erro.h"
#include "run/conversion_driver.h"
#include "run/run_config.h"
#include "run/estado_conversao.h"
#include "run/run_record.h"
#include "run/web_targets.h"
#include "services/service_list.h"

namespace qor::gui {
namespace {

#ifdef Q_OS_WIN
// Default folder for the database files when a page has no remembered connection. It ends with a
// separator because the page's file name is appended directly.
constexpr const char* kPastaPadrao = "C:\\Morvaleq\\Conversores\\QOR\\";
#else
constexpr const char* kPastaPadrao = "/opt/Morvaleq/Conversores/QOR/";
#endif

// One row per database page: its object name, the kind that gives its heading and its connection,
// its texts, and the object names of its widgets and default file.
struct PageSpec {
    const char* name;
    TDatabaseKind kind;  // its name is the page's heading
    const char* instruction;
    const char* warning_subject;  // the shared database the red warning names, if any
    const char* path_field;
    const char* user_field;
    const char* password_field;
    const char* port_field;
    const char* picker;
    const char* default_file;
};

// The order must follow the Page values from tbsDesktop up to tbsConversao, because
// BuildDatabasePage and LoadConfiguration index this array (and kConfigSections) by page number.
const PageSpec kPages[] = {
    {"tbsDesktop", TDatabaseKind::Desktop, texts::kInstrucaoDesktop, nullptr, "edtBaseDektop", "edtDskpUserFB",
     "edtDskpSenhaFB", "edtDskpPortFB", "btnBancoDesktop", "QOR_DESKTOP.FDB"},
    {"tbsDesktopFoto", TDatabaseKind::Fotos, texts::kInstrucaoFotos, nullptr, "edtBaseFotos", "edtFtsUserFB",
     "edtFtsSenhaFB", "edtFtsPortFB", "btnLoadBaseFts", "QOR_FOTOS.FDB"},
    {"tbsWeb", TDatabaseKind::Web, texts::kInstrucaoWeb, nullptr, "edtBaseWeb", "edtWebUserFB", "edtWebSenhaFB",
     "edtWebPortFB", "btnLoadBaseWeb", "QOR.FDB"},
    {"tbsFileserver", TDatabaseKind::FileServer, texts::kInstrucaoFileserver, texts::kBancoArquivos,
     "edtBaseFileserver", "edtFlsUserFB", "edtFlsSenhaFB", "edtFlsPortFB", "btnLoadBaseFileserver", "FILESERVER.FDB"},
    {"tbsPapyrant", TDatabaseKind::Papyrant, texts::kInstrucaoPapyrant, texts::kBancoUsuarios, "edtBaseFluxo",
     "edtFlxUserFB", "edtFlxSenhaFB", "edtFlxPortFB", "btnLoadBaseFluxo", "MORVALEQDOC.FDB"},
};

// The configuration's sections, in page order.
const ConnectionConfig RunConfig::*const kConfigSections[] = {&RunConfig::desktop, &RunConfig::fotos, &RunConfig::web,
                                                              &RunConfig::fileserver, &RunConfig::papyrant};

constexpr const char* kGrey = "#4A4A4A";
constexpr const char* kTeal = "#006060";

// Stored texts use the markup RichTextFromMarkup converts. The format is set to rich text
// explicitly rather than left for Qt to guess.
QLabel* RichLabel(const QString& stored, QWidget* parent) {
    auto* label = new QLabel(RichTextFromMarkup(stored), parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    return label;
}

QLabel* PageHeading(const char* heading, QWidget* parent) {
    return RichLabel(QString(texts::kFormatoTituloPagina).arg(heading), parent);
}

// Draws the footer logo at run time: a 40×40 antialiased rounded square with a white bold letter,
// so no image file is needed.
QPixmap ProductLogo() {
    QPixmap logo(40, 40);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kTeal));
    painter.drawRoundedRect(logo.rect(), 8, 8);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(26);
    painter.setFont(font);
    painter.drawText(logo.rect(), Qt::AlignCenter, "Q");
    return logo;
}

// Lines a text takes in the log list.
std::size_t LinesOf(const QString& text) { return 1 + static_cast<std::size_t>(text.count('\n')); }

// The driver's line for a service that starts.
constexpr const char* kConvertendo = "Convertendo: ";
// Progress is shown in thousandths, so that any row count fits the bar.
constexpr int kProgressSteps = 1000;

// Whole seconds since the timer started; the division truncates, so 1999 ms shows as 1 s.
QString Elapsed(const QElapsedTimer& since) {
    return QString::fromStdString(FormatarDuracao(std::chrono::seconds(since.elapsed() / 1000)));
}

// Turns CRLF, then any lone CR, into \n. CRLF goes first, because replacing CR alone would leave
// "\n\n" and count one line too many in LinesOf.
QString LogText(const std::string& line) {
    QString text = QString::fromStdString(line);
    text.replace("\r\n", "\n").replace('\r', '\n');
    return text;
}

// Runs a file dialog; the file chosen, or nothing when it was cancelled.
std::optional<QString> PickFile(QFileDialog& dialog) {
    // The dialog may be reused, so an earlier selection can still be there. The result only counts
    // when this exec was accepted.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Qt's dialog can close with its file-name completer's list still open;
    // that list would take the window's next click and keys.
    for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (edit->completer()) edit->completer()->popup()->hide();
    const QStringList files = dialog.selectedFiles();
    if (!accepted || files.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(files.first());
}

// The online manual when the build names one; otherwise the operator's
// guide that ships with the program.
bool HasOnlineManual() { return QOR_MANUAL_URL[0] != '\0'; }

QString FromConfig(const std::string& text) { return QString::fromStdString(text); }

// The title before a run adds the municipality to it.
std::string BaseTitle() { return std::string(texts::kTitulo) + " - Versão: " + ProgramVersion().toStdString(); }

}  // namespace

// FServices starts as the full ServiceList and the opener as the desktop's default handler;
// SetServices and SetUrlOpener replace them.
TViewPrincipal::TViewPrincipal(QWidget* parent)
    : QWidget(parent, Qt::Window),
      FProvider(std::make_unique<TProviderConnection>()),
      FServices(ServiceList()),
      FUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setObjectName("ViewPrincipal");
    SetTitle(BaseTitle());
    resize(703, 634);
    setMinimumSize(600, 560);

    FFileDialog = new QFileDialog(this, texts::kTituloDialogoArquivo);
    FFileDialog->setFileMode(QFileDialog::ExistingFile);
    FFileDialog->setNameFilters({texts::kFiltroBancos, texts::kFiltroTodos});
    // btnLoadBaseClick calls FFilePicker, which by default runs the shared file dialog built
    // above.
    FFilePicker = [this] { return RunFileDialog(); };

    pgcPrincipal = new QStackedWidget(this);
    pgcPrincipal->setObjectName("pgcPrincipal");
    // Pages are added in Page order, so a Page value is also its stack index; CurrentPage and
    // ShowPage rely on that.
    for (int page = tbsDesktop; page < tbsConversao; ++page) {
        pgcPrincipal->addWidget(BuildDatabasePage(static_cast<Page>(page)));
    }
    pgcPrincipal->addWidget(BuildConversionPage());
    // The result page is created without a parent, and addWidget on the stack reparents it. Its
    // opener forwards to FUrlOpener at call time, so a later SetUrlOpener also applies here.
    FResultado = new TPaginaResultado([this](const QUrl& url) { FUrlOpener(url); });
    connect(FResultado, &TPaginaResultado::NovaConversao, this, &TViewPrincipal::btnNovaConversaoClick);
    pgcPrincipal->addWidget(FResultado);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildHeader());
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    body->addWidget(pgcPrincipal);
    layout->addLayout(body, 1);
    layout->addWidget(BuildFooter());

    // Called only after BuildFooter, because ShowPage sets lblPasso, btnVoltar and btnProximo.
    ShowPage(tbsDesktop);
    FDriver = std::make_unique<TConversionDriver>(*FProvider, *this, FServices, std::filesystem::current_path(),
                                                  TConciliar::Sim);
    // FRelogio refreshes the status line four times a second while a run is under way.
    FRelogio = new QTimer(this);
    FRelogio->setInterval(250);
    connect(FRelogio, &QTimer::timeout, this, &TViewPrincipal::ShowStatus);
    // While a stop is pending, FParada repeats the interrupt request every 100 ms until RunEnded
    // stops it.
    FParada = new QTimer(this);
    FParada->setInterval(100);
    connect(FParada, &QTimer::timeout, this, [this] { FDriver->Interromper(); });

    // Centres the window on the primary screen's available area, if there is a primary screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// Rebuilds the driver so that it holds the new service list, since the driver is given FServices
// at construction.
void TViewPrincipal::SetServices(std::vector<TServiceFactory> AServices) {
    FServices = std::move(AServices);
    FDriver = std::make_unique<TConversionDriver>(*FProvider, *this, FServices);
}

void TViewPrincipal::SetUrlOpener(UrlOpener opener) { FUrlOpener = std::move(opener); }

// Resetting here destroys the driver before any member is destroyed, whatever order the members
// are declared in.
TViewPrincipal::~TViewPrincipal() {
    // The run uses the provider's connections until it ends.
    FDriver.reset();
}

// A plain QWidget paints its Window palette colour only with autoFillBackground set, so both are
// needed for the white band.
QWidget* TViewPrincipal::BuildHeader() {
    auto* band = new QWidget(this);
    band->setObjectName("pnlCabecalho");
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, Qt::white);
    band->setPalette(palette);
    band->setMinimumHeight(86);

    auto* heading = RichLabel(texts::kCabecalho, band);
    auto* line = new QLabel(texts::kSubtituloCabecalho, band);
    line->setStyleSheet(QString("color:%1").arg(kGrey));
    line->setWordWrap(true);
    // The href is never opened as an address: linkActivated calls llblManualLinkClick, which
    // chooses the online manual or the local guide.
    auto* link = new QLabel(QString("<a href=\"manual\">%1</a>").arg(texts::kManual), band);
    link->setObjectName("llblManual");
    link->setTextFormat(Qt::RichText);
    connect(link, &QLabel::linkActivated, this, [this] { llblManualLinkClick(); });

    auto* text = new QVBoxLayout;
    text->addWidget(heading);
    text->addWidget(line);
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(24, 10, 24, 10);
    layout->addLayout(text, 1);
    layout->addWidget(link, 0, Qt::AlignRight | Qt::AlignTop);
    return band;
}

// Footer band with the logo, step label and navigation buttons, at a fixed 64 px height so page
// changes do not move it.
QWidget* TViewPrincipal::BuildFooter() {
    auto* band = new QWidget(this);
    band->setObjectName("pnlRodape");
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, QColor("#E9EEEE"));
    band->setPalette(palette);
    band->setFixedHeight(64);

    auto* logo = new QLabel(band);
    logo->setPixmap(ProductLogo());
    auto* product = new QLabel("QOR", band);
    product->setStyleSheet(QString("color:%1; font-size:20pt; font-weight:bold").arg(kTeal));
    lblPasso = new QLabel(band);
    lblPasso->setObjectName("lblPasso");
    lblPasso->setStyleSheet(QString("color:%1").arg(kGrey));
    btnVoltar = new QPushButton(texts::kVoltar, band);
    btnVoltar->setObjectName("btnVoltar");
    btnProximo = new QPushButton(texts::kProximo, band);
    btnProximo->setObjectName("btnProximo");
    btnProximo->setDefault(true);
    connect(btnVoltar, &QPushButton::clicked, this, &TViewPrincipal::btnVoltarClick);
    connect(btnProximo, &QPushButton::clicked, this, &TViewPrincipal::btnProximoClick);

    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(24, 10, 24, 10);
    layout->addWidget(logo);
    layout->addWidget(product);
    layout->addStretch(1);
    layout->addWidget(lblPasso);
    layout->addSpacing(16);
    layout->addWidget(btnVoltar);
    layout->addWidget(btnProximo);
    return band;
}

// Builds one database page from its kPages row and records its fields in FPages[index]. Connect,
// FieldChanged and LoadConfiguration later work through those fields.
QWidget* TViewPrincipal::BuildDatabasePage(Page index) {
    const PageSpec& spec = kPages[index];
    auto* page = new QWidget;
    page->setObjectName(spec.name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageHeading(KindName(spec.kind), page));
    layout->addWidget(RichLabel(spec.instruction, page));
    if (spec.warning_subject) {
        layout->addSpacing(8);
        layout->addWidget(RichLabel(QString(texts::kFormatoAviso).arg(spec.warning_subject), page));
    }
    layout->addSpacing(16);

    DatabasePage& fields = FPages[index];
    fields.kind = spec.kind;
    fields.name = spec.name;
    // The page holds a pointer into the provider's connection of its kind, so FProvider must
    // outlive the pages.
    fields.connection = &KindConnection(*FProvider, spec.kind);
    auto field = [page](const char* name) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(name);
        return edit;
    };
    fields.path = field(spec.path_field);
    fields.user = field(spec.user_field);
    fields.password = field(spec.password_field);
    fields.password->setEchoMode(QLineEdit::Password);
    fields.port = field(spec.port_field);
    fields.port->setMaximumWidth(120);
    // Rejects ports outside 1 to 65535. An empty field is still allowed; Connect checks emptiness
    // first and then leaves the port to the client's default.
    fields.port->setValidator(new QIntValidator(1, 65535, fields.port));
    // A remembered path, user and port fill the fields. RememberConnection does not store the
    // password, so the password field always starts empty. With nothing remembered, only the path
    // is filled, with the default folder plus the page's file name.
    if (const auto remembered = RecallConnection(spec.name)) {
        fields.path->setText(remembered->path);
        fields.user->setText(remembered->user);
        fields.port->setText(remembered->port);
    } else {
        fields.path->setText(QDir::toNativeSeparators(QString(kPastaPadrao) + spec.default_file));
    }
    // An edit to any of the four fields closes the page's open connection, so the next Próximo
    // reconnects with the edited values.
    for (QLineEdit* edit : {fields.path, fields.user, fields.password, fields.port}) {
        connect(edit, &QLineEdit::textChanged, this, [this, index] { FieldChanged(FPages[index]); });
    }

    auto* picker = new QPushButton("...", page);
    picker->setObjectName(spec.picker);
    picker->setFixedWidth(36);
    // index is captured by value, so each picker fills its own page's path.
    connect(picker, &QPushButton::clicked, this, [this, index] { btnLoadBaseClick(index); });
    auto* path_row = new QHBoxLayout;
    path_row->addWidget(fields.path, 1);
    path_row->addWidget(picker);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->addRow(texts::kArquivo, path_row);
    form->addRow(texts::kUsuario, fields.user);
    form->addRow(texts::kSenha, fields.password);
    form->addRow(texts::kPorta, fields.port);
    layout->addLayout(form);
    // Only the first page offers loading a configuration, since the file fills every page.
    if (index == tbsDesktop) {
        // The same file the command line reads fills all five pages at once.
        auto* load = new QPushButton(texts::kCarregarConfiguracao, page);
        load->setObjectName("btnCarregarConfiguracao");
        connect(load, &QPushButton::clicked, this, [this] {
            QFileDialog dialog(this, texts::kTituloDialogoConfiguracao, QString(), texts::kFiltroConfiguracao);
            dialog.setFileMode(QFileDialog::ExistingFile);
            if (const auto file = PickFile(dialog)) LoadConfiguration(*file);
        });
        layout->addSpacing(8);
        layout->addWidget(load, 0, Qt::AlignLeft);
    }
    layout->addStretch(1);
    return page;
}

QWidget* TViewPrincipal::BuildConversionPage() {
    auto* page = new QWidget;
    page->setObjectName("tbsConversao");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageHeading("Iniciar Conversão", page));
    layout->addWidget(RichLabel(texts::kInstrucaoConversao, page));
    layout->addSpacing(16);
    layout->addWidget(new QLabel(texts::kMunicipio, page));

    dblkpcbbMunicipio = new QComboBox(page);
    dblkpcbbMunicipio->setObjectName("dblkpcbbMunicipio");
    dblkpcbbMunicipio->setMaxVisibleItems(12);
    // Some styles drop every row down around the current one, covering the
    // window; as a plain list the popup keeps to 12 rows and scrolls.
    dblkpcbbMunicipio->setStyleSheet("QComboBox { combobox-popup: 0; }");
    connect(dblkpcbbMunicipio, &QComboBox::activated, this, &TViewPrincipal::dblkpcbbMunicipioClick);
    btnConverter = new QPushButton(texts::kConverter, page);
    btnConverter->setObjectName("btnConverter");
    connect(btnConverter, &QPushButton::clicked, this, &TViewPrincipal::btnConverterClick);
    // Hidden until OferecerRetomada finds an unfinished run for this web database.
    btnContinuar = new QPushButton("Continuar", page);
    btnContinuar->setObjectName("btnContinuar");
    btnContinuar->hide();
    connect(btnContinuar, &QPushButton::clicked, this, &TViewPrincipal::btnContinuarClick);
    btnInterromper = new QPushButton(texts::kInterromper, page);
    btnInterromper->setObjectName("btnInterromper");
    btnInterromper->hide();
    connect(btnInterromper, &QPushButton::clicked, this, &TViewPrincipal::btnInterromperClick);
    auto* row = new QHBoxLayout;
    row->addWidget(dblkpcbbMunicipio, 1);
    row->addWidget(btnConverter);
    row->addWidget(btnContinuar);
    row->addWidget(btnInterromper);
    layout->addLayout(row);
    lblRetomada = new QLabel(page);
    lblRetomada->setObjectName("lblRetomada");
    lblRetomada->setWordWrap(true);
    lblRetomada->hide();
    layout->addWidget(lblRetomada);
    // The panel diagnoses through the same provider as the run and keeps its folders under the
    // current working directory.
    FDiagnostico = new TPainelDiagnostico(*FProvider, std::filesystem::current_path(),
                                          [this](const QUrl& url) { FUrlOpener(url); }, page);
    layout->addWidget(FDiagnostico);

    mmoLog = new QPlainTextEdit(page);
    mmoLog->setObjectName("mmoLog");
    mmoLog->setReadOnly(true);
    mmoLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(mmoLog, 1);

    lblAndamento = new QLabel(page);
    lblAndamento->setObjectName("lblAndamento");
    pbServico = new QProgressBar(page);
    pbServico->setObjectName("pbServico");
    pbServico->setRange(0, kProgressSteps);
    pbServico->setFixedWidth(260);
    auto* status = new QHBoxLayout;
    status->addWidget(lblAndamento, 1);
    status->addWidget(pbServico);
    layout->addLayout(status);
    // Hidden until StartStatus shows the label; the bar appears only once Progress reports for the
    // current service.
    lblAndamento->hide();
    pbServico->hide();
    return page;
}

TViewPrincipal::Page TViewPrincipal::CurrentPage() const { return static_cast<Page>(pgcPrincipal->currentIndex()); }

// Only pages up to tbsConversao are steps, so the result page hides the step label and both
// buttons. Próximo is disabled on the conversion page, where Converter starts the run instead.
// With five database pages before it, the third page reads step 3 of 6.
void TViewPrincipal::ShowPage(Page page) {
    pgcPrincipal->setCurrentIndex(page);
    const bool step = page <= tbsConversao;
    lblPasso->setVisible(step);
    lblPasso->setText(QString(texts::kFormatoPasso).arg(page + 1).arg(tbsConversao + 1));
    btnVoltar->setVisible(step && page != tbsDesktop);
    btnProximo->setVisible(step);
    btnProximo->setEnabled(page < tbsConversao);
}

std::vector<TWebTarget> TViewPrincipal::WebTargets() { return RunWebTargets(*FProvider, FServices); }

// Returns at once if the connection is already open, so stepping back and forth does not
// reconnect. Otherwise it checks the port, copies the four fields into the connection's
// parameters, opens it, then asks KindRefusal whether this database is the expected kind. Any
// refusal closes it again.
bool TViewPrincipal::Connect(DatabasePage& page) {
    db::Connection& connection = *page.connection;
    if (connection.IsOpen()) return true;
    if (!page.port->text().isEmpty() && !page.port->hasAcceptableInput()) {
        gui::ShowMessage(MessageKind::Error,
                         QString("A porta do banco %1 deve ser um número de 1 a 65535.").arg(KindName(page.kind)));
        return false;
    }
    auto copy = [&](const char* name, const QLineEdit* field) {
        // An empty field removes the parameter: the client's default applies.
        connection.Params().Set(name, field->text().toStdString());
    };
    copy("User_Name", page.user);
    copy("Password", page.password);
    copy("Port", page.port);
    copy("Database", page.path);
    try {
        connection.Open();
    } catch (const std::exception& e) {
        gui::ShowMessage(MessageKind::Error,
                         QString::fromStdString(ConnectionFailureMessage(KindName(page.kind), connection.Params(), e)));
        return false;
    }
    // A failure while checking is treated like a refusal: the connection is closed and the
    // operator sees the error's text.
    std::optional<std::string> refusal;
    try {
        refusal = KindRefusal(connection, page.kind, WebTargets());
    } catch (const std::exception& e) {
        refusal = TextoParaOperador(e);
    }
    if (refusal) {
        Disconnect(page);
        gui::ShowMessage(MessageKind::Error, QString::fromStdString(*refusal));
        return false;
    }
    // The municipality list is loaded once, after whichever page first leaves the web database
    // open. A failure closes the web connection and blocks the step.
    if (FProvider->ConWeb.IsOpen() && !FProvider->qryConMunicipio.Active() && !LoadMunicipios()) return false;
    // Remembered only after every check passed, so a rejected path is not offered at the next
    // start.
    RememberConnection(page.name, {page.path->text(), page.user->text(), page.port->text()});
    return true;
}

void TViewPrincipal::Disconnect(DatabasePage& page) {
    if (page.kind == TDatabaseKind::Web) {
        // The municipality chosen belonged to this database.
        FProvider->CloseWeb();
        ForgetMunicipios();
    } else {
        page.connection->Close();
    }
}

// Closing on any change keeps an open connection matched to the values shown in its fields.
void TViewPrincipal::FieldChanged(DatabasePage& page) {
    if (page.connection->IsOpen()) Disconnect(page);
}

// Opens the municipality query and fills the combo. Any exception closes the web connection and
// reports the path it was opened with.
bool TViewPrincipal::LoadMunicipios() {
    try {
        FProvider->OpenMunicipios();
        FillMunicipios();
        return true;
    } catch (const std::exception& e) {
        // Closed again, so that the next "Próximo" on its page opens the
        // corrected path.
        const std::string path = FProvider->ConWeb.Params().Get("Database").value_or("");
        Disconnect(FPages[tbsWeb]);
        gui::ShowMessage(MessageKind::Error,
                         QString("O banco informado como QOR Web (%1) não tem a lista de municípios do QOR Web.\n"
                                 "Verifique se o caminho aponta para o banco do QOR Web.\n\n%2")
                             .arg(QString::fromStdString(path), QString::fromStdString(TextoParaOperador(e))));
        return false;
    }
}

// Items are added in query order, so combo row i is query record i; dblkpcbbMunicipioClick relies
// on that when it calls MoveTo. Each item keeps id_mun as its data. Afterwards the query is
// rewound and the combo left with no selection until the operator or the configuration picks one.
void TViewPrincipal::FillMunicipios() {
    TQuery& list = FProvider->qryConMunicipio;
    dblkpcbbMunicipio->clear();
    for (list.First(); !list.Eof(); list.Next()) {
        dblkpcbbMunicipio->addItem(QString::fromStdString(list.FieldByName("descricao_mun").AsString()),
                                   list.FieldByName("id_mun").AsInteger());
    }
    list.First();
    dblkpcbbMunicipio->setCurrentIndex(-1);
    ChooseConfiguredMunicipio();
}

// Also resets the provider's chosen municipality to 0, so a closed web database leaves none
// chosen.
void TViewPrincipal::ForgetMunicipios() {
    dblkpcbbMunicipio->clear();
    FProvider->SetMunicipio(0);
}

// Does nothing until both a configured municipality and a loaded list exist. FillMunicipios and
// LoadConfiguration both call it, so whichever comes second makes the choice. A numeric id is
// matched against item data, and a name against item text, exactly.
void TViewPrincipal::ChooseConfiguredMunicipio() {
    if (std::holds_alternative<std::monostate>(FMunicipioConfigurado) || dblkpcbbMunicipio->count() == 0) return;
    const auto* id = std::get_if<std::int64_t>(&FMunicipioConfigurado);
    const int index = id ? dblkpcbbMunicipio->findData(static_cast<int>(*id))
                         : dblkpcbbMunicipio->findText(FromConfig(std::get<std::string>(FMunicipioConfigurado)),
                                                       Qt::MatchExactly);
    if (index < 0) {
        gui::ShowMessage(MessageKind::Error,
                         QString("O município %1 da configuração não está na lista de municípios do QOR Web. "
                                 "Escolha o município na lista.")
                             .arg(id ? QString::number(*id)
                                     : "\"" + FromConfig(std::get<std::string>(FMunicipioConfigurado)) + "\""));
        return;
    }
    dblkpcbbMunicipio->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so the handler is called directly to move the query
    // and set the municipality.
    dblkpcbbMunicipioClick(index);
}

// A file that fails to load leaves every field as it was. Otherwise each field whose text changes
// fires textChanged, so FieldChanged closes that page's open connection before its new values are
// used.
void TViewPrincipal::LoadConfiguration(const QString& file) {
    RunConfig config;
    try {
        config = LoadConfig(file.toStdString());
    } catch (const std::exception& e) {
        gui::ShowMessage(MessageKind::Error,
                         QString("A configuração não pôde ser carregada: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    for (int page = tbsDesktop; page < tbsConversao; ++page) {
        const ConnectionConfig& section = config.*kConfigSections[page];
        DatabasePage& fields = FPages[page];
        fields.path->setText(FromConfig(section.path));
        fields.user->setText(FromConfig(section.user));
        fields.password->setText(FromConfig(section.password));
        // An unset port leaves the field empty, so the client's default applies.
        fields.port->setText(section.port ? QString::number(*section.port) : QString());
    }
    // Kept in FMunicipioConfigurado so that a list loaded later, when the web page connects, still
    // applies it.
    FMunicipioConfigurado = config.municipio;
    ChooseConfiguredMunicipio();
}

// Advances only from a step page and only after its database connected. Arriving at the conversion
// page also checks for a run to resume.
void TViewPrincipal::btnProximoClick() {
    const Page page = CurrentPage();
    if (page >= tbsConversao) return;
    if (!Connect(FPages[page])) return;
    ShowPage(static_cast<Page>(page + 1));
    if (page + 1 == tbsConversao) OferecerRetomada();
}

// Looks up the last run recorded under the current folder for this web database path; any state
// whose result is not "sucesso" counts as resumable. For example, a run stopped in a service with
// 3 services confirmed is described with that service's name and "3 serviço(s) confirmado(s)".
void TViewPrincipal::OferecerRetomada() {
    const auto web = FProvider->ConWeb.Params().Get("Database").value_or("");
    const auto estado = UltimaConversao(std::filesystem::current_path(), web);
    const bool retomavel = estado && estado->resultado != "sucesso";
    btnContinuar->setVisible(retomavel);
    btnContinuar->setEnabled(retomavel);
    lblRetomada->setVisible(retomavel);
    if (!retomavel) return;
    QString texto = QString("A conversão registrada em %1 nesta base web não terminou")
                        .arg(QString::fromStdString(estado->pasta.filename().string()));
    if (!estado->servico.empty()) texto += QString(": parou no serviço %1").arg(QString::fromStdString(estado->servico));
    texto += QString(", com %1 serviço(s) confirmado(s). Corrigida a causa, \"Continuar\" a retoma de onde parou, "
                     "sem restaurar nenhuma base; para abandoná-la, use o recover.")
                 .arg(estado->confirmados.size());
    lblRetomada->setText(texto);
}

// Back does nothing on the first page, on the result page or during a run.
void TViewPrincipal::btnVoltarClick() {
    const Page page = CurrentPage();
    if (page == tbsDesktop || page > tbsConversao || FEmConversao) return;
    ShowPage(static_cast<Page>(page - 1));
}

std::optional<QString> TViewPrincipal::RunFileDialog() { return PickFile(*FFileDialog); }

void TViewPrincipal::btnLoadBaseClick(Page page) {
    // A cancelled dialog leaves the field and the connection as they were;
    // a new path closes the page's connection (FieldChanged).
    const std::optional<QString> file = FFilePicker();
    if (file) FPages[page].path->setText(*file);
}

// A negative index, from a cleared combo, changes nothing.
void TViewPrincipal::dblkpcbbMunicipioClick(int index) {
    if (index < 0) return;
    FProvider->qryConMunicipio.MoveTo(static_cast<std::size_t>(index));
    FProvider->SetMunicipio(dblkpcbbMunicipio->itemData(index).toInt());
}

void TViewPrincipal::llblManualLinkClick() {
    if (HasOnlineManual()) {
        FUrlOpener(QUrl(QOR_MANUAL_URL));
    } else {
        ShowOperatorGuide(this);
    }
}

void TViewPrincipal::btnConverterClick() { Iniciar(false); }

void TViewPrincipal::btnContinuarClick() { Iniciar(true); }

// Only TStartResult::Started locks the controls and starts the status line; any other result
// leaves the page as it is. An exception from Start or Retomar is shown to the operator.
void TViewPrincipal::Iniciar(bool ARetomar) {
    try {
        if ((ARetomar ? FDriver->Retomar() : FDriver->Start()) == TStartResult::Started) {
            // The run reads the chosen municipality and uses the five
            // connections: nothing may change them until it ends.
            FEmConversao = true;
            btnConverter->setEnabled(false);
            btnContinuar->setEnabled(false);
            btnVoltar->setEnabled(false);
            dblkpcbbMunicipio->setEnabled(false);
            FDiagnostico->setEnabled(false);
            btnInterromper->setEnabled(true);
            btnInterromper->show();
            StartStatus();
        }
    } catch (const std::exception& e) {
        gui::ShowMessage(MessageKind::Error, QString::fromStdString(TextoParaOperador(e)));
    }
}

// Ignored when no run is under way or a stop is already repeating. Otherwise the operator is asked
// first, in a box whose default answer is "Não".
void TViewPrincipal::btnInterromperClick() {
    if (!FDriver->Running() || FParada->isActive()) return;
    if (AskYesNo(texts::kPerguntaInterromper)) Interromper();
}

// The first interrupt request goes out now; FParada repeats it until the run ends.
void TViewPrincipal::Interromper() {
    FDriver->Interromper();
    FParada->start();
    btnInterromper->setEnabled(false);
    ShowStatus();
}

// A second close while already waiting returns without asking again. Once confirmed, RunEnded
// calls close() when the run has ended; that call finds no run and closes the window.
void TViewPrincipal::closeEvent(QCloseEvent* event) {
    if (FDriver->Running()) {
        // The run holds the connections until it ends: the window closes
        // once the stop has rolled back the service under way.
        event->ignore();
        if (FFecharAoTerminar || !AskYesNo(texts::kPerguntaFechar)) return;
        FFecharAoTerminar = true;
        if (!FParada->isActive()) Interromper();
        return;
    }
    QWidget::closeEvent(event);
}

// Polls every 20 ms until the driver no longer reports Running, so Wait is reached only after the
// run's thread is done.
void TViewPrincipal::RunEnded() {
    // The run says its last before its thread is done.
    if (FDriver->Running()) {
        QTimer::singleShot(20, this, &TViewPrincipal::RunEnded);
        return;
    }
    const TRunReport report = FDriver->Wait();
    FEmConversao = false;
    FParada->stop();
    StopStatus();
    btnInterromper->hide();
    FResultado->Mostrar(report, FServices.size());
    ShowPage(tbsResultado);
    // Closes only after the report is shown, when the operator asked to close during the run.
    if (FFecharAoTerminar) close();
}

// Closes all five connections; the web page's disconnect also empties the municipality list. The
// line counter restarts with the cleared log, so new indices match the new blocks.
void TViewPrincipal::btnNovaConversaoClick() {
    for (DatabasePage& page : FPages) Disconnect(page);
    mmoLog->clear();
    FLineCount = 0;
    SetTitle(BaseTitle());
    btnConverter->setEnabled(true);
    btnContinuar->hide();
    lblRetomada->hide();
    btnVoltar->setEnabled(true);
    dblkpcbbMunicipio->setEnabled(true);
    FDiagnostico->setEnabled(true);
    ShowPage(tbsDesktop);
}

// The counter resets at once on the calling thread, while the widget is cleared later on the GUI
// thread; indices handed out afterwards start from 0.
void TViewPrincipal::Clear() {
    FLineCount = 0;
    RunOnGuiThread(this, [this] { mmoLog->clear(); });
}

// Reserves the lines the text takes with an atomic fetch_add and returns the index of its first
// line, which can later be passed to ReplaceLine. For example, with 4 lines logged, a two-line
// text gets index 4 and the count becomes 6.
std::size_t TViewPrincipal::Append(const std::string& line) {
    const QString text = LogText(line);
    const std::size_t index = FLineCount.fetch_add(LinesOf(text));
    RunOnGuiThread(this, [this, text, index] {
        mmoLog->appendPlainText(text);
        // A line starting with kConvertendo opens a service. Its index is kept so that replacing
        // that line later ends the service, and the rest of the line is the name Progress compares
        // against.
        if (text.startsWith(kConvertendo)) {
            FLinhaServico = index;
            ServiceStarted(text.mid(static_cast<qsizetype>(std::strlen(kConvertendo))));
        } else {
            ServiceEnded();  // a service's error line, or the run's own lines
        }
    });
    return index;
}

std::size_t TViewPrincipal::LineCount() const { return FLineCount; }

// Adjusts the count as if the replaced line took one line, so a three-line replacement adds 2. On
// the GUI thread, the block's whole text is selected and overwritten; an index past the document's
// end is ignored.
void TViewPrincipal::ReplaceLine(std::size_t index, const std::string& line) {
    const QString text = LogText(line);
    FLineCount += LinesOf(text) - 1;
    RunOnGuiThread(this, [this, index, text] {
        QTextBlock block = mmoLog->document()->findBlockByNumber(static_cast<int>(index));
        if (!block.isValid()) return;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(text);
        // Replacing the open service's line means that service finished, so its status is cleared.
        if (index == FLinhaServico) ServiceEnded();
    });
}

// Title and SetTitle may run on different threads: FTitle is guarded by FTitleLock, and the window
// title itself is set only on the GUI thread.
std::string TViewPrincipal::Title() const {
    std::lock_guard lock(FTitleLock);
    return FTitle;
}

void TViewPrincipal::SetTitle(const std::string& title) {
    {
        std::lock_guard lock(FTitleLock);
        FTitle = title;
    }
    RunOnGuiThread(this, [this, text = QString::fromStdString(title)] { setWindowTitle(text); });
}

// Also stops the status line, since no run follows once start and back are disabled this way.
void TViewPrincipal::DisableStartAndBack() {
    RunOnGuiThread(this, [this] {
        btnConverter->setEnabled(false);
        btnVoltar->setEnabled(false);
        StopStatus();
    });
}

// Drops updates for any service other than the one now shown, and a zero total, which would divide
// by zero. done is capped at total: 1500 of 6000 sets the bar to 250 of 1000 and reads "1.500 de
// 6.000 (25%)" with Brazilian digit grouping.
void TViewPrincipal::Progress(const std::string& service, std::size_t done, std::size_t total) {
    RunOnGuiThread(this, [this, name = QString::fromStdString(service), done, total] {
        if (name != FServico || total == 0) return;
        static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
        const std::size_t shown = std::min(done, total);
        pbServico->setValue(static_cast<int>(shown * kProgressSteps / total));
        pbServico->setFormat(QString("%1 de %2 (%3%)")
                                 .arg(brasil.toString(static_cast<qulonglong>(shown)),
                                      brasil.toString(static_cast<qulonglong>(total)))
                                 .arg(shown * 100 / total));
        pbServico->show();
    });
}

// Resets both the run's clock and the current service, then shows the line at once, before the
// first timer tick.
void TViewPrincipal::StartStatus() {
    FInicioConversao.start();
    FServico.clear();
    pbServico->hide();
    lblAndamento->show();
    ShowStatus();
    FRelogio->start();
}

void TViewPrincipal::ServiceStarted(const QString& service) {
    FServico = service;
    FInicioServico.start();
    pbServico->hide();
    ShowStatus();
}

void TViewPrincipal::ServiceEnded() {
    FServico.clear();
    pbServico->hide();
    ShowStatus();
}

// Returns early when the timer is stopped and the label hidden, so late updates after StopStatus
// change nothing. During a stop, only the interrupt text shows. Otherwise it shows the service and
// overall elapsed times, plus the server's silence once SemResposta has reported one.
void TViewPrincipal::ShowStatus() {
    if (!FRelogio->isActive() && !lblAndamento->isVisibleTo(this)) return;
    if (FParada->isActive()) {
        lblAndamento->setText(QString(texts::kInterrompendo).arg(Elapsed(FInicioConversao)));
        return;
    }
    QString text = FServico.isEmpty() ? QString("Conversão em andamento: %1").arg(Elapsed(FInicioConversao))
                                      : QString("Convertendo %1: %2 (conversão: %3)")
                                            .arg(FServico, Elapsed(FInicioServico), Elapsed(FInicioConversao));
    if (FSemResposta > 0) text += QString(" — o servidor não responde há %1 s").arg(FSemResposta);
    lblAndamento->setText(text);
}

// The silence is stored and shown on the GUI thread; a value of 0 removes the note.
void TViewPrincipal::SemResposta(std::chrono::seconds silence) {
    RunOnGuiThread(this, [this, seconds = silence.count()] {
        FSemResposta = seconds;
        ShowStatus();
    });
}

// Hides the line and bar; ShowStatus then ignores further calls until StartStatus.
void TViewPrincipal::StopStatus() {
    FRelogio->stop();
    FServico.clear();
    lblAndamento->hide();
    pbServico->hide();
}

void TViewPrincipal::ShowMessage(const std::string& message) {
    const QString text = QString::fromStdString(message);
    if (OnGuiThread()) {
        // The start checks' refusals: the run did not start.
        gui::ShowMessage(MessageKind::Error, text);
        return;
    }
    // From the run's thread, its last word: the finished page says it.
    RunOnGuiThread(this, [this, text] {
        // FEmConversao tells the run's last word, which ends the run and shows the result page,
        // apart from other messages arriving from another thread.
        if (FEmConversao) {
            RunEnded();
        } else {
            gui::ShowMessage(MessageKind::Information, text);
        }
    });
}

}  // namespace qor::gui
