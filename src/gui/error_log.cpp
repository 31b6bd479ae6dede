/*
 * Records an error in log/log.txt under the working directory as one block of labelled lines. The
 * block holds the time, the message, the exception class, the active window with its unit, the
 * focused control, the user and the system name. A JPEG of the active window is saved under
 * log/img. Write creates the folder and opens the file for append before it captures anything, so
 * those failures raise before any picture is taken. WriteAndShowMessage logs first and then shows
 * the message as an error.
 */
#include "gui/error_log.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMetaClassInfo>
#include <QSysInfo>
#include <QWidget>
#include <stdexcept>

#include "gui/gui_thread.h"
#include "gui/messages.h"

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace qor::gui {
namespace {

// On Unix the name comes from the password entry of the effective user, falling back to USER.
// Elsewhere it comes from USERNAME.
QString UserName() {
#ifdef Q_OS_UNIX
    if (const passwd* pw = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// The module that declares a window's class: its "Unit" class info when it
// states one, else the class name.
QString UnitOf(const QWidget* window) {
    const QMetaObject* meta = window->metaObject();
    const int index = meta->indexOfClassInfo("Unit");
    // The class name is used only when the window's class declares no "Unit" class info.
    return index >= 0 ? QString::fromLatin1(meta->classInfo(index).value()) : QString::fromLatin1(meta->className());
}

void MakeFolder(const QString& path) {
    if (!QDir().mkpath(path)) throw std::runtime_error("Não foi possível criar a pasta " + path.toStdString());
}

struct Entry {
    QString form;
    QString unit;
    QString control;
};

// What the entry says about the windows, and the picture of the active one;
// read on the GUI thread, which owns the widgets.
Entry Capture(const QString& picture) {
    Entry entry;
    QWidget* window = QApplication::activeWindow();
    // With no active window, form, unit and control stay empty, and neither the img folder nor a
    // picture is made.
    if (!window) return entry;  // before any window exists there is nothing to picture
    entry.form = window->objectName();
    entry.unit = UnitOf(window);
    if (QWidget* focus = QApplication::focusWidget()) entry.control = focus->objectName();
    // The img folder is created before saving, and a failed save raises naming the picture.
    MakeFolder(QFileInfo(picture).path());
    if (!window->grab().save(picture, "JPG")) {
        throw std::runtime_error("Não foi possível gravar a imagem " + picture.toStdString());
    }
    return entry;
}

}  // namespace

std::unique_ptr<ILog> TLog::New() { return std::make_unique<TLog>(); }

void TLog::Write(const QString& AMessage, const QString& AClassName) {
    // The path is relative to the current working directory.
    const QString folder = QDir::currentPath() + "/log";
    MakeFolder(folder);
    QFile file(folder + "/log.txt");
    if (!file.open(QIODevice::Append)) {
        throw std::runtime_error("Não foi possível abrir " + file.fileName().toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    const QString when =
        locale.toString(now.date(), QLocale::ShortFormat) + ' ' + locale.toString(now.time(), QLocale::LongFormat);
    // The stamp format has no colons, which Windows file names do not allow. It has a one-second
    // resolution, so it names the picture of this entry.
    const QString stamp = now.toString("dd-MM-yyyy_hh-mm-ss");
    const QString picture = QString("%1/img/%2.jpg").arg(folder, stamp);
    Entry entry;
    // Without an application instance nothing is captured, and the window fields are written
    // empty.
    if (auto* app = QCoreApplication::instance()) {
        RunOnGuiThreadAndWait(app, [&] { entry = Capture(picture); });
    }
    // Lines end with CR LF whatever the system: the file is read on Windows too.
    const QString text = QStringList{"Data/Hora.......: " + when,
                                     "Mensagem........: " + AMessage,
                                     "Classe Exceção..: " + AClassName,
                                     "Formulário......: " + entry.form,
                                     "Unit............: " + entry.unit,
                                     "Controle Visual.: " + entry.control,
                                     "Usuário.........: " + UserName(),
                                     "Versão Windows..: " + OperatingSystemName(),
                                     QString(70, '-')}
                             .join("\r\n") +
                         "\r\n";
    // The text is encoded in the local 8-bit code page. A short write raises rather than leaving
    // the entry silently incomplete.
    const QByteArray bytes = text.toLocal8Bit();
    if (file.write(bytes) != bytes.size()) {
        throw std::runtime_error("Não foi possível gravar em " + file.fileName().toStdString());
    }
}

void TLog::WriteAndShowMessage(const QString& AMessage, const QString& AClassName) {
    // If Write raises, the exception propagates and the message is not shown.
    Write(AMessage, AClassName);
    ShowMessage(MessageKind::Error, AMessage);
}

QString OperatingSystemName() {
#ifdef Q_OS_WIN
    const QStringList parts = QSysInfo::kernelVersion().split('.');
    // The major and minor kernel parts are matched against the table. For example, "10.0.19045"
    // gives "10.0", which maps to "Windows 10".
    const QString major_minor = parts.size() >= 2 ? parts[0] + '.' + parts[1] : QString();
    static const std::pair<const char*, const char*> names[] = {
        {"5.1", "Windows XP"}, {"6.0", "Windows Vista"}, {"6.1", "Windows 7"},
        {"6.2", "Windows 8"},  {"6.3", "Windows 8.1"},   {"10.0", "Windows 10"}};
    for (const auto& [version, name] : names) {
        if (major_minor == version) return name;
    }
    // A kernel version not in the table gives an empty name.
    return {};
#else
    // Other systems report Qt's product name for the running system.
    return QSysInfo::prettyProductName();
#endif
}

}  // namespace qor::gui
