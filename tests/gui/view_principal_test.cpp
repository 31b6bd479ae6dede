/*
 * Drives the main wizard window TViewPrincipal through its five database pages and the conversion
 * page with Qt Test, against scratch Firebird databases on a test server. Each test fills a page's
 * four line edits, clicks "Próximo" or "Voltar", and then checks the current page, the buttons,
 * the provider's connections and the texts a MessageRecorder collected. The databases are made
 * once in initTestCase and shared by every test. Each test gets a fresh window, a fresh recorder
 * and cleared settings from init. Widgets are found by object name through kFields, which is
 * indexed by Page value, so the database pages must be Page values 0 to 4 in the table's order.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <filesystem>
#include <memory>
#include <thread>

#include "gui/translations.h"
#include "gui/painel_diagnostico.h"
#include "gui/view_principal.h"
#include "helpers/message_recorder.h"
#include "helpers/settings_sandbox.h"
#include "support/schema_db.h"

namespace qor::gui {

using Page = TViewPrincipal::Page;

namespace {

// Object names of the four line edits that every database page holds, in the order Fill sets them.
struct PageFields {
    const char* path;
    const char* user;
    const char* password;
    const char* port;
};

// One row per database page, in Page order, so kFields[page] names that page's widgets. The
// conversion page has no row, and indexing with it would run past the table.
const PageFields kFields[] = {
    {"edtBaseDektop", "edtDskpUserFB", "edtDskpSenhaFB", "edtDskpPortFB"},
    {"edtBaseFotos", "edtFtsUserFB", "edtFtsSenhaFB", "edtFtsPortFB"},
    {"edtBaseWeb", "edtWebUserFB", "edtWebSenhaFB", "edtWebPortFB"},
    {"edtBaseFileserver", "edtFlsUserFB", "edtFlsSenhaFB", "edtFlsPortFB"},
    {"edtBaseFluxo", "edtFlxUserFB", "edtFlxSenhaFB", "edtFlxPortFB"},
};

// Reads a connection parameter as text. A missing one becomes "<absent>", so QCOMPARE can tell a
// removed parameter from one set to an empty string.
QString Param(const db::ConnectionParams& params, const char* name) {
    return QString::fromStdString(params.Get(name).value_or("<absent>"));
}

// The database each page asks for, in page order.
constexpr SchemaKind kSchemas[] = {SchemaKind::Desktop, SchemaKind::Fotos, SchemaKind::Web, SchemaKind::FileServer,
                                   SchemaKind::Papyrant};
// Its name, as the page's heading and the refusals say it.
const char* kHeadings[] = {"QOR Desktop", "QOR Desktop Fotos", "QOR Web", "FileServer", "Papyrant"};

// A web database whose municipality list holds just these two (ids 10 and 11).
std::unique_ptr<qor::test::TempDatabase> WebWith(const char* name, const char* first, const char* second) {
    // A fresh database built with the web schema, under the given name.
    auto web = qor::test::NewSchemaDatabase(SchemaKind::Web, name);
    // Replaces whatever municipality rows the schema brings with exactly these two. The list tests
    // expect id_est_mun 35 to show as "SP" and 12 as "AC", and expect the list sorted by name
    // rather than by id.
    web->Exec({"delete from qor_municipio",
               std::string("insert into qor_municipio (id_mun, id_est_mun, descricao_mun) values (10, 35, '") + first +
                   "')",
               std::string("insert into qor_municipio (id_mun, id_est_mun, descricao_mun) values (11, 12, '") +
                   second + "')"});
    // The caller owns the result. The class's statics release it into raw pointers, which
    // cleanupTestCase deletes.
    return web;
}

}  // namespace

// QTEST_MAIN runs the private slots in declaration order. initTestCase and cleanupTestCase run
// once around them all, and init and cleanup run around each test.
class ViewPrincipalTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    // Checks the window's title, size, starting page and empty default fields.
    void opens_on_page_one_with_the_defaults();
    // Walks forward and back through all pages and checks, at each step, the page, the buttons and
    // the step label.
    void pages_and_buttons_follow_the_state_table();
    void an_empty_field_removes_its_parameter();
    void a_wrong_password_is_shown_and_the_fields_stay_enabled();
    void a_field_changed_after_acceptance_closes_the_connection_and_asks_again();
    // Covers every database page, and uses plain_ as the empty database.
    void a_database_of_another_kind_is_refused_on_each_page();
    void the_municipality_list_is_filled_once_the_web_database_is_open();
    void picking_another_database_reconnects_with_the_new_path();
    void a_cancelled_picker_changes_nothing();
    void a_web_database_without_municipalities_is_closed_and_stays_editable();
    void connection_errors_name_the_database_server_port_and_path();
    void the_port_takes_numbers_only();
    void connections_are_remembered_without_their_passwords();
    void the_configuration_file_fills_the_pages_and_the_municipality();
    void a_configuration_that_cannot_be_used_is_named();
    void file_dialogs_speak_portuguese_and_look_for_firebird_databases();
    void the_manual_link_opens_the_operators_guide();
    void the_municipality_list_drops_down_twelve_rows_and_scrolls();
    void converter_without_a_municipality_asks_for_one();
    void the_diagnosis_before_converting_shows_its_summary_and_folder();
    // Calls the window's IRunLog interface from a worker thread and checks that the GUI applies
    // the calls in order.
    void run_log_calls_from_another_thread_arrive_in_order();
    // Saves one PNG per page for visual inspection. It asserts only that each page is reached and
    // that the file is saved.
    void screenshots_of_the_six_pages();

private:
    // Searches the whole widget tree under the window by object name. It yields nullptr when
    // nothing matches.
    QLineEdit* Field(const char* name) const { return window_->findChild<QLineEdit*>(name); }
    QPushButton* Button(const char* name) const { return window_->findChild<QPushButton*>(name); }
    // The municipality combo box on the conversion page. Its rows appear only once the web
    // connection is open.
    QComboBox* Municipios() const { return window_->findChild<QComboBox*>("dblkpcbbMunicipio"); }
    // The database a page asks for.
    static QString PathFor(int page) {
        // The web page gets web_, whose two municipalities the tests know, rather than
        // dbs_[tbsWeb]. Every other page gets its own schema database from dbs_.
        return QString::fromStdString((page == Page::tbsWeb ? web_ : dbs_[page].get())->Path());
    }
    // Fills a database page for the test server.
    void Fill(Page page, const QString& path, const QString& password);
    // Uses the server password read in initTestCase.
    void Fill(Page page, const QString& path) { Fill(page, path, password_); }
    // Fills the page with the database of its own kind, which the page should accept.
    void Fill(Page page) { Fill(page, PathFor(page)); }
    // Fills every database page and moves on to `last`.
    void GoTo(Page last);
    // Presses "Próximo". The tests inspect the page, the connections and the messages right after
    // the call returns.
    void Next() { Button("btnProximo")->click(); }
    // Presses "Voltar", which is hidden on the first page.
    void Back() { Button("btnVoltar")->click(); }

    // A database created without any schema. It stands in for the "empty database" case the pages
    // must refuse.
    static qor::test::TempDatabase* plain_;
    // One database per schema in kSchemas order, so dbs_[page] is the kind that page asks for.
    static std::unique_ptr<qor::test::TempDatabase> dbs_[5];
    // The web database with "Zé Doca" (id 10) and "Acrelândia" (id 11). It is owned through this
    // raw pointer and deleted in cleanupTestCase.
    static qor::test::TempDatabase* web_;
    // A second web database, with "Bauru" and "Xapuri", to which the picker test switches.
    static qor::test::TempDatabase* other_web_;
    // The server's password, from QOR_FB_SYSDBA_PASSWORD or a fallback. It is set once in
    // initTestCase and kept by this single test object for every test.
    QString password_;
    // Isolates the window's remembered connections. It is cleared before each window is built, so
    // one test's accepted pages never prefill another's.
    test::SettingsSandbox settings_;
    // Rebuilt for each test in init. Some tests replace it midway to see what a new window
    // restores.
    std::unique_ptr<TViewPrincipal> window_;
    // Collects the error and information texts the window shows, so the tests can compare them
    // without modal boxes.
    std::unique_ptr<test::MessageRecorder> messages_;
};

std::unique_ptr<qor::test::TempDatabase> ViewPrincipalTest::dbs_[5];
qor::test::TempDatabase* ViewPrincipalTest::plain_ = nullptr;
qor::test::TempDatabase* ViewPrincipalTest::web_ = nullptr;
qor::test::TempDatabase* ViewPrincipalTest::other_web_ = nullptr;

// Builds the shared databases once. Each schema database is named after its schema, for example
// "gui-" followed by SchemaName(kSchemas[page]).
void ViewPrincipalTest::initTestCase() {
    plain_ = new qor::test::TempDatabase("gui-plain");
    for (int page = 0; page < 5; ++page) {
        dbs_[page] = qor::test::NewSchemaDatabase(kSchemas[page], "gui-" + std::string(SchemaName(kSchemas[page])));
    }
    // release() passes ownership to the static raw pointer, which lives until cleanupTestCase.
    web_ = WebWith("gui-web", "Zé Doca", "Acrelândia").release();
    other_web_ = WebWith("gui-web-2", "Bauru", "Xapuri").release();
    // The password is kept as a QString because every Fill call writes it into a line edit.
    password_ = QString::fromStdString(qor::test::Env("QOR_FB_SYSDBA_PASSWORD", "plemtu"));
}

// Frees every shared database, including the schema databases, which reset() drops while the array
// itself stays in static storage.
void ViewPrincipalTest::cleanupTestCase() {
    delete plain_;
    for (auto& database : dbs_) database.reset();
    delete web_;
    delete other_web_;
}

// Settings are cleared before the window is constructed, because a new window fills its pages from
// the remembered connections. The recorder exists before the window, so anything shown during
// construction is captured.
void ViewPrincipalTest::init() {
    settings_.Clear();
    messages_ = std::make_unique<test::MessageRecorder>();
    window_ = std::make_unique<TViewPrincipal>();
}

// The window goes first, so its connections are closed before the recorder it reports to is
// destroyed.
void ViewPrincipalTest::cleanup() {
    window_.reset();
    messages_.reset();
}

// Always writes user SYSDBA and the port from QOR_FB_PORT (fallback "3056"). The caller chooses
// only the path and the password.
void ViewPrincipalTest::Fill(Page page, const QString& path, const QString& password) {
    Field(kFields[page].path)->setText(path);
    Field(kFields[page].user)->setText("SYSDBA");
    Field(kFields[page].password)->setText(password);
    Field(kFields[page].port)->setText(QString::fromStdString(qor::test::Env("QOR_FB_PORT", "3056")));
}

// Fills each page before `last` with its own database and presses "Próximo". For example,
// GoTo(tbsWeb) accepts Desktop and Fotos and ends on Web.
void ViewPrincipalTest::GoTo(Page last) {
    for (int page = Page::tbsDesktop; page < last; ++page) {
        Fill(static_cast<Page>(page));
        Next();
    }
    // A refused page leaves the window short of `last`, and this comparison reports it.
    QCOMPARE(window_->CurrentPage(), last);
}

void ViewPrincipalTest::opens_on_page_one_with_the_defaults() {
    // The title ends with the version the build passes in as QOR_EXPECTED_VERSION.
    QCOMPARE(window_->windowTitle(), QString("Conversor QOR (MorvaleqD2W) - Versão: ") + QOR_EXPECTED_VERSION);
    QCOMPARE(QString::fromStdString(window_->Title()), window_->windowTitle());
    // The spec's size, but the operator may make it larger or maximise it.
    QCOMPARE(window_->size(), QSize(703, 634));
    // A maximum size only just above 703×634 would block maximising, so the test requires it to be
    // larger in both directions.
    QVERIFY(window_->maximumSize().width() > 703 && window_->maximumSize().height() > 634);
    // Passes if the maximise button is requested explicitly, or if the default decorations apply
    // because CustomizeWindowHint is off.
    QVERIFY(window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint) ||
            !window_->windowFlags().testFlag(Qt::CustomizeWindowHint));
    QCOMPARE(window_->CurrentPage(), Page::tbsDesktop);
    QVERIFY(Button("btnVoltar")->isHidden());
    QVERIFY(Button("btnProximo")->isEnabled());
    QCOMPARE(window_->findChild<QLabel*>("lblPasso")->text(), "Passo 1 de 6");
    QCOMPARE(window_->findChild<QPlainTextEdit*>("mmoLog")->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // The default file name that each page's path ends with, in page order.
    const char* files[] = {"QOR_DESKTOP.FDB", "QOR_FOTOS.FDB", "QOR.FDB", "FILESERVER.FDB", "MORVALEQDOC.FDB"};
    for (int page = 0; page < 5; ++page) {
        QVERIFY(Field(kFields[page].path)->text().endsWith(files[page]));
        QVERIFY(Field(kFields[page].user)->text().isEmpty());
        QVERIFY(Field(kFields[page].password)->text().isEmpty());
        QVERIFY(Field(kFields[page].port)->text().isEmpty());
        QCOMPARE(Field(kFields[page].password)->echoMode(), QLineEdit::Password);
        // The path field is labelled as the file it wants.
        auto* form = Field(kFields[page].path)->parentWidget();
        bool labelled = false;
        for (const QLabel* label : form->findChildren<QLabel*>())
            labelled = labelled || label->text() == "Arquivo do banco";
        QVERIFY(labelled);
    }
    // Twelve rows are visible when the list drops down. The list is empty until the web database
    // is open, and Municipio() 0 means none is chosen.
    QCOMPARE(Municipios()->maxVisibleItems(), 12);
    QCOMPARE(Municipios()->count(), 0);
    QCOMPARE(window_->Provider().Municipio(), 0);
}

// Five database pages and one conversion page, which disables "Próximo" and keeps "Voltar".
void ViewPrincipalTest::pages_and_buttons_follow_the_state_table() {
    struct Step {
        // Each step in the table below is one button press, followed by the state the window must
        // be in after it.
        char action;  // 'P' "Próximo", 'V' "Voltar"
        Page page;
        bool back_shown;
        bool next_enabled;
    };
    const Step steps[] = {
        {'P', Page::tbsDesktopFoto, true, true}, {'P', Page::tbsWeb, true, true},
        {'P', Page::tbsFileserver, true, true},  {'P', Page::tbsPapyrant, true, true},
        {'P', Page::tbsConversao, true, false},  {'V', Page::tbsPapyrant, true, true},
        {'V', Page::tbsFileserver, true, true},  {'V', Page::tbsWeb, true, true},
        {'V', Page::tbsDesktopFoto, true, true}, {'V', Page::tbsDesktop, false, true},
        {'P', Page::tbsDesktopFoto, true, true}, {'P', Page::tbsWeb, true, true},
        {'P', Page::tbsFileserver, true, true},  {'P', Page::tbsPapyrant, true, true},
        {'P', Page::tbsConversao, true, false},
    };
    // All five pages are filled first, so every "Próximo" in the table succeeds and only
    // navigation is under test.
    for (int page = 0; page < 5; ++page) Fill(static_cast<Page>(page));
    int n = 0;
    for (const Step& step : steps) {
        step.action == 'P' ? Next() : Back();
        // Each check's failure message names its step, for example "step 5" for the first arrival
        // on the conversion page.
        const QByteArray where = "step " + QByteArray::number(++n);
        QVERIFY2(window_->CurrentPage() == step.page, where);
        // back_shown means not hidden, so the comparison is with !=.
        QVERIFY2(Button("btnVoltar")->isHidden() != step.back_shown, where);
        QVERIFY2(Button("btnProximo")->isEnabled() == step.next_enabled, where);
        // Pages count from zero, so tbsConversao (5) must read "Passo 6 de 6".
        QVERIFY2(window_->findChild<QLabel*>("lblPasso")->text() == QString("Passo %1 de 6").arg(step.page + 1), where);
    }
    QVERIFY(messages_->errors.isEmpty());
    // Going back never closes an accepted connection: after two full passes all five connections
    // are still open.
    for (db::Connection* c : {&window_->Provider().ConDesktop, &window_->Provider().ConFotos, &window_->Provider().ConWeb,
                              &window_->Provider().ConFileServer, &window_->Provider().ConPapyrant}) {
        QVERIFY(c->IsOpen());
    }
}

void ViewPrincipalTest::an_empty_field_removes_its_parameter() {
    // Only the user is removed, so an accepted or refused page depends on that one parameter.
    Fill(Page::tbsDesktop);
    Field(kFields[0].user)->clear();
    Next();
    const db::ConnectionParams& params = window_->Provider().ConDesktop.Params();
    QCOMPARE(Param(params, "User_Name"), "<absent>");  // not the design-time "VBLMRTQ8"
    QCOMPARE(Param(params, "Database"), PathFor(Page::tbsDesktop));
    // Without a user the client's own default applies, and the server refuses it.
    QVERIFY(!window_->Provider().ConDesktop.IsOpen());
    QCOMPARE(messages_->errors.size(), 1);
    QCOMPARE(window_->CurrentPage(), Page::tbsDesktop);
}

// A rejected login keeps the page and its fields editable, and it never puts the typed password in
// the error text.
void ViewPrincipalTest::a_wrong_password_is_shown_and_the_fields_stay_enabled() {
    Fill(Page::tbsDesktop, PathFor(Page::tbsDesktop), "senha-errada");
    Next();
    QCOMPARE(messages_->errors.size(), 1);
    QVERIFY(!messages_->errors[0].isEmpty());
    // The typed password must not be echoed back in the error.
    QVERIFY(!messages_->errors[0].contains("senha-errada"));
    QCOMPARE(window_->CurrentPage(), Page::tbsDesktop);
    QVERIFY(!window_->Provider().ConDesktop.IsOpen());
    for (const char* name : {kFields[0].path, kFields[0].user, kFields[0].password, kFields[0].port}) {
        QVERIFY(Field(name)->isEnabled());
    }
    // Corrected, the same page connects.
    Field(kFields[0].password)->setText(password_);
    Next();
    QCOMPARE(window_->CurrentPage(), Page::tbsDesktopFoto);
}

// The connection of an accepted page is the one its fields show: changing
// any of them closes it, and the page is accepted again with what it shows.
void ViewPrincipalTest::a_field_changed_after_acceptance_closes_the_connection_and_asks_again() {
    // Starts on the conversion page with all five connections open.
    GoTo(Page::tbsConversao);
    // A second database of the Papyrant kind, so the new path points at a valid database of the
    // right schema.
    const auto other = qor::test::NewSchemaDatabase(SchemaKind::Papyrant, "gui-outro-fluxo");
    const QString copy = QString::fromStdString(other->Path());
    struct Change {
        Page page;
        const char* field;
        QString text;
    };
    // The port the server listens on. The Desktop change appends a digit to it, for example "3056"
    // becoming "30560", so that the port is still numeric but nothing answers there.
    const QString port = QString::fromStdString(qor::test::Env("QOR_FB_PORT", "3056"));
    // Each entry changes a different kind of field (path, user case, password, port) on a
    // different page. The pages run from last to first, so one walk back reaches each in turn.
    const Change changes[] = {
        {Page::tbsPapyrant, kFields[Page::tbsPapyrant].path, copy},
        {Page::tbsFileserver, kFields[Page::tbsFileserver].user, "sysdba"},
        {Page::tbsDesktopFoto, kFields[Page::tbsDesktopFoto].password, password_},  // typed again
        {Page::tbsDesktop, kFields[Page::tbsDesktop].port, port + "0"},
    };
    for (const Change& change : changes) {
        const QByteArray where = change.field;
        // Conexoes() is indexed by Page. The reference is taken once, and the checks before and
        // after the edit look at the same connection.
        db::Connection& connection = *window_->Provider().Conexoes()[change.page];
        while (window_->CurrentPage() > change.page) Back();
        QVERIFY2(Field(change.field)->isEnabled(), where);
        // Clearing first makes even the retyped password, which has the same text, count as an
        // edit.
        Field(change.field)->clear();
        Field(change.field)->setText(change.text);
        // The edit alone must close the connection, before any button is pressed.
        QVERIFY2(!connection.IsOpen(), where);
        if (change.page == Page::tbsDesktop) {
            // The wrong port is tried, refused, and corrected.
            Next();
            QVERIFY2(window_->CurrentPage() == Page::tbsDesktop, where);
            // The unreachable port is the only refusal in this whole test, so the count stays at
            // one until the end.
            QCOMPARE(messages_->errors.size(), 1);
            Field(change.field)->setText(port);
        }
        Next();
        // Acceptance moves exactly one page forward.
        QVERIFY2(window_->CurrentPage() == change.page + 1, where);
        QVERIFY2(connection.IsOpen(), where);
        // The reopened connection uses what the path field shows, not a value kept from before.
        QCOMPARE(Param(connection.Params(), "Database"), Field(kFields[change.page].path)->text());
        while (window_->CurrentPage() < Page::tbsConversao) Next();
    }
    QCOMPARE(Param(window_->Provider().ConPapyrant.Params(), "Database"), copy);
    // The web connection was never closed, so the municipality list still holds its two rows.
    QCOMPARE(Municipios()->count(), 2);  // the web page was never changed
    QCOMPARE(messages_->errors.size(), 1);
    window_.reset();  // lets go of the other database, so that it is dropped
}

// Each page takes only a database of its kind; any other is refused at
// once, naming the page, the path and what the database looks like.
void ViewPrincipalTest::a_database_of_another_kind_is_refused_on_each_page() {
    // One refusal case per row in the table below: a page, and the wrong database offered to it.
    struct Case {
        Page page;
        int given;  // a page whose database is given instead, or -1 for an empty database
    };
    const Case cases[] = {
        {Page::tbsDesktop, Page::tbsDesktopFoto}, {Page::tbsDesktopFoto, Page::tbsDesktop},
        {Page::tbsWeb, Page::tbsDesktop},         {Page::tbsWeb, -1},
        {Page::tbsFileserver, Page::tbsPapyrant}, {Page::tbsPapyrant, Page::tbsDesktopFoto},
    };
    for (const Case& c : cases) {
        // A fresh window and a fresh count for each case, so the earlier cases' accepted pages and
        // errors do not carry over.
        window_ = std::make_unique<TViewPrincipal>();
        messages_->Clear();
        GoTo(c.page);
        const QString heading = kHeadings[c.page];
        // An index below zero means plain_, which has no schema. Otherwise the path belongs to
        // another page's database.
        const QString wrong = c.given < 0 ? QString::fromStdString(plain_->Path()) : PathFor(c.given);
        const QByteArray where = heading.toUtf8() + " given " + wrong.toUtf8();
        // Only the path is wrong. The user, password and port are those of the test server, so the
        // connection itself succeeds and the schema check refuses it.
        Fill(c.page, wrong);
        Next();
        QVERIFY2(window_->CurrentPage() == c.page, where);
        QVERIFY2(!window_->Provider().Conexoes()[c.page]->IsOpen(), where);
        QVERIFY2(messages_->errors.size() == 1, where);
        const QString& error = messages_->errors[0];
        // The message names the page twice, with the offered path in parentheses, and continues
        // with the tables that the page looked for and did not find.
        QVERIFY2(error.startsWith("O banco informado como " + heading + " (" + wrong + ") não é um banco do " +
                                  heading + ": não tem nenhuma das "),
                 qPrintable(error));
        QVERIFY2(error.endsWith("Verifique se o caminho aponta para o banco do " + heading + "."), qPrintable(error));
        // When the path holds another known schema, the message also says which page's database it
        // looks like.
        if (c.given >= 0)
            QVERIFY2(error.contains(QString("O banco nesse caminho parece ser o do %1.").arg(kHeadings[c.given])),
                     qPrintable(error));
        for (const char* name : {kFields[c.page].path, kFields[c.page].user, kFields[c.page].port})
            QVERIFY2(Field(name)->isEnabled(), where);
        // The right database is accepted on the same page.
        Fill(c.page);
        Next();
        QVERIFY2(window_->CurrentPage() == c.page + 1, where);
    }
}

// The municipality list is loaded from the web database once the web page is accepted.
void ViewPrincipalTest::the_municipality_list_is_filled_once_the_web_database_is_open() {
    GoTo(Page::tbsWeb);
    // The list and its query stay empty until the web page is accepted.
    QCOMPARE(Municipios()->count(), 0);
    QVERIFY(!window_->Provider().qryConMunicipio.Active());
    Fill(Page::tbsWeb);
    Next();
    QCOMPARE(Municipios()->count(), 2);
    // Rows are sorted by name and shown as name, " - " and state abbreviation. "Acrelândia" (id
    // 11) comes first although "Zé Doca" (id 10) was inserted first.
    QCOMPARE(Municipios()->itemText(0), "Acrelândia - AC");
    QCOMPARE(Municipios()->itemText(1), "Zé Doca - SP");
    // Nothing is preselected, so Municipio() stays 0 until the operator picks a row.
    QCOMPARE(Municipios()->currentIndex(), -1);
    QCOMPARE(window_->Provider().Municipio(), 0);

    // Row 1 is "Zé Doca - SP", so the provider's municipality becomes its id, 10, and the query's
    // current record moves to that row.
    window_->dblkpcbbMunicipioClick(1);
    QCOMPARE(window_->Provider().Municipio(), 10);
    QCOMPARE(window_->Provider().qryConMunicipio.FieldByName("descricao_mun").AsString(), "Zé Doca - SP");
}

void ViewPrincipalTest::picking_another_database_reconnects_with_the_new_path() {
    GoTo(Page::tbsFileserver);
    // Row 0 is "Acrelândia - AC", so the municipality id becomes 11.
    window_->dblkpcbbMunicipioClick(0);
    QCOMPARE(window_->Provider().Municipio(), 11);
    Back();
    QCOMPARE(window_->CurrentPage(), Page::tbsWeb);

    const QString other = QString::fromStdString(other_web_->Path());
    // SetFilePicker replaces the file dialog with a function returning the chosen path.
    // std::nullopt stands for a cancelled dialog.
    window_->SetFilePicker([other] { return std::optional<QString>(other); });
    Button("btnLoadBaseWeb")->click();
    QCOMPARE(Field(kFields[Page::tbsWeb].path)->text(), other);
    QVERIFY(!window_->Provider().ConWeb.IsOpen());
    // The chosen id belonged to the old database, so it is reset to 0.
    QCOMPARE(window_->Provider().Municipio(), 0);  // it belonged to the old database
    QCOMPARE(Municipios()->count(), 0);

    Next();
    QCOMPARE(window_->CurrentPage(), Page::tbsFileserver);
    QVERIFY(window_->Provider().ConWeb.IsOpen());
    QCOMPARE(Param(window_->Provider().ConWeb.Params(), "Database"), other);
    // The new database's rows sort "Bauru" before "Xapuri".
    QCOMPARE(Municipios()->count(), 2);
    QCOMPARE(Municipios()->itemText(0), "Bauru - SP");

    // On another page a new path closes that page's connection too, and the
    // next "Próximo" opens the path shown.
    Back();
    Back();
    const QString fotos = QString::fromStdString(dbs_[Page::tbsDesktopFoto]->Path());
    // A path that does not exist on the server. Opening it must fail only on the next "Próximo".
    window_->SetFilePicker([] { return std::optional<QString>("/outro/FOTOS.FDB"); });
    Button("btnLoadBaseFts")->click();
    QCOMPARE(Field(kFields[Page::tbsDesktopFoto].path)->text(), "/outro/FOTOS.FDB");
    QVERIFY(!window_->Provider().ConFotos.IsOpen());
    // Changing the Fotos path leaves the other pages' connections, including the web one, open.
    QVERIFY(window_->Provider().ConWeb.IsOpen());
    // The failed open keeps the window on the Fotos page, while the parameters it tried still show
    // the new path.
    Next();
    QCOMPARE(window_->CurrentPage(), Page::tbsDesktopFoto);
    QCOMPARE(Param(window_->Provider().ConFotos.Params(), "Database"), "/outro/FOTOS.FDB");
    QCOMPARE(messages_->errors.size(), 1);
    // Picking the real Fotos database again lets "Próximo" move on to the web page.
    window_->SetFilePicker([fotos] { return std::optional<QString>(fotos); });
    Button("btnLoadBaseFts")->click();
    Next();
    QCOMPARE(window_->CurrentPage(), Page::tbsWeb);
    QCOMPARE(Param(window_->Provider().ConFotos.Params(), "Database"), fotos);
}

void ViewPrincipalTest::a_cancelled_picker_changes_nothing() {
    GoTo(Page::tbsFileserver);
    window_->dblkpcbbMunicipioClick(0);
    Back();
    // A picker that returns std::nullopt behaves like a cancelled dialog.
    window_->SetFilePicker([] { return std::nullopt; });
    Button("btnLoadBaseWeb")->click();
    // The path, the open connection and the chosen municipality (11, Acrelândia) are all as they
    // were before the click.
    QCOMPARE(Field(kFields[Page::tbsWeb].path)->text(), PathFor(Page::tbsWeb));
    QVERIFY(window_->Provider().ConWeb.IsOpen());
    QCOMPARE(window_->Provider().Municipio(), 11);
}

void ViewPrincipalTest::a_web_database_without_municipalities_is_closed_and_stays_editable() {
    const auto without = qor::test::NewSchemaDatabase(SchemaKind::Web, "gui-sem-municipios");
    // A web-schema database missing only its municipality table, so every other schema check
    // passes.
    without->Exec({"drop table qor_municipio"});
    GoTo(Page::tbsWeb);
    const QString wrong = QString::fromStdString(without->Path());
    Fill(Page::tbsWeb, wrong);
    Next();
    QCOMPARE(window_->CurrentPage(), Page::tbsWeb);
    QCOMPARE(messages_->errors.size(), 1);
    // This refusal comes from the municipality list, not from the schema check, and it opens with
    // the same sentence pattern.
    QVERIFY2(messages_->errors[0].startsWith("O banco informado como QOR Web (" + wrong +
                                             ") não tem a lista de municípios do QOR Web."),
             qPrintable(messages_->errors[0]));
    QVERIFY(!window_->Provider().ConWeb.IsOpen());
    for (const char* name : {kFields[2].path, kFields[2].user, kFields[2].password, kFields[2].port}) {
        QVERIFY(Field(name)->isEnabled());
    }

    // The corrected path is the one opened, and the later pages pass.
    Field(kFields[Page::tbsWeb].path)->setText(PathFor(Page::tbsWeb));
    Next();
    QCOMPARE(window_->CurrentPage(), Page::tbsFileserver);
    QCOMPARE(Param(window_->Provider().ConWeb.Params(), "Database"), PathFor(Page::tbsWeb));
    QCOMPARE(Municipios()->count(), 2);
    // The later pages are filled by hand here, because GoTo starts from the first page.
    Fill(Page::tbsFileserver);
    Next();
    Fill(Page::tbsPapyrant);
    Next();
    QCOMPARE(window_->CurrentPage(), Page::tbsConversao);
    QCOMPARE(messages_->errors.size(), 1);
    // Closes the window's connections before `without` goes out of scope, so its database can be
    // dropped.
    window_.reset();
}

// Connection failures are explained in Portuguese, with the page, the server, the port and the
// path.
void ViewPrincipalTest::connection_errors_name_the_database_server_port_and_path() {
    const QString path = PathFor(Page::tbsDesktop);
    const QString port = QString::fromStdString(qor::test::Env("QOR_FB_PORT", "3056"));
    Fill(Page::tbsDesktop, path);
    Field(kFields[0].port)->setText("1");
    Next();
    QCOMPARE(messages_->errors.size(), 1);
    QVERIFY2(messages_->errors[0].startsWith("Não foi possível conectar ao banco QOR Desktop (servidor 127.0.0.1, "
                                             "porta 1, caminho " + path + ").\nNenhum servidor Firebird respondeu nesse endereço e porta: o nome do servidor é desconhecido, ele está parado ou a porta é outra.\nVerifique se o servidor Firebird "
                                             "está em execução nesse endereço e se a porta está correta."),
             qPrintable(messages_->errors[0]));

    // Refilling restores the working port, so Desktop is accepted and the next failure is the
    // Fotos page's.
    Fill(Page::tbsDesktop, path);
    Next();
    Fill(Page::tbsDesktopFoto, "/nao/existe/QOR_FOTOS.FDB");
    Next();
    QCOMPARE(window_->CurrentPage(), Page::tbsDesktopFoto);
    // The Desktop failure counts as the first error, so the Fotos one is the second.
    QCOMPARE(messages_->errors.size(), 2);
    QVERIFY2(messages_->errors[1].startsWith("Não foi possível conectar ao banco QOR Desktop Fotos (servidor "
                                             "127.0.0.1, porta " + port + ", caminho /nao/existe/QOR_FOTOS.FDB).\n"
                                             "O servidor Firebird não encontrou o arquivo do banco ou não conseguiu abri-lo.\nVerifique se o caminho está correto e se o arquivo existe no "
                                             "computador do servidor Firebird."),
             qPrintable(messages_->errors[1]));
    // The message must not contain the password used for the attempt.
    QVERIFY(!messages_->errors[1].contains(password_));
    // The server's own (English) text is not the operator's.
    for (const QString& error : messages_->errors) QVERIFY2(!error.contains("Detalhe do servidor"), qPrintable(error));
}

// The port field filters what is typed, and "Próximo" checks the range.
void ViewPrincipalTest::the_port_takes_numbers_only() {
    Fill(Page::tbsDesktop);
    QLineEdit* port = Field(kFields[Page::tbsDesktop].port);
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"abc", ""}, {"30a5b0", "3050"}, {"-1", "1"}, {"99999", "99999"}};
    for (const auto& c : cases) {
        port->clear();
        QTest::keyClicks(port, c.typed);
        QVERIFY2(port->text() == c.kept, c.typed);
    }
    // Digits beyond the last port are refused before the server is asked.
    Next();
    QCOMPARE(window_->CurrentPage(), Page::tbsDesktop);
    // 99999 is above 65535, so the page refuses it with this single message and never opens the
    // connection.
    QCOMPARE(messages_->errors, QStringList{"A porta do banco QOR Desktop deve ser um número de 1 a 65535."});
    QVERIFY(!window_->Provider().ConDesktop.IsOpen());
}

// Only accepted pages are remembered, and their passwords never are.
void ViewPrincipalTest::connections_are_remembered_without_their_passwords() {
    GoTo(Page::tbsWeb);  // pages 1 and 2 accepted
    Field(kFields[Page::tbsWeb].user)->setText("digitado");  // page 3 not accepted: not remembered
    // A new window built on the same settings sandbox, as if the program had been restarted.
    window_ = std::make_unique<TViewPrincipal>();
    for (int page = 0; page < 2; ++page) {
        // The two accepted pages come back with their path, user and port, and with the password
        // empty.
        QCOMPARE(Field(kFields[page].path)->text(), PathFor(page));
        QCOMPARE(Field(kFields[page].user)->text(), "SYSDBA");
        QCOMPARE(Field(kFields[page].port)->text(), QString::fromStdString(qor::test::Env("QOR_FB_PORT", "3056")));
        QVERIFY(Field(kFields[page].password)->text().isEmpty());
    }
    // The web page was never accepted, so it keeps its default path and the user typed into it is
    // not restored.
    QVERIFY(Field(kFields[Page::tbsWeb].path)->text().endsWith("QOR.FDB"));
    QVERIFY(Field(kFields[Page::tbsWeb].user)->text().isEmpty());
    // Only the password is typed again.
    for (int page = 0; page < 2; ++page) {
        Field(kFields[page].password)->setText(password_);
        Next();
    }
    QCOMPARE(window_->CurrentPage(), Page::tbsWeb);

    // Reads every file in the settings folder, so the password is looked for in all stored text,
    // whatever the file format.
    QDirIterator it(settings_.Folder(), QDir::Files, QDirIterator::Subdirectories);
    QString stored;
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        stored += QString::fromUtf8(file.readAll());
    }
    QVERIFY(stored.contains(PathFor(Page::tbsDesktop)));
    QVERIFY(!stored.contains(password_));
    QVERIFY(!stored.contains("digitado"));
}

// The configuration file fills every page's fields and the municipality to preselect.
void ViewPrincipalTest::the_configuration_file_fills_the_pages_and_the_municipality() {
    QTemporaryDir folder;
    const QString file = folder.filePath("conversao.toml");
    // A top-level municipality, given as the list shows it, then one section per page in page
    // order. The port is written as a bare number.
    QString text = "municipio = \"Zé Doca - SP\"\n";
    const char* sections[] = {"desktop", "fotos", "web", "fileserver", "papyrant"};
    const QString port = QString::fromStdString(qor::test::Env("QOR_FB_PORT", "3056"));
    for (int page = 0; page < 5; ++page) {
        text += QString("\n[%1]\npath = \"%2\"\nuser = \"SYSDBA\"\npassword = \"%3\"\nport = %4\n")
                    .arg(sections[page], PathFor(page), password_, port);
    }
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();

    // Desktop is accepted first with a lowercase user, so loading the file's "SYSDBA" is an edit
    // that must close the connection.
    Fill(Page::tbsDesktop);
    Field(kFields[Page::tbsDesktop].user)->setText("sysdba");
    Next();  // an accepted page, which the file changes
    Back();
    window_->LoadConfiguration(file);
    // The file only fills the fields. Nothing is opened until "Próximo" is pressed.
    QVERIFY(!window_->Provider().ConDesktop.IsOpen());
    for (int page = 0; page < 5; ++page) {
        QCOMPARE(Field(kFields[page].path)->text(), PathFor(page));
        QCOMPARE(Field(kFields[page].user)->text(), "SYSDBA");
        QCOMPARE(Field(kFields[page].password)->text(), password_);
        QCOMPARE(Field(kFields[page].port)->text(), port);
    }
    // Five presses accept the five database pages with the file's values and reach the conversion
    // page.
    for (int page = 0; page < 5; ++page) Next();
    QCOMPARE(window_->CurrentPage(), Page::tbsConversao);
    // Once the list is loaded, the configured name selects "Zé Doca - SP", so the provider's
    // municipality is 10.
    QCOMPARE(Municipios()->currentText(), "Zé Doca - SP");
    QCOMPARE(window_->Provider().Municipio(), 10);
    QVERIFY(messages_->errors.isEmpty());
}

// Configuration files that cannot be used are reported by name, and none of them leaves the typed
// password in a message.
void ViewPrincipalTest::a_configuration_that_cannot_be_used_is_named() {
    QTemporaryDir folder;
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[desktop]\npassword = \"s3gr3d0\n", "conversao.toml:2:"},
        {"[desktop]\npath = \"/d.fdb\"\n[outra]\n", "chave desconhecida \"outra\""},
        {"municipio = \"Atlântida - XX\"\n[desktop]\npath = \"/d.fdb\"\n[fotos]\npath = \"/f.fdb\"\n[web]\npath = "
         "\"/w.fdb\"\n[fileserver]\npath = \"/s.fdb\"\n[papyrant]\npath = \"/p.fdb\"\n",
         nullptr},
    };
    for (const auto& c : cases) {
        messages_->Clear();
        const QString file = folder.filePath("conversao.toml");
        QFile out(file);
        // Truncate, because every case rewrites the same file name.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.text);
        out.close();
        window_->LoadConfiguration(file);
        // The last case loads without an error, and its problem only shows once the list is
        // filled.
        if (!c.error) {
            // A municipality the list lacks is named once the list is loaded.
            QVERIFY(messages_->errors.isEmpty());
            QCOMPARE(Field(kFields[Page::tbsWeb].path)->text(), "/w.fdb");
            // Fill overwrites the file's paths with working ones, so that the pages are accepted
            // and the web list gets loaded.
            GoTo(Page::tbsConversao);
            QCOMPARE(messages_->errors.size(), 1);
            QCOMPARE(messages_->errors[0], "O município \"Atlântida - XX\" da configuração não está na lista de "
                                           "municípios do QOR Web. Escolha o município na lista.");
            QCOMPARE(window_->Provider().Municipio(), 0);
            continue;
        }
        QCOMPARE(messages_->errors.size(), 1);
        QVERIFY2(messages_->errors[0].startsWith("A configuração não pôde ser carregada: " + file),
                 qPrintable(messages_->errors[0]));
        QVERIFY2(messages_->errors[0].contains(c.error), qPrintable(messages_->errors[0]));
        QVERIFY(!messages_->errors[0].contains("s3gr3d0"));
    }
}

void ViewPrincipalTest::file_dialogs_speak_portuguese_and_look_for_firebird_databases() {
    // InstallQtTranslations loads Qt's own Portuguese strings into the application, which the two
    // translate calls then check.
    QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "All Files (*)"), "Todos os arquivos (*)");
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Sim");
    // The window holds a file dialog as a child, which is configured before any button opens it.
    auto* dialog = window_->findChild<QFileDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), "Selecione o arquivo");
    QCOMPARE(dialog->nameFilters().first(), "Bancos de dados Firebird (*.fdb *.FDB)");
}

void ViewPrincipalTest::the_manual_link_opens_the_operators_guide() {
    QList<QUrl> opened;
    // SetUrlOpener receives each URL the window would open, so no browser is started.
    window_->SetUrlOpener([&opened](const QUrl& url) { opened << url; });
    window_->llblManualLinkClick();
    QVERIFY(opened.isEmpty());  // no online manual in this build: the guide beside the program
    QTextBrowser* guide = nullptr;
    // The guide is a separate top-level text browser named "guiaOperador", not a child of the
    // window.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "guiaOperador") guide = qobject_cast<QTextBrowser*>(widget);
    QVERIFY(guide);
    QVERIFY(guide->isVisible());
    QVERIFY(guide->toPlainText().startsWith("Guia do operador do qor-conversor"));
    QVERIFY(messages_->errors.isEmpty());
    // The guide is closed, so it does not stay among the top-level widgets for later tests.
    guide->close();
}

void ViewPrincipalTest::the_municipality_list_drops_down_twelve_rows_and_scrolls() {
    // The popup's size is real only on a shown, exposed window.
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    GoTo(Page::tbsConversao);
    // Thirty extra rows, with data 100 to 129, so the list needs more than the twelve visible
    // rows.
    for (int i = 0; i < 30; ++i) Municipios()->addItem(QString("Município %1 - SP").arg(i), 100 + i);
    Municipios()->showPopup();
    QAbstractItemView* list = Municipios()->view();
    QTRY_VERIFY(list->isVisible());
    const int row = list->sizeHintForRow(0);
    QVERIFY(row > 0);
    // The visible height divided by one row's height gives the number of rows shown. The division
    // must come out at exactly 12.
    QCOMPARE(list->viewport()->height() / row, 12);
    QVERIFY(list->verticalScrollBar()->isVisible());
    Municipios()->hidePopup();
}

void ViewPrincipalTest::converter_without_a_municipality_asks_for_one() {
    GoTo(Page::tbsConversao);
    // A line added before the click, to check what happens to the log when the run is refused.
    window_->Append("linha antiga");
    Button("btnConverter")->click();
    // A refusal: the run did not start.
    QCOMPARE(messages_->errors, QStringList{"Informe um município para iniciar a conversão"});
    // The log is emptied even though the run was refused: the old line is gone and the line count
    // is zero.
    QCOMPARE(window_->LineCount(), 0u);
    QVERIFY(window_->findChild<QPlainTextEdit*>("mmoLog")->toPlainText().isEmpty());
    QVERIFY(Button("btnConverter")->isEnabled());
}

void ViewPrincipalTest::the_diagnosis_before_converting_shows_its_summary_and_folder() {
    // One atendimento row in the Desktop database, which the diagnosis is expected to report as
    // data that blocks the conversion.
    dbs_[Page::tbsDesktop]->Exec({"insert into atendimento (id_unidade, id_atendimento) values (5, 1000005)"});
    GoTo(Page::tbsConversao);
    QList<QUrl> opened;
    window_->SetUrlOpener([&opened](const QUrl& url) { opened << url; });
    Button("btnDiagnosticar")->click();
    const auto* painel = window_->findChild<TPainelDiagnostico*>();
    QVERIFY(painel);
    const QString resumo = window_->findChild<QLabel*>("lblDiagnostico")->text();
    QVERIFY2(resumo.contains("Há dados que impedem a conversão"), qPrintable(resumo));
    QVERIFY2(resumo.contains("Duração estimada da conversão: "), qPrintable(resumo));
    // The diagnosis writes diagnostico.txt into the folder the panel reports.
    QVERIFY(std::filesystem::exists(painel->Pasta() / "diagnostico.txt"));
    Button("btnAbrirDiagnostico")->click();
    // The open button hands exactly that folder, as a local-file URL, to the URL opener.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(painel->Pasta().string()))});
    QVERIFY(messages_->errors.isEmpty());
    // Removes both the report folder and the inserted row, so the shared Desktop database is as
    // the other tests expect.
    std::filesystem::remove_all(painel->Pasta());
    dbs_[Page::tbsDesktop]->Exec({"delete from atendimento"});
}

void ViewPrincipalTest::run_log_calls_from_another_thread_arrive_in_order() {
    // The old line must be gone after the worker's Clear().
    window_->Append("linha antiga");
    std::size_t first = 0, converting = 0, error = 0, count = 0;
    std::thread worker([&] {
        // The worker sees the window only through IRunLog, as a conversion running off the GUI
        // thread would.
        IRunLog& log = *window_;
        log.Clear();
        // Append returns the new line's index, counted after the Clear, so the first line is 0.
        first = log.Append("[10:00:00] - Conversão Iniciada");
        converting = log.Append("Convertendo: Bairro");
        log.ReplaceLine(converting, "[10:00:01] - Bairros: 3 - Registro(s) Convertido(s)!");
        error = log.Append("\nerro do banco");  // a batch error begins with a line break
        // The appended text starts with a line break, which splits it into an empty line and "erro
        // do banco". That makes four lines.
        count = log.LineCount();
        log.SetTitle("Conversor - Bauru - SP");
        log.DisableStartAndBack();
        log.ShowMessage("Conversão finalizada com sucesso!");
    });
    // join() only waits for the worker. The window's widgets have not changed yet, because the GUI
    // thread has not processed any events.
    worker.join();
    QCOMPARE(first, 0u);
    QCOMPARE(converting, 1u);
    QCOMPARE(error, 2u);
    QCOMPARE(count, 4u);  // answered on the worker, before the GUI thread got to any of it
    QVERIFY(Button("btnConverter")->isEnabled());

    // QTRY_COMPARE runs the event loop until the queued calls arrive. The message is the last
    // call, so once it has arrived the earlier calls have been applied.
    QTRY_COMPARE(messages_->informations, QStringList{"Conversão finalizada com sucesso!"});
    QCOMPARE(window_->findChild<QPlainTextEdit*>("mmoLog")->toPlainText().split('\n'),
             (QStringList{"[10:00:00] - Conversão Iniciada", "[10:00:01] - Bairros: 3 - Registro(s) Convertido(s)!", "",
                          "erro do banco"}));
    QCOMPARE(window_->windowTitle(), "Conversor - Bauru - SP");
    QVERIFY(!Button("btnConverter")->isEnabled());
    QVERIFY(!Button("btnVoltar")->isEnabled());
    // The recorder saw the message on the GUI thread, not on the worker.
    QVERIFY(!messages_->off_gui_thread);
}

void ViewPrincipalTest::screenshots_of_the_six_pages() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Walks every page from Desktop to the conversion page, saving one picture of each.
    for (int page = Page::tbsDesktop; page <= Page::tbsConversao; ++page) {
        if (page > Page::tbsDesktop) {
            // Each new page is reached by filling and accepting the page before it.
            Fill(static_cast<Page>(page - 1));
            Next();
        }
        QCOMPARE(window_->CurrentPage(), static_cast<Page>(page));
        if (page == Page::tbsConversao) {
            // On the last page the combo is set and the handler is called directly, so the picture
            // shows a chosen municipality.
            Municipios()->setCurrentIndex(0);
            window_->dblkpcbbMunicipioClick(0);
        }
        // The files are named pagina-1.png to pagina-6.png, in the folder the build passes in as
        // QOR_TEST_OUTPUT_DIR.
        const QString file = QString("%1/pagina-%2.png").arg(QOR_TEST_OUTPUT_DIR).arg(page + 1);
        QVERIFY(window_->grab().save(file));
    }
}

}  // namespace qor::gui

// Creates the QApplication the widgets need, then runs the test object's slots.
QTEST_MAIN(qor::gui::ViewPrincipalTest)
#include "view_principal_test.moc"
