/*
 * Lists and resolves transactions in limbo through the Firebird client API. ListLimbo reads the
 * limbo items from one info request on the attachment, and ResolveLimbo reconnects to one
 * transaction by number and commits or rolls it back.
 */
#include "db/limbo.h"

#include "db/detail/client.h"

namespace qor::db {
namespace {

std::vector<std::int64_t> LimboIds(Firebird::IAttachment* attachment) {
    const unsigned char items[] = {isc_info_limbo, isc_info_end};
    // Info replies are at most 65,535 bytes long: a larger buffer comes back empty.
    std::vector<unsigned char> buffer(32768);
    detail::Call("limbo transactions", [&](Firebird::ThrowStatusWrapper* st) {
        attachment->getInfo(st, sizeof items, items, static_cast<unsigned>(buffer.size()), buffer.data());
    });
    std::vector<std::int64_t> ids;
    // The reply is a run of clusters: an isc_info_limbo byte, a two-byte little-endian length,
    // then that many bytes of number. Parsing stops at the first other byte or at a cluster
    // running past the buffer; bytes limbo, 4, 0 and four id bytes move at on by 7.
    for (std::size_t at = 0; at + 3 <= buffer.size() && buffer[at] == isc_info_limbo;) {
        const unsigned length = buffer[at + 1] | buffer[at + 2] << 8;
        if (at + 3 + length > buffer.size()) break;
        ids.push_back(detail::LittleEndian(&buffer[at + 3], std::min<unsigned>(length, 8)));
        at += 3 + length;
    }
    return ids;
}

}  // namespace

std::vector<std::int64_t> ListLimbo(Connection& connection) {
    return LimboIds(connection.Attachment());
}

void ResolveLimbo(Connection& connection, std::int64_t AId, bool ACommit) {
    unsigned char id[8];
    for (unsigned i = 0; i < 8; ++i) id[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(AId) >> (8 * i));
    // The number is laid out little-endian in 8 bytes; up to 0x7FFFFFFF only the first 4 are sent,
    // so 0x100000000 sends all 8.
    const unsigned length = AId <= 0x7FFFFFFF ? 4 : 8;
    detail::Call(ACommit ? "commit limbo transaction" : "rollback limbo transaction",
                 [&](Firebird::ThrowStatusWrapper* st) {
                     Firebird::ITransaction* tra = connection.Attachment()->reconnectTransaction(st, length, id);
                     // If commit or rollback throws, the reconnected handle is released before the
                     // error goes on.
                     try {
                         if (ACommit)
                             tra->commit(st);
                         else
                             tra->rollback(st);
                     } catch (...) {
                         tra->release();
                         throw;
                     }
                 });
}

}  // namespace qor::db
