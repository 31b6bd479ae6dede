#pragma once
// Whether each of the five databases is the one its place asks for: it must
// hold every table and column the conversion reads or writes there. A path
// that points at another of the five (or at any other database) is refused
// before the run writes anything, rather than found out by the service that
// first reads it, after earlier services have committed.

#include <optional>
#include <string>
#include <vector>

#include "data/provider_connection.h"
#include "data/web_catalog.h"
#include "services/service.h"

namespace qor {

enum class TDatabaseKind { Desktop, Fotos, Web, FileServer, Papyrant };

// In the order the window asks for them.
inline constexpr TDatabaseKind kDatabaseKinds[] = {TDatabaseKind::Desktop, TDatabaseKind::Fotos, TDatabaseKind::Web,
                                                   TDatabaseKind::FileServer, TDatabaseKind::Papyrant};

// The name the operator knows the database by, as the window's page heads
// it: "QOR Desktop", "QOR Desktop Fotos", "QOR Web", "FileServer", "Papyrant".
const char* KindName(TDatabaseKind AKind);

// The provider's connection to the database of that kind.
db::Connection& KindConnection(TProviderConnection& AProvider, TDatabaseKind AKind);

// What the conversion reads or writes in a database of that kind. The web's
// is the run's own list (AWebTargets, from RunWebTargets); the others' are
// fixed here.
std::vector<TTableColumns> KindNeeds(TDatabaseKind AKind, const std::vector<TWebTarget>& AWebTargets);

// "table" or "table.column" for each need of the kind the catalogue lacks.
// The web's temporary carriers are not needed: the preparation adds them.
std::vector<std::string> MissingForKind(const TWebCatalog& ACatalog, TDatabaseKind AKind,
                                        const std::vector<TWebTarget>& AWebTargets);

// Why the open database cannot serve as its kind: it names the database as
// the operator knows it, its path, what it lacks and, when it holds all that
// another of the five needs, which one it looks like. None when it serves.
std::optional<std::string> KindRefusal(db::Connection& AConnection, TDatabaseKind AKind,
                                       const std::vector<TWebTarget>& AWebTargets);

// The refusal of the first of the provider's five open databases that does
// not serve as its kind.
std::optional<std::string> FirstKindRefusal(TProviderConnection& AProvider, const std::vector<TWebTarget>& AWebTargets);

}  // namespace qor
