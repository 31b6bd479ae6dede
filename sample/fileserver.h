#pragma once
// The file-server database as a municipality's shares it: other products of
// the maker have filed documents there before the conversion runs.

#include "db/connection.h"

namespace qor::sample {

// Registers a few owners of the document-flow product, each with its root
// folder and two subfolders, so that the folder sequence stands ahead of the
// registrations' and no folder shares its registration's number.
void GenerateFileServer(db::Connection& fileserver);

}  // namespace qor::sample
