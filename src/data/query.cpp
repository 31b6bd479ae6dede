#include "data/query.h"

#include <utility>

#include <fmt/format.h>

#include "db/detail/text.h"
#include "db/error.h"
#include "db/statement.h"

namespace qor {

using db::UsageError;

const db::Column* TField::Cell(std::size_t& row) const {
    if (!query_->HasCurrentRow()) return nullptr;  // a lookup that finds no row reads as NULL
    row = query_->CurrentStoredRow();
    return &query_->rows_[column_];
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
    if (!column || column->IsNull(row)) return 0;
    if (column->GetKind() == db::Kind::Int && !column->IsMixed()) return column->RawInt(row);
    return column->Get(row).AsInt64();
}

std::string_view TField::BytesView() const {
    std::size_t row = 0;
    const db::Column* column = Cell(row);
    return column ? column->Bytes(row) : std::string_view();
}

void TField::SetValue(Value value) const { query_->rows_[column_].Set(query_->EditedRow(), std::move(value)); }
void TField::SetAsString(std::string_view v) const { query_->rows_[column_].SetText(query_->EditedRow(), v); }
Value TField::TakeValue() const { return query_->rows_[column_].Take(query_->EditedRow()); }
const std::string& TField::Name() const { return query_->FieldName(column_); }

void TParam::SetValue(std::size_t row, Value value) { Cells(row).Set(row, std::move(value)); }

Value TParam::GetValue(std::size_t row) const {
    if (row >= query_->array_size_ && row != 0) query_->RowOutsideBatch(index_, row);
    return query_->param_values_[index_].Get(row);
}

std::string_view TParam::BytesView(std::size_t row) const {
    if (row >= query_->array_size_ && row != 0) query_->RowOutsideBatch(index_, row);
    return query_->param_values_[index_].Bytes(row);
}

const std::string& TParam::Name() const { return query_->statement_.names[index_]; }

void TQuery::RowOutsideBatch(std::size_t param, std::size_t row) const {
    throw UsageError(
        fmt::format("parameter {}: row {} is outside the batch of {} rows", statement_.names[param], row, array_size_));
}

TQuery::TQuery(db::Connection& connection) : connection_(&connection) { SetSQL(""); }

TQuery::~TQuery() = default;

void TQuery::SetSQL(const std::string& sql) {
    Close();
    sql_ = sql;
    statement_ = db::ParseNamedParams(sql);
    param_index_.clear();
    for (std::size_t i = 0; i < statement_.names.size(); ++i)
        param_index_.emplace(statement_.names[i], i);
    array_size_ = 0;
    param_values_.clear();
    param_values_.resize(statement_.names.size());
    row_help_.clear();
    rows_affected_ = 0;
    if (cache_) cache_->Clear();
}

TParam TQuery::ParamByName(const std::string& name) {
    const auto it = param_index_.find(name);
    if (it == param_index_.end())
        throw UsageError(fmt::format("Parameter '{}' not found in the statement", name), sql_);
    return TParam(*this, it->second);
}

bool TQuery::HasParam(const std::string& name) const {
    return param_index_.contains(name);
}

void TQuery::Open(const std::string& sql) {
    SetSQL(sql);
    Open();
}

void TQuery::Open() {
    Close();
    db::ColumnSet rs = db::SelectColumns(*connection_, statement_, param_values_, Cache());
    columns_ = std::move(rs.names);
    for (std::size_t i = 0; i < columns_.size(); ++i) column_index_.emplace(columns_[i], i);
    rows_ = std::move(rs.columns);
    row_count_ = rs.rows;
    active_ = true;
    ++generation_;
    First();
}

void TQuery::Close() {
    if (active_ || row_count_ > 0) ++generation_;
    active_ = false;
    columns_.clear();
    column_index_.clear();
    rows_.clear();
    row_count_ = 0;
    has_view_ = false;
    view_.clear();
    position_ = 0;
    eof_ = bof_ = true;
}

std::uint64_t TQuery::ExecSQL() {
    rows_affected_ = db::ExecuteBatch(*connection_, statement_, param_values_, 1, 0, Cache());
    return rows_affected_;
}

void TQuery::SetArraySize(std::size_t size) {
    // Rows dropped by shrinking are gone: growing again gives NULL rows.
    if (size < array_size_ || size == 0)
        for (auto& values : param_values_) values.Truncate(size);
    if (size < row_help_.size()) row_help_.resize(size);
    array_size_ = size;
}

void TQuery::ReserveArraySize(std::size_t rows) {
    for (auto& values : param_values_) values.ReserveHint(rows);
}

std::uint64_t TQuery::ExecuteBatch() {
    rows_affected_ = 0;
    if (array_size_ == 0) return 0;
    rows_affected_ = db::ExecuteBatch(*connection_, statement_, param_values_, array_size_, 0, Cache());
    return rows_affected_;
}

void TQuery::SetRowHelp(std::size_t row, std::string help) {
    if (row >= array_size_)
        throw UsageError(fmt::format("row help: row {} is outside the batch of {} rows", row, array_size_));
    if (row >= row_help_.size()) row_help_.resize(row + 1);
    row_help_[row] = std::move(help);
}

const std::string& TQuery::RowHelp(std::size_t row) const {
    static const std::string none;
    return row < row_help_.size() ? row_help_[row] : none;
}

std::optional<TQuery::FailedRow> TQuery::FindFailingRow(std::size_t first, std::size_t count) {
    static const std::string kSavepoint = "QOR_FIND_FAILING_ROW";
    const bool own_transaction = !connection_->InTransaction();
    if (own_transaction)
        connection_->StartTransaction();
    else
        connection_->ExecSQL("SAVEPOINT " + kSavepoint);
    auto undo = [&] {
        if (own_transaction) {
            connection_->Rollback();
        } else {
            connection_->ExecSQL("ROLLBACK TO SAVEPOINT " + kSavepoint);
            connection_->ExecSQL("RELEASE SAVEPOINT " + kSavepoint);
        }
    };
    std::optional<FailedRow> failed;
    try {
        // Without a transaction of the caller's, the rows before the failing
        // ones were undone with the failed batch: they go first again.
        if (own_transaction && first > 0) db::ExecuteBatch(*connection_, statement_, param_values_, first);
        for (std::size_t row = first; row < first + count && row < array_size_ && !failed; ++row) {
            try {
                db::ExecuteBatch(*connection_, statement_, param_values_, 1, row);
            } catch (const db::UsageError&) {
                throw;
            } catch (const db::Error& e) {
                failed = FailedRow{row, e.what()};
            }
        }
    } catch (...) {
        try {
            undo();
        } catch (...) {
        }
        throw;
    }
    undo();
    return failed;
}

db::StatementCache* TQuery::Cache() {
    if (!keep_prepared_ && !connection_->KeepsStatements()) return nullptr;
    if (!cache_) cache_ = std::make_unique<db::StatementCache>();
    return cache_.get();
}

std::size_t TQuery::MemoryBytes() const {
    std::size_t bytes = sizeof(TQuery);
    for (const auto& c : rows_) bytes += c.MemoryBytes();
    for (const auto& c : param_values_) bytes += c.MemoryBytes();
    return bytes;
}

std::size_t TQuery::RecordCount() const { return has_view_ ? view_.size() : row_count_; }

std::size_t TQuery::CurrentStoredRow() const {
    if (RecordCount() == 0) throw UsageError("The query has no current row", sql_);
    return has_view_ ? view_[position_] : position_;
}

void TQuery::MoveTo(std::size_t position) {
    const std::size_t count = RecordCount();
    position_ = count == 0 ? 0 : std::min(position, count - 1);
    eof_ = count == 0;
    bof_ = count == 0 || position_ == 0;
    Moved();
}

void TQuery::First() { MoveTo(0); }

void TQuery::Last() { MoveTo(RecordCount() == 0 ? 0 : RecordCount() - 1); }

void TQuery::Next() {
    if (eof_) return;
    if (position_ + 1 >= RecordCount()) {
        eof_ = true;  // past the last row: reads give NULL, the position stays
        return;
    }
    ++position_;
    bof_ = false;
    Moved();
}

void TQuery::Prior() {
    if (RecordCount() == 0) return;
    if (position_ == 0) {
        bof_ = true;
        eof_ = false;
        return;
    }
    --position_;
    eof_ = false;
    Moved();
}

TField TQuery::FieldByName(const std::string& name) { return TField(*this, FieldIndex(name)); }

bool TQuery::HasField(const std::string& name) const { return column_index_.contains(name); }

std::size_t TQuery::FieldIndex(const std::string& name) const {
    const auto it = column_index_.find(name);
    if (it == column_index_.end()) throw UsageError(fmt::format("Field '{}' not found", name), sql_);
    return it->second;
}

std::size_t TQuery::EditedRow() const {
    if (!HasCurrentRow()) throw UsageError("The query has no current row", sql_);
    return CurrentStoredRow();
}

void TQuery::SetView(std::vector<std::size_t> stored_rows) {
    has_view_ = true;
    view_ = std::move(stored_rows);
    First();
}

void TQuery::ClearView() {
    has_view_ = false;
    view_.clear();
    First();
}

std::size_t TQuery::OnScroll(std::function<void()> callback) {
    const std::size_t id = next_callback_id_++;
    scroll_callbacks_.emplace(id, std::move(callback));
    return id;
}

void TQuery::RemoveOnScroll(std::size_t id) { scroll_callbacks_.erase(id); }

void TQuery::Moved() {
    for (auto& [id, callback] : scroll_callbacks_) callback();
}

}  // namespace qor
