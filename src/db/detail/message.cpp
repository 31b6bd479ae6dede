/*
 * Translates between the program's Values and Columns and Firebird's binary messages. For a batch,
 * InferType or ColumnType settles one ParamType per parameter, Declaration turns it into SQL type
 * text, and InputMessage builds the matching metadata, field offsets and a zeroed buffer. Set and
 * SetCell then fill one field at a time, writing long text and binary values to blobs first and
 * storing the blob id in the field. On the way out, OutputLayout records each field's position and
 * type from the server's metadata, and ReadInto decodes one field of a fetched row into a Column.
 * Dates shift between the 1899-12-30 zero point and Firebird's day zero.
 */
#include "db/detail/message.h"

#include <bit>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "db/detail/client.h"

namespace qor::db::detail {
namespace {

constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;
// Longest varchar in bytes; longer text travels as a blob.
constexpr unsigned kMaxVarcharBytes = 32765;
// For a UTF8 varchar declared in characters, each may take four bytes.
constexpr unsigned kMaxUtf8VarcharChars = kMaxVarcharBytes / 4;
// Binary values up to this size go inside the message as octets, saving a
// blob's own round trips to the server; declared at a power of two from
// kMinOctets up, so that a statement's text changes seldom.
constexpr std::size_t kMaxInlineOctets = 16384;
constexpr std::size_t kMinOctets = 256;
// Each putSegment call in WriteBlob writes at most this many bytes.
constexpr unsigned kBlobSegment = 32768;
// 1858-11-17 (Firebird's day zero) counted from 1899-12-30.
constexpr std::int32_t kFirebirdDayZero = -15018;

bool IsDateLike(Kind k) { return k == Kind::Date || k == Kind::Timestamp; }

// Names a kind in error messages; a value outside the enum gives "?".
const char* KindName(Kind k) {
    switch (k) {
        case Kind::Null: return "NULL";
        case Kind::Int: return "integer";
        case Kind::Decimal: return "decimal";
        case Kind::Float: return "floating point";
        case Kind::Text: return "text";
        case Kind::Bytes: return "blob";
        case Kind::Date: return "date";
        case Kind::Time: return "time";
        case Kind::Timestamp: return "date-time";
        case Kind::Bool: return "boolean";
    }
    return "?";
}

// The kind that holds both. Numbers, dates and times travel in a text
// column as their text, and text in a blob as its bytes; other mixes (an
// integer in a blob, a boolean in a number) have no faithful common form.
Kind Unify(Kind a, Kind b) {
    // Int with Float gives Float, Int with Decimal gives Decimal, Date with Timestamp gives
    // Timestamp, and a null on either side yields the other kind.
    if (a == b || b == Kind::Null) return a;
    if (a == Kind::Null) return b;
    auto numeric = [](Kind k) { return k == Kind::Int || k == Kind::Decimal || k == Kind::Float; };
    if (numeric(a) && numeric(b)) return (a == Kind::Float || b == Kind::Float) ? Kind::Float : Kind::Decimal;
    if (IsDateLike(a) && IsDateLike(b)) return Kind::Timestamp;
    // other is the non-text kind when exactly one side is Text, otherwise Null: Text with Int
    // gives Text and Text with Bytes gives Bytes, while Text with Bool, Int with Bytes or Time
    // with Date all reach the throw.
    const Kind other = a == Kind::Text ? b : b == Kind::Text ? a : Kind::Null;
    if (other == Kind::Bytes) return Kind::Bytes;
    if (other != Kind::Null && other != Kind::Bool) return Kind::Text;
    throw UsageError(fmt::format("values of two kinds ({} and {}) in one batch column", KindName(a), KindName(b)));
}

// Text form used when a value travels in a text field.
std::string TextOf(const Value& v) {
    switch (v.GetKind()) {
        case Kind::Timestamp: return v.RawDateTime().ToIso();
        // Drops the 11-character "YYYY-MM-DD " prefix, leaving "HH:MM:SS.ffff".
        case Kind::Time: return v.RawDateTime().ToIso().substr(11);
        default: return v.AsString();
    }
}

std::int64_t ScaledTo(const Value& v, int scale) {
    // Brings a value up to the target scale by multiplying by ten per missing digit: Decimal 125
    // at scale 2 to scale 4 gives 12500, and Int 7 to scale 2 gives 700.
    std::int64_t x = v.GetKind() == Kind::Decimal ? v.RawInt() : v.AsInt64();
    for (int s = v.GetKind() == Kind::Decimal ? v.Scale() : 0; s < scale; ++s) x *= 10;
    return x;
}

// Rebases from 1899-12-30 to Firebird's day zero: days 0 becomes 15018.
ISC_DATE ToIscDate(const DateTime& dt) { return dt.days - kFirebirdDayZero; }

void WriteBlob(Firebird::ThrowStatusWrapper* st, Firebird::IAttachment* att, Firebird::ITransaction* tra,
               std::string_view bytes, ISC_QUAD* id) {
    Firebird::IBlob* blob = att->createBlob(st, tra, id, 0, nullptr);
    try {
        // A 70000-byte value goes as segments of 32768, 32768 and 4464 bytes; an empty one creates
        // and closes an empty blob. createBlob fills id, which the caller's message field then
        // carries.
        for (std::size_t at = 0; at < bytes.size(); at += kBlobSegment) {
            const auto n = static_cast<unsigned>(std::min<std::size_t>(kBlobSegment, bytes.size() - at));
            blob->putSegment(st, n, bytes.data() + at);
            // Each accepted segment counts as an answer from the server for ServerSilence.
            Heard();
        }
        blob->close(st);
    } catch (...) {
        blob->release();
        throw;
    }
}

std::string ReadBlob(Firebird::ThrowStatusWrapper* st, Firebird::IAttachment* att,
                     Firebird::ITransaction* tra, ISC_QUAD id) {
    Firebird::IBlob* blob = att->openBlob(st, tra, &id, 0, nullptr);
    std::string out;
    std::vector<char> chunk(65535);
    try {
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(st, static_cast<unsigned>(chunk.size()), chunk.data(), &got);
            Heard();
            // RESULT_SEGMENT means the segment was larger than the chunk and its rest comes on the
            // next call; both results append, and any other result ends the loop.
            if (rc == Firebird::IStatus::RESULT_OK || rc == Firebird::IStatus::RESULT_SEGMENT)
                out.append(chunk.data(), got);
            else
                break;
        }
        blob->close(st);
    } catch (...) {
        blob->release();
        throw;
    }
    return out;
}

}  // namespace

ParamType InferType(const Value* values, std::size_t count) {
    ParamType t;
    // The first pass settles one kind for the whole run of values, throwing on a mix Unify cannot
    // join, so the second pass knows which target kind it measures for.
    for (std::size_t i = 0; i < count; ++i) t.kind = Unify(t.kind, values[i].GetKind());
    for (std::size_t i = 0; i < count; ++i) {
        const Value& v = values[i];
        if (v.IsNull()) continue;
        // Scale becomes the largest among Decimal values, so ScaledTo only ever multiplies; length
        // becomes the longest text in bytes, with non-text values counted by their TextOf form.
        if (t.kind == Kind::Decimal && v.GetKind() == Kind::Decimal) t.scale = std::max(t.scale, v.Scale());
        if (t.kind == Kind::Text) {
            const std::size_t size = v.GetKind() == Kind::Text ? v.RawBytes().size() : TextOf(v).size();
            t.length = std::max<unsigned>(t.length, static_cast<unsigned>(size));
        }
    }
    // The limit is in characters but compared with a byte length, so a UTF8 varchar of t.length
    // characters stays within kMaxVarcharBytes; binary values in inferred columns always go as
    // blobs.
    if ((t.kind == Kind::Text && t.length > kMaxUtf8VarcharChars) || t.kind == Kind::Bytes) t.as_blob = true;
    return t;
}

ParamType ColumnType(const Column& column, std::size_t first, std::size_t count) {
    // A mixed column has no single kind, so the rows of the range are read out as Values and
    // inferred like a parameter list.
    if (column.IsMixed()) {
        std::vector<Value> values;
        values.reserve(count);
        for (std::size_t row = first; row < first + count; ++row) values.push_back(column.Get(row));
        return InferType(values.data(), values.size());
    }
    ParamType t;
    t.kind = column.GetKind();
    t.scale = column.Scale();
    if (t.kind == Kind::Text) {
        // At least 1, so a column of only empty texts still declares varchar(1).
        t.length = static_cast<unsigned>(std::max<std::size_t>(1, column.MaxTextBytes()));
        t.as_blob = t.length > kMaxUtf8VarcharChars;
    } else if (t.kind == Kind::Bytes) {
        std::size_t longest = 0;
        for (std::size_t row = first; row < first + count; ++row) longest = std::max(longest, column.Bytes(row).size());
        t.as_blob = longest > kMaxInlineOctets;
        // Rounded up to a power of two from 256: longest 300 gives 512, longest 0 gives 256. The
        // length is set even when as_blob, though then only the blob form is declared.
        t.length = static_cast<unsigned>(std::bit_ceil(std::max(longest, kMinOctets)));
    }
    return t;
}

// Describes the same type that InputMessage's constructor builds for the same ParamType and utf8
// flag; both switch on kind and as_blob.
std::string Declaration(const ParamType& type, bool utf8) {
    const char* charset = utf8 ? "UTF8" : "NONE";
    switch (type.kind) {
        case Kind::Null: return "char(1)";
        case Kind::Int: return "bigint";
        // Scale 2 gives numeric(18, 2), matching the int64 field the message sets with scale -2.
        case Kind::Decimal: return fmt::format("numeric(18, {})", type.scale);
        case Kind::Float: return "double precision";
        case Kind::Text:
            if (type.as_blob) return fmt::format("blob sub_type text character set {}", charset);
            return fmt::format("varchar({}) character set {}", type.length, charset);
        case Kind::Bytes:
            if (type.as_blob) return "blob sub_type binary";
            return fmt::format("varchar({}) character set octets", type.length);
        case Kind::Date: return "date";
        case Kind::Time: return "time";
        case Kind::Timestamp: return "timestamp";
        case Kind::Bool: return "boolean";
    }
    return "char(1)";
}

InputMessage::InputMessage(Firebird::ThrowStatusWrapper* st, const std::vector<ParamType>& types, bool utf8)
    : types_(types) {
    const auto n = static_cast<unsigned>(types.size());
    Firebird::IMetadataBuilder* b = Master()->getMetadataBuilder(st, n);
    try {
        for (unsigned i = 0; i < n; ++i) {
            const ParamType& t = types[i];
            switch (t.kind) {
                case Kind::Null:
                    // Each type code gets +1, Firebird's mark that the field may be null, so every
                    // field carries a null flag.
                    b->setType(st, i, SQL_TEXT + 1);
                    b->setLength(st, i, 1);
                    b->setCharSet(st, i, kCharsetNone);
                    break;
                case Kind::Int:
                case Kind::Decimal:
                    b->setType(st, i, SQL_INT64 + 1);
                    b->setLength(st, i, 8);
                    // Firebird keeps scale as a negative power of ten, so scale 2 is set as -2.
                    b->setScale(st, i, -t.scale);
                    break;
                case Kind::Float:
                    b->setType(st, i, SQL_DOUBLE + 1);
                    b->setLength(st, i, 8);
                    break;
                case Kind::Text:
                    if (t.as_blob) {
                        b->setType(st, i, SQL_BLOB + 1);
                        // Sub-type 1 is a text blob; binary blobs below use 0.
                        b->setSubType(st, i, 1);
                        b->setCharSet(st, i, utf8 ? kCharsetUtf8 : kCharsetNone);
                        b->setLength(st, i, sizeof(ISC_QUAD));
                    } else {
                        b->setType(st, i, SQL_VARYING + 1);
                        b->setLength(st, i, t.length);
                        b->setCharSet(st, i, utf8 ? kCharsetUtf8 : kCharsetNone);
                    }
                    break;
                case Kind::Bytes:
                    if (t.as_blob) {
                        b->setType(st, i, SQL_BLOB + 1);
                        b->setSubType(st, i, 0);
                        b->setLength(st, i, sizeof(ISC_QUAD));
                    } else {
                        b->setType(st, i, SQL_VARYING + 1);
                        b->setLength(st, i, t.length);
                        b->setCharSet(st, i, kCharsetOctets);
                    }
                    break;
                case Kind::Date:
                    b->setType(st, i, SQL_TYPE_DATE + 1);
                    b->setLength(st, i, sizeof(ISC_DATE));
                    break;
                case Kind::Time:
                    b->setType(st, i, SQL_TYPE_TIME + 1);
                    b->setLength(st, i, sizeof(ISC_TIME));
                    break;
                case Kind::Timestamp:
                    b->setType(st, i, SQL_TIMESTAMP + 1);
                    b->setLength(st, i, sizeof(ISC_TIMESTAMP));
                    break;
                case Kind::Bool:
                    b->setType(st, i, SQL_BOOLEAN + 1);
                    b->setLength(st, i, 1);
                    break;
            }
        }
        // The builder is released on both paths; the metadata it produced stays with this message
        // until the destructor.
        metadata_ = b->getMetadata(st);
    } catch (...) {
        b->release();
        throw;
    }
    b->release();
    offsets_.resize(n);
    null_offsets_.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        offsets_[i] = metadata_->getOffset(st, i);
        null_offsets_[i] = metadata_->getNullOffset(st, i);
    }
    // Offsets are cached per field and the buffer sized to the whole message and zero-filled, so
    // Set and SetCell only write at known positions.
    buffer_.assign(metadata_->getMessageLength(st), 0);
}

InputMessage::~InputMessage() {
    if (metadata_) metadata_->release();
}

void InputMessage::Set(Firebird::ThrowStatusWrapper* st, unsigned i, const Value& value,
                       Firebird::IAttachment* att, Firebird::ITransaction* tra) {
    const ParamType& t = types_[i];
    auto* null_flag = reinterpret_cast<short*>(&buffer_[null_offsets_[i]]);
    unsigned char* field = &buffer_[offsets_[i]];
    // A Null-kind field accepts only null, so any value in it is sent as null; -1 in the flag
    // marks null, 0 marks a value.
    if (value.IsNull() || t.kind == Kind::Null) {
        *null_flag = -1;
        return;
    }
    *null_flag = 0;
    switch (t.kind) {
        case Kind::Null: break;
        case Kind::Int: {
            const std::int64_t v = value.AsInt64();
            std::memcpy(field, &v, 8);
            break;
        }
        case Kind::Decimal: {
            const std::int64_t v = ScaledTo(value, t.scale);
            std::memcpy(field, &v, 8);
            break;
        }
        case Kind::Float: {
            const double v = value.AsFloat();
            std::memcpy(field, &v, 8);
            break;
        }
        case Kind::Text:
            if (t.as_blob) {
                WriteBlob(st, att, tra, TextOf(value), reinterpret_cast<ISC_QUAD*>(field));
            } else {
                // A Text value's raw bytes are used without a copy, other kinds go through TextOf;
                // input longer than the declared length is cut there, in bytes, behind a two-byte
                // length prefix.
                const std::string converted = value.GetKind() == Kind::Text ? std::string() : TextOf(value);
                const std::string& s = value.GetKind() == Kind::Text ? value.RawBytes() : converted;
                const auto len = static_cast<unsigned short>(std::min<std::size_t>(s.size(), t.length));
                std::memcpy(field, &len, 2);
                std::memcpy(field + 2, s.data(), len);
            }
            break;
        case Kind::Bytes:
            if (t.as_blob)
                WriteBlob(st, att, tra, value.RawBytes(), reinterpret_cast<ISC_QUAD*>(field));
            else
                SetVarchar(i, value.RawBytes());
            break;
        case Kind::Date: {
            const ISC_DATE d = ToIscDate(value.AsDateTime());
            std::memcpy(field, &d, sizeof d);
            break;
        }
        case Kind::Time: {
            // DateTime ticks and ISC_TIME both count 1/10000 s since midnight, so the value copies
            // unchanged.
            const ISC_TIME tm = value.AsDateTime().ticks;
            std::memcpy(field, &tm, sizeof tm);
            break;
        }
        case Kind::Timestamp: {
            const DateTime dt = value.AsDateTime();
            ISC_TIMESTAMP ts{ToIscDate(dt), dt.ticks};
            std::memcpy(field, &ts, sizeof ts);
            break;
        }
        case Kind::Bool:
            *field = value.AsBoolean() ? 1 : 0;
            break;
    }
}

void InputMessage::SetVarchar(unsigned i, std::string_view s) {
    unsigned char* field = &buffer_[offsets_[i]];
    const auto len = static_cast<unsigned short>(std::min<std::size_t>(s.size(), types_[i].length));
    std::memcpy(field, &len, 2);
    std::memcpy(field + 2, s.data(), len);
}

void InputMessage::SetCell(Firebird::ThrowStatusWrapper* st, unsigned i, const Column& column, std::size_t row,
                           Firebird::IAttachment* att, Firebird::ITransaction* tra) {
    // Mixed columns go value by value through Set; typed columns are read straight from their
    // stored payload.
    if (column.IsMixed()) {
        Set(st, i, column.Get(row), att, tra);
        return;
    }
    const ParamType& t = types_[i];
    auto* null_flag = reinterpret_cast<short*>(&buffer_[null_offsets_[i]]);
    if (t.kind == Kind::Null || column.IsNull(row)) {
        *null_flag = -1;
        return;
    }
    *null_flag = 0;
    unsigned char* field = &buffer_[offsets_[i]];
    const std::int64_t raw = column.RawInt(row);
    // The 8-byte payload is reinterpreted as DateTime's days and ticks pair, which bit_cast only
    // accepts if DateTime is exactly 8 bytes.
    const auto date_time = std::bit_cast<DateTime>(raw);
    switch (t.kind) {
        case Kind::Null: break;
        // Decimal fields were declared with the column's own scale in ColumnType, so the stored
        // integer already matches the field.
        case Kind::Int:
        case Kind::Decimal:
        case Kind::Float: std::memcpy(field, &raw, 8); break;  // the payload is the wire's 8 bytes
        case Kind::Text:
            if (t.as_blob)
                WriteBlob(st, att, tra, column.Bytes(row), reinterpret_cast<ISC_QUAD*>(field));
            else
                SetVarchar(i, column.Bytes(row));
            break;
        case Kind::Bytes:
            if (t.as_blob)
                WriteBlob(st, att, tra, column.Bytes(row), reinterpret_cast<ISC_QUAD*>(field));
            else
                SetVarchar(i, column.Bytes(row));
            break;
        case Kind::Date: {
            const ISC_DATE d = ToIscDate(date_time);
            std::memcpy(field, &d, sizeof d);
            break;
        }
        case Kind::Time: {
            const ISC_TIME tm = date_time.ticks;
            std::memcpy(field, &tm, sizeof tm);
            break;
        }
        case Kind::Timestamp: {
            ISC_TIMESTAMP ts{ToIscDate(date_time), date_time.ticks};
            std::memcpy(field, &ts, sizeof ts);
            break;
        }
        // Any nonzero payload is sent as true.
        case Kind::Bool: *field = raw ? 1 : 0; break;
    }
}

std::vector<FieldLayout> OutputLayout(Firebird::ThrowStatusWrapper* st, Firebird::IMessageMetadata* meta) {
    std::vector<FieldLayout> fields(meta->getCount(st));
    for (unsigned i = 0; i < fields.size(); ++i) {
        FieldLayout& f = fields[i];
        f.offset = meta->getOffset(st, i);
        f.null_offset = meta->getNullOffset(st, i);
        // Masking the low bit drops the nullable mark so ReadInto can switch on plain type codes;
        // scale is negated so a positive value means digits after the point.
        f.type = meta->getType(st, i) & ~1u;
        f.length = meta->getLength(st, i);
        f.charset = meta->getCharSet(st, i);
        f.scale = -meta->getScale(st, i);
        f.sub_type = meta->getSubType(st, i);
        f.name = meta->getField(st, i);
    }
    return fields;
}

void ReadInto(Firebird::ThrowStatusWrapper* st, const FieldLayout& f, const unsigned char* buffer,
              Firebird::IAttachment* att, Firebird::ITransaction* tra, Column& column, std::size_t row) {
    // A nonzero null flag leaves the row null and reads no data.
    if (*reinterpret_cast<const short*>(buffer + f.null_offset)) {
        column.SetNull(row);
        return;
    }
    const unsigned char* p = buffer + f.offset;
    auto integer = [&](std::int64_t v) {
        // A positive scale makes the integer a decimal: 12345 with scale 2 stands for 123.45.
        if (f.scale > 0)
            column.SetDecimal(row, v, f.scale);
        else
            column.SetInt(row, v);
    };
    auto text = [&](std::string_view s) {
        // Text in the octets character set is binary, so it is stored as bytes.
        if (f.charset == kCharsetOctets)
            column.SetBytes(row, std::string(s));
        else
            column.SetText(row, s);
    };
    switch (f.type) {
        case SQL_TEXT: {
            std::string_view s(reinterpret_cast<const char*>(p), f.length);
            // Fixed-length text comes padded; the padding is not part of the value.
            if (f.charset != kCharsetOctets) s = s.substr(0, s.find_last_not_of(' ') + 1);
            text(s);
            return;
        }
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, p, 2);
            text(std::string_view(reinterpret_cast<const char*>(p + 2), len));
            return;
        }
        case SQL_SHORT: {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            return integer(v);
        }
        case SQL_LONG: {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            return integer(v);
        }
        case SQL_INT64: {
            std::int64_t v;
            std::memcpy(&v, p, 8);
            return integer(v);
        }
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, p, 4);
            return column.SetFloat(row, v);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double v;
            std::memcpy(&v, p, 8);
            return column.SetFloat(row, v);
        }
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            std::memcpy(&d, p, sizeof d);
            // Firebird day d becomes d - 15018 days after 1899-12-30, undoing ToIscDate.
            return column.SetDate(row, {d + kFirebirdDayZero, 0});
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, p, sizeof t);
            return column.SetTime(row, {0, t});
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            return column.SetTimestamp(row, {ts.timestamp_date + kFirebirdDayZero, ts.timestamp_time});
        }
        case SQL_BOOLEAN: return column.SetBool(row, *p != 0);
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            std::string bytes = ReadBlob(st, att, tra, id);
            // Sub-type 1 is read as text; every other sub-type is stored as bytes.
            if (f.sub_type == 1)
                column.SetText(row, bytes);
            else
                column.SetBytes(row, std::move(bytes));
            return;
        }
        // A field of type NULL sets nothing and leaves the row as the column already holds it.
        case SQL_NULL: return;
        default:
            // Any other type code stops the read, naming the field and its code.
            throw UsageError(
                fmt::format("column {} has a type this program does not read ({})", f.name, f.type));
    }
}

}  // namespace qor::db::detail
