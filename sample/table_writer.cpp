/*
 * Buffers rows for one table and sends them as batched inserts. Add checks the row's width, turns
 * about 2% of the values in nullable columns into NULL, and stores the values in per-column
 * buffers. Flush happens on its own at 2000 rows or 64 MiB of values. The destructor does not
 * flush, so each caller ends with Flush.
 */
#include "table_writer.h"

#include <stdexcept>

#include "db/statement.h"

namespace qor::sample {
namespace {

constexpr std::size_t kRowsPerFlush = 2000;
// Stored files of real sizes go out sooner, so that memory stays bounded.
constexpr std::size_t kBytesPerFlush = 64 << 20;
constexpr double kStrayNull = 0.02;

std::string InsertText(const std::string& table, const std::vector<std::string>& columns) {
    std::string names, params;
    for (const auto& c : columns) {
        names += (names.empty() ? "" : ", ") + c;
        // Column names double as parameter names. For example, columns a and b give "insert into t
        // (a, b) values (:a, :b)".
        params += (params.empty() ? ":" : ", :") + c;
    }
    return "insert into " + table + " (" + names + ") values (" + params + ")";
}

}  // namespace

TableWriter::TableWriter(db::Connection& connection, Random& random, std::string table,
                         std::vector<std::string> columns, std::set<std::string> never_null)
    : connection_(connection),
      random_(random),
      table_(std::move(table)),
      insert_(db::ParseNamedParams(InsertText(table_, columns))),
      columns_(columns.size()) {
    for (const auto& c : columns) may_be_null_.push_back(!never_null.count(c));
}

TableWriter::~TableWriter() = default;

void TableWriter::Add(std::vector<db::Value> row) {
    if (row.size() != columns_.size())
        throw std::logic_error(table_ + ": a row of " + std::to_string(row.size()) + " values for " +
                               std::to_string(columns_.size()) + " columns");
    for (std::size_t c = 0; c < row.size(); ++c) {
        // Random is drawn only for nullable columns, so never-null columns use up no draws.
        if (may_be_null_[c] && random_.Chance(kStrayNull)) row[c] = db::Value{};
        pending_bytes_ += row[c].RawBytes().size();
        columns_[c].Set(pending_, std::move(row[c]));
    }
    if (++pending_ == kRowsPerFlush || pending_bytes_ >= kBytesPerFlush) Flush();
}

void TableWriter::Flush() {
    // An empty buffer sends nothing, so a final Flush after an automatic one is harmless.
    if (!pending_) return;
    written_ += db::ExecuteBatch(connection_, insert_, columns_, pending_);
    for (auto& c : columns_) c.Clear();
    pending_ = pending_bytes_ = 0;
}

}  // namespace qor::sample
