#pragma once
// The document-flow database as a municipality's shares it: the document-flow
// product already knows some of the professionals, as persons and as users.

#include "db/connection.h"

namespace qor::sample {

// Reads the filled desktop database and seeds the document-flow database:
// - professionals with a login and a birth date as flow persons (same name,
//   birth date and document), the first with a user holding exactly the login
//   its name gives, the second with a user under another login, the third
//   with no user, and so on every tenth of them; the one with a one-word
//   name as a person only;
// - a user of someone else holding the login the name ending in blanks gives;
// - a flow person named like the first desktop person without a birth date,
//   with the zero date a conversion writes for a missing one (the first
//   desktop person loses its birth date when none lacks one).
void GenerateDocumentFlow(db::Connection& desktop, db::Connection& papyrant);

}  // namespace qor::sample
