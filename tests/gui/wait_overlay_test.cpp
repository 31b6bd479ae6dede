/*
 * Tests TWait, which owns a TFrmWait form and runs a procedure behind it. Start runs the procedure
 * on a worker thread while the form stays up as a modal window. It returns true when the procedure
 * ends normally and false when it throws, and the form is hidden once Start returns. Setters
 * called from the worker reach the form on the GUI thread. The MessageRecorder captures the error
 * boxes that Start raises.
 */
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <atomic>
#include <stdexcept>

#include "gui/gui_thread.h"
#include "gui/wait_overlay.h"
#include "helpers/message_recorder.h"

namespace qor::gui {

class WaitOverlayTest : public QObject {
    Q_OBJECT
private slots:
    void looks_like_an_overlay();
    void set_width_keeps_the_centre();
    void runs_the_procedure_off_the_gui_thread_behind_a_modal_window();
    void an_error_is_shown_and_the_overlay_closes();
    void a_procedure_that_ends_at_once_still_closes_the_overlay();
    void subtitle_rules();
    void the_progress_bar_is_hidden_until_the_procedure_shows_it();
};

void WaitOverlayTest::looks_like_an_overlay() {
    TWait wait("Atualizando...");
    TFrmWait& form = wait.Form();
    QCOMPARE(form.size(), QSize(400, 110));
    QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    // windowOpacity is a double from 0 to 1, so it is scaled to the 0–255 alpha range and rounded;
    // the default alpha is 150.
    QCOMPARE(qRound(form.windowOpacity() * 255), 150);
    QCOMPARE(form.lblTitle->text(), "Atualizando...");
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::black));
    wait.SetAlphaBlendValue(220);
    QCOMPARE(qRound(form.windowOpacity() * 255), 220);
}

void WaitOverlayTest::set_width_keeps_the_centre() {
    TWait wait("x");
    const int left = wait.Form().x();
    const int centre = wait.Form().geometry().center().x();
    wait.SetWidth(360);
    QCOMPARE(wait.Form().width(), 360);
    // The default width is 400, so shrinking it to 360 takes 40 off, and x moves 20 to the right
    // to keep the centre where it was.
    QCOMPARE(wait.Form().x(), left + 20);
    QCOMPARE(wait.Form().geometry().center().x(), centre);
}

void WaitOverlayTest::runs_the_procedure_off_the_gui_thread_behind_a_modal_window() {
    test::MessageRecorder messages;
    TWait wait("Atualizando...");
    std::atomic<bool> off_gui_thread = false;
    bool seen_modal = false;
    const bool ok = wait.Start([&] {
        off_gui_thread = !OnGuiThread();
        // Changes from the worker are made on the GUI thread.
        wait.SetWidth(360).SetTitle("Baixando");
        // The form may not be shown yet when the procedure starts, so the worker polls up to 200
        // times at 10 ms, about two seconds in all.
        for (int i = 0; i < 200 && !seen_modal; ++i) {
            // seen_modal is written on the GUI thread and read by the worker only after this call
            // has waited for it.
            RunOnGuiThreadAndWait(&wait.Form(), [&] { seen_modal = wait.Form().isVisible() && wait.Form().isModal(); });
            if (!seen_modal) QThread::msleep(10);
        }
    });
    QVERIFY(ok);
    QVERIFY(off_gui_thread);
    QVERIFY(seen_modal);
    QVERIFY(!wait.Form().isVisible());
    QCOMPARE(wait.Form().width(), 360);
    QCOMPARE(wait.Form().lblTitle->text(), "Baixando");
    QVERIFY(messages.errors.isEmpty());
}

void WaitOverlayTest::an_error_is_shown_and_the_overlay_closes() {
    test::MessageRecorder messages;
    TWait wait("x");
    // The exception does not escape Start: it becomes a false result, and its text becomes an
    // error message.
    QVERIFY(!wait.Start([] { throw std::runtime_error("falha no download"); }));
    QCOMPARE(messages.errors, QStringList{"falha no download"});
    // The error box must come from the GUI thread, even though the exception was thrown on the
    // worker.
    QVERIFY(!messages.off_gui_thread);
    QVERIFY(!wait.Form().isVisible());
}

void WaitOverlayTest::a_procedure_that_ends_at_once_still_closes_the_overlay() {
    // The procedure may end before the form is ever shown, so this is repeated 20 times to catch a
    // race between showing and closing.
    for (int i = 0; i < 20; ++i) {
        TWait wait("x");
        QVERIFY(wait.Start([] {}));
        QVERIFY(!wait.Form().isVisible());
    }
}

void WaitOverlayTest::subtitle_rules() {
    TWait wait("Título");
    wait.SetSubTitle("passo 1");
    QVERIFY(!wait.Form().lblSubTitle->isHidden());
    QCOMPARE(wait.Form().lblSubTitle->text(), "passo 1");
    // With a subtitle the title shrinks to 11 points and 20 pixels high; hiding the subtitle gives
    // it back 12 points and 48 pixels.
    QCOMPARE(wait.Form().lblTitle->font().pointSize(), 11);
    QCOMPARE(wait.Form().lblTitle->height(), 20);
    wait.HideSubTitle();
    QVERIFY(wait.Form().lblSubTitle->isHidden());
    QCOMPARE(wait.Form().lblTitle->font().pointSize(), 12);
    QCOMPARE(wait.Form().lblTitle->height(), 48);
}

void WaitOverlayTest::the_progress_bar_is_hidden_until_the_procedure_shows_it() {
    TWait wait("Atualizando...");
    QProgressBar* bar = wait.Form().pbWait;
    QVERIFY(bar->isHidden());
    // The bar is the bottom 5 pixels of the form: 105 + 5 = 110, the form's height.
    QCOMPARE(bar->geometry(), QRect(0, 105, 400, 5));
    bool shown = false;
    int value = 0;
    QVERIFY(wait.Start([&] {
        wait.SetSubTitle("Baixando: 1,0 MB de 4,0 MB (25%)");
        wait.ProgressBar().SetMax(100).SetPosition(25).Step(5).Show();
        RunOnGuiThreadAndWait(&wait.Form(), [&] {
            shown = !bar->isHidden();
            value = bar->value();
        });
    }));
    QVERIFY(shown);
    // SetPosition(25) followed by Step(5) leaves the bar at 30.
    QCOMPARE(value, 30);
    QCOMPARE(wait.Form().lblSubTitle->text(), "Baixando: 1,0 MB de 4,0 MB (25%)");
}

}  // namespace qor::gui

QTEST_MAIN(qor::gui::WaitOverlayTest)
#include "wait_overlay_test.moc"
