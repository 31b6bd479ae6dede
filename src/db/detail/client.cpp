/*
 * Wraps the Firebird client for the database layer: lazily fetched master and util interfaces,
 * status conversion into errors, transaction start and info, and three scoped helpers. Waiting
 * objects count calls in progress across threads and, with Heard, stamp when the server last
 * answered; ServerSilence turns that stamp into seconds. InUse records per thread the attachment
 * its calls wait on, in a thread-local and a mutex-guarded list that Marked searches. Work holds
 * an InUse for its lifetime and either borrows the active transaction or starts one that Done
 * commits and the destructor otherwise rolls back.
 */
#include "db/detail/client.h"
#include "db/connection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qor::db {
namespace {

std::atomic<int> g_waiting{0};
std::atomic<std::int64_t> g_heard{0};  // steady clock, nanoseconds

std::int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

std::chrono::seconds ServerSilence() {
    // Zero while no call waits, so idle time between calls never counts as silence.
    if (g_waiting.load() == 0) return std::chrono::seconds(0);
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::nanoseconds(Now() - g_heard.load()));
}

namespace detail {

void Heard() noexcept { g_heard.store(Now()); }

// Stamping before counting makes a new wait measure silence from its own start rather than from an
// older answer.
Waiting::Waiting() noexcept {
    Heard();
    ++g_waiting;
}

Waiting::~Waiting() {
    Heard();
    --g_waiting;
}

}  // namespace detail
}  // namespace qor::db

namespace qor::db::detail {

Firebird::IMaster* Master() {
    static Firebird::IMaster* master = Firebird::fb_get_master_interface();
    return master;
}

Firebird::IUtil* Util() {
    static Firebird::IUtil* util = Master()->getUtilInterface();
    return util;
}

std::string FormatStatus(const Firebird::IStatus* status) {
    std::vector<char> buffer(4096);
    const unsigned n = Util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()),
                                            const_cast<Firebird::IStatus*>(status));
    // The min keeps the copy inside the buffer if the returned count exceeds its size; trailing
    // newlines and NULs are stripped after.
    std::string text(buffer.data(), std::min<std::size_t>(n, buffer.size()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
    return text;
}

// Texts and numbers are the arguments of the code before them; the other
// entries (the OS error number, the SQLSTATE) are left out.
std::vector<StatusEntry> StatusEntries(const Firebird::IStatus* status) {
    std::vector<StatusEntry> entries;
    const ISC_STATUS* v = const_cast<Firebird::IStatus*>(status)->getErrors();
    // The vector is a run of tag-value groups ended by isc_arg_end: isc_arg_cstring takes two
    // slots (length, pointer), every other tag one. For example [isc_arg_gds, C, isc_arg_number,
    // 7, isc_arg_end] gives one entry {C, {"7"}}; arguments seen before any code are dropped.
    while (*v != isc_arg_end) {
        const ISC_STATUS type = *v++;
        if (type == isc_arg_gds) {
            entries.push_back({*v++, {}});
        } else if (type == isc_arg_cstring) {
            const auto length = static_cast<std::size_t>(v[0]);
            const char* text = reinterpret_cast<const char*>(v[1]);
            v += 2;
            if (!entries.empty()) entries.back().args.emplace_back(text, length);
        } else {
            const ISC_STATUS value = *v++;
            if (entries.empty()) continue;
            if (type == isc_arg_string) entries.back().args.emplace_back(reinterpret_cast<const char*>(value));
            if (type == isc_arg_number) entries.back().args.push_back(std::to_string(value));
        }
    }
    return entries;
}

namespace {

// Read-write, read committed (seeing the latest committed version), waiting
// on locks unless told not to.
Firebird::IXpbBuilder* TransactionParameters(Firebird::ThrowStatusWrapper* st, bool wait, Access access) {
    // The caller owns the returned builder and must dispose it.
    Firebird::IXpbBuilder* tpb = Util()->getXpbBuilder(st, Firebird::IXpbBuilder::TPB, nullptr, 0);
    if (access == Access::ReadOnlySnapshot) {
        tpb->insertTag(st, isc_tpb_read);
        // Concurrency is Firebird's snapshot mode: the transaction sees the database as it was
        // when it started.
        tpb->insertTag(st, isc_tpb_concurrency);
    } else {
        tpb->insertTag(st, isc_tpb_write);
        tpb->insertTag(st, isc_tpb_read_committed);
        tpb->insertTag(st, isc_tpb_rec_version);
    }
    tpb->insertTag(st, wait ? isc_tpb_wait : isc_tpb_nowait);
    return tpb;
}

}  // namespace

Firebird::ITransaction* StartTransaction(Firebird::IAttachment* attachment, bool wait, Access access) {
    return Call("start transaction", [&](Firebird::ThrowStatusWrapper* st) {
        Firebird::IXpbBuilder* tpb = TransactionParameters(st, wait, access);
        Firebird::ITransaction* tra = attachment->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
        tpb->dispose();
        return tra;
    });
}

std::int64_t TransactionId(Firebird::ITransaction* transaction) {
    const unsigned char items[] = {isc_info_tra_id, isc_info_end};
    unsigned char buffer[32] = {};
    Call("transaction info", [&](Firebird::ThrowStatusWrapper* st) {
        transaction->getInfo(st, sizeof items, items, sizeof buffer, buffer);
    });
    if (buffer[0] != isc_info_tra_id) throw Error("The server did not tell the transaction's number");
    // The reply is the tag, a two-byte little-endian length, then the value, with at most 8 bytes
    // read; tag, 4, 0, 2A 00 00 00 gives 42.
    const unsigned length = buffer[1] | buffer[2] << 8;
    return LittleEndian(buffer + 3, std::min<unsigned>(length, 8));
}

std::int64_t LittleEndian(const unsigned char* bytes, unsigned length) {
    std::uint64_t value = 0;
    // Byte i lands at bit 8*i; length 0 gives 0, and an 8-byte value with its top bit set comes
    // out negative.
    for (unsigned i = 0; i < length; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return static_cast<std::int64_t>(value);
}

namespace {

// The attachment each thread's calls wait on now, for the threads that have
// one marked: a contents' reader waits on its own beside the run's worker.
std::mutex g_marks_lock;
std::vector<std::pair<std::thread::id, Firebird::IAttachment*>> g_marks;
thread_local Firebird::IAttachment* t_mark = nullptr;

// The thread-local is set without the lock; the list then follows it: an entry is added when new,
// updated when present, or removed when cleared by moving the last entry into its slot, so list
// order is not kept.
void Mark(Firebird::IAttachment* attachment) noexcept {
    t_mark = attachment;
    const std::lock_guard lock(g_marks_lock);
    const std::thread::id self = std::this_thread::get_id();
    const auto mine = std::find_if(g_marks.begin(), g_marks.end(), [&](const auto& m) { return m.first == self; });
    if (mine == g_marks.end()) {
        if (attachment) g_marks.emplace_back(self, attachment);
    } else if (attachment) {
        mine->second = attachment;
    } else {
        *mine = g_marks.back();
        g_marks.pop_back();
    }
}

}  // namespace

// Saving the thread's current mark first lets nested scopes restore the outer attachment when they
// end.
InUse::InUse(Firebird::IAttachment* attachment) noexcept : previous_(t_mark) { Mark(attachment); }
InUse::~InUse() { Mark(previous_); }
bool InUse::Marked(const Firebird::IAttachment* attachment) noexcept {
    const std::lock_guard lock(g_marks_lock);
    return std::any_of(g_marks.begin(), g_marks.end(), [&](const auto& m) { return m.second == attachment; });
}

Work::Work(Firebird::IAttachment* attachment, Firebird::ITransaction* active)
    : in_use_(attachment), transaction_(active ? active : StartTransaction(attachment)), own_(active == nullptr) {}

Work::~Work() {
    // Done clears transaction_ after committing, so only an uncommitted own transaction reaches
    // the rollback; a non-throwing status wrapper keeps errors inside the destructor.
    if (!own_ || !transaction_) return;
    Firebird::CheckStatusWrapper status(Master()->getStatus());
    transaction_->rollback(&status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) transaction_->release();
    status.dispose();
}

void Work::Done() {
    if (!own_) return;
    // If commit throws, transaction_ stays set and the destructor rolls it back.
    Call("commit", [&](Firebird::ThrowStatusWrapper* st) { transaction_->commit(st); });
    transaction_ = nullptr;
}

}  // namespace qor::db::detail
