/*
 * Keeps one column's cells in one of two layouts. In the typed layout each row has a 64-bit
 * payload in chunks of kChunkRows plus a presence bit; text sits in a paged arena that the payload
 * refers to, and binary contents sit whole in a per-row string. In the mixed layout the column is
 * a plain vector of Value. Every setter goes through Claim. Claim fixes the kind on the first
 * value, switches the column to mixed when another kind or scale arrives, and otherwise grows
 * storage and marks the row present before the payload is written. Readers check mixed_ first,
 * then the presence bit, then decode by kind.
 */
#include "db/column.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace qor::db {
namespace {

// Row r's presence bit is bit r % 64 of word r / 64 in present_.
constexpr std::size_t kBitsPerWord = 64;

// Counts the 7-bit groups that Add writes as the length prefix, never fewer than one; for 300 the
// loop runs once, so the result is 2.
std::size_t VarintSize(std::size_t n) {
    std::size_t size = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++size;
    }
    return size;
}

// Reads the stored 64 bits back by kind. Text, Bytes and Null fall to the default and give an
// empty Value, so callers decode those kinds themselves.
Value FromPayload(Kind kind, int scale, std::uint64_t payload) {
    const auto bits = static_cast<std::int64_t>(payload);
    switch (kind) {
        case Kind::Int: return Value::Int(bits);
        case Kind::Decimal: return Value::Decimal(bits, scale);
        case Kind::Float: return Value::Float(std::bit_cast<double>(payload));
        case Kind::Date: return Value::Date(std::bit_cast<DateTime>(payload));
        case Kind::Time: return Value::Time(std::bit_cast<DateTime>(payload));
        case Kind::Timestamp: return Value::Timestamp(std::bit_cast<DateTime>(payload));
        case Kind::Bool: return Value::Bool(payload != 0);
        default: return {};
    }
}

}  // namespace

// A record is a base-128 length prefix followed by the bytes. The reference holds the page index
// in the upper 32 bits and the offset within that page in the lower 32.
std::uint64_t TextArena::Add(std::string_view bytes) {
    const std::size_t need = VarintSize(bytes.size()) + bytes.size();
    // A record that does not fit opens a new page and leaves the old page's tail unused. A record
    // longer than kPageSize gets a page of its own size, so a record never spans two pages.
    if (pages_.empty() || last_used_ + need > last_capacity_) {
        last_capacity_ = std::max(kPageSize, need);
        pages_.push_back(std::make_unique_for_overwrite<char[]>(last_capacity_));
        reserved_ += last_capacity_;
        last_used_ = 0;
    }
    // For example, offset 10 on the third page gives (2 << 32) | 10.
    const std::uint64_t ref = (static_cast<std::uint64_t>(pages_.size() - 1) << 32) | last_used_;
    char* out = pages_.back().get() + last_used_;
    // Writes the low 7 bits first and sets the high bit while more groups follow, so 300 is
    // written as 0xAC, 0x02.
    for (std::size_t n = bytes.size();; n >>= 7) {
        *out++ = static_cast<char>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0));
        if (n < 0x80) break;
    }
    // Empty input skips memcpy, because its data pointer may be null.
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    last_used_ += need;
    return ref;
}

// Decodes the prefix that Add wrote. The returned view points into a page, and pages never move,
// so the view holds until Clear frees them.
std::string_view TextArena::Get(std::uint64_t ref) const {
    const char* in = pages_[ref >> 32].get() + (ref & 0xFFFFFFFFu);
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) break;
    }
    return {in, length};
}

// Frees every page, so every earlier reference and view is invalid afterwards.
void TextArena::Clear() {
    pages_.clear();
    last_capacity_ = last_used_ = reserved_ = 0;
}

// Rows at or past size_ are answered before present_ is indexed, because present_ only covers rows
// that Grow reached.
bool Column::IsNull(std::size_t row) const {
    if (mixed_) return row >= values_.size() || values_[row].IsNull();
    return row >= size_ || !((present_[row / kBitsPerWord] >> (row % kBitsPerWord)) & 1);
}

// Text and binary cells are copied into an owning Value, so the result outlives the column.
Value Column::Get(std::size_t row) const {
    if (mixed_) return row < values_.size() ? values_[row] : Value{};
    if (IsNull(row)) return {};
    switch (kind_) {
        case Kind::Text: return Value::Text(std::string(arena_.Get(Payload(row))));
        case Kind::Bytes: return Value::Bytes(contents_[row]);
        default: return FromPayload(kind_, scale_, Payload(row));
    }
}

// A binary cell's string is moved out rather than copied. Other kinds are read through Get and
// then nulled, and a nulled text's bytes stay in the arena.
Value Column::Take(std::size_t row) {
    if (mixed_) return row < values_.size() ? std::exchange(values_[row], Value{}) : Value{};
    if (kind_ == Kind::Bytes && !IsNull(row)) {
        Value v = Value::Bytes(std::move(contents_[row]));
        // A moved-from string's state is unspecified, so the cell is reset to a known empty
        // string.
        contents_[row] = std::string();
        SetPresent(row, false);
        return v;
    }
    Value v = Get(row);
    SetNull(row);
    return v;
}

// The view aliases the column's storage, so later changes to that cell or to the column may
// invalidate it. Non-text typed kinds give an empty view.
std::string_view Column::Bytes(std::size_t row) const {
    if (mixed_) return row < values_.size() ? std::string_view(values_[row].RawBytes()) : std::string_view();
    if (IsNull(row)) return {};
    if (kind_ == Kind::Text) return arena_.Get(Payload(row));
    if (kind_ == Kind::Bytes) return contents_[row];
    return {};
}

// Never allocates, in either layout. Clearing a binary cell also frees its content.
void Column::SetNull(std::size_t row) {
    if (mixed_) {
        if (row < values_.size()) values_[row] = Value{};
        return;
    }
    if (row >= size_) return;  // already NULL, and nothing to allocate for it
    SetPresent(row, false);
    if (kind_ == Kind::Bytes) contents_[row] = std::string();
}

void Column::SetDecimal(std::size_t row, std::int64_t unscaled, int scale) {
    SetPayload(row, Kind::Decimal, scale, static_cast<std::uint64_t>(unscaled));
}

void Column::SetFloat(std::size_t row, double v) { SetPayload(row, Kind::Float, 0, std::bit_cast<std::uint64_t>(v)); }

// The inline SetDate and SetTime have already trimmed the value to its date or time part.
void Column::SetDateTime(std::size_t row, Kind kind, DateTime v) {
    SetPayload(row, kind, 0, std::bit_cast<std::uint64_t>(v));
}

// When the column stays typed, row 5000 lands in chunk 1, slot 904. Otherwise the payload is
// decoded into a Value for the mixed list.
void Column::SetPayload(std::size_t row, Kind kind, int scale, std::uint64_t payload) {
    if (Claim(row, kind, scale))
        chunks_[row / kChunkRows][row % kChunkRows] = payload;
    else
        values_[row] = FromPayload(kind, scale, payload);
}

// Overwriting a text cell appends a new record, and the old bytes stay in the arena until Clear.
// max_text_ only ever grows.
void Column::SetText(std::size_t row, std::string_view v) {
    if (Claim(row, Kind::Text, 0)) {
        chunks_[row / kChunkRows][row % kChunkRows] = arena_.Add(v);
        max_text_ = std::max(max_text_, v.size());
    } else {
        values_[row] = Value::Text(std::string(v));
    }
}

// contents_ is extended only here, so in a Bytes column it can be shorter than size_ when trailing
// rows are NULL. Rows skipped over hold empty strings.
void Column::SetBytes(std::size_t row, std::string&& v) {
    if (Claim(row, Kind::Bytes, 0)) {
        if (contents_.size() <= row) contents_.resize(row + 1);
        contents_[row] = std::move(v);
    } else {
        values_[row] = Value::Bytes(std::move(v));
    }
}

// Text is passed as a view, which SetText copies. Bytes releases the Value's string so that it
// moves in.
void Column::Set(std::size_t row, Value&& v) {
    switch (v.GetKind()) {
        case Kind::Null: SetNull(row); return;
        case Kind::Int: SetInt(row, v.RawInt()); return;
        case Kind::Decimal: SetDecimal(row, v.RawInt(), v.Scale()); return;
        case Kind::Float: SetFloat(row, v.RawFloat()); return;
        case Kind::Text: SetText(row, v.RawBytes()); return;
        case Kind::Bytes: SetBytes(row, v.ReleaseBytes()); return;
        case Kind::Date: SetDate(row, v.RawDateTime()); return;
        case Kind::Time: SetTime(row, v.RawDateTime()); return;
        case Kind::Timestamp: SetTimestamp(row, v.RawDateTime()); return;
        case Kind::Bool: SetBool(row, v.RawInt() != 0); return;
    }
}

// The first value fixes the kind and scale. Any later kind or scale that differs turns the column
// mixed, for example SetText on an Int column. A mixed column stays mixed until Clear or
// Truncate(0).
bool Column::Claim(std::size_t row, Kind kind, int scale) {
    if (!mixed_ && kind_ == Kind::Null) {
        kind_ = kind;
        scale_ = static_cast<std::int8_t>(scale);
    } else if (!mixed_ && (kind_ != kind || scale_ != scale)) {
        BecomeMixed();
    }
    if (mixed_) {
        if (values_.size() <= row) values_.resize(row + 1);
        return false;
    }
    Grow(row);
    SetPresent(row, true);
    return true;
}

// Extends chunks, presence words and size_ so that they cover row.
void Column::Grow(std::size_t row) {
    const std::size_t chunk = row / kChunkRows;
    if (chunks_.size() <= chunk) {
        // Every chunk before this one is full.
        for (auto& c : chunks_) c.resize(kChunkRows);
        while (chunks_.size() <= chunk) {
            const std::size_t first = chunks_.size() * kChunkRows;
            // A new chunk reserves the rows the hint still expects there, capped at kChunkRows.
            // With a hint of 5000, chunk 1 reserves 904 and chunk 2 reserves nothing.
            chunks_.emplace_back().reserve(hint_ > first ? std::min(kChunkRows, hint_ - first) : 0);
        }
    }
    auto& cells = chunks_[chunk];
    // Slots skipped over are zero with their presence bits clear, so they read as NULL.
    if (cells.size() <= row % kChunkRows) cells.resize(row % kChunkRows + 1);
    const std::size_t words = row / kBitsPerWord + 1;
    if (present_.size() < words) {
        // The first allocation reserves words for the hint, rounding up, so a hint of 100 reserves
        // 2 words.
        if (present_.empty()) present_.reserve((hint_ + kBitsPerWord - 1) / kBitsPerWord);
        present_.resize(words);
    }
    size_ = std::max(size_, row + 1);
}

// Needs present_ to already cover row; Grow or an IsNull check upstream ensures this.
void Column::SetPresent(std::size_t row, bool present) {
    const std::uint64_t bit = std::uint64_t{1} << (row % kBitsPerWord);
    if (present)
        present_[row / kBitsPerWord] |= bit;
    else
        present_[row / kBitsPerWord] &= ~bit;
}

// Every row must be read before Clear drops the chunks, the arena and the contents. Binary
// contents are moved out, while text is copied by Get. Clear leaves kind_ at Null, and it stays
// Null for the mixed column.
void Column::BecomeMixed() {
    std::vector<Value> values(size_);
    for (std::size_t row = 0; row < size_; ++row)
        values[row] = kind_ == Kind::Bytes && !IsNull(row) ? Value::Bytes(std::move(contents_[row])) : Get(row);
    const std::size_t hint = hint_;
    Clear();
    hint_ = hint;
    mixed_ = true;
    values_ = std::move(values);
}

// Truncate(0) resets the layout and the kind but keeps the hint.
void Column::Truncate(std::size_t rows) {
    if (rows == 0) {
        const std::size_t hint = hint_;
        Clear();
        hint_ = hint;
        return;
    }
    if (mixed_) {
        if (values_.size() > rows) values_.resize(rows);
        return;
    }
    // Rows at or past size_ already read as NULL, so there is nothing to drop.
    if (rows >= size_) return;
    size_ = rows;
    // For rows = 5000 this keeps 2 chunks and cuts the last one to 904 slots.
    const std::size_t chunks = (rows + kChunkRows - 1) / kChunkRows;
    chunks_.resize(chunks);
    chunks_.back().resize(rows - (chunks - 1) * kChunkRows);
    present_.resize((rows + kBitsPerWord - 1) / kBitsPerWord);
    // Clears the bits from rows on in the last word, so rows set again later start out NULL; with
    // rows = 70, word 1 keeps bits 0 to 5.
    if (rows % kBitsPerWord) present_.back() &= (std::uint64_t{1} << (rows % kBitsPerWord)) - 1;
    if (contents_.size() > rows) contents_.resize(rows);
    // The arena keeps the dropped texts' bytes until the column is cleared.
}

void Column::Clear() {
    kind_ = Kind::Null;
    scale_ = 0;
    mixed_ = false;
    size_ = max_text_ = 0;
    chunks_.clear();
    present_.clear();
    arena_.Clear();
    contents_.clear();
    values_.clear();
}

// Sums container capacities. Strings of capacity 15 or less count as held inline, and above that
// their heap bytes plus a terminator are added.
std::size_t Column::MemoryBytes() const {
    std::size_t bytes = sizeof(Column) + chunks_.capacity() * sizeof(chunks_[0]) +
                        present_.capacity() * sizeof(std::uint64_t) + arena_.ReservedBytes() +
                        contents_.capacity() * sizeof(std::string) + values_.capacity() * sizeof(Value);
    for (const auto& c : chunks_) bytes += c.capacity() * sizeof(std::uint64_t);
    for (const auto& s : contents_)
        if (s.capacity() > 15) bytes += s.capacity() + 1;
    for (const auto& v : values_)
        if (v.RawBytes().capacity() > 15) bytes += v.RawBytes().capacity() + 1;
    return bytes;
}

}  // namespace qor::db
