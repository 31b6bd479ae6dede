/*
 * Builds a schema database from the kind's DDL script: the script is read, split by SplitSqlScript
 * and run statement by statement on an open connection. Runs of definitions and runs of row writes
 * each share one transaction; a failure rolls back the open run and is raised with the script's
 * file name. CreateSchemaDatabase creates the database, connects to it and applies the script.
 */
#include "data/schema_builder.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "data/sql_script.h"
#include "db/error.h"

namespace qor {
namespace {

// Binary mode passes the bytes to the splitter unchanged; a file that cannot be opened raises
// naming its path.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("Cannot read the DDL script {}", path.string()));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Statements that write rows must see the tables committed; the others
// (definitions) may share a transaction, which is much faster than one each.
bool WritesRows(const std::string& statement) {
    // Collects the first word upper-cased, skipping anything before it and stopping at the first
    // non-letter after it; e.g. "  insert into T" gives INSERT.
    std::string word;
    for (char c : statement) {
        if (std::isalpha(static_cast<unsigned char>(c)))
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (!word.empty())
            break;
    }
    return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "MERGE";
}

}  // namespace

std::string_view SchemaName(SchemaKind kind) {
    switch (kind) {
        case SchemaKind::Desktop: return "desktop";
        case SchemaKind::Fotos: return "fotos";
        case SchemaKind::Web: return "web";
        case SchemaKind::FileServer: return "fileserver";
        case SchemaKind::Papyrant: return "papyrant";
    }
    throw std::invalid_argument("unknown schema kind");
}

std::filesystem::path SchemaFile(SchemaKind kind) {
    return std::filesystem::path(QOR_SCHEMA_DIR) / (std::string(SchemaName(kind)) + ".sql");
}

void ApplySchema(db::Connection& connection, SchemaKind kind) {
    const std::filesystem::path file = SchemaFile(kind);
    const std::vector<std::string> statements = SplitSqlScript(ReadFile(file));
    // Consecutive statements of one sort (definitions, or row writes) share a
    // transaction, committed when the sort changes and at the end.
    bool writing = false;
    try {
        for (const std::string& statement : statements) {
            // Commits when the sort changes, so that row writes see committed tables; e.g. CREATE
            // TABLE then INSERT commits before the INSERT, which then opens a new transaction
            // below.
            if (connection.InTransaction() && WritesRows(statement) != writing) connection.Commit();
            if (!connection.InTransaction()) {
                connection.StartTransaction();
                writing = WritesRows(statement);
            }
            try {
                connection.ExecSQL(statement);
            } catch (const db::Error& e) {
                throw db::Error(fmt::format("{}: {}", file.filename().string(), e.what()), e);
            }
        }
        if (connection.InTransaction()) connection.Commit();
    } catch (...) {
        if (connection.InTransaction()) connection.Rollback();
        throw;
    }
}

void CreateSchemaDatabase(SchemaKind kind, const db::ConnectionParams& params) {
    db::Connection::CreateDatabase(params);
    db::Connection connection(std::string(SchemaName(kind)), params);
    connection.Open();
    ApplySchema(connection, kind);
}

}  // namespace qor
