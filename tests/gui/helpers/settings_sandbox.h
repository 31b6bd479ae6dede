#pragma once
// Keeps the window's remembered connections in a throw-away folder, so that
// the tests neither read nor change the settings of the user running them.

#include <QSettings>
#include <QTemporaryDir>

namespace qor::gui::test {

class SettingsSandbox {
public:
    // Before the first window is made.
    SettingsSandbox() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path()); }
    // Forgets everything remembered so far.
    void Clear() { QSettings(QSettings::IniFormat, QSettings::UserScope, "Morvaleq", "Conversor QOR").clear(); }
    QString Folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

}  // namespace qor::gui::test
