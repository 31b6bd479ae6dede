/*
 * Reads the column names of every user table once from the Firebird system tables and answers
 * later checks from two sets in memory, upper-casing each name asked.
 */
#include "data/web_catalog.h"

#include <algorithm>
#include <cctype>

#include "db/statement.h"

namespace qor {
namespace {

constexpr const char* kColumnsSQL = R"(select trim(rf.rdb$relation_name), trim(rf.rdb$field_name)
from rdb$relation_fields rf
inner join rdb$relations rel on rel.rdb$relation_name = rf.rdb$relation_name
where coalesce(rel.rdb$system_flag, 0) = 0)";

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

TWebCatalog TWebCatalog::Read(db::Connection& AConnection) {
    TWebCatalog catalog;
    // The system flag excludes system tables; trim drops the padding of the catalogue's
    // fixed-width names.
    const auto rs = db::Select(AConnection, db::ParseNamedParams(kColumnsSQL), {});
    for (const auto& row : rs.rows) {
        const std::string table = row[0].AsString();
        catalog.FTables.insert(table);
        catalog.FColumns.insert(table + "." + row[1].AsString());
    }
    return catalog;
}

bool TWebCatalog::HasTable(const std::string& ATable) const { return FTables.contains(Upper(ATable)); }

bool TWebCatalog::HasColumn(const std::string& ATable, const std::string& AColumn) const {
    // Columns are looked up as "TABLE.COLUMN", matching the key Read builds.
    return FColumns.contains(Upper(ATable) + "." + Upper(AColumn));
}

std::vector<std::string> TWebCatalog::Missing(const std::vector<TTableColumns>& ANeeded) const {
    std::vector<std::string> missing;
    // Keeps each name once, at its first place, by a linear search; e.g. a missing table asked
    // twice is listed once.
    const auto add = [&](std::string name) {
        if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(std::move(name));
    };
    for (const auto& needed : ANeeded) {
        // A missing table is listed alone, without its columns.
        if (!HasTable(needed.table)) {
            add(needed.table);
            continue;
        }
        for (const auto& column : needed.columns)
            if (!HasColumn(needed.table, column)) add(needed.table + "." + column);
    }
    return missing;
}

}  // namespace qor
