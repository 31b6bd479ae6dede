/*
 * Implements a query that runs a statement with named parameters on a db::Connection and keeps the
 * whole result in memory as one column per field, with a cursor position, an optional view of
 * chosen stored rows and scroll callbacks fired on moves. TField and TParam are small handles
 * holding the query and a column or parameter index: field reads go through the current row and
 * read as NULL without one, while writes need a current row. Parameters are stored as columns too,
 * so a batch of FArraySize rows goes out in one ExecuteBatch, and FindFailingRow replays a failed
 * batch row by row inside a transaction or savepoint it then undoes. Open and Close bump a
 * generation counter that dependents use to notice the rows changed.
 */
#include "data/query.h"

#include <utility>

#include <fmt/format.h>

#include "db/detail/text.h"
#include "db/error.h"
#include "db/statement.h"

namespace qor {

using db::UsageError;

// Returns the column and writes the stored row of the current position into row; nullptr when the
// query has no current row.
const db::Column* TField::Cell(std::size_t& row) const {
    if (!FQuery->HasCurrentRow()) return nullptr;  // a lookup that finds no row reads as NULL
    row = FQuery->CurrentStoredRow();
    return &FQuery->FRows[FColumn];
}

Value TField::GetValue() const {
    std::size_t row = 0;
    const db::Column* column = Cell(row);
    return column ? column->Get(row) : Value{};
}

bool TField::IsNull() const {
    std::size_t row = 0;
    const db::Column* column = Cell(row);
    return !column || column->IsNull(row);
}

std::string TField::AsString() const {
    std::size_t row = 0;
    const db::Column* column = Cell(row);
    if (!column) return {};
    // A plain Text column hands back its bytes directly, without building a Value.
    if (column->GetKind() == db::Kind::Text && !column->IsMixed()) return std::string(column->Bytes(row));
    return column->Get(row).AsString();
}

std::int32_t TField::AsInteger() const {
    std::size_t row = 0;
    const db::Column* column = Cell(row);
    if (!column) return 0;
    return column->Get(row).AsInteger();
}

std::int64_t TField::AsLargeInt() const {
    std::size_t row = 0;
    const db::Column* column = Cell(row);
    // A NULL cell reads as 0, as does having no current row.
    if (!column || column->IsNull(row)) return 0;
    // A plain Int column gives its raw integer without building a Value.
    if (column->GetKind() == db::Kind::Int && !column->IsMixed()) return column->RawInt(row);
    return column->Get(row).AsInt64();
}

std::string_view TField::BytesView() const {
    std::size_t row = 0;
    const db::Column* column = Cell(row);
    return column ? column->Bytes(row) : std::string_view();
}

// Writes go through EditedRow, which throws instead of writing when there is no current row.
void TField::SetValue(Value value) const { FQuery->FRows[FColumn].Set(FQuery->EditedRow(), std::move(value)); }
void TField::SetAsString(std::string_view v) const { FQuery->FRows[FColumn].SetText(FQuery->EditedRow(), v); }
Value TField::TakeValue() const { return FQuery->FRows[FColumn].Take(FQuery->EditedRow()); }
const std::string& TField::Name() const { return FQuery->FieldName(FColumn); }

void TParam::SetValue(std::size_t row, Value value) { Cells(row).Set(row, std::move(value)); }

Value TParam::GetValue(std::size_t row) const {
    // Row 0 never throws here, so a statement with no batch size set can still be read; any other
    // row must lie inside the batch, or RowOutsideBatch throws.
    if (row >= FQuery->FArraySize && row != 0) FQuery->RowOutsideBatch(FIndex, row);
    return FQuery->FParamValues[FIndex].Get(row);
}

std::string_view TParam::BytesView(std::size_t row) const {
    if (row >= FQuery->FArraySize && row != 0) FQuery->RowOutsideBatch(FIndex, row);
    return FQuery->FParamValues[FIndex].Bytes(row);
}

const std::string& TParam::Name() const { return FQuery->FStatement.names[FIndex]; }

void TQuery::RowOutsideBatch(std::size_t param, std::size_t row) const {
    throw UsageError(
        fmt::format("parameter {}: row {} is outside the batch of {} rows", FStatement.names[param], row, FArraySize));
}

// SetSQL("") puts the query in the closed, parameterless state the other methods start from.
TQuery::TQuery(db::Connection& connection) : FConnection(&connection) { SetSQL(""); }

TQuery::~TQuery() = default;

void TQuery::SetSQL(const std::string& sql) {
    // Closing first means no result stays paired with a statement it did not come from.
    Close();
    FSql = sql;
    FStatement = db::ParseNamedParams(sql);
    FParamIndex.clear();
    for (std::size_t i = 0; i < FStatement.names.size(); ++i)
        FParamIndex.emplace(FStatement.names[i], i);
    FArraySize = 0;
    FParamValues.clear();
    FParamValues.resize(FStatement.names.size());
    FRowHelp.clear();
    FRowsAffected = 0;
    // Statements prepared for the previous text cannot serve the new one, so the cache is emptied.
    if (FCache) FCache->Clear();
}

TParam TQuery::ParamByName(const std::string& name) {
    const auto it = FParamIndex.find(name);
    if (it == FParamIndex.end())
        throw UsageError(fmt::format("Parameter '{}' not found in the statement", name), FSql);
    return TParam(*this, it->second);
}

bool TQuery::HasParam(const std::string& name) const {
    return FParamIndex.contains(name);
}

void TQuery::Open(const std::string& sql) {
    SetSQL(sql);
    Open();
}

void TQuery::Open() {
    // Closing first bumps the generation and drops the old rows and view before the new result
    // arrives.
    Close();
    db::ColumnSet rs = db::SelectColumns(*FConnection, FStatement, FParamValues, Cache());
    FColumns = std::move(rs.names);
    // A repeated column name keeps its first column, since emplace does not overwrite.
    for (std::size_t i = 0; i < FColumns.size(); ++i) FColumnIndex.emplace(FColumns[i], i);
    FRows = std::move(rs.columns);
    FRowCount = rs.rows;
    FActive = true;
    // Each open bumps the generation again, so links built on earlier rows see the change.
    ++FGeneration;
    // First positions on row 0 and fires the scroll callbacks, so linked details follow the new
    // rows.
    First();
}

void TQuery::Close() {
    // Closing a query already closed and empty leaves the generation unchanged.
    if (FActive || FRowCount > 0) ++FGeneration;
    FActive = false;
    FColumns.clear();
    FColumnIndex.clear();
    FRows.clear();
    FRowCount = 0;
    FHasView = false;
    FView.clear();
    FPosition = 0;
    FEof = FBof = true;
}

std::uint64_t TQuery::ExecSQL() {
    // Runs the statement once, with parameter row 0.
    FRowsAffected = db::ExecuteBatch(*FConnection, FStatement, FParamValues, 1, 0, Cache());
    return FRowsAffected;
}

void TQuery::SetArraySize(std::size_t size) {
    // Rows dropped by shrinking are gone: growing again gives NULL rows.
    if (size < FArraySize || size == 0)
        for (auto& values : FParamValues) values.Truncate(size);
    // Row help beyond the new size goes with the rows it described.
    if (size < FRowHelp.size()) FRowHelp.resize(size);
    FArraySize = size;
}

void TQuery::ReserveArraySize(std::size_t rows) {
    // Only a capacity hint: the batch size stays as it was.
    for (auto& values : FParamValues) values.ReserveHint(rows);
}

std::uint64_t TQuery::ExecuteBatch() {
    FRowsAffected = 0;
    // An empty batch is not sent.
    if (FArraySize == 0) return 0;
    FRowsAffected = db::ExecuteBatch(*FConnection, FStatement, FParamValues, FArraySize, 0, Cache());
    return FRowsAffected;
}

void TQuery::SetRowHelp(std::size_t row, std::string help) {
    if (row >= FArraySize)
        throw UsageError(fmt::format("row help: row {} is outside the batch of {} rows", row, FArraySize));
    // Row help grows only up to the highest row given one, so other rows read as the empty string.
    if (row >= FRowHelp.size()) FRowHelp.resize(row + 1);
    FRowHelp[row] = std::move(help);
}

const std::string& TQuery::RowHelp(std::size_t row) const {
    // Static so the returned reference outlives the call.
    static const std::string none;
    return row < FRowHelp.size() ? FRowHelp[row] : none;
}

std::optional<TQuery::FailedRow> TQuery::FindFailingRow(std::size_t first, std::size_t count) {
    static const std::string kSavepoint = "QOR_FIND_FAILING_ROW";
    // Inside the caller's transaction the probe runs under a savepoint, so its rows can be undone
    // without ending that transaction.
    const bool own_transaction = !FConnection->InTransaction();
    if (own_transaction)
        FConnection->StartTransaction();
    else
        FConnection->ExecSQL("SAVEPOINT " + kSavepoint);
    auto undo = [&] {
        if (own_transaction) {
            FConnection->Rollback();
        } else {
            FConnection->ExecSQL("ROLLBACK TO SAVEPOINT " + kSavepoint);
            FConnection->ExecSQL("RELEASE SAVEPOINT " + kSavepoint);
        }
    };
    std::optional<FailedRow> failed;
    try {
        // Without a transaction of the caller's, the rows before the failing
        // ones were undone with the failed batch: they go first again.
        if (own_transaction && first > 0) db::ExecuteBatch(*FConnection, FStatement, FParamValues, first);
        // Stops at the first failing row, at the end of count or at the batch end: with first 3
        // and count 4 in a batch of 5, rows 3 and 4 are tried.
        for (std::size_t row = first; row < first + count && row < FArraySize && !failed; ++row) {
            try {
                db::ExecuteBatch(*FConnection, FStatement, FParamValues, 1, row);
            } catch (const db::UsageError&) {
                throw;
            } catch (const db::Error& e) {
                // A database error marks this row, and the loop stops there.
                failed = FailedRow{row, e};
            }
        }
    } catch (...) {
        // An error while undoing is dropped so the original exception reaches the caller.
        try {
            undo();
        } catch (...) {
        }
        throw;
    }
    // Every probed row is undone, so a completed search leaves the database as it was at the call.
    undo();
    return failed;
}

db::StatementCache* TQuery::Cache() {
    // A statement cache exists only when this query or its connection keeps statements; it is made
    // on first need and kept until the query dies.
    if (!FKeepPrepared && !FConnection->KeepsStatements()) return nullptr;
    if (!FCache) FCache = std::make_unique<db::StatementCache>();
    return FCache.get();
}

std::size_t TQuery::MemoryBytes() const {
    // Counts the object plus the cells of its result and parameter columns; names and indexes are
    // not added.
    std::size_t bytes = sizeof(TQuery);
    for (const auto& c : FRows) bytes += c.MemoryBytes();
    for (const auto& c : FParamValues) bytes += c.MemoryBytes();
    return bytes;
}

// With a view, positions count the view's entries rather than the stored rows.
std::size_t TQuery::RecordCount() const { return FHasView ? FView.size() : FRowCount; }

std::size_t TQuery::CurrentStoredRow() const {
    if (RecordCount() == 0) throw UsageError("The query has no current row", FSql);
    // With a view, the position indexes the view, which holds stored row numbers.
    return FHasView ? FView[FPosition] : FPosition;
}

void TQuery::MoveTo(std::size_t position) {
    const std::size_t count = RecordCount();
    // Clamps: MoveTo(10) on 4 rows goes to row 3; on no rows the position is 0 and both Eof and
    // Bof hold.
    FPosition = count == 0 ? 0 : std::min(position, count - 1);
    FEof = count == 0;
    FBof = count == 0 || FPosition == 0;
    // Callbacks fire even when the position did not change.
    Moved();
}

void TQuery::First() { MoveTo(0); }

void TQuery::Last() { MoveTo(RecordCount() == 0 ? 0 : RecordCount() - 1); }

void TQuery::Next() {
    if (FEof) return;
    // At the last row Next only sets Eof, and no callback fires.
    if (FPosition + 1 >= RecordCount()) {
        FEof = true;  // past the last row: reads give NULL, the position stays
        return;
    }
    ++FPosition;
    FBof = false;
    Moved();
}

void TQuery::Prior() {
    if (RecordCount() == 0) return;
    // At the first row Prior sets Bof without moving, and no callback fires.
    if (FPosition == 0) {
        FBof = true;
        FEof = false;
        return;
    }
    --FPosition;
    FEof = false;
    Moved();
}

TField TQuery::FieldByName(const std::string& name) { return TField(*this, FieldIndex(name)); }

bool TQuery::HasField(const std::string& name) const { return FColumnIndex.contains(name); }

std::size_t TQuery::FieldIndex(const std::string& name) const {
    const auto it = FColumnIndex.find(name);
    if (it == FColumnIndex.end()) throw UsageError(fmt::format("Field '{}' not found", name), FSql);
    return it->second;
}

std::size_t TQuery::EditedRow() const {
    // Unlike reads, which give NULL without a current row, writes throw.
    if (!HasCurrentRow()) throw UsageError("The query has no current row", FSql);
    return CurrentStoredRow();
}

// The view lists stored row numbers in display order; an empty view shows no rows.
void TQuery::SetView(std::vector<std::size_t> stored_rows) {
    FHasView = true;
    FView = std::move(stored_rows);
    First();
}

void TQuery::ClearView() {
    FHasView = false;
    FView.clear();
    First();
}

std::size_t TQuery::OnScroll(std::function<void()> callback) {
    const std::size_t id = FNextCallbackId++;
    // Ids come from a counter that only grows, so removing one hook never removes another's.
    FScrollCallbacks.emplace(id, std::move(callback));
    return id;
}

void TQuery::RemoveOnScroll(std::size_t id) { FScrollCallbacks.erase(id); }

void TQuery::Moved() {
    // Each registered callback runs on every move, including those made by SetView, ClearView and
    // Open.
    for (auto& [id, callback] : FScrollCallbacks) callback();
}

}  // namespace qor
