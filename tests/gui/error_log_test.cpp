/*
 * Checks the error log that TLog writes: each Write appends a nine-line entry to log/log.txt under
 * the current folder and, when a window is active, saves a JPEG of that window to log/img, named
 * by date and time. init makes a fresh temporary folder current for each test and cleanup restores
 * the old one. Entries reads the log back as CR LF lines.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "gui/error_log.h"
#include "helpers/message_recorder.h"

namespace qor::gui {

class ErrorLogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void two_entries_append_to_one_file_with_a_picture_each();
    void without_a_window_the_entry_is_still_written();
    void write_and_show_message_shows_the_message();
    void a_folder_that_cannot_be_made_raises();
    void operating_system_line_names_the_distribution();

private:
    QStringList Entries() const;

    std::unique_ptr<QTemporaryDir> work_;
    QString previous_folder_;
};

void ErrorLogTest::init() {
    work_ = std::make_unique<QTemporaryDir>();
    previous_folder_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work_->path()));
}

// The old folder comes back before the temporary one is removed, so the process never sits in a
// deleted folder.
void ErrorLogTest::cleanup() {
    QDir::setCurrent(previous_folder_);
    work_.reset();
}

// The lines of the log file, each of which must end with CR LF.
QStringList ErrorLogTest::Entries() const {
    QFile file(work_->path() + "/log/log.txt");
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromLocal8Bit(file.readAll());
    // Any LF without a CR before it, or a last line not ended by CR LF, collapses the result into
    // one marker line that fails the size checks; an unreadable file gives an empty list.
    if (!text.endsWith("\r\n") || text.count('\n') != text.count("\r\n")) return {"<lines not ended by CR LF>"};
    return text.split("\r\n", Qt::SkipEmptyParts);
}

void ErrorLogTest::two_entries_append_to_one_file_with_a_picture_each() {
    QWidget window;
    window.setObjectName("JanelaTeste");
    auto* field = new QLineEdit(&window);
    field->setObjectName("edtTeste");
    new QVBoxLayout(&window);
    window.layout()->addWidget(field);
    window.resize(200, 80);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    auto log = TLog::New();
    log->Write("primeiro erro", "EPrimeiro");
    QTest::qWait(1100);  // the pictures are named by the second
    log->Write("segundo erro", "ESegundo");

    const QStringList lines = Entries();
    // Each entry has eight labelled lines and a 70-dash separator, so the second entry starts at
    // index 9, with its message at 10 and its class at 11.
    QCOMPARE(lines.size(), 18);
    const QStringList labels = {"Data/Hora.......: ", "Mensagem........: ", "Classe Exceção..: ",
                                "Formulário......: ", "Unit............: ", "Controle Visual.: ",
                                "Usuário.........: ", "Versão Windows..: "};
    for (int entry = 0; entry < 2; ++entry) {
        for (int i = 0; i < labels.size(); ++i) QVERIFY2(lines[entry * 9 + i].startsWith(labels[i]), qPrintable(lines[entry * 9 + i]));
        QCOMPARE(lines[entry * 9 + 8], QString(70, '-'));
        QCOMPARE(lines[entry * 9 + 3], "Formulário......: JanelaTeste");
        QCOMPARE(lines[entry * 9 + 5], "Controle Visual.: edtTeste");
        // The user line must hold something after its label.
        QVERIFY(lines[entry * 9 + 6].size() > labels[6].size());
    }
    QCOMPARE(lines[1], "Mensagem........: primeiro erro");
    QCOMPARE(lines[2], "Classe Exceção..: EPrimeiro");
    QCOMPARE(lines[10], "Mensagem........: segundo erro");
    QCOMPARE(lines[11], "Classe Exceção..: ESegundo");

    // Under the working folder, not the program's.
    QVERIFY(QDir(work_->path()).canonicalPath() != QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    const QStringList pictures = QDir(work_->path() + "/log/img").entryList(QDir::Files, QDir::Name);
    // One picture per Write; the wait above keeps their names apart.
    QCOMPARE(pictures.size(), 2);
    static const QRegularExpression stamp(R"(^\d{2}-\d{2}-\d{4}_\d{2}-\d{2}-\d{2}\.jpg$)");
    for (const QString& name : pictures) {
        QVERIFY2(stamp.match(name).hasMatch(), qPrintable(name));
        const QImage picture(work_->path() + "/log/img/" + name, "JPG");
        // Each picture is exactly the window's size, so it is a picture of that window.
        QCOMPARE(picture.size(), window.size());
    }
}

void ErrorLogTest::without_a_window_the_entry_is_still_written() {
    TLog::New()->Write("sem janela", "ETeste");
    const QStringList lines = Entries();
    QCOMPARE(lines.size(), 9);
    // With no active window, the form and control lines end after their labels and no picture is
    // saved.
    QCOMPARE(lines[3], "Formulário......: ");
    QCOMPARE(lines[5], "Controle Visual.: ");
    QVERIFY(!QDir(work_->path() + "/log/img").exists() ||
            QDir(work_->path() + "/log/img").entryList(QDir::Files).isEmpty());
}

void ErrorLogTest::write_and_show_message_shows_the_message() {
    test::MessageRecorder messages;
    TLog::New()->WriteAndShowMessage("falhou", "ETeste");
    QCOMPARE(messages.errors, QStringList{"falhou"});
    QCOMPARE(Entries().size(), 9);
}

void ErrorLogTest::a_folder_that_cannot_be_made_raises() {
    // A plain file named log sits where the log folder must be made, so Write has to throw.
    QFile blocker(work_->path() + "/log");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TLog::New()->Write("x", "E"));
}

void ErrorLogTest::operating_system_line_names_the_distribution() {
    QFile release("/etc/os-release");
    if (!release.open(QIODevice::ReadOnly)) QSKIP("no /etc/os-release");
    // Takes the PRETTY_NAME value, quoted or not, from whichever line begins with it.
    static const QRegularExpression pretty("^PRETTY_NAME=\"?([^\"\\n]*)\"?$", QRegularExpression::MultilineOption);
    const auto match = pretty.match(QString::fromUtf8(release.readAll()));
    QVERIFY(match.hasMatch());
    QCOMPARE(OperatingSystemName(), match.captured(1));
}

}  // namespace qor::gui

QTEST_MAIN(qor::gui::ErrorLogTest)
#include "error_log_test.moc"
