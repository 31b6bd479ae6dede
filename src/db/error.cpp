#include "db/error.h"

#include <ibase.h>

#include <algorithm>

namespace qor::db {
namespace {

// The server's text for the value of a NULL in a validation error.
constexpr const char* kNullValue = "*** null ***";

// The kinds in the order they are told apart: the first whose code the
// status holds wins (a refused connection also carries isc_network_error).
// A database shut down (isc_shutdown) refuses new attachments; it is no
// lost connection: those attached get isc_att_shutdown.
struct KindCodes {
    ErrorKind kind;
    std::vector<ISC_STATUS> codes;
};
const KindCodes kKinds[] = {
    {ErrorKind::Unreachable, {isc_net_connect_err, isc_net_lookup_err, isc_host_unknown}},
    {ErrorKind::LostConnection,
     {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_att_shutdown}},
    {ErrorKind::Cancelled, {isc_cancelled}},
    {ErrorKind::WrongCredentials, {isc_login}},
    {ErrorKind::FileNotFound, {isc_io_error, isc_io_open_err}},
    {ErrorKind::NotADatabase, {isc_bad_db_format, isc_wrong_ods}},
    {ErrorKind::TableUnknown, {isc_dsql_relation_err}},
    {ErrorKind::KeyViolation, {isc_unique_key_violation, isc_no_dup, isc_foreign_key}},
    {ErrorKind::Truncation, {isc_string_truncation}},
    {ErrorKind::LockConflict, {isc_lock_conflict, isc_update_conflict, isc_deadlock}},
    {ErrorKind::TooManyContexts, {isc_too_many_contexts}},
    {ErrorKind::CheckViolation, {isc_check_constraint}},
};

// The quoted names in a status argument, unquoted, in order: TABLE and COL
// of "TABLE"."COL", COL of ("COL" = 1).
std::vector<std::string> QuotedNames(const std::string& text) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        std::string name;
        for (++i; i < text.size(); ++i) {
            if (text[i] != '"') {
                name += text[i];
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                name += '"';
                ++i;
            } else {
                break;
            }
        }
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

const std::vector<std::string>* Error::ArgsOf(std::intptr_t code) const {
    const auto it = std::find_if(status_.begin(), status_.end(), [&](const StatusEntry& e) { return e.code == code; });
    return it == status_.end() ? nullptr : &it->args;
}

ErrorKind Error::Kind() const {
    for (const KindCodes& k : kKinds)
        for (const ISC_STATUS code : k.codes)
            if (ArgsOf(code)) return k.kind;
    // A validation error is a NOT NULL one only for a NULL; a check fails on values.
    if (const auto* args = ArgsOf(isc_not_valid); args && args->size() >= 2 && (*args)[1] == kNullValue)
        return ErrorKind::NotNull;
    return ErrorKind::Other;
}

std::string Error::Column() const {
    if (const auto* args = ArgsOf(isc_not_valid); args && !args->empty()) {
        const auto names = QuotedNames(args->front());  // "TABLE"."COLUMN"
        if (!names.empty()) return names.back();
    }
    if (const auto* args = ArgsOf(isc_idx_key_value); args && !args->empty()) {
        const auto names = QuotedNames(args->front());  // ("COLUMN" = value, ...)
        if (!names.empty()) return names.front();
    }
    return {};
}

std::optional<TruncatedLengths> Error::Truncation() const {
    const auto* args = ArgsOf(isc_trunc_limits);
    if (!args || args->size() < 2) return std::nullopt;
    return TruncatedLengths{std::stoul((*args)[0]), std::stoul((*args)[1])};
}

std::optional<std::pair<std::string, std::string>> Error::FailedCheck() const {
    const auto* args = ArgsOf(isc_check_constraint);  // constraint, table
    if (!args || args->size() < 2) return std::nullopt;
    return std::pair((*args)[0], (*args)[1]);
}

std::string Error::UnknownTable() const {
    // "Table unknown" is followed by the name, as a text of its own.
    const auto it = std::find_if(status_.begin(), status_.end(),
                                 [](const StatusEntry& e) { return e.code == isc_dsql_relation_err; });
    if (it == status_.end() || it + 1 == status_.end() || (it + 1)->code != isc_random || (it + 1)->args.empty())
        return {};
    return (it + 1)->args.front();
}

}  // namespace qor::db
