#pragma once
// Collects the message boxes the code under test would show, and answers
// its questions.

#include <QString>
#include <QStringList>

#include "gui/messages.h"

namespace qor::gui::test {

class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();

    QStringList errors;
    QStringList informations;
    QStringList questions;
    // What every question is answered.
    bool answer = false;
    // Set when a box was asked for off the GUI thread.
    bool off_gui_thread = false;

    void Clear() {
        errors.clear();
        informations.clear();
        questions.clear();
        off_gui_thread = false;
    }

private:
    MessageSink previous_;
    QuestionSink previous_questions_;
};

}  // namespace qor::gui::test
