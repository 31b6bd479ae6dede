/*
 * Installs sinks that record each message box, sorted into errors or informations, and each
 * question, answered with answer. The previous sinks are kept, and the destructor puts them back.
 */
#include "helpers/message_recorder.h"

#include "gui/gui_thread.h"

namespace qor::gui::test {

MessageRecorder::MessageRecorder()
    : previous_(SetMessageSink([this](MessageKind kind, const QString& text) {
          (kind == MessageKind::Error ? errors : informations) << text;
          off_gui_thread = off_gui_thread || !OnGuiThread();
      })),
      previous_questions_(SetQuestionSink([this](const QString& text) {
          questions << text;
          return answer;
      })) {}

MessageRecorder::~MessageRecorder() {
    SetQuestionSink(previous_questions_);
    SetMessageSink(previous_);
}

}  // namespace qor::gui::test
