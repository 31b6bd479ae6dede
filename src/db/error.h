#pragma once
// The one error type of the database layer.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace qor::db {

// A database or client error: the server's full message, and the statement
// that raised it when there was one.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string sql = {})
        : std::runtime_error(message), sql_(std::move(sql)) {}

    const std::string& Sql() const noexcept { return sql_; }

private:
    std::string sql_;
};

// Misuse of the layer by its caller (statement on a closed connection,
// unknown parameter name, wrong field type...).
class UsageError : public Error {
public:
    using Error::Error;
};

// A batch execution that the server refused: the rows of the packed block
// (or the single row) that was being executed, counted from the batch's first.
class BatchError : public Error {
public:
    BatchError(const std::string& message, std::string sql, std::size_t first_row, std::size_t row_count)
        : Error(message, std::move(sql)), first_row_(first_row), row_count_(row_count) {}

    std::size_t FirstRow() const noexcept { return first_row_; }
    std::size_t RowCount() const noexcept { return row_count_; }

private:
    std::size_t first_row_;
    std::size_t row_count_;
};

}  // namespace qor::db
