/*
 * End-to-end tests of TViewPrincipal: the five connection pages are filled through their line
 * edits, a municipality is chosen, and "Converter" is pressed. Each test then checks the finished
 * page, the log list and the record folder the run leaves under the working folder. RunDatabases
 * provides real data when QOR_SAMPLE_PROGRAM is defined and blank schema databases otherwise.
 * BlankDatabases serves the tests that swap in their own services with SetServices.
 * FillPagesAndChoose is the one path into a run and returns -1 when any page refuses to advance or
 * the municipality is not in the list.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "data/web_catalog.h"
#include "gui/pagina_resultado.h"
#include "gui/view_principal.h"
#include "helpers/message_recorder.h"
#include "helpers/settings_sandbox.h"
#include "helpers/stoppable_service.h"
#include "helpers/work_folder.h"
#include "run/carriers.h"
#include "services/count_message.h"
#include "services/service_list.h"
#include "support/fake_services.h"
#include "support/five_databases.h"
#include "support/rows.h"
#include "support/schema_db.h"

namespace qor::gui {

using Page = TViewPrincipal::Page;

namespace {

// The five databases of the run, in page order.
class RunDatabases {
public:
    // Builds one database per schema, in kAllSchemas order, which FillPagesAndChoose takes as page
    // order.
    RunDatabases();
    // Drops the sample databases unless QOR_KEEP_TEST_DB is set.
    ~RunDatabases();
    const std::vector<db::ConnectionParams>& Params() const { return params_; }
    // The municipality to convert, as the list shows it; empty: the first.
    QString Municipio() const { return municipio_; }

private:
    // One entry per schema, in the order the pages are filled.
    std::vector<db::ConnectionParams> params_;
    // Filled only without the sample generator; it owns the temporary databases whose parameters
    // params_ repeats.
    std::vector<std::unique_ptr<qor::test::TempDatabase>> blank_;
    QString municipio_;
};

#ifdef QOR_SAMPLE_PROGRAM
// The small sample municipality, made by the sample generator.
RunDatabases::RunDatabases() : municipio_("Bauru - SP") {
    // QOR_FB_DATA picks the folder the sample generator writes to; without it, /tmp is used.
    const std::string folder = qor::test::Env("QOR_FB_DATA", "/tmp");
    // The process id in the name keeps databases from concurrent runs apart.
    const std::string name = "gui-run-" + std::to_string(QCoreApplication::applicationPid());
    QProcess sample;
    sample.start(QOR_SAMPLE_PROGRAM, {"--size", "small", "--dir", QString::fromStdString(folder), "--name",
                                      QString::fromStdString(name)});
    // Waits up to 300000 ms (five minutes); a timeout or a nonzero exit code fails the fixture
    // with the generator's stderr.
    if (!sample.waitForFinished(300000) || sample.exitCode() != 0) {
        throw std::runtime_error("qor-sample failed: " + sample.readAllStandardError().toStdString());
    }
    for (SchemaKind kind : kAllSchemas) {
        // Each schema's file is named "<folder>/<name>-<schema>.fdb", matching what the generator
        // was asked to create.
        const std::string path = folder + "/" + name + "-" + std::string(SchemaName(kind)) + ".fdb";
        // The two flags passed to ServerParams differ only for the Desktop and Fotos schemas.
        params_.push_back(qor::test::ServerParams(path, kind != SchemaKind::Desktop, kind != SchemaKind::Fotos));
    }
}

RunDatabases::~RunDatabases() {
    // Keeps the databases for inspection when the variable is set at all, whatever its value.
    if (std::getenv("QOR_KEEP_TEST_DB")) return;
    for (const auto& params : params_) {
        // A failed drop is swallowed so the destructor never throws.
        try {
            db::Connection::DropDatabase(params);
        } catch (...) {
            // Left behind; the next run of the sample replaces it.
        }
    }
}
#else
// Without the sample generator: blank databases made from the DDL scripts.
RunDatabases::RunDatabases() {
    for (SchemaKind kind : kAllSchemas) {
        blank_.push_back(qor::test::NewSchemaDatabase(kind, "gui-run-" + std::string(SchemaName(kind))));
        params_.push_back(blank_.back()->Params());
    }
}

// blank_ owns the temporary databases, so destroying it ends them; nothing else is needed.
RunDatabases::~RunDatabases() = default;
#endif

// The five pages filled as an operator would and the municipality chosen;
// the index of the municipality in the list.
int FillPagesAndChoose(TViewPrincipal& window, const std::vector<db::ConnectionParams>& databases,
                       const QString& municipio) {
    // One row per page, in the same order as the databases; the four columns line up with names[]
    // below.
    const char* fields[][4] = {
        {"edtBaseDektop", "edtDskpUserFB", "edtDskpSenhaFB", "edtDskpPortFB"},
        {"edtBaseFotos", "edtFtsUserFB", "edtFtsSenhaFB", "edtFtsPortFB"},
        {"edtBaseWeb", "edtWebUserFB", "edtWebSenhaFB", "edtWebPortFB"},
        {"edtBaseFileserver", "edtFlsUserFB", "edtFlsSenhaFB", "edtFlsPortFB"},
        {"edtBaseFluxo", "edtFlxUserFB", "edtFlxSenhaFB", "edtFlxPortFB"},
    };
    int page = 0;
    for (const db::ConnectionParams& params : databases) {
        const char* names[] = {"Database", "User_Name", "Password", "Port"};
        // Each field is filled from the parameter of the same position in names[]; value()
        // requires every one of them to be present.
        for (int i = 0; i < 4; ++i) {
            window.findChild<QLineEdit*>(fields[page][i])->setText(QString::fromStdString(params.Get(names[i]).value()));
        }
        // "btnProximo" accepts the page; if the window refuses it, the page does not change.
        window.findChild<QPushButton*>("btnProximo")->click();
        // Pages are taken to be numbered from 0 in order, so after the n-th click the window must
        // be on page n; anything else means a page was refused.
        if (window.CurrentPage() != static_cast<Page>(++page)) return -1;
    }
    auto* municipios = window.findChild<QComboBox*>("dblkpcbbMunicipio");
    // An empty municipality means the first entry; findText gives -1 for a missing name, which the
    // next check turns into -1.
    const int chosen = municipio.isEmpty() ? 0 : municipios->findText(municipio);
    if (chosen < 0 || chosen >= municipios->count()) return -1;
    municipios->setCurrentIndex(chosen);
    // The window's own handler is called with the index, as a click on the list would.
    window.dblkpcbbMunicipioClick(chosen);
    return chosen;
}

// Fills the pages from a RunDatabases, with its municipality.
int FillPagesAndChoose(TViewPrincipal& window, const RunDatabases& databases) {
    return FillPagesAndChoose(window, databases.Params(), databases.Municipio());
}

// Blank databases from the DDL scripts, for runs of test services.
struct BlankDatabases {
    // The parameters are taken in page order, with papyrant standing in the place of the last
    // (Fluxo) page.
    explicit BlankDatabases(const std::string& name) : dbs(name) {
        for (const auto* database : {&dbs.desktop, &dbs.fotos, &dbs.web, &dbs.fileserver, &dbs.papyrant})
            params.push_back((*database)->Params());
    }
    int FillPagesAndChoose(TViewPrincipal& window) const {
        // The blank databases must list "São Paulo - SP"; if it is absent, the result is -1 and
        // the caller's check fails.
        return gui::FillPagesAndChoose(window, params, "São Paulo - SP");
    }
    qor::test::FiveDatabases dbs;
    std::vector<db::ConnectionParams> params;
};

// Finds a child by object name; gives null if there is none, and callers dereference it directly.
template <typename T>
T* Child(const QWidget& window, const char* name) {
    return window.findChild<T*>(name);
}

QString Text(const QWidget& window, const char* label) { return Child<QLabel>(window, label)->text(); }

// A service whose conversion always fails: it writes to a table that does not exist, so ExecSQL
// fails before the return is reached.
class TFailingService : public TServiceBase {
public:
    explicit TFailingService(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Teste.Falha") {}
    TResultadoConversao Converter() override {
        FProvider.ConWeb.ExecSQL("insert into qor_tabela_inexistente (id) values (1)");
        return Convertidos("Nunca", 0);
    }
};

std::unique_ptr<TServiceBase> NewFailingService(TProviderConnection& AProvider) {
    return std::make_unique<TFailingService>(AProvider);
}

// Rows of a table, on a connection of the test's own.
int Count(const qor::test::TempDatabase& database, const std::string& table) {
    // Rows returns text cells; the single cell of the count query is parsed as an int.
    return std::stoi(qor::test::Rows(*database.Connect(), "select count(*) from " + table).at(0).at(0));
}

}  // namespace

// A whole conversion started from the window: the five pages filled as an
// operator would, a municipality chosen, "Converter" pressed.
class WindowRunTest : public QObject {
    Q_OBJECT
    test::SettingsSandbox settings_;
private slots:
    void a_run_fills_the_log_list_in_order();
    void a_long_service_shows_its_progress_and_converter_stays_disabled();
    void stop_during_a_service_rolls_it_back_and_shows_the_finished_page();
    void closing_during_a_run_asks_and_closes_once_stopped();
    void a_failed_run_shows_the_error_and_what_to_do_next();
};

void WindowRunTest::a_run_fills_the_log_list_in_order() {
    const test::WorkFolder work;  // the run's record goes under the working folder
    const RunDatabases databases;
    test::MessageRecorder messages;
    TViewPrincipal window;
    QList<QUrl> opened;
    // Opened URLs are recorded, not opened, so the buttons on the finished page can be checked.
    window.SetUrlOpener([&opened](const QUrl& url) { opened << url; });
    const QString title = window.windowTitle();

    const int chosen = FillPagesAndChoose(window, databases);
    QVERIFY(chosen >= 0);
    QVERIFY(messages.errors.isEmpty());
    auto* municipios = window.findChild<QComboBox*>("dblkpcbbMunicipio");
    window.findChild<QPushButton*>("btnConverter")->click();
    // Once a run starts, the title gets " - " and the chosen municipality appended.
    QCOMPARE(window.windowTitle(), title + " - " + municipios->itemText(chosen));
    // Nothing may change the municipality or the web connection under the run.
    QVERIFY(!window.findChild<QPushButton*>("btnVoltar")->isEnabled());
    QVERIFY(!municipios->isEnabled());

    // The run ends on the finished page, with the outcome and the verdict.
    QTRY_VERIFY_WITH_TIMEOUT(window.CurrentPage() == Page::tbsResultado, 240000);
    QVERIFY(messages.informations.isEmpty() && messages.errors.isEmpty());
    auto* resultado = Child<TPaginaResultado>(window, "tbsResultado");
    QCOMPARE(resultado->Resultado(), TPaginaResultado::Desfecho::Sucesso);
    QCOMPARE(Text(window, "lblMensagem"), "Conversão finalizada com sucesso!");
    QCOMPARE(Text(window, "lblConciliacao"), "Conciliação: todas as diferenças explicadas");
    QVERIFY(Child<QPlainTextEdit>(window, "mmoConciliacao")->toPlainText().startsWith("Conciliação (desktop -> web)"));
    // %1 appears twice, so the text reads "Serviços concluídos: N de N." with N the number of
    // services: every service finished.
    const QString servicos = QString("Serviços concluídos: %1 de %1.").arg(ServiceList().size());
    QVERIFY2(Text(window, "lblServicos").startsWith(servicos), qPrintable(Text(window, "lblServicos")));

    // The list shows the driver's lines in the order it wrote them: the start,
    // one count message per service (each in place of its "Convertendo"
    // line) followed by the lines the service leaves for the operator (the
    // report's "detalhes"), the end and the duration.
    const QStringList lines = window.findChild<QPlainTextEdit*>("mmoLog")->toPlainText().split('\n');
    // LineCount must agree with the lines actually in the list.
    QCOMPARE(static_cast<std::size_t>(lines.size()), window.LineCount());
    const std::size_t services = ServiceList().size();
    // The run must leave exactly one "conversao-*" folder under the working folder.
    const QStringList records = QDir(work.Path()).entryList({"conversao-*"}, QDir::Dirs);
    QCOMPARE(records.size(), 1);
    const QString folder = work.Path() + "/" + records.first();
    QFile report(folder + "/relatorio.json");
    QVERIFY(report.open(QIODevice::ReadOnly));
    std::size_t details = 0;
    // Adds up the "detalhes" of every service in the run's report.
    for (const QJsonValue service : QJsonDocument::fromJson(report.readAll())["servicos"].toArray())
        details += static_cast<std::size_t>(service["detalhes"].toArray().size());
    // Three lines besides the services and their details: the start, the end and the duration.
    // With 10 services and 4 details, that is 17 lines.
    QCOMPARE(static_cast<std::size_t>(lines.size()), services + details + 3);
    // Every line begins with an "[hh:mm:ss] - " stamp.
    static const QRegularExpression stamped(R"(^\[\d{2}:\d{2}:\d{2}\] - )");
    for (const QString& line : lines) QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
    QVERIFY(lines.first().endsWith(" - Conversão Iniciada"));
    // The service lines carry text right after the stamp, and none of them is still a
    // "Convertendo: " line.
    static const QRegularExpression counted(R"(^\[\d{2}:\d{2}:\d{2}\] - \S)");
    for (const QString& line : lines.mid(1, static_cast<qsizetype>(services + details))) {
        QVERIFY2(counted.match(line).hasMatch() && !line.contains("Convertendo: "), qPrintable(line));
    }
    QVERIFY(lines[lines.size() - 2].endsWith(" - Conversão Finalizada"));
    QVERIFY(lines.last().contains(QRegularExpression(R"( - Duração total: \d{2}:\d{2}:\d{2}$)")));

    // The run's own record of its log agrees with the window, line for line.
    QFile record(folder + "/log.txt");
    QVERIFY(record.open(QIODevice::ReadOnly | QIODevice::Text));
    // trimmed drops the file's final newline, so the split gives the same list as the window.
    QCOMPARE(QString::fromUtf8(record.readAll()).trimmed().split('\n'), lines);

    // The record's folder, its log and its reconciliation are one click away.
    for (const char* button : {"btnAbrirRegistro", "btnAbrirLog", "btnAbrirConciliacao"})
        Child<QPushButton>(window, button)->click();
    const QDir expected(folder);
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(expected.absolutePath()),
                                  QUrl::fromLocalFile(expected.absoluteFilePath("log.txt")),
                                  QUrl::fromLocalFile(expected.absoluteFilePath("conciliacao.txt"))}));

    // The window is shown only at the end, for the screenshot; the run itself worked without it.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.grab().save(QString(QOR_TEST_OUTPUT_DIR) + "/conversao-concluida.png"));
}

void WindowRunTest::a_long_service_shows_its_progress_and_converter_stays_disabled() {
    const test::WorkFolder work;
    const BlankDatabases databases("gui-lento");
    test::MessageRecorder messages;
    // Should a check fail, the service is let go all the same, or the
    // window would wait for it forever.
    struct Release {
        // Lets the held service go, so the window's destructor is not left waiting on it.
        ~Release() { qor::test::TEspera::Liberar(); }
    };
    // Holds the test service before the run starts, so it stays under way while the page is
    // checked.
    qor::test::TEspera::Reter();
    TViewPrincipal window;
    // Declared after the window, so it is destroyed first and the service is released before the
    // window is.
    const Release release;
    // The run has this one service alone.
    window.SetServices({&qor::test::Make<qor::test::TEspera>});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(databases.FillPagesAndChoose(window) >= 0);
    QVERIFY(messages.errors.isEmpty());

    auto* converter = window.findChild<QPushButton*>("btnConverter");
    auto* status = window.findChild<QLabel*>("lblAndamento");
    auto* progress = window.findChild<QProgressBar*>("pbServico");
    QVERIFY(status->isHidden() && progress->isHidden());
    converter->click();
    QVERIFY(!converter->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 60000);
    // The value 246 is consistent with a bar counting in thousandths: 1234 × 1000 / 5000 = 246.8,
    // truncated. The text's 24% is truncated the same way.
    QCOMPARE(progress->text(), "1.234 de 5.000 (24%)");
    QCOMPARE(progress->value(), 246);
    QVERIFY2(status->text().startsWith("Convertendo Teste Espera: 00:00:"), qPrintable(status->text()));
    QVERIFY(!converter->isEnabled());
    QVERIFY(!window.findChild<QPushButton*>("btnVoltar")->isEnabled());
    // While the service runs, its "Convertendo" line is the last one in the log.
    QVERIFY(window.findChild<QPlainTextEdit*>("mmoLog")->toPlainText().endsWith("Convertendo: Teste Espera"));
    // The clock moves on its own.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith("Convertendo Teste Espera: 00:00:01"), 5000);
    QVERIFY(window.grab().save(QString(QOR_TEST_OUTPUT_DIR) + "/conversao-em-andamento.png"));

    // Releasing the service lets the run finish.
    qor::test::TEspera::Liberar();
    QTRY_VERIFY_WITH_TIMEOUT(window.CurrentPage() == Page::tbsResultado, 60000);
    QCOMPARE(Text(window, "lblMensagem"), "Conversão finalizada com sucesso!");
    QVERIFY(status->isHidden() && progress->isHidden());
    // The count message for the 5000 records replaced the "Convertendo" line.
    QVERIFY(window.findChild<QPlainTextEdit*>("mmoLog")->toPlainText().contains(
        "] - Esperas: 5000 - Registro(s) Convertido(s)!"));
    QVERIFY(messages.informations.isEmpty() && messages.errors.isEmpty());

    // A new conversion from the finished page: every page is accepted anew
    // and the run starts again, without a new start of the program. The
    // finishing scripts keep two columns a new start refuses; they go, as a
    // restored blank database would have them gone.
    Child<QPushButton>(window, "btnNovaConversao")->click();
    // A new conversion goes back to the first page, with every connection closed and the log
    // emptied.
    QCOMPARE(window.CurrentPage(), Page::tbsDesktop);
    for (const db::Connection* connection : std::as_const(window.Provider()).Conexoes())
        QVERIFY(!connection->IsOpen());
    QVERIFY(window.findChild<QPlainTextEdit*>("mmoLog")->toPlainText().isEmpty());
    {
        // The connection is scoped so it closes before the window connects again.
        const auto web = databases.dbs.web->Connect();
        DropCarriers(*web, LeftoverCarriers(TWebCatalog::Read(*web)));
    }
    // The second run uses the failing service; its failure is reported on the finished page, not
    // in an error box, so messages.errors stays empty.
    window.SetServices({&NewFailingService});
    QVERIFY(databases.FillPagesAndChoose(window) >= 0);
    QVERIFY(converter->isEnabled());
    converter->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.CurrentPage() == Page::tbsResultado, 60000);
    QVERIFY(messages.errors.isEmpty());
    // Each run leaves its own record folder, so there are two now.
    QCOMPARE(QDir(work.Path()).entryList({"conversao-*"}, QDir::Dirs).size(), 2);
}

void WindowRunTest::stop_during_a_service_rolls_it_back_and_shows_the_finished_page() {
    const test::WorkFolder work;
    const BlankDatabases databases("gui-parada");
    test::MessageRecorder messages;
    TViewPrincipal window;
    // The run has a single service that can be stopped while under way.
    window.SetServices({&test::NewStoppableService});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(databases.FillPagesAndChoose(window) >= 0);
    auto* parar = Child<QPushButton>(window, "btnInterromper");
    // The stop button appears only while a run is under way.
    QVERIFY(parar->isHidden());
    Child<QPushButton>(window, "btnConverter")->click();
    // A visible progress bar means the service is under way.
    QTRY_VERIFY_WITH_TIMEOUT(Child<QProgressBar>(window, "pbServico")->isVisible(), 60000);
    QVERIFY(parar->isVisible() && parar->isEnabled());

    // Answered "Não", the run goes on.
    messages.answer = false;
    parar->click();
    // Each click asks once; refused, the button stays enabled and the window stays on the
    // conversion page.
    QCOMPARE(messages.questions.size(), 1);
    QVERIFY(messages.questions[0].startsWith("Deseja interromper a conversão?"));
    QVERIFY(parar->isEnabled());
    QCOMPARE(window.CurrentPage(), Page::tbsConversao);

    // Answered "Sim", the run is stopped and reaches the finished page within 30 seconds.
    messages.answer = true;
    parar->click();
    QCOMPARE(messages.questions.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(window.CurrentPage() == Page::tbsResultado, 30000);
    auto* resultado = Child<TPaginaResultado>(window, "tbsResultado");
    // A stopped run ends as "Ressalva", neither success nor failure.
    QCOMPARE(resultado->Resultado(), TPaginaResultado::Desfecho::Ressalva);
    QVERIFY(Text(window, "lblTitulo").contains("Conversão interrompida"));
    QVERIFY2(Text(window, "lblMensagem").startsWith("Conversão interrompida pelo operador no serviço Teste Parada."),
             qPrintable(Text(window, "lblMensagem")));
    QCOMPARE(Text(window, "lblConciliacao"), "A conciliação não foi feita: a conversão foi interrompida.");
    // The next steps show the recover command.
    QVERIFY(Text(window, "lblProximosPassos").contains("qor-conversor recover --config <arquivo>"));
    QVERIFY(Child<QPushButton>(window, "btnAbrirRegistro")->isEnabled());
    QVERIFY(window.grab().save(QString(QOR_TEST_OUTPUT_DIR) + "/conversao-interrompida.png"));

    // The service under way was rolled back on the three databases it wrote.
    QCOMPARE(Count(*databases.dbs.web, "qor_bairro"), 0);
    QCOMPARE(Count(*databases.dbs.fileserver, "gr_cadastro"), 0);
    QCOMPARE(Count(*databases.dbs.papyrant, "doc_pessoa"), 0);
    QVERIFY(messages.errors.isEmpty());

    // Back on the last page with the same databases, the stopped run is
    // offered to be continued, with what its record says.
    auto* continuar = Child<QPushButton>(window, "btnContinuar");
    // The continue button is hidden until a stopped run is found for the same databases.
    QVERIFY(continuar->isHidden());
    Child<QPushButton>(window, "btnNovaConversao")->click();
    QVERIFY(databases.FillPagesAndChoose(window) >= 0);
    // Refilling the pages with the databases of the stopped run offers to continue it.
    QVERIFY(continuar->isVisible() && continuar->isEnabled());
    QVERIFY2(Text(window, "lblRetomada").contains("nesta base web não terminou"), qPrintable(Text(window, "lblRetomada")));
}

void WindowRunTest::closing_during_a_run_asks_and_closes_once_stopped() {
    const test::WorkFolder work;
    const BlankDatabases databases("gui-fechar");
    test::MessageRecorder messages;
    TViewPrincipal window;
    window.SetServices({&test::NewStoppableService});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(databases.FillPagesAndChoose(window) >= 0);
    Child<QPushButton>(window, "btnConverter")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Child<QProgressBar>(window, "pbServico")->isVisible(), 60000);

    messages.answer = false;
    // Refused, close returns false and the window stays open.
    QVERIFY(!window.close());
    QCOMPARE(messages.questions.size(), 1);
    QVERIFY(messages.questions[0].startsWith("Uma conversão está em andamento."));
    QVERIFY(window.isVisible());

    messages.answer = true;
    QVERIFY(!window.close());  // not yet: the service is being rolled back
    QCOMPARE(messages.questions.size(), 2);
    // Once the rollback ends, the window closes on its own, within 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    // The web connection is left with no transaction open, and the table the service wrote to is
    // empty.
    QVERIFY(!window.Provider().ConWeb.InTransaction());
    QCOMPARE(Count(*databases.dbs.web, "qor_bairro"), 0);
}

void WindowRunTest::a_failed_run_shows_the_error_and_what_to_do_next() {
    const test::WorkFolder work;
    const BlankDatabases databases("gui-falha");
    test::MessageRecorder messages;
    TViewPrincipal window;
    QList<QUrl> opened;
    window.SetUrlOpener([&opened](const QUrl& url) { opened << url; });
    window.SetServices({&NewFailingService});
    QVERIFY(databases.FillPagesAndChoose(window) >= 0);
    Child<QPushButton>(window, "btnConverter")->click();
    // The failure ends on the finished page like any other run.
    QTRY_VERIFY_WITH_TIMEOUT(window.CurrentPage() == Page::tbsResultado, 60000);

    auto* resultado = Child<TPaginaResultado>(window, "tbsResultado");
    QCOMPARE(resultado->Resultado(), TPaginaResultado::Desfecho::Falha);
    QVERIFY(Text(window, "lblTitulo").contains("Conversão finalizada com erro"));
    QCOMPARE(Text(window, "lblMensagem"),
             "Conversão finalizada com erro no serviço Teste Falha. Veja o log da conversão.");
    // 28 is the length of "Serviços concluídos: 0 de 1.", so whatever follows the count is not
    // compared.
    QCOMPARE(Text(window, "lblServicos").left(28), "Serviços concluídos: 0 de 1.");
    const QStringList records = QDir(work.Path()).entryList({"conversao-*"}, QDir::Dirs);
    QCOMPARE(records.size(), 1);
    const QString folder = QDir(work.Path()).absoluteFilePath(records.first());
    // The folder is shown with the platform's own separators.
    QCOMPARE(Text(window, "lblRegistro"), "Registro da conversão: " + QDir::toNativeSeparators(folder));
    QVERIFY2(Text(window, "lblProximosPassos").contains("rode na pasta " + QDir::toNativeSeparators(work.Path())),
             qPrintable(Text(window, "lblProximosPassos")));
    QVERIFY(!Child<QPushButton>(window, "btnAbrirConciliacao")->isEnabled());  // no reconciliation in this run
    Child<QPushButton>(window, "btnAbrirLog")->click();
    // Only the log's URL is opened, as a local file under the record folder.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder + "/log.txt")});
    QVERIFY(messages.informations.isEmpty() && messages.errors.isEmpty());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Shown only for the screenshot of the failed run.
    QVERIFY(window.grab().save(QString(QOR_TEST_OUTPUT_DIR) + "/conversao-com-erro.png"));
}

}  // namespace qor::gui

QTEST_MAIN(qor::gui::WindowRunTest)
#include "window_run_test.moc"
