#pragma once
// Running statements with named parameters on a connection. Each call runs
// in the connection's active transaction, or commits on its own when none is
// active. Prepared statements are released before the call returns, so no
// statement of ours holds a table when a later DDL statement alters it;
// unless the caller passes a StatementCache, which keeps them for the next
// call of the same text (a statement reopened once per row).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/column.h"
#include "db/connection.h"
#include "db/named_params.h"
#include "db/value.h"

namespace qor::db {

// Statements kept prepared between calls, a few texts at most; freed with
// the cache.
class StatementCache {
public:
    StatementCache();
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    void Clear();

    struct Entry;

private:
    friend struct StatementCacheAccess;
    std::vector<std::unique_ptr<Entry>> entries_;
};

// A result read whole into compact columns.
struct ColumnSet {
    std::vector<std::string> names;  // column names (aliases), as the server gives them
    std::vector<Column> columns;
    std::size_t rows = 0;
};

// params: one column per distinct parameter name, row 0 of each is used.
ColumnSet SelectColumns(Connection& connection, const ParsedStatement& statement,
                        const std::vector<Column>& params, StatementCache* cache = nullptr);

struct ResultSet {
    std::vector<std::string> columns;  // column names (aliases), as the server gives them
    std::vector<std::vector<Value>> rows;
};

// params: one value per distinct parameter name (ParsedStatement::names order).
ResultSet Select(Connection& connection, const ParsedStatement& statement,
                 const std::vector<Value>& params);

// Runs a statement once; returns rows affected.
std::uint64_t Execute(Connection& connection, const ParsedStatement& statement,
                      const std::vector<Value>& params);

// Runs a statement once per row for rows [first_row, first_row + rows), in
// order; columns holds one vector of values per distinct parameter name.
// Plain insert, update and delete statements travel many rows per round trip,
// packed into one execute block. Returns the rows affected in total. A server
// error while rows are executed raises BatchError naming those rows; values
// of kinds that cannot share one column (an integer and a blob, a boolean and
// a number) raise a UsageError naming the parameter.
std::uint64_t ExecuteBatch(Connection& connection, const ParsedStatement& statement,
                           const std::vector<Column>& columns, std::size_t rows, std::size_t first_row = 0,
                           StatementCache* cache = nullptr);
// The same with the values given as lists.
std::uint64_t ExecuteBatch(Connection& connection, const ParsedStatement& statement,
                           const std::vector<std::vector<Value>>& columns, std::size_t rows,
                           std::size_t first_row = 0);

}  // namespace qor::db
