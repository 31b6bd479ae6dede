#pragma once
// A throw-away working folder for the test, where the window's runs leave
// their records; the previous one is back when it goes.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace qor::gui::test {

class WorkFolder {
public:
    WorkFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~WorkFolder() { QDir::setCurrent(previous_); }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace qor::gui::test
