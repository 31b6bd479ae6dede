/*
 * Runs parsed statements on a Firebird attachment. SelectColumns prepares a statement, possibly
 * from a small cache keyed by attachment and SQL, writes the parameter columns into an input
 * message and reads a cursor or a single output row into columns; Select turns those columns into
 * rows. ExecuteBatch runs DML row by row, or packs a plain INSERT, UPDATE or DELETE into EXECUTE
 * BLOCK statements of many rows, halving the block while the server reports too many contexts.
 * Each call runs inside a detail::Work whose Done is reached only after success, and errors raised
 * while rows execute become a BatchError naming those rows.
 */
#include "db/statement.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <fmt/format.h>

#include "db/detail/client.h"
#include "db/detail/message.h"
#include "db/detail/text.h"

namespace qor::db {
namespace {

using detail::InputMessage;
using detail::ParamType;

// Firebird allows 255 table contexts per statement; one insert takes one.
constexpr std::size_t kMaxRowsPerBlock = 200;
// Preparing a block costs more than linearly in its parameters: wide tables
// go faster in smaller blocks (64 text columns, 20,000 rows: 11.5 s with
// 10,000 parameters a block, 4.1 s with 1,600).
constexpr std::size_t kMaxParamsPerBlock = 1600;
// 4 << 20 is 4 MiB, the cap on RowsPerBlock's estimate of one block's input message.
constexpr std::size_t kMaxBlockMessageBytes = 4 << 20;

// Frees the statement with a status of its own so the deleter never throws; when free reports
// errors, the interface is released instead, and the status is disposed either way.
struct StatementDeleter {
    void operator()(Firebird::IStatement* s) const {
        Firebird::CheckStatusWrapper status(detail::Master()->getStatus());
        s->free(&status);
        if (status.getState() & Firebird::IStatus::STATE_ERRORS) s->release();
        status.dispose();
    }
};
using StatementPtr = std::unique_ptr<Firebird::IStatement, StatementDeleter>;

// A length of 0 makes the client read the SQL up to its terminating zero; dialect 3 is used, and
// metadata is fetched with the prepare.
StatementPtr Prepare(Firebird::ThrowStatusWrapper* st, Connection& c, Firebird::ITransaction* tra,
                     const std::string& sql) {
    return StatementPtr(c.Attachment()->prepare(st, tra, 0, sql.c_str(), 3,
                                                Firebird::IStatement::PREPARE_PREFETCH_METADATA));
}

// Skips leading whitespace and takes the run of ASCII letters, uppercased: "  insert into T" gives
// "INSERT", and text starting with anything else gives an empty word.
std::string FirstWord(const std::string& text) {
    std::size_t p = 0;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    std::size_t e = p;
    while (e < text.size() && std::isalpha(static_cast<unsigned char>(text[e]))) ++e;
    return detail::ToUpperAscii(text.substr(p, e - p));
}

// Looks only at the text between parameters and matches the substring anywhere,
// case-insensitively, so any RETURNING there keeps the statement out of a block.
bool MentionsReturning(const ParsedStatement& s) {
    for (const auto& piece : s.text)
        if (detail::ToUpperAscii(piece).find("RETURNING") != std::string::npos) return true;
    return false;
}

// A plain DML statement can run inside an execute block unchanged.
bool CanPack(const ParsedStatement& s) {
    // Packing needs at least one named parameter, since block parameters are declared per name.
    const std::string w = FirstWord(s.text[0]);
    return !s.names.empty() && (w == "INSERT" || w == "UPDATE" || w == "DELETE") &&
           !MentionsReturning(s);
}

// Drops trailing whitespace and semicolons, so "values (?);  " ends as "values (?)" and the block
// adds its own ";\n".
std::string WithoutTrailingTerminator(std::string text) {
    while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.back())) || text.back() == ';'))
        text.pop_back();
    return text;
}

// "execute block (P0_0 type = ?, ...) as begin <stmt with :P0_k>; ... end"
std::string BlockText(const ParsedStatement& s, const std::vector<ParamType>& types, std::size_t rows,
                      bool utf8) {
    // Declares one parameter P<r>_<k> per row r and name k, then repeats the statement once per
    // row with each occurrence replaced by :P<r>_<ref>, so a name used twice in one row reads the
    // same block parameter. Two rows of "insert into T values (?, ?)" declare P0_0, P0_1, P1_0,
    // P1_1 in that order and give two inserts.
    std::string decl, body;
    const std::string last = WithoutTrailingTerminator(s.text.back());
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t k = 0; k < types.size(); ++k)
            decl += fmt::format("{}P{}_{} {} = ?", decl.empty() ? "" : ", ", r, k,
                                detail::Declaration(types[k], utf8));
        body += s.text[0];
        for (std::size_t i = 0; i < s.refs.size(); ++i) {
            body += fmt::format(":P{}_{}", r, s.refs[i]);
            body += i + 1 == s.refs.size() ? last : s.text[i + 1];
        }
        body += ";\n";
    }
    return "EXECUTE BLOCK (" + decl + ") AS BEGIN\n" + body + "END";
}

// Estimates bytes per row as length + 4 for inline text or octets and 10 for anything else.
// Example: 64 inline text parameters of length 100 give 6,656 bytes; min(200, 1600 / 64 = 25, 4
// MiB / 6,656 = 630) yields 25 rows; the result is never below 1.
std::size_t RowsPerBlock(const std::vector<ParamType>& types) {
    std::size_t row_bytes = 0;
    for (const auto& t : types)
        row_bytes += ((t.kind == Kind::Text || t.kind == Kind::Bytes) && !t.as_blob ? t.length + 4 : 10);
    return std::max<std::size_t>(1, std::min({kMaxRowsPerBlock, kMaxParamsPerBlock / types.size(),
                                               kMaxBlockMessageBytes / std::max<std::size_t>(1, row_bytes)}));
}

// The positional statement has one message field per occurrence, in text order, each typed as the
// name it refers to.
std::vector<ParamType> TypesOfOccurrences(const ParsedStatement& s, const std::vector<ParamType>& by_name) {
    std::vector<ParamType> out;
    out.reserve(s.refs.size());
    for (int ref : s.refs) out.push_back(by_name[static_cast<std::size_t>(ref)]);
    return out;
}

// The count checked is that of distinct names, not of occurrences.
void CheckParamCount(const ParsedStatement& s, std::size_t given) {
    if (given != s.names.size())
        throw UsageError(fmt::format("statement takes {} parameters, {} given", s.names.size(), given));
}

}  // namespace

StatementCache::StatementCache() = default;
StatementCache::~StatementCache() = default;
// Dropping the entries frees their statements through StatementDeleter.
void StatementCache::Clear() { entries_.clear(); }

// A statement is found again only under the same attachment number and identical SQL text.
struct StatementCache::Entry {
    std::uint64_t attachment;
    std::string sql;
    StatementPtr statement;
};

// Kept statements, the most recently used last.
struct StatementCacheAccess {
    // When full, Keep drops the front entry, the least recently used.
    static constexpr std::size_t kMaxEntries = 4;

    // A hit is rotated to the back to mark it most recently used: entries A, B, C and a hit on A
    // give B, C, A.
    static Firebird::IStatement* Find(StatementCache& cache, std::uint64_t attachment, const std::string& sql) {
        auto& entries = cache.entries_;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i]->attachment != attachment || entries[i]->sql != sql) continue;
            std::rotate(entries.begin() + static_cast<std::ptrdiff_t>(i),
                        entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries.end());
            return entries.back()->statement.get();
        }
        return nullptr;
    }

    // The cache owns the statement; the pointer returned stays valid until the entry is evicted or
    // the cache is cleared.
    static Firebird::IStatement* Keep(StatementCache& cache, std::uint64_t attachment, const std::string& sql,
                                      StatementPtr statement) {
        auto& entries = cache.entries_;
        if (entries.size() == kMaxEntries) entries.erase(entries.begin());
        entries.push_back(std::make_unique<StatementCache::Entry>(
            StatementCache::Entry{attachment, sql, std::move(statement)}));
        return entries.back()->statement.get();
    }
};

namespace {

// A prepared statement: kept in the cache when there is one, else freed at
// the end of the call.
class Prepared {
public:
    // On a hit the cached statement is used as it is; otherwise it is prepared under tra, and with
    // a cache its ownership moves into it, leaving owned_ empty, while without one owned_ frees it
    // when Prepared goes out of scope.
    Prepared(Firebird::ThrowStatusWrapper* st, Connection& c, Firebird::ITransaction* tra, const std::string& sql,
             StatementCache* cache) {
        if (cache && (statement_ = StatementCacheAccess::Find(*cache, c.AttachmentNumber(), sql))) return;
        owned_ = Prepare(st, c, tra, sql);
        statement_ = cache ? StatementCacheAccess::Keep(*cache, c.AttachmentNumber(), sql, std::move(owned_))
                           : owned_.get();
    }
    Firebird::IStatement* operator->() const { return statement_; }

private:
    StatementPtr owned_;
    Firebird::IStatement* statement_ = nullptr;
};

// One column per value, holding it at row 0, so single-row calls can share the column-based code.
std::vector<Column> ColumnsOf(const std::vector<Value>& values) {
    std::vector<Column> columns(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) columns[k].Set(0, values[k]);
    return columns;
}

// The wire type of each parameter over the rows sent, named in errors.
std::vector<ParamType> ParamTypes(const ParsedStatement& statement, const std::vector<Column>& columns,
                                  std::size_t first_row, std::size_t rows) {
    // A type error from ColumnType is thrown again with the parameter's name and the positional
    // SQL added.
    std::vector<ParamType> by_name;
    by_name.reserve(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        try {
            by_name.push_back(detail::ColumnType(columns[k], first_row, rows));
        } catch (const UsageError& e) {
            throw UsageError(fmt::format("Parameter '{}': {}", statement.names[k], e.what()), statement.Positional());
        }
    }
    return by_name;
}

}  // namespace

ColumnSet SelectColumns(Connection& connection, const ParsedStatement& statement, const std::vector<Column>& params,
                        StatementCache* cache) {
    CheckParamCount(statement, params.size());
    const std::string sql = statement.Positional();
    Firebird::IAttachment* att = connection.Attachment();
    // work.Done() is reached only when Call returns without throwing.
    detail::Work work(att, connection.ActiveTransaction());
    Firebird::ITransaction* tra = work.Transaction();
    ColumnSet result = detail::Call(sql, [&](Firebird::ThrowStatusWrapper* st) {
        ColumnSet rs;
        Prepared stmt(st, connection, tra, sql, cache);
        std::unique_ptr<InputMessage> in;
        // Without occurrences no input message is built and null metadata and buffer are passed;
        // types come from row 0 only.
        if (!statement.refs.empty()) {
            in = std::make_unique<InputMessage>(st, TypesOfOccurrences(statement, ParamTypes(statement, params, 0, 1)),
                                                connection.IsUtf8());
            for (std::size_t i = 0; i < statement.refs.size(); ++i)
                in->SetCell(st, static_cast<unsigned>(i), params[static_cast<std::size_t>(statement.refs[i])], 0, att,
                            tra);
        }
        // The output metadata is released on both the success and the error path.
        Firebird::IMessageMetadata* out = stmt->getOutputMetadata(st);
        try {
            const std::vector<detail::FieldLayout> fields = detail::OutputLayout(st, out);
            for (unsigned i = 0; i < fields.size(); ++i) rs.names.emplace_back(out->getAlias(st, i));
            rs.columns.resize(fields.size());
            // One buffer is reused for every fetch; read_row copies each field into row rs.rows
            // before counting the row.
            std::vector<unsigned char> buffer(out->getMessageLength(st));
            auto read_row = [&] {
                for (std::size_t i = 0; i < fields.size(); ++i)
                    detail::ReadInto(st, fields[i], buffer.data(), att, tra, rs.columns[i], rs.rows);
                ++rs.rows;
            };
            // Statements with a cursor are fetched to the end; others execute once, with an output
            // message only when they have output fields, and then give exactly one row.
            if (stmt->getFlags(st) & Firebird::IStatement::FLAG_HAS_CURSOR) {
                Firebird::IResultSet* cursor = stmt->openCursor(st, tra, in ? in->Metadata() : nullptr,
                                                                in ? in->Buffer() : nullptr, out, 0);
                try {
                    while (cursor->fetchNext(st, buffer.data()) == Firebird::IStatus::RESULT_OK) {
                        detail::Heard();
                        read_row();
                    }
                    // On error the cursor is released instead of closed.
                    cursor->close(st);
                } catch (...) {
                    cursor->release();
                    throw;
                }
            } else {
                stmt->execute(st, tra, in ? in->Metadata() : nullptr, in ? in->Buffer() : nullptr,
                              fields.empty() ? nullptr : out, fields.empty() ? nullptr : buffer.data());
                if (!fields.empty()) read_row();
            }
        } catch (...) {
            out->release();
            throw;
        }
        out->release();
        return rs;
    });
    work.Done();
    return result;
}

// Transposes columns into rows: two columns of three values give three rows of two values, each
// taken out of its column.
ResultSet Select(Connection& connection, const ParsedStatement& statement, const std::vector<Value>& params) {
    CheckParamCount(statement, params.size());
    ColumnSet set = SelectColumns(connection, statement, ColumnsOf(params));
    ResultSet rs;
    rs.columns = std::move(set.names);
    rs.rows.resize(set.rows);
    for (std::size_t r = 0; r < set.rows; ++r) {
        rs.rows[r].reserve(set.columns.size());
        for (auto& column : set.columns) rs.rows[r].push_back(column.Take(r));
    }
    return rs;
}

std::uint64_t Execute(Connection& connection, const ParsedStatement& statement,
                      const std::vector<Value>& params) {
    CheckParamCount(statement, params.size());
    // One row always takes ExecuteBatch's row-by-row path.
    return ExecuteBatch(connection, statement, ColumnsOf(params), 1);
}

// Values are copied to the same row indices in the columns, so rows before first_row stay unset;
// first_row 10 and rows 5 need at least 15 values per column.
std::uint64_t ExecuteBatch(Connection& connection, const ParsedStatement& statement,
                           const std::vector<std::vector<Value>>& values, std::size_t rows, std::size_t first_row) {
    CheckParamCount(statement, values.size());
    std::vector<Column> columns(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (values[k].size() < first_row + rows)
            throw UsageError("batch column holds fewer values than the batch has rows");
        for (std::size_t r = first_row; r < first_row + rows; ++r) columns[k].Set(r, values[k][r]);
    }
    return ExecuteBatch(connection, statement, columns, rows, first_row);
}

std::uint64_t ExecuteBatch(Connection& connection, const ParsedStatement& statement,
                           const std::vector<Column>& columns, std::size_t rows, std::size_t first_row,
                           StatementCache* cache) {
    CheckParamCount(statement, columns.size());
    // An empty batch returns before the attachment or a transaction is touched.
    if (rows == 0) return 0;

    Firebird::IAttachment* att = connection.Attachment();
    const bool utf8 = connection.IsUtf8();
    // Types are unified over all rows sent, so one message layout and one block text serve every
    // row.
    const std::vector<ParamType> by_name = ParamTypes(statement, columns, first_row, rows);
    // The rows being executed, for the error of a refused row or block.
    std::size_t running_first = 0, running_count = 0;
    // Marks the rows in flight; reset to (0, 0) after each execute, so only errors raised while
    // writing or executing those rows become a BatchError, and errors from preparing pass through
    // unchanged.
    auto running = [&](std::size_t first, std::size_t count) {
        running_first = first;
        running_count = count;
    };

    // The full block is prepared once to learn whether it fits, then run.
    StatementCache call_cache;
    // A cache local to the call lets run_blocks find the block statement the probe prepared; it is
    // freed when the call returns.
    if (!cache) cache = &call_cache;
    detail::Work work(att, connection.ActiveTransaction());
    Firebird::ITransaction* tra = work.Transaction();
    std::uint64_t affected = 0;

    try {
        if (rows == 1 || !CanPack(statement)) {
            const std::string sql = statement.Positional();
            detail::Call(sql, [&](Firebird::ThrowStatusWrapper* st) {
                Prepared stmt(st, connection, tra, sql, cache);
                std::unique_ptr<InputMessage> in;
                // Without occurrences in stays null and the loop below writes no fields.
                if (!statement.refs.empty())
                    in = std::make_unique<InputMessage>(st, TypesOfOccurrences(statement, by_name), utf8);
                for (std::size_t r = first_row; r < first_row + rows; ++r) {
                    running(r, 1);
                    for (std::size_t i = 0; i < statement.refs.size(); ++i)
                        in->SetCell(st, static_cast<unsigned>(i), columns[static_cast<std::size_t>(statement.refs[i])],
                                    r, att, tra);
                    stmt->execute(st, tra, in ? in->Metadata() : nullptr, in ? in->Buffer() : nullptr, nullptr,
                                  nullptr);
                    affected += stmt->getAffectedRecords(st);
                    running(0, 0);
                }
            });
        } else {
            // Blocks of per_block rows share one prepared statement; the tail prepares its own.
            auto run_blocks = [&](const std::string& sql, std::size_t n, std::size_t first, std::size_t blocks) {
                // Prepares sql once, builds a message of n copies of the per-name types, then runs
                // `blocks` consecutive blocks of n rows each from row first.
                detail::Call(sql, [&](Firebird::ThrowStatusWrapper* st) {
                    Prepared stmt(st, connection, tra, sql, cache);
                    std::vector<ParamType> types;
                    // Fields go row by row, then name by name, matching BlockText's P<r>_<k>
                    // declaration order and the field numbering below.
                    for (std::size_t i = 0; i < n; ++i) types.insert(types.end(), by_name.begin(), by_name.end());
                    InputMessage in(st, types, utf8);
                    const std::size_t k_count = by_name.size();
                    for (std::size_t b = 0; b < blocks; ++b) {
                        const std::size_t base = first + b * n;
                        running(base, n);
                        unsigned field = 0;
                        for (std::size_t i = 0; i < n; ++i)
                            for (std::size_t k = 0; k < k_count; ++k)
                                in.SetCell(st, field++, columns[k], base + i, att, tra);
                        stmt->execute(st, tra, in.Metadata(), in.Buffer(), nullptr, nullptr);
                        affected += stmt->getAffectedRecords(st);
                        running(0, 0);
                    }
                });
            };
            // A statement that takes several table contexts (updates, subqueries)
            // fits fewer copies into one block: halve until it prepares.
            std::size_t per_block = std::min(rows, RowsPerBlock(by_name));
            std::string full_sql;
            for (;;) {
                full_sql = BlockText(statement, by_name, per_block, utf8);
                try {
                    detail::Call(full_sql, [&](Firebird::ThrowStatusWrapper* st) {
                        // Prepared only to learn whether the block fits; it stays in the cache, so
                        // run_blocks finds it there.
                        Prepared probe(st, connection, tra, full_sql, cache);
                    });
                    break;
                } catch (const Error& e) {
                    if (per_block == 1 || e.Kind() != ErrorKind::TooManyContexts) throw;
                    per_block /= 2;
                }
            }
            // Example: 450 rows with per_block 200 give two full blocks over rows first_row to
            // first_row + 399 and a tail block of 50 starting at first_row + 400, with its own
            // block text.
            const std::size_t full = rows / per_block, tail = rows % per_block;
            run_blocks(full_sql, per_block, first_row, full);
            if (tail) run_blocks(BlockText(statement, by_name, tail, utf8), tail, first_row + full * per_block, 1);
        }
    } catch (const UsageError&) {
        // UsageError derives from Error, so it is caught first to pass through unwrapped.
        throw;
    } catch (const Error& e) {
        if (running_count == 0) throw;
        // running_first is the row index in the columns, as written by SetCell.
        throw BatchError(e, running_first, running_count);
    }
    // Reached only once every row or block has executed.
    work.Done();
    return affected;
}

}  // namespace qor::db
