/*
 * Opens the Markdown guide found beside the executable in a separate text-browser window, and
 * keeps at most one such window alive at a time.
 */
#include "gui/operator_guide.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QTextBrowser>

#include "gui/messages.h"

namespace qor::gui {

QString OperatorGuideFile() { return QCoreApplication::applicationDirPath() + "/guia-do-operador.md"; }

void ShowOperatorGuide(QWidget* parent) {
    // The QPointer becomes null when the window is deleted on close (WA_DeleteOnClose). The next
    // call then builds a fresh window instead of raising a deleted one.
    static QPointer<QTextBrowser> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    QFile file(OperatorGuideFile());
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(MessageKind::Error, "O guia do operador não foi encontrado em " + file.fileName() +
                                            ". Ele acompanha o programa: copie guia-do-operador.md para a pasta do "
                                            "programa.");
        return;
    }
    // Given a parent, the browser is owned by it; the Qt::Window flag below makes it a top-level
    // window instead of a child drawn inside the parent.
    auto* guide = new QTextBrowser(parent);
    guide->setWindowFlag(Qt::Window);
    guide->setAttribute(Qt::WA_DeleteOnClose);
    guide->setObjectName("guiaOperador");
    guide->setWindowTitle("Guia do operador");
    guide->setOpenExternalLinks(true);
    guide->setMarkdown(QString::fromUtf8(file.readAll()));
    guide->resize(820, 700);
    guide->show();
    open = guide;
}

}  // namespace qor::gui
