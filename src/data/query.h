#pragma once
// TQuery: the row set every conversion step works with. It holds a statement
// with named parameters, reads its whole result into memory on Open, lets
// the caller walk and edit the rows in memory (nothing is written back), and
// doubles as a batch statement: each parameter keeps one value per batch row.
//
// Rows and batch values live in compact typed columns (db::Column): 8 bytes
// a cell plus a NULL bit, texts in a per-column arena. A parameter that no
// step sets costs nothing and is sent as NULL. Fields and parameters are
// handles: look them up once by name, then read or set them on every row.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/column.h"
#include "db/connection.h"
#include "db/detail/text.h"
#include "db/error.h"
#include "db/named_params.h"
#include "db/statement.h"
#include "db/value.h"

namespace qor {

using db::DateTime;
using db::Value;

class TQuery;

// A column of the current row, found by name regardless of case.
class TField {
public:
    TField(TQuery& query, std::size_t column) : FQuery(&query), FColumn(column) {}

    Value GetValue() const;
    bool IsNull() const;
    std::string AsString() const;
    std::int32_t AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const { return GetValue().AsFloat(); }
    DateTime AsDateTime() const { return GetValue().AsDateTime(); }
    bool AsBoolean() const { return GetValue().AsBoolean(); }
    std::string AsBytes() const { return std::string(BytesView()); }
    // The text or binary bytes of the current row without a copy; valid
    // until the row set is changed.
    std::string_view BytesView() const;

    // Edits the current row in memory; raises when there is no current row
    // (an empty or exhausted row set), where reads give NULL.
    // (The field is a handle: editing changes the row, not the handle.)
    void SetValue(Value value) const;
    void SetAsInteger(std::int64_t v) const { SetValue(Value::Int(v)); }
    void SetAsString(std::string_view v) const;
    // Moves the value out of the current row, leaving NULL there, so that a
    // large content travels on without a copy.
    Value TakeValue() const;

    const std::string& Name() const;
    std::size_t Index() const { return FColumn; }

private:
    // The column and the current row; null when there is no current row.
    const db::Column* Cell(std::size_t& row) const;

    TQuery* FQuery;
    std::size_t FColumn;
};

// A named parameter: one value, or one value per batch row. A handle: look
// it up once with ParamByName, then set it on every row.
class TParam {
public:
    TParam(TQuery& query, std::size_t index) : FQuery(&query), FIndex(index) {}

    // Value of batch row `row`.
    void SetValue(std::size_t row, Value value);
    void SetAsString(std::size_t row, std::string_view v) { Cells(row).SetText(row, v); }
    void SetAsInteger(std::size_t row, std::int64_t v) { Cells(row).SetInt(row, v); }
    void SetAsFloat(std::size_t row, double v) { Cells(row).SetFloat(row, v); }
    void SetAsDate(std::size_t row, DateTime v) { Cells(row).SetDate(row, v); }
    void SetAsDateTime(std::size_t row, DateTime v) { Cells(row).SetTimestamp(row, v); }
    void SetAsTime(std::size_t row, DateTime v) { Cells(row).SetTime(row, v); }
    void SetAsBoolean(std::size_t row, bool v) { Cells(row).SetBool(row, v); }
    // Pass the bytes with std::move: a content of any size then moves into
    // the batch without a copy.
    void SetAsBlob(std::size_t row, std::string bytes) { Cells(row).SetBytes(row, std::move(bytes)); }
    void Clear(std::size_t row) { Cells(row).SetNull(row); }

    // The single value of a statement run once (row 0).
    void SetValue(Value value) { SetValue(0, std::move(value)); }
    void SetAsString(std::string_view v) { SetAsString(0, v); }
    void SetAsInteger(std::int64_t v) { SetAsInteger(0, v); }
    void SetAsFloat(double v) { SetAsFloat(0, v); }
    void SetAsDate(DateTime v) { SetAsDate(0, v); }
    void SetAsDateTime(DateTime v) { SetAsDateTime(0, v); }
    void SetAsBoolean(bool v) { SetAsBoolean(0, v); }
    void Clear() { Clear(0); }

    Value GetValue(std::size_t row = 0) const;
    // The text or binary bytes of a row without a copy.
    std::string_view BytesView(std::size_t row = 0) const;
    const std::string& Name() const;

private:
    // The parameter's column, once row is known to lie in the batch.
    db::Column& Cells(std::size_t row);

    TQuery* FQuery;
    std::size_t FIndex;
};

class TQuery {
public:
    explicit TQuery(db::Connection& connection);
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;
    ~TQuery();

    db::Connection& Connection() const { return *FConnection; }

    // Statement text; setting it closes the query and resets its parameters.
    void SetSQL(const std::string& sql);
    const std::string& SQL() const { return FSql; }

    // Parameters, found by name regardless of case; an unknown name raises
    // an error naming it.
    TParam ParamByName(const std::string& name);
    bool HasParam(const std::string& name) const;
    std::size_t ParamCount() const { return FStatement.names.size(); }

    // Reads every row of the statement into memory and moves to the first.
    void Open();
    void Open(const std::string& sql);
    void Close();
    bool Active() const { return FActive; }
    // Changes whenever the rows are read anew or dropped (open, close).
    std::uint64_t Generation() const { return FGeneration; }

    // Keeps this query's prepared statements from one run to the next even
    // on a connection that does not keep them (a statement reopened many
    // times); they are freed with the query or a new text.
    void SetKeepPrepared(bool keep) { FKeepPrepared = keep; }

    // Runs the statement once with the parameters' single values.
    std::uint64_t ExecSQL();

    // Batch: every parameter holds ArraySize() values.
    std::size_t ArraySize() const { return FArraySize; }
    // Shrinking drops the values of the rows past the new size.
    void SetArraySize(std::size_t size);
    // The caller expects about this many batch rows: each parameter takes
    // its storage for them at once when it is first set. A batch may grow
    // past its hint.
    void ReserveArraySize(std::size_t rows);
    // Runs the statement once per batch row, in row order; stores and
    // returns the rows affected. An empty batch sends nothing and reports 0.
    // A failing packed block raises db::BatchError naming its rows.
    std::uint64_t ExecuteBatch();
    // A text that identifies batch row `row` in errors ("desktop unit 17").
    void SetRowHelp(std::size_t row, std::string help);
    const std::string& RowHelp(std::size_t row) const;
    // Replays rows [first, first + count) one at a time, under a savepoint
    // (or in a transaction of its own that is rolled back), and returns the
    // first that fails with the server's error; nothing stays written.
    struct FailedRow {
        std::size_t row;
        db::Error error;
    };
    std::optional<FailedRow> FindFailingRow(std::size_t first, std::size_t count);
    std::uint64_t RowsAffected() const { return FRowsAffected; }

    // Edits stay in memory (the product's "cached updates"); kept as a flag.
    bool CachedUpdates() const { return FCachedUpdates; }
    void SetCachedUpdates(bool on) { FCachedUpdates = on; }

    // Walking the rows.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    std::size_t RecordCount() const;
    // Index of the current row among the visible rows (0-based).
    std::size_t RecNo() const { return FPosition; }
    void MoveTo(std::size_t position);

    // Columns.
    TField FieldByName(const std::string& name);
    bool HasField(const std::string& name) const;
    std::size_t FieldIndex(const std::string& name) const;  // raises when absent
    std::size_t FieldCount() const { return FColumns.size(); }
    const std::string& FieldName(std::size_t column) const { return FColumns.at(column); }

    // Every row read, whatever the view, for in-memory indexing.
    std::size_t StoredRowCount() const { return FRowCount; }
    Value StoredValue(std::size_t row, std::size_t column) const { return FRows[column].Get(row); }
    const db::Column& StoredColumn(std::size_t column) const { return FRows[column]; }
    // The stored row under the cursor.
    std::size_t CurrentStoredRow() const;

    // A view shows only the given stored rows, in the given order, and
    // moves to the first of them; ClearView shows every row again.
    void SetView(std::vector<std::size_t> stored_rows);
    void ClearView();

    // Bytes the rows and the batch take, for the memory benchmark.
    std::size_t MemoryBytes() const;

    // Called after every change of the current row (open, moves, views).
    std::size_t OnScroll(std::function<void()> callback);
    void RemoveOnScroll(std::size_t id);

private:
    friend class TField;
    friend class TParam;

    [[noreturn]] void RowOutsideBatch(std::size_t param, std::size_t row) const;

    bool HasCurrentRow() const { return !FEof; }
    // The stored row under the cursor, for an edit: raises without one.
    std::size_t EditedRow() const;
    void Moved();
    // Prepared statements kept between calls, on connections that keep them.
    db::StatementCache* Cache();

    db::Connection* FConnection;
    std::string FSql;
    db::ParsedStatement FStatement;
    using NameIndex = std::unordered_map<std::string, std::size_t, db::detail::NoCaseHash, db::detail::NoCaseEqual>;
    NameIndex FParamIndex;
    std::vector<db::Column> FParamValues;                       // [param], a value per batch row
    std::vector<std::string> FRowHelp;                          // [batch row], only as far as set
    std::size_t FArraySize = 0;
    std::uint64_t FRowsAffected = 0;
    bool FCachedUpdates = false;
    bool FKeepPrepared = false;

    bool FActive = false;
    std::uint64_t FGeneration = 0;
    std::vector<std::string> FColumns;
    NameIndex FColumnIndex;  // first column of a name wins
    std::vector<db::Column> FRows;  // [column], a value per stored row
    std::size_t FRowCount = 0;
    bool FHasView = false;
    std::vector<std::size_t> FView;
    std::size_t FPosition = 0;
    bool FEof = true;
    bool FBof = true;

    std::unique_ptr<db::StatementCache> FCache;
    std::map<std::size_t, std::function<void()>> FScrollCallbacks;
    std::size_t FNextCallbackId = 1;
};

inline db::Column& TParam::Cells(std::size_t row) {
    // Row 0 also holds the single value of a statement run once.
    if (row >= FQuery->FArraySize && row != 0) FQuery->RowOutsideBatch(FIndex, row);
    return FQuery->FParamValues[FIndex];
}

}  // namespace qor
