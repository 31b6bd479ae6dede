#pragma once
// Which tables and columns a database holds, read once from its catalogue.

#include <string>
#include <unordered_set>
#include <vector>

#include "db/connection.h"

namespace qor {

// A table and the columns a program needs of it.
struct TTableColumns {
    std::string table;
    std::vector<std::string> columns;
};

class TWebCatalog {
public:
    // Reads the user tables' columns of the connected database.
    static TWebCatalog Read(db::Connection& AConnection);

    // Names compare without regard to case.
    bool HasTable(const std::string& ATable) const;
    bool HasColumn(const std::string& ATable, const std::string& AColumn) const;
    // "table" for each table it lacks, "table.column" for each column it
    // lacks of a table it has; once each, in the order asked.
    std::vector<std::string> Missing(const std::vector<TTableColumns>& ANeeded) const;

private:
    std::unordered_set<std::string> FTables;   // upper case
    std::unordered_set<std::string> FColumns;  // "TABLE.COLUMN", upper case
};

}  // namespace qor
