#pragma once
// One column of values held compactly: the row sets' result columns and the
// batches' parameters. A cell is 8 bytes of typed payload (the integer, the
// double, the date-time, or a reference into the column's text arena) and a
// bit telling NULL from a value; binary contents are kept whole per cell so
// that they move in and out without a copy. A column allocates nothing until
// a value is set, and rows past the last one set read as NULL.
//
// A column takes the kind of its first value. A value of another kind (or a
// decimal of another scale) turns the column into a plain list of values:
// rare, and read back exactly as set.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

namespace qor::db {

// Bytes appended in pages: appending never moves what is stored, and a
// column's slack is at most one page.
class TextArena {
public:
    static constexpr std::size_t kPageSize = 64 * 1024;

    // Stores the bytes; the reference reads them back.
    std::uint64_t Add(std::string_view bytes);
    std::string_view Get(std::uint64_t ref) const;
    void Clear();
    std::size_t PageCount() const { return pages_.size(); }
    std::size_t ReservedBytes() const { return reserved_; }

private:
    std::vector<std::unique_ptr<char[]>> pages_;
    std::size_t last_capacity_ = 0;  // of the last page
    std::size_t last_used_ = 0;
    std::size_t reserved_ = 0;
};

class Column {
public:
    // Rows per storage chunk: growth adds chunks instead of moving cells.
    static constexpr std::size_t kChunkRows = 4096;

    // The kind of every value in the column (Null: nothing set yet).
    Kind GetKind() const { return kind_; }
    int Scale() const { return scale_; }
    // True once values of several kinds were set.
    bool IsMixed() const { return mixed_; }
    // One past the last row set; rows from there on read as NULL.
    std::size_t Size() const { return size_; }

    // Storage for this many rows is taken at the first value set.
    void ReserveHint(std::size_t rows) { hint_ = rows; }
    // Drops the rows from `rows` on; Clear drops every row and the kind.
    void Truncate(std::size_t rows);
    void Clear();

    bool IsNull(std::size_t row) const;
    Value Get(std::size_t row) const;
    // Moves the value out, leaving NULL: contents travel on without a copy.
    Value Take(std::size_t row);
    // The bytes of a text or binary cell, without a copy.
    std::string_view Bytes(std::size_t row) const;
    // Raw payload of a typed (not mixed) cell that is not NULL.
    std::int64_t RawInt(std::size_t row) const { return static_cast<std::int64_t>(Payload(row)); }
    // The longest text set, in bytes (Text columns).
    std::size_t MaxTextBytes() const { return max_text_; }

    void SetNull(std::size_t row);
    void SetInt(std::size_t row, std::int64_t v) { SetPayload(row, Kind::Int, 0, static_cast<std::uint64_t>(v)); }
    void SetDecimal(std::size_t row, std::int64_t unscaled, int scale);
    void SetFloat(std::size_t row, double v);
    void SetDate(std::size_t row, DateTime v) { SetDateTime(row, Kind::Date, v.DatePart()); }
    void SetTime(std::size_t row, DateTime v) { SetDateTime(row, Kind::Time, DateTime{0, v.ticks}); }
    void SetTimestamp(std::size_t row, DateTime v) { SetDateTime(row, Kind::Timestamp, v); }
    void SetBool(std::size_t row, bool v) { SetPayload(row, Kind::Bool, 0, v ? 1 : 0); }
    void SetText(std::size_t row, std::string_view v);
    void SetBytes(std::size_t row, std::string&& v);
    void Set(std::size_t row, Value&& v);
    void Set(std::size_t row, const Value& v) { Set(row, Value(v)); }

    // Bytes held, for the memory benchmark.
    std::size_t MemoryBytes() const;

private:
    std::uint64_t Payload(std::size_t row) const { return chunks_[row / kChunkRows][row % kChunkRows]; }
    // Makes room for `row` and marks it present; false when the column is
    // (or had to become) mixed, the caller then stores a Value.
    bool Claim(std::size_t row, Kind kind, int scale);
    void Grow(std::size_t row);
    void SetPayload(std::size_t row, Kind kind, int scale, std::uint64_t payload);
    void SetDateTime(std::size_t row, Kind kind, DateTime v);
    void BecomeMixed();
    void SetPresent(std::size_t row, bool present);

    Kind kind_ = Kind::Null;
    std::int8_t scale_ = 0;
    bool mixed_ = false;
    std::size_t size_ = 0;
    std::size_t hint_ = 0;
    std::size_t max_text_ = 0;
    std::vector<std::vector<std::uint64_t>> chunks_;  // payload by row
    std::vector<std::uint64_t> present_;              // bit per row: not NULL
    TextArena arena_;                                  // Text
    std::vector<std::string> contents_;                // Bytes, by row
    std::vector<Value> values_;                        // a mixed column
};

}  // namespace qor::db
