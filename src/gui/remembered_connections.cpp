#include "gui/remembered_connections.h"

#include <QSettings>

namespace qor::gui {
namespace {

// An INI file in the user's configuration folder on every system, so that
// the tests can point it elsewhere (QSettings::setPath).
QSettings Settings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "Morvaleq", "Conversor QOR"); }

QString Key(const QString& page, const char* field) { return "conexoes/" + page + "/" + field; }

}  // namespace

std::optional<RememberedConnection> RecallConnection(const QString& page) {
    const QSettings settings = Settings();
    if (!settings.contains(Key(page, "caminho"))) return std::nullopt;
    return RememberedConnection{settings.value(Key(page, "caminho")).toString(),
                                settings.value(Key(page, "usuario")).toString(),
                                settings.value(Key(page, "porta")).toString()};
}

void RememberConnection(const QString& page, const RememberedConnection& connection) {
    QSettings settings = Settings();
    settings.setValue(Key(page, "caminho"), connection.path);
    settings.setValue(Key(page, "usuario"), connection.user);
    settings.setValue(Key(page, "porta"), connection.port);
}

}  // namespace qor::gui
