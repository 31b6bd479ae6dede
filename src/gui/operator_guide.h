#pragma once
// The operator's guide that ships beside the program (guia-do-operador.md),
// shown in a window of its own when the build names no online manual.

class QWidget;
class QString;

namespace qor::gui {

// Where the guide is looked for: beside the running program.
QString OperatorGuideFile();

// Opens the guide in a window (one at a time, raised when open already);
// a missing guide is named in an error message.
void ShowOperatorGuide(QWidget* parent);

}  // namespace qor::gui
