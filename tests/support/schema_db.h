#pragma once
// Throw-away databases filled from the project's DDL scripts.

#include <memory>
#include <string>

#include "data/schema_builder.h"
#include "support/test_db.h"

namespace qor::test {

// The desktop database belongs to the second user, as in the field; the
// others to SYSDBA.
std::unique_ptr<TempDatabase> NewSchemaDatabase(SchemaKind kind, const std::string& name);

// Points a provider connection at a test database and opens it.
void Attach(db::Connection& connection, const TempDatabase& database);

}  // namespace qor::test
