#pragma once
// Writes small zip archives for the update tests.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace qor::gui::test {

// Entries in order: name and content. Entries named in `symlinks` are stored
// as Unix symbolic links (the content is the link's target).
QByteArray MakeZip(const QList<QPair<QString, QByteArray>>& entries, const QStringList& symlinks = {});

}  // namespace qor::gui::test
