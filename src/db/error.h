#pragma once
// The one error type of the database layer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qor::db {

// One error of the server's status vector: its code and the arguments the
// server filled into its message (texts as given, numbers in decimal).
struct StatusEntry {
    std::intptr_t code;
    std::vector<std::string> args;
};

// What went wrong, as far as callers act on it; read from the codes, never
// from the message, which the client may word differently.
enum class ErrorKind {
    LostConnection,    // the network or the server went away, or the attachment was shut down
    WrongCredentials,  // user name and password not accepted
    Unreachable,       // no server answers at that host and port
    FileNotFound,      // the server could not open or read the database file
    NotADatabase,      // the file is no database of this server's on-disk structure
    TableUnknown,      // the statement names a table the database lacks
    KeyViolation,      // primary, unique or foreign key
    NotNull,           // a NULL for a NOT NULL column
    Truncation,        // a text longer than its column
    LockConflict,      // a row that another transaction changed or holds
    Cancelled,         // stopped by Connection::CancelOperation
    TooManyContexts,   // more tables in one statement than the server takes
    CheckViolation,    // a table's CHECK constraint refused the row
    Other,
};

// The lengths of a truncated text, in characters: the column's and the text's.
struct TruncatedLengths {
    std::size_t expected;
    std::size_t actual;
};

// A database or client error: the server's full message, the statement that
// raised it when there was one, and the server's status vector.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string sql = {}, std::vector<StatusEntry> status = {})
        : std::runtime_error(message), sql_(std::move(sql)), status_(std::move(status)) {}
    // A message put around ACause's: the statement, status and server text stay the cause's.
    Error(const std::string& message, const Error& cause)
        : std::runtime_error(message), sql_(cause.sql_), status_(cause.status_), server_text_(cause.server_text_) {}
    // An error of the server's, whose message is the server's own text.
    static Error FromServer(const std::string& message, std::string sql, std::vector<StatusEntry> status) {
        Error error(message, std::move(sql), std::move(status));
        error.server_text_ = message;
        return error;
    }

    const std::string& Sql() const noexcept { return sql_; }
    // The server's errors in its order; empty for errors the layer raises itself.
    const std::vector<StatusEntry>& Status() const noexcept { return status_; }
    // The server's own text, as the client worded it, wherever the message
    // quotes it; empty for errors the server did not raise.
    const std::string& ServerText() const noexcept { return server_text_; }

    ErrorKind Kind() const;
    // The column a validation error names (NOT NULL, a domain's check), or
    // the first column of the value a key violation refused; empty for others.
    std::string Column() const;
    // The lengths a truncation reports; none for other errors.
    std::optional<TruncatedLengths> Truncation() const;
    // The table a "Table unknown" error names; empty for others.
    std::string UnknownTable() const;
    // The constraint and the table of a CHECK that refused a row; none for others.
    std::optional<std::pair<std::string, std::string>> FailedCheck() const;

private:
    // The arguments of the first error with that code, or nullptr.
    const std::vector<std::string>* ArgsOf(std::intptr_t code) const;

    std::string sql_;
    std::vector<StatusEntry> status_;
    std::string server_text_;
};

// Misuse of the layer by its caller (statement on a closed connection,
// unknown parameter name, wrong field type...). It carries no status.
class UsageError : public Error {
public:
    explicit UsageError(const std::string& message, std::string sql = {}) : Error(message, std::move(sql)) {}
};

// A batch execution that the server refused: the rows of the packed block
// (or the single row) that was being executed, counted from the batch's first.
class BatchError : public Error {
public:
    BatchError(const Error& error, std::size_t first_row, std::size_t row_count)
        : Error(error), first_row_(first_row), row_count_(row_count) {}

    std::size_t FirstRow() const noexcept { return first_row_; }
    std::size_t RowCount() const noexcept { return row_count_; }

private:
    std::size_t first_row_;
    std::size_t row_count_;
};

}  // namespace qor::db
