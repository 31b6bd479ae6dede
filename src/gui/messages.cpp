/*
 * Routes operator messages and yes/no questions either to a replaceable function or to a standard
 * Qt box parented to the active window and titled with the application name. ShowMessage may be
 * called from any thread, so the message sink sits behind a mutex: it is copied out under the
 * lock, then run on the GUI thread while the caller waits. Questions take no lock and are asked on
 * the calling thread.
 */
#include "gui/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <iostream>
#include <mutex>

#include "gui/gui_thread.h"

namespace qor::gui {
namespace {

std::mutex sink_mutex;
MessageSink sink;
QuestionSink question_sink;

void ShowBox(MessageKind kind, const QString& text) {
    QWidget* parent = QApplication::activeWindow();
    if (kind == MessageKind::Error) {
        QMessageBox::critical(parent, QApplication::applicationName(), text);
    } else {
        QMessageBox::information(parent, QApplication::applicationName(), text);
    }
}

}  // namespace

void ShowMessage(MessageKind kind, const QString& text) {
    MessageSink current;
    {
        std::lock_guard lock(sink_mutex);
        // The sink is copied so the lock is released before the GUI thread runs it. A sink that
        // itself calls SetMessageSink would otherwise block on this non-recursive mutex.
        current = sink;
    }
    auto* app = QCoreApplication::instance();
    if (!app) {
        // Before the application exists there is no one to show a box to.
        std::cerr << text.toStdString() << '\n';
        return;
    }
    // The [&] capture of current, kind and text stays usable because this call waits until the GUI
    // thread has run the lambda.
    RunOnGuiThreadAndWait(app, [&] {
        if (current) {
            current(kind, text);
        } else {
            ShowBox(kind, text);
        }
    });
}

bool AskYesNo(const QString& question) {
    if (question_sink) return question_sink(question);
    const QMessageBox::StandardButton answer =
        QMessageBox::question(QApplication::activeWindow(), QApplication::applicationName(), question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

QuestionSink SetQuestionSink(QuestionSink replacement) { return std::exchange(question_sink, std::move(replacement)); }

MessageSink SetMessageSink(MessageSink replacement) {
    std::lock_guard lock(sink_mutex);
    return std::exchange(sink, std::move(replacement));
}

}  // namespace qor::gui
