#pragma once
// The path, user and port each database page last connected with, kept in
// the user's settings between starts of the program, so that the operator
// does not type five connections again. The password is never kept.

#include <QString>
#include <optional>

namespace qor::gui {

struct RememberedConnection {
    QString path;
    QString user;
    QString port;
};

// What the page (by its name, "tbsDesktop"...) last connected with; none
// before it ever connected.
std::optional<RememberedConnection> RecallConnection(const QString& page);

void RememberConnection(const QString& page, const RememberedConnection& connection);

}  // namespace qor::gui
