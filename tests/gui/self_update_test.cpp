/*
 * Tests the start-up self-update of TInicializacao against the loopback HttpTestServer. The latest
 * endpoint announces a version; when it is newer, the zip from the download endpoint is unpacked
 * over a temporary program folder that holds a fake program conv and lib/leia-me.txt, the old
 * program is kept as conv_old, and the restart hook is called. The tests replace the restart hook
 * with one that records the program and reports success. Snapshots of the folder taken before and
 * after show that failed downloads, bad archives, failed moves and a new program that cannot start
 * leave every file as it was. Helpers for derived paths, entry names, deletion retries and
 * progress text are tested directly.
 */
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTcpServer>
#include <memory>

#include "gui/inicializacao.h"
#include "gui/zip_archive.h"
#include "helpers/http_test_server.h"
#include "helpers/message_recorder.h"
#include "helpers/zip_maker.h"

// Lets Answer be a column of data-driven rows, as in
// a_failed_download_or_archive_replaces_nothing_data.
Q_DECLARE_METATYPE(qor::gui::test::Answer)

namespace qor::gui {

class SelfUpdateTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void derived_paths_change_only_the_final_extension_data();
    void derived_paths_change_only_the_final_extension();
    void entry_names_outside_the_folder_are_refused_data();
    void entry_names_outside_the_folder_are_refused();
    void no_update_starts_normally_data();
    void no_update_starts_normally();
    void a_closed_port_is_logged_not_shown();
    void an_unreachable_host_starts_within_the_short_timeout();
    void a_newer_version_is_downloaded_swapped_and_started();
    void the_next_start_deletes_the_old_program();
    void the_archive_may_carry_the_program_under_its_own_name();
    void a_failed_download_or_archive_replaces_nothing_data();
    void a_failed_download_or_archive_replaces_nothing();
    void a_move_that_fails_puts_everything_back();
    void a_new_program_that_cannot_start_is_replaced_by_the_old_one();
    void plain_http_is_refused_but_for_the_loopback_test_server();
    void a_redirect_to_plain_http_is_refused();
    void an_unwritable_program_folder_starts_normally_without_downloading();
    void without_a_service_nothing_is_asked();
    void the_overlay_shows_the_download_progress();
    void deleting_the_download_gives_up_after_its_tries();

private:
    // Settings aimed at the test server, with the running version given; program_ is read at call
    // time, so a test may change program_ first.
    TUpdateSettings Settings(const QString& running_version);
    TInicializacao Start(const QString& running_version) { return TInicializacao(Settings(running_version)); }
    // Gives <missing> for a file that cannot be opened, which no expected content equals.
    QByteArray Read(const QString& name) const;
    // Every file under the program folder with its content.
    QMap<QString, QByteArray> Snapshot() const;
    QString LogText() const;
    QString Path(const QString& name) const { return folder_->path() + "/" + name; }
    void PublishVersion(const QByteArray& json) { server_->SetAnswer(LatestPath(), {200, json}); }
    // The paths the server sees: baseUrl ends in /api/, and the code under test adds
    // systems/<product>/latest or /download.
    static QByteArray LatestPath() { return "/api/systems/" + ProductFileName().toUtf8() + "/latest"; }
    static QByteArray DownloadPath() { return "/api/systems/" + ProductFileName().toUtf8() + "/download"; }
    // A program file as the build stamps it with its version.
    static QByteArray Program(const QByteArray& version, const QByteArray& text = "new build") {
        return text + '\0' + "QOR-FILE-VERSION:" + version + '\0';
    }

    std::unique_ptr<test::HttpTestServer> server_;
    std::unique_ptr<QTemporaryDir> folder_;  // the program folder
    std::unique_ptr<QTemporaryDir> work_;    // the working folder (error log)
    QString previous_folder_;
    // Path of the fake program in folder_; it is conv unless a test renames it.
    QString program_;
    // Each program the restart hook was asked to start, in order.
    QStringList restarted_;
};

// The server is made first, since Settings reads its BaseUrl. The working folder becomes current
// so the error log goes to work_, not into the program folder that Snapshot compares.
void SelfUpdateTest::init() {
    server_ = std::make_unique<test::HttpTestServer>();
    folder_ = std::make_unique<QTemporaryDir>();
    work_ = std::make_unique<QTemporaryDir>();
    previous_folder_ = QDir::currentPath();
    QDir::setCurrent(work_->path());
    program_ = Path("conv");
    QFile file(program_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old build");
    file.close();
    // Owner read-write-execute and group read-execute, so the tests can check that a swapped or
    // restored program is still executable.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    QVERIFY(QDir(folder_->path()).mkdir("lib"));
    QFile other(Path("lib/leia-me.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("leia antigo");
    restarted_.clear();
}

// Resetting the server ends its thread; the temporary folders stay until the next init replaces
// them.
void SelfUpdateTest::cleanup() {
    QDir::setCurrent(previous_folder_);
    server_.reset();
}

TUpdateSettings SelfUpdateTest::Settings(const QString& running_version) {
    TUpdateSettings settings;
    settings.baseUrl = (server_->BaseUrl() + "api/").toStdString();
    settings.programFile = program_;
    settings.programVersion = running_version;
    settings.restart = [this](const QString& program) {
        restarted_ << program;
        return true;
    };
    // 64 KiB, below the 100 KiB body of the too large row.
    settings.maxDownloadBytes = 64 * 1024;
    // Allows the plain http URL of the loopback server.
    settings.plainHttpOnLoopback = true;
    return settings;
}

// Folders map to <folder> and unreadable files to ?, keyed by path relative to folder_. Comparing
// two snapshots therefore catches any added, removed or changed entry, hidden ones included.
QMap<QString, QByteArray> SelfUpdateTest::Snapshot() const {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder_->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QString name = QDir(folder_->path()).relativeFilePath(path);
        files[name] = it.fileInfo().isDir() ? QByteArray("<folder>") : file.open(QIODevice::ReadOnly) ? file.readAll() : "?";
    }
    return files;
}

QString SelfUpdateTest::LogText() const {
    QFile log(work_->path() + "/log/log.txt");
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

QByteArray SelfUpdateTest::Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void SelfUpdateTest::derived_paths_change_only_the_final_extension_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("download");
    QTest::addColumn<QString>("folder");
    // Only the final extension moves: /opt/q.exe/Conv.exe gives Conv_old.exe and Conv.zip, and the
    // .exe of the folder is untouched. With no extension, _old and .zip are appended.
    QTest::newRow("no extension") << "/opt/qor/conv" << "/opt/qor/conv_old" << "/opt/qor/conv.zip" << "/opt/qor/";
    QTest::newRow("windows name") << "/opt/q.exe/Conv.exe" << "/opt/q.exe/Conv_old.exe" << "/opt/q.exe/Conv.zip"
                                  << "/opt/q.exe/";
    QTest::newRow("upper-case extension") << "/a/Conv.EXE" << "/a/Conv_old.EXE" << "/a/Conv.zip" << "/a/";
    QTest::newRow("dots in the name") << "/a/conv.v2.bin" << "/a/conv.v2_old.bin" << "/a/conv.v2.zip" << "/a/";
}

void SelfUpdateTest::derived_paths_change_only_the_final_extension() {
    QFETCH(QString, program);
    QFETCH(QString, old);
    QFETCH(QString, download);
    QFETCH(QString, folder);
    QCOMPARE(OldProgramFile(program), old);
    QCOMPARE(DownloadFile(program), download);
    QCOMPARE(ProgramFolder(program), folder);
}

void SelfUpdateTest::entry_names_outside_the_folder_are_refused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("file") << "conv" << true;
    QTest::newRow("sub-folder") << "lib/a.so" << true;
    QTest::newRow("folder entry") << "lib/" << true;
    // Two dots are refused only as a whole path part, split at slashes or backslashes.
    QTest::newRow("dots inside a name") << "a..b/..c" << true;
    QTest::newRow("parent") << "../conv" << false;
    QTest::newRow("parent further in") << "lib/../../conv" << false;
    QTest::newRow("parent with backslashes") << "lib\\..\\..\\conv" << false;
    QTest::newRow("absolute") << "/etc/conv" << false;
    QTest::newRow("absolute with backslash") << "\\conv" << false;
    QTest::newRow("drive letter") << "C:conv" << false;
    QTest::newRow("empty") << "" << false;
}

void SelfUpdateTest::entry_names_outside_the_folder_are_refused() {
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(IsSafeEntryName(name.toStdString()), safe);
}

void SelfUpdateTest::no_update_starts_normally_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("reported");
    // reported is true only for a body that is not JSON. Other answers start silently, including
    // 404 and 500, a zero version, and a missing or non-text member. Blanks around the version are
    // ignored.
    QTest::newRow("same version") << 200 << QByteArray(R"({"version":"1.0.3.12"})") << false;
    QTest::newRow("same version but for blanks") << 200 << QByteArray(R"({"version":" 1.0.3.12\t"})") << false;
    QTest::newRow("no version published") << 200 << QByteArray(R"({"version":" 0.0.0.0 "})") << false;
    QTest::newRow("member missing") << 200 << QByteArray(R"({"versao":"2.0.0.0"})") << false;
    QTest::newRow("member not text") << 200 << QByteArray(R"({"version":2})") << false;
    QTest::newRow("an array") << 200 << QByteArray(R"(["2.0.0.0"])") << false;
    QTest::newRow("status 404") << 404 << QByteArray(R"({"version":"2.0.0.0"})") << false;
    QTest::newRow("status 500") << 500 << QByteArray("erro") << false;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>manutenção</html>") << true;
    QTest::newRow("broken JSON") << 200 << QByteArray(R"({"version":)") << true;
}

void SelfUpdateTest::no_update_starts_normally() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, reported);
    test::MessageRecorder messages;
    server_->SetAnswer(LatestPath(), {status, body});
    server_->SetAnswer(DownloadPath(), {200, test::MakeZip({{ProductFileName(), "new build"}})});

    // Inicializar returns true here and in every case below where no new program was started.
    QVERIFY(Start("1.0.3.12").Inicializar());

    const QList<test::Request> requests = server_->Requests();
    // Only the latest endpoint is asked, with Accept application/json, even though a download is
    // set up.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].path, LatestPath());
    QCOMPARE(requests[0].accept, QByteArray("application/json"));
    QCOMPARE(Read("conv"), QByteArray("old build"));
    QVERIFY(restarted_.isEmpty());
    QCOMPARE(messages.errors.size(), reported ? 1 : 0);
    QCOMPARE(QFile::exists(work_->path() + "/log/log.txt"), reported);
    if (reported) {
        // The shown error ends with the URL that was asked.
        QVERIFY(messages.errors[0].endsWith(" URL: " + server_->BaseUrl() + "api/systems/" + ProductFileName() + "/latest"));
    }
}

void SelfUpdateTest::a_closed_port_is_logged_not_shown() {
    test::MessageRecorder messages;
    QTcpServer closed;  // a port that nobody listens on once it is closed
    // Port 0 gives a free port, which is closed at once so that connecting to it is refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    TUpdateSettings settings = Settings("1.0.0.0");
    settings.baseUrl = "http://127.0.0.1:" + std::to_string(port) + "/api/";
    QVERIFY(TInicializacao(settings).Inicializar());
    QVERIFY(messages.errors.isEmpty());
    const QString log = LogText();
    QVERIFY(log.contains("Mensagem........: Não foi possível verificar se há uma nova versão do conversor. "
                         "Não foi possível conectar ao serviço de atualização. URL: http://127.0.0.1:"));
    // The log holds one entry, with one 70-dash separator, while nothing is shown.
    QCOMPARE(log.count(QString(70, '-')), 1);
    QVERIFY(restarted_.isEmpty());
}

void SelfUpdateTest::an_unreachable_host_starts_within_the_short_timeout() {
    test::MessageRecorder messages;
    TUpdateSettings settings = Settings("1.0.0.0");
    settings.baseUrl = "https://192.0.2.1:2096/api/";  // a documentation address: never routed
    QElapsedTimer clock;
    clock.start();
    QVERIFY(TInicializacao(settings).Inicializar());
    // Startup must go on within 6000 ms, and the failure is logged but not shown.
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(messages.errors.isEmpty());
    QVERIFY(LogText().contains("URL: https://192.0.2.1:2096/api/systems/"));
    QVERIFY(restarted_.isEmpty());
}

void SelfUpdateTest::a_newer_version_is_downloaded_swapped_and_started() {
    test::MessageRecorder messages;
    PublishVersion(R"({"version":"1.0.3.13"})");
    server_->SetAnswer(DownloadPath(), {200, test::MakeZip({{ProductFileName(), Program("1.0.3.13")},
                                                            {"lib/leia-me.txt", "leia"},
                                                            {"lib/novo/dados.txt", "dados"}})});

    // false: the new program was started through the restart hook, with program_'s path.
    QVERIFY(!Start("1.0.3.12").Inicializar());

    QCOMPARE(restarted_, QStringList{program_});
    QCOMPARE(Read("conv"), Program("1.0.3.13"));
    QCOMPARE(Read("conv_old"), QByteArray("old build"));
    QCOMPARE(Read("lib/leia-me.txt"), QByteArray("leia"));
    QCOMPARE(Read("lib/novo/dados.txt"), QByteArray("dados"));
    // The unpacked program is moved onto conv, so no file with the product's name is left beside
    // it, and neither the staging nor the replaced folder remains.
    QVERIFY(!QFile::exists(Path(ProductFileName())));
    QVERIFY(!QFile::exists(StagingFolder(program_)));
    QVERIFY(!QFile::exists(ReplacedFolder(program_)));
    QVERIFY(QFileInfo(program_).isExecutable());
    // QTRY_VERIFY polls for up to its timeout, so the download may be deleted after Inicializar
    // returns.
    QTRY_VERIFY(!QFile::exists(Path("conv.zip")));
    QVERIFY(messages.errors.isEmpty());
    const QList<test::Request> requests = server_->Requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1].path, DownloadPath());
    // The download asks with a wider Accept header than the version check.
    QCOMPARE(requests[1].accept, QByteArray("application/json, text/plain; q=0.9, text/html;q=0.8,"));
}

// A conv_old left by an earlier update is deleted on a start that finds no newer version.
void SelfUpdateTest::the_next_start_deletes_the_old_program() {
    QFile old(Path("conv_old"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    PublishVersion(R"({"version":"1.0.3.13"})");
    QVERIFY(Start("1.0.3.13").Inicializar());
    QVERIFY(!QFile::exists(Path("conv_old")));
}

void SelfUpdateTest::the_archive_may_carry_the_program_under_its_own_name() {
    // With conv renamed to the product's name, the archive's program entry is the program itself,
    // and the old one becomes <name>_old.
    QVERIFY(QFile::rename(program_, Path(ProductFileName())));
    program_ = Path(ProductFileName());
    PublishVersion(R"({"version":"2.0.0.0"})");
    server_->SetAnswer(DownloadPath(), {200, test::MakeZip({{ProductFileName(), Program("2.0.0.0")}})});
    QVERIFY(!Start("1.0.3.12").Inicializar());
    QCOMPARE(Read(ProductFileName()), Program("2.0.0.0"));
    QCOMPARE(Read(ProductFileName() + "_old"), QByteArray("old build"));
    QVERIFY(QFileInfo(program_).isExecutable());
}

void SelfUpdateTest::a_failed_download_or_archive_replaces_nothing_data() {
    QTest::addColumn<test::Answer>("download");
    QTest::addColumn<QString>("says");  // part of the message the operator sees
    const QByteArray sound = test::MakeZip({{ProductFileName(), Program("1.0.3.13")}, {"lib/leia-me.txt", "novo"}});
    QTest::newRow("not found") << test::Answer{404, sound} << "resposta 404";
    QTest::newRow("not a zip") << test::Answer{200, "isto não é um zip"} << "danificado ou incompleto";
    QTest::newRow("zip cut short") << test::Answer{200, sound.chopped(10)} << "danificado ou incompleto";
    // Content-Length is 500 bytes above the body, so the connection closes before the announced
    // end.
    QTest::newRow("transfer cut short") << test::Answer{200, sound, {}, sound.size() + 500} << "interrompida";
    // 100 KiB against the 64 KiB maxDownloadBytes of Settings.
    QTest::newRow("too large") << test::Answer{200, QByteArray(100 * 1024, 'z')} << "tamanho máximo";
    QTest::newRow("program missing") << test::Answer{200, test::MakeZip({{"outro", Program("1.0.3.13")}})}
                                     << "não traz o programa";
    // Unpacking this entry would write fora.txt one level above folder_, which the test checks
    // does not exist.
    QTest::newRow("entry outside the folder")
        << test::Answer{200, test::MakeZip({{ProductFileName(), Program("1.0.3.13")}, {"../fora.txt", "x"}})}
        << "fora da pasta do programa";
    // The entry is stored as a link whose target is /etc/passwd.
    QTest::newRow("symbolic link")
        << test::Answer{200, test::MakeZip({{ProductFileName(), Program("1.0.3.13")}, {"lib/leia-me.txt", "/etc/passwd"}},
                                           {"lib/leia-me.txt"})}
        << "link simbólico";
    // Damaged data is only found while unpacking: the first entry's data
    // (after its 30-byte header and one-letter name) is changed.
    QByteArray damaged = test::MakeZip({{"a", QByteArray(2000, 'a')}, {ProductFileName(), Program("1.0.3.13")}});
    // Entry a comes first, so the changed byte belongs to it and not to the program.
    damaged[30 + 1 + 4] = damaged[30 + 1 + 4] ^ 0x55;
    QTest::newRow("damaged data") << test::Answer{200, damaged} << "danificado ou incompleto";
    QTest::newRow("other version than announced")
        << test::Answer{200, test::MakeZip({{ProductFileName(), Program("1.0.3.14")}})}
        << "é da versão 1.0.3.14, mas o serviço anunciou a versão 1.0.3.13";
    // dados is both a file and a folder, so the files cannot be written.
    QTest::newRow("a file and a folder of one name")
        << test::Answer{200, test::MakeZip({{ProductFileName(), Program("1.0.3.13")}, {"dados", "x"}, {"dados/b", "y"}})}
        << "Não foi possível gravar os arquivos da nova versão na pasta do programa";
    // The archive has a file named lib where the program folder has a lib folder.
    QTest::newRow("folder in the way of a file")
        << test::Answer{200, test::MakeZip({{ProductFileName(), Program("1.0.3.13")}, {"lib", "x"}})}
        << "está no lugar de um arquivo";
}

void SelfUpdateTest::a_failed_download_or_archive_replaces_nothing() {
    QFETCH(test::Answer, download);
    QFETCH(QString, says);
    test::MessageRecorder messages;
    PublishVersion(R"({"version":"1.0.3.13"})");
    server_->SetAnswer(DownloadPath(), download);
    // Taken after init and before the run, so any change the failed update leaves shows in the
    // compare at the end.
    const QMap<QString, QByteArray> before = Snapshot();

    // Each failure ends in a normal start, one shown error and no restart.
    QVERIFY(Start("1.0.3.12").Inicializar());

    QCOMPARE(messages.errors.size(), 1);
    QVERIFY2(messages.errors[0].contains(says), qPrintable(messages.errors[0]));
    QVERIFY(restarted_.isEmpty());
    QTRY_VERIFY(!QFile::exists(Path("conv.zip")));
    QCOMPARE(Snapshot(), before);
    QVERIFY(!QFile::exists(folder_->path() + "/../fora.txt"));
    // The logged message is the shown one, with a lead-in saying the update was not installed.
    QVERIFY(LogText().contains("Mensagem........: A atualização do conversor não foi instalada. " + messages.errors[0]));
}

void SelfUpdateTest::a_move_that_fails_puts_everything_back() {
    test::MessageRecorder messages;
    QFile in_the_way(Path("dados"));  // a file where the archive has a folder
    QVERIFY(in_the_way.open(QIODevice::WriteOnly));
    in_the_way.close();
    PublishVersion(R"({"version":"1.0.3.13"})");
    server_->SetAnswer(DownloadPath(), {200, test::MakeZip({{ProductFileName(), Program("1.0.3.13")},
                                                            {"lib/leia-me.txt", "novo"},
                                                            {"lib/novo/a.txt", "a"},
                                                            {"dados/b.txt", "b"}})});
    // The archive has dados/b.txt while dados is a file here, so moving the new files fails; the
    // snapshot shows that whatever was moved was put back.
    const QMap<QString, QByteArray> before = Snapshot();

    QVERIFY(Start("1.0.3.12").Inicializar());

    QCOMPARE(messages.errors.size(), 1);
    QVERIFY(messages.errors[0].contains("a versão atual foi mantida"));
    QVERIFY(restarted_.isEmpty());
    QTRY_VERIFY(!QFile::exists(Path("conv.zip")));
    QCOMPARE(Snapshot(), before);
    QVERIFY(QFileInfo(program_).isExecutable());
}

void SelfUpdateTest::a_new_program_that_cannot_start_is_replaced_by_the_old_one() {
    test::MessageRecorder messages;
    PublishVersion(R"({"version":"1.0.3.13"})");
    server_->SetAnswer(DownloadPath(), {200, test::MakeZip({{ProductFileName(), Program("1.0.3.13")},
                                                            {"lib/leia-me.txt", "novo"},
                                                            {"lib/novo/a.txt", "a"}})});
    const QMap<QString, QByteArray> before = Snapshot();
    TUpdateSettings settings = Settings("1.0.3.12");
    // A restart that fails, so the new program must be replaced by the old one.
    settings.restart = [this](const QString& program) {
        restarted_ << program;
        return false;
    };

    QVERIFY(TInicializacao(settings).Inicializar());

    // The new program was asked to start once before it was taken back.
    QCOMPARE(restarted_, QStringList{program_});
    QTRY_VERIFY(!QFile::exists(Path("conv.zip")));
    QCOMPARE(Snapshot(), before);
    QVERIFY(QFileInfo(program_).isExecutable());
    QCOMPARE(messages.errors.size(), 1);
    QVERIFY(messages.errors[0].contains("A nova versão do conversor (1.0.3.13) foi baixada, mas não pôde ser iniciada"));
    QVERIFY(LogText().contains(messages.errors[0]));
}

void SelfUpdateTest::plain_http_is_refused_but_for_the_loopback_test_server() {
    test::MessageRecorder messages;
    PublishVersion(R"({"version":"1.0.3.13"})");
    TUpdateSettings settings = Settings("1.0.3.12");
    settings.plainHttpOnLoopback = false;  // as the program itself asks
    QVERIFY(TInicializacao(settings).Inicializar());
    // Refused before any request reaches the server.
    QVERIFY(server_->Requests().isEmpty());
    QCOMPARE(messages.errors.size(), 1);
    QVERIFY(messages.errors[0].contains("não é HTTPS"));
}

void SelfUpdateTest::a_redirect_to_plain_http_is_refused() {
    test::MessageRecorder messages;
    const QByteArray elsewhere = "/api/outro/latest";
    server_->SetAnswer(LatestPath(), {302, {}, (server_->BaseUrl().chopped(1)).toUtf8() + elsewhere});
    server_->SetAnswer(elsewhere, {200, R"({"version":"1.0.3.13"})"});

    QVERIFY(Start("1.0.3.12").Inicializar());

    const QList<test::Request> requests = server_->Requests();
    // The redirect is not followed, though plainHttpOnLoopback allowed the first request.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].path, LatestPath());
    QCOMPARE(messages.errors.size(), 1);
    QVERIFY(messages.errors[0].contains("não é HTTPS"));
    QCOMPARE(Read("conv"), QByteArray("old build"));
}

void SelfUpdateTest::an_unwritable_program_folder_starts_normally_without_downloading() {
    test::MessageRecorder messages;
    PublishVersion(R"({"version":"1.0.3.13"})");
    server_->SetAnswer(DownloadPath(), {200, test::MakeZip({{ProductFileName(), Program("1.0.3.13")}})});
    // /proc takes no new files, whoever runs the tests (a folder's mode
    // bits do not stop root).
    program_ = "/proc/version";

    // Start reads program_ now, so the program folder is /proc.
    QVERIFY(Start("1.0.3.12").Inicializar());

    // The version check runs, but no download is asked once the folder cannot be written.
    QCOMPARE(server_->Requests().size(), 1);
    QVERIFY(restarted_.isEmpty());
    QVERIFY(!QFile::exists("/proc/version_old"));
    QCOMPARE(messages.errors.size(), 1);
    QVERIFY(messages.errors[0].contains("não permite gravação"));
    QVERIFY(LogText().contains(messages.errors[0]));
}

// baseUrl is left unset, so no request is made and startup goes on.
void SelfUpdateTest::without_a_service_nothing_is_asked() {
    TUpdateSettings settings;
    settings.programFile = program_;
    settings.programVersion = "1.0.0.0";
    settings.restart = [this](const QString& p) {
        restarted_ << p;
        return true;
    };
    QVERIFY(TInicializacao(settings).Inicializar());
    QVERIFY(server_->Requests().isEmpty());
}

void SelfUpdateTest::deleting_the_download_gives_up_after_its_tries() {
    // Takes the path, the number of tries and the wait between them, and gives true once the file
    // is gone.
    QVERIFY(DeleteWithRetries(program_, 3, std::chrono::milliseconds(1)));
    QVERIFY(!QFile::exists(program_));
    // A folder with something in it cannot be deleted as a file.
    QVERIFY(QDir(folder_->path()).mkpath("preso/dentro"));
    // A folder with something inside fails each of the 3 tries, so the call returns false and the
    // folder stays.
    QVERIFY(!DeleteWithRetries(Path("preso"), 3, std::chrono::milliseconds(1)));
    QVERIFY(QFile::exists(Path("preso")));
}

void SelfUpdateTest::the_overlay_shows_the_download_progress() {
    QCOMPARE(DownloadProgressText(0, 40u << 20), "Baixando: 0,0 MB de 40,0 MB (0%)");
    // 12,900,000 bytes / 1,048,576 = 12.30 MB, shown with a decimal comma as 12,3. Of 40u << 20 =
    // 41,943,040 bytes that is 30.76 %, shown as 30, so the percentage is cut, not rounded.
    QCOMPARE(DownloadProgressText(12'900'000, 40u << 20), "Baixando: 12,3 MB de 40,0 MB (30%)");
    QCOMPARE(DownloadProgressText(40u << 20, 40u << 20), "Baixando: 40,0 MB de 40,0 MB (100%)");
    // 3u << 19 is 1,572,864 bytes, or 1,5 MB; with no total, only the amount is shown.
    QCOMPARE(DownloadProgressText(3u << 19, std::nullopt), "Baixando: 1,5 MB");
}

}  // namespace qor::gui

QTEST_MAIN(qor::gui::SelfUpdateTest)
#include "self_update_test.moc"
