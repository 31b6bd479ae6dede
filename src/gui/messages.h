#pragma once
// Message boxes and questions go through replaceable sinks, so that the
// tests (which run without anyone to press a button) can read what the
// operator would see and answer for them. The sinks are always called on the
// GUI thread.

#include <QString>
#include <functional>

namespace qor::gui {

enum class MessageKind { Information, Error };

using MessageSink = std::function<void(MessageKind, const QString&)>;

// Shows a message box (modal), from any thread: a call from another thread
// waits until the GUI thread has shown it and it was closed.
void ShowMessage(MessageKind kind, const QString& text);

// Replaces the sink; an empty sink restores the message boxes. Returns the
// previous sink.
MessageSink SetMessageSink(MessageSink sink);

// A question the operator answers with "Sim" or "Não"; true for "Sim".
using QuestionSink = std::function<bool(const QString&)>;

// Asks, on the GUI thread, in a modal box whose default answer is "Não".
bool AskYesNo(const QString& question);

// Replaces the question box, as SetMessageSink does the message boxes.
QuestionSink SetQuestionSink(QuestionSink sink);

}  // namespace qor::gui
