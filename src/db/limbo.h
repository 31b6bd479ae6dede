#pragma once
// Transactions left in limbo: prepared by a two-phase commit whose program
// ended before it said commit or rollback. Their rows stay locked for
// everyone until someone resolves them.

#include <cstdint>
#include <vector>

#include "db/connection.h"

namespace qor::db {

// The numbers of the database's transactions in limbo, in the server's order.
std::vector<std::int64_t> ListLimbo(Connection& connection);

// Commits (ACommit) or rolls back the transaction AId left in limbo.
void ResolveLimbo(Connection& connection, std::int64_t AId, bool ACommit);

}  // namespace qor::db
