// The window under a real X server (Xvfb, started here), driven with real
// mouse and keyboard events (xdotool) as an operator would: the five pages
// typed in, the photos database picked in the file dialog, the municipality
// chosen from the list, the run started and stopped through its
// confirmation box. Screenshots of the whole screen are kept in the build
// folder (x11-*.png).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "gui/messages.h"
#include "gui/pagina_resultado.h"
#include "gui/translations.h"
#include "gui/view_principal.h"
#include "helpers/message_recorder.h"
#include "helpers/settings_sandbox.h"
#include "helpers/stoppable_service.h"
#include "helpers/work_folder.h"
#include "support/five_databases.h"
#include "support/rows.h"

namespace qor::gui {
namespace {

using Page = TViewPrincipal::Page;

// Xvfb on the first free display from :90, until the program ends.
class VirtualScreen {
public:
    VirtualScreen() {
        for (int display = 90; display < 190; ++display) {
            if (QFile::exists(QString("/tmp/.X%1-lock").arg(display))) continue;
            name_ = ':';
            name_ += std::to_string(display);
            pid_ = ::fork();
            if (pid_ == 0) {
                ::execlp("Xvfb", "Xvfb", name_.c_str(), "-screen", "0", "1280x900x24", "-nolisten", "tcp",
                         static_cast<char*>(nullptr));
                ::_exit(127);
            }
            const QString socket = QString("/tmp/.X11-unix/X%1").arg(display);
            for (int tries = 0; tries < 100 && !QFile::exists(socket); ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (QFile::exists(socket)) return;
            Stop();
        }
        name_.clear();
    }
    ~VirtualScreen() { Stop(); }
    // ":90"; empty when no server could be started.
    const std::string& Name() const { return name_; }

private:
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string name_;
    pid_t pid_ = -1;
};

// A real event through the X server.
bool XDoTool(const QStringList& args) { return QProcess::execute("xdotool", args) == 0; }

bool ClickOn(const QWidget* widget) {
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return XDoTool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
}

bool TypeInto(const QWidget* field, const QString& text) {
    return ClickOn(field) && XDoTool({"key", "ctrl+a", "BackSpace"}) && XDoTool({"type", "--delay", "2", text});
}

void Screenshot(const QString& name) {
    QApplication::primaryScreen()->grabWindow(0).save(QString(QOR_TEST_OUTPUT_DIR) + "/x11-" + name + ".png");
}

// Runs `act` once a modal window of type T is up: a modal dialog runs its
// own event loop inside the click that opened it, so what answers it must be
// waiting there before the click.
template <typename T>
void WhenModal(std::function<void(T*)> act) {
    QTimer::singleShot(50, [act] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            if (QTest::qWaitForWindowExposed(modal)) act(modal);
        } else {
            WhenModal<T>(act);
        }
    });
}

}  // namespace

class RealWindowTest : public QObject {
    Q_OBJECT
    test::SettingsSandbox settings_;
private slots:
    void an_operator_fills_the_pages_starts_and_stops_a_run();
};

void RealWindowTest::an_operator_fills_the_pages_starts_and_stops_a_run() {
    QVERIFY2(QGuiApplication::platformName() == "xcb", "Xvfb did not start");
    InstallQtTranslations(*QCoreApplication::instance());
    const test::WorkFolder work;  // where the run leaves its record
    const qor::test::FiveDatabases dbs("gui-x11");
    test::MessageRecorder messages;  // errors are read, not shown
    SetQuestionSink({});             // but the stop's question is a real box
    TViewPrincipal window;
    window.SetServices({&test::NewStoppableService});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const char* fields[][4] = {
        {"edtBaseDektop", "edtDskpUserFB", "edtDskpSenhaFB", "edtDskpPortFB"},
        {"edtBaseFotos", "edtFtsUserFB", "edtFtsSenhaFB", "edtFtsPortFB"},
        {"edtBaseWeb", "edtWebUserFB", "edtWebSenhaFB", "edtWebPortFB"},
        {"edtBaseFileserver", "edtFlsUserFB", "edtFlsSenhaFB", "edtFlsPortFB"},
        {"edtBaseFluxo", "edtFlxUserFB", "edtFlxSenhaFB", "edtFlxPortFB"},
    };
    const qor::test::TempDatabase* databases[] = {dbs.desktop.get(), dbs.fotos.get(), dbs.web.get(),
                                                  dbs.fileserver.get(), dbs.papyrant.get()};
    for (int page = 0; page < 5; ++page) {
        const db::ConnectionParams params = databases[page]->Params();
        const QString path = QString::fromStdString(databases[page]->Path());
        auto* pathField = window.findChild<QLineEdit*>(fields[page][0]);
        if (page == Page::tbsDesktopFoto) {
            // Picked in the file dialog, which speaks Portuguese.
            WhenModal<QFileDialog>([path](QFileDialog* dialog) {
                Screenshot("dialogo-arquivo");
                QVERIFY(dialog->nameFilters().first().contains("*.fdb"));
                QVERIFY(TypeInto(dialog->findChild<QLineEdit*>("fileNameEdit"), path));
                QVERIFY(XDoTool({"key", "Return"}));
            });
            QVERIFY(ClickOn(window.findChild<QPushButton*>("btnLoadBaseFts")));
            QTRY_COMPARE_WITH_TIMEOUT(pathField->text(), path, 20000);
            // Nothing of the dialog is left to take the next click.
            QVERIFY(!QApplication::activePopupWidget());
        } else {
            QVERIFY(TypeInto(pathField, path));
        }
        const char* names[] = {"Database", "User_Name", "Password", "Port"};
        for (int i = 1; i < 4; ++i)
            QVERIFY(TypeInto(window.findChild<QLineEdit*>(fields[page][i]),
                             QString::fromStdString(params.Get(names[i]).value())));
        QTRY_COMPARE_WITH_TIMEOUT(pathField->text(), path, 10000);
        Screenshot(QString("pagina-%1").arg(page + 1));
        QVERIFY(ClickOn(window.findChild<QPushButton*>("btnProximo")));
        QTRY_VERIFY2_WITH_TIMEOUT(window.CurrentPage() == page + 1, qPrintable(messages.errors.join('\n')), 20000);
    }

    // The municipality, from the list with the keyboard.
    auto* municipios = window.findChild<QComboBox*>("dblkpcbbMunicipio");
    QVERIFY(ClickOn(municipios));
    QTRY_VERIFY_WITH_TIMEOUT(municipios->view()->isVisible(), 10000);
    QVERIFY(XDoTool({"key", "Down", "Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(window.Provider().Municipio() != 0, 10000);
    Screenshot("pagina-6");

    QVERIFY(ClickOn(window.findChild<QPushButton*>("btnConverter")));
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QProgressBar*>("pbServico")->isVisible(), 30000);
    Screenshot("em-andamento");

    // Stopped through the confirmation, answered "Sim" with the mouse.
    WhenModal<QMessageBox>([](QMessageBox* box) {
        Screenshot("confirmar-interrupcao");
        QVERIFY(ClickOn(box->button(QMessageBox::Yes)));
    });
    QVERIFY(ClickOn(window.findChild<QPushButton*>("btnInterromper")));
    QTRY_VERIFY_WITH_TIMEOUT(window.CurrentPage() == Page::tbsResultado, 30000);
    QTest::qWait(200);  // painted
    Screenshot("interrompida");
    QCOMPARE(window.findChild<TPaginaResultado*>()->Resultado(), TPaginaResultado::Desfecho::Ressalva);
    QCOMPARE(qor::test::Rows(*dbs.web->Connect(), "select count(*) from qor_bairro"), (qor::test::TextRows{{"0"}}));
    QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
}

}  // namespace qor::gui

int main(int argc, char** argv) {
    qor::gui::VirtualScreen screen;
    if (!screen.Name().empty()) {
        setenv("DISPLAY", screen.Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    QApplication app(argc, argv);
    qor::gui::RealWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "real_window_test.moc"
