#pragma once
// Building input messages from values and reading values out of output
// messages. Internal to the database layer.

#include <firebird/Interface.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/column.h"
#include "db/value.h"

namespace qor::db::detail {

// The wire type chosen for one parameter: one type serves every row of a
// batch so that one prepared statement takes them all.
struct ParamType {
    Kind kind = Kind::Null;
    unsigned length = 1;  // bytes, for Text and Bytes sent as octets
    int scale = 0;        // for Decimal
    // Travels as a blob: Text too long for a varchar; Bytes unless every
    // value is short enough to go inside the message as octets.
    bool as_blob = false;
};

// The narrowest type that holds every value given.
ParamType InferType(const Value* values, std::size_t count);

// The type of a batch column over rows [first, first + count): its kind;
// a mixed column's values are unified as InferType does.
ParamType ColumnType(const Column& column, std::size_t first, std::size_t count);

// The PSQL declaration of a parameter of that type ("varchar(12) character set UTF8").
std::string Declaration(const ParamType& type, bool utf8);

// One input message: metadata built from the parameter types, and a buffer
// that rows of values are written into.
class InputMessage {
public:
    InputMessage(Firebird::ThrowStatusWrapper* st, const std::vector<ParamType>& types, bool utf8);
    ~InputMessage();
    InputMessage(const InputMessage&) = delete;
    InputMessage& operator=(const InputMessage&) = delete;

    // Writes value into field i; blobs are created on the attachment under tra.
    void Set(Firebird::ThrowStatusWrapper* st, unsigned i, const Value& value,
             Firebird::IAttachment* att, Firebird::ITransaction* tra);

    // Writes row `row` of a column into field i, straight from its storage.
    void SetCell(Firebird::ThrowStatusWrapper* st, unsigned i, const Column& column, std::size_t row,
                 Firebird::IAttachment* att, Firebird::ITransaction* tra);

    Firebird::IMessageMetadata* Metadata() const { return metadata_; }
    unsigned char* Buffer() { return buffer_.data(); }

private:
    void SetVarchar(unsigned i, std::string_view text);

    std::vector<ParamType> types_;
    std::vector<unsigned> offsets_, null_offsets_;
    Firebird::IMessageMetadata* metadata_ = nullptr;
    std::vector<unsigned char> buffer_;
};

// Where and how each field of an output message lies, read once per statement.
struct FieldLayout {
    unsigned offset = 0, null_offset = 0, type = 0, length = 0, charset = 0;
    int scale = 0;  // digits after the point
    int sub_type = 0;
    std::string name;
};
std::vector<FieldLayout> OutputLayout(Firebird::ThrowStatusWrapper* st, Firebird::IMessageMetadata* meta);

// Reads a field of an output message into row `row` of a column.
void ReadInto(Firebird::ThrowStatusWrapper* st, const FieldLayout& field, const unsigned char* buffer,
              Firebird::IAttachment* att, Firebird::ITransaction* tra, Column& column, std::size_t row);

}  // namespace qor::db::detail
