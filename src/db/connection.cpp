/*
 * Wraps one Firebird attachment through the client's interface API. Open attaches using a
 * parameter block built from the named parameters. Statements run in the active transaction or,
 * through detail::Work, in one of their own. Close rolls back and detaches without throwing. A
 * shared transaction links several connections through one SharedTransaction member list: each
 * member holds its own Firebird transaction and a pointer to the list, and Commit on any member
 * runs a two-phase commit over all of them. CancelOperation, Abandon and WaitedOn are meant for
 * other threads and reach helper connections under helpers_lock_.
 */
#include "db/connection.h"

#include <algorithm>

#include <atomic>

#include "db/detail/client.h"
#include "db/detail/text.h"

namespace qor::db {
namespace {

// Builds "server/port:database", leaving out the port part when absent; Server=db, Port=3051 and
// Database=x.fdb give "db/3051:x.fdb".
std::string ConnectionString(const ConnectionParams& params) {
    const std::string server = params.Get("Server").value_or("127.0.0.1");
    const auto port = params.Get("Port");
    const std::string database = params.Get("Database").value_or("");
    return server + (port ? "/" + *port : "") + ":" + database;
}

// Database parameter block from the parameter list; absent entries are left
// out so the client library applies its defaults.
Firebird::IXpbBuilder* BuildDpb(Firebird::ThrowStatusWrapper* st, const ConnectionParams& params, bool creating) {
    // The builder belongs to the caller, and Attach disposes of it.
    auto* dpb = detail::Util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    if (auto user = params.Get("User_Name")) dpb->insertString(st, isc_dpb_user_name, user->c_str());
    if (auto password = params.Get("Password")) dpb->insertString(st, isc_dpb_password, password->c_str());
    if (auto charset = params.Get("CharacterSet")) dpb->insertString(st, isc_dpb_lc_ctype, charset->c_str());
    // Shown by the server's monitoring tables as the attachment's program.
    if (auto process = params.Get("ProcessName")) dpb->insertString(st, isc_dpb_process_name, process->c_str());
    // Settings used only when creating: a UTF8 default character set, 8 KB pages and SQL dialect
    // 3.
    if (creating) {
        dpb->insertString(st, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(st, isc_dpb_page_size, 8192);
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
    }
    return dpb;
}

// The builder and the provider are released both on success and before an exception passes on. The
// connection string is given to detail::Call as the call's context.
Firebird::IAttachment* Attach(const ConnectionParams& params, bool creating) {
    const std::string where = ConnectionString(params);
    return detail::Call(where, [&](Firebird::ThrowStatusWrapper* st) {
        auto* dpb = BuildDpb(st, params, creating);
        auto* provider = detail::Master()->getDispatcher();
        Firebird::IAttachment* att = nullptr;
        try {
            att = creating ? provider->createDatabase(st, where.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st))
                           : provider->attachDatabase(st, where.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
        } catch (...) {
            dpb->dispose();
            provider->release();
            throw;
        }
        dpb->dispose();
        provider->release();
        return att;
    });
}

}  // namespace

// Members in join order, with the starting connection first; each member's shared_ keeps the list
// alive.
struct Connection::SharedTransaction {
    std::vector<Connection*> members;
};

Connection::Connection(std::string role, ConnectionParams params)
    : role_(std::move(role)), params_(std::move(params)) {}

Connection::~Connection() { Close(); }

// Does nothing when already attached. attachment_number_ changes only after a successful attach.
void Connection::Open() {
    if (attachment_) return;
    // Process-wide and atomic, so concurrent Opens get distinct numbers; the first open gets 1.
    static std::atomic<std::uint64_t> opened{0};
    try {
        attachment_ = Attach(params_, false);
        attachment_number_ = ++opened;
    } catch (const Error& e) {
        throw Error::FromServer(e.what(), {}, e.Status());  // the connection string is not part of the message
    }
}

void Connection::Close() noexcept {
    Firebird::CheckStatusWrapper status(detail::Master()->getStatus());
    if (transaction_) {
        transaction_->rollback(&status);
        // A successful rollback frees the handle, so the handle is released here only when
        // rollback failed.
        if (status.getState() & Firebird::IStatus::STATE_ERRORS) transaction_->release();
        EndTransaction();
    }
    if (attachment_) {
        // Resets the status so that a rollback error does not read as a detach error.
        status.init();
        attachment_->detach(&status);
        if (status.getState() & Firebird::IStatus::STATE_ERRORS) attachment_->release();
        attachment_ = nullptr;
    }
    status.dispose();
}

// Any error from the ping counts as not alive, and its details are dropped.
bool Connection::Alive() const noexcept {
    if (!attachment_) return false;
    Firebird::CheckStatusWrapper status(detail::Master()->getStatus());
    attachment_->ping(&status);
    const bool alive = !(status.getState() & Firebird::IStatus::STATE_ERRORS);
    status.dispose();
    return alive;
}

void Connection::CancelOperation() const noexcept {
    // The pointer is read once, so the null check and the call use the same value.
    Firebird::IAttachment* attachment = attachment_;
    if (!attachment) return;
    Firebird::CheckStatusWrapper status(detail::Master()->getStatus());
    // "Nothing to cancel" is no error here.
    attachment->cancelOperation(&status, fb_cancel_raise);
    status.dispose();
}

// Helpers go first, each recursing into its own helpers. The lock is released before this
// connection's own abort, which makes the client drop the attachment.
void Connection::Abandon() const noexcept {
    {
        const std::lock_guard lock(helpers_lock_);
        for (const Connection* helper : helpers_) helper->Abandon();
    }
    Firebird::IAttachment* attachment = attachment_;
    if (!attachment) return;
    Firebird::CheckStatusWrapper status(detail::Master()->getStatus());
    attachment->cancelOperation(&status, fb_cancel_abort);
    status.dispose();
}

// detail::InUse marks an attachment while a call waits on it, as Commit does around prepare and
// commit. Helpers are asked recursively, each under its own lock.
bool Connection::WaitedOn() const noexcept {
    if (attachment_ && detail::InUse::Marked(attachment_)) return true;
    const std::lock_guard lock(helpers_lock_);
    return std::any_of(helpers_.begin(), helpers_.end(), [](const Connection* h) { return h->WaitedOn(); });
}

// Keeps a raw pointer, so a helper must be removed before it is destroyed.
void Connection::AddHelper(const Connection& helper) const {
    const std::lock_guard lock(helpers_lock_);
    helpers_.push_back(&helper);
}

void Connection::RemoveHelper(const Connection& helper) const noexcept {
    const std::lock_guard lock(helpers_lock_);
    std::erase(helpers_, &helper);
}

Firebird::IAttachment* Connection::Attachment() const {
    if (!attachment_) throw UsageError("The " + role_ + " connection is not open");
    return attachment_;
}

void Connection::StartTransaction(LockWait wait) {
    if (transaction_) throw UsageError("A transaction is already active on the " + role_ + " connection");
    // Wait maps to waiting on lock conflicts, NoWait to failing at once.
    transaction_ = detail::StartTransaction(Attachment(), wait == LockWait::Wait);
}

void Connection::StartReadOnlyTransaction() {
    if (transaction_) throw UsageError("A transaction is already active on the " + role_ + " connection");
    transaction_ = detail::StartTransaction(Attachment(), true, detail::Access::ReadOnlySnapshot);
}

// Closed connections and repeats of this connection are left out.
void Connection::StartTransaction(const std::vector<Connection*>& AJoining) {
    auto shared = std::make_shared<SharedTransaction>();
    shared->members.push_back(this);
    for (Connection* other : AJoining)
        if (other != this && other->IsOpen()) shared->members.push_back(other);
    // Every member is checked before any transaction starts, so a refusal leaves nothing started.
    for (Connection* member : shared->members)
        if (member->transaction_)
            throw UsageError("A transaction is already active on the " + member->role_ + " connection");
    // With only this connection open, a plain transaction starts and no shared_ is set.
    if (shared->members.size() == 1) return StartTransaction();

    // Each database gets a transaction of its own, and Commit coordinates
    // them, so that the decision can be recorded between the two phases.
    try {
        for (Connection* member : shared->members) {
            member->transaction_ = detail::StartTransaction(member->Attachment());
            member->shared_ = shared;
        }
    } catch (...) {
        // A failure partway rolls back the parts already started; members without a part are
        // skipped.
        RollbackMembers(*shared);
        throw;
    }
}

// Each part's pointers are cleared whether or not its rollback succeeded; a handle that failed to
// roll back is released.
void Connection::RollbackMembers(SharedTransaction& shared) noexcept {
    Firebird::CheckStatusWrapper status(detail::Master()->getStatus());
    for (Connection* member : shared.members) {
        if (!member->transaction_) continue;
        status.init();
        member->transaction_->rollback(&status);
        if (status.getState() & Firebird::IStatus::STATE_ERRORS) member->transaction_->release();
        member->transaction_ = nullptr;
        member->shared_.reset();
    }
    status.dispose();
}

// shared_ is moved into a local first, so the member list outlives the loop that resets every
// member's link, this one's included.
void Connection::EndTransaction() {
    if (!shared_) {
        transaction_ = nullptr;
        return;
    }
    const auto shared = std::move(shared_);
    for (Connection* member : shared->members) {
        member->transaction_ = nullptr;
        member->shared_.reset();
    }
}

void Connection::Commit() { Commit(nullptr); }

void Connection::Commit(CommitObserver* AObserver) {
    if (!transaction_) throw UsageError("No transaction is active on the " + role_ + " connection");
    if (!shared_) {
        // A commit that fails leaves the transaction active, for the caller to roll back.
        detail::Call("commit", [&](Firebird::ThrowStatusWrapper* st) { transaction_->commit(st); });
        EndTransaction();
        return;
    }
    // A local copy keeps the member list alive while the commit loop resets each member's shared_.
    const std::shared_ptr<SharedTransaction> shared = shared_;
    std::vector<PreparedTransaction> parts;
    try {
        for (Connection* member : shared->members)
            parts.push_back({member->role_, detail::TransactionId(member->transaction_)});
        if (AObserver) AObserver->Preparing(parts);
        // Prepared without a description: gfix and the services API list such
        // a part plainly, while a description they cannot read stops them.
        for (Connection* member : shared->members) {
            // Marks the attachment while prepare waits, so WaitedOn on another thread reports it.
            const detail::InUse in_use(member->attachment_);
            detail::Call("prepare",
                         [&](Firebird::ThrowStatusWrapper* st) { member->transaction_->prepare(st, 0, nullptr); });
        }
        if (AObserver) AObserver->Prepared(parts);
    } catch (...) {
        // Nothing is committed anywhere yet: every part goes back.
        RollbackMembers(*shared);
        throw;
    }

    // The decision is taken: a part that cannot commit now stays prepared,
    // never rolled back, and the others still commit.
    std::string failures;
    // Each member's pointers are cleared before its commit is tried, so no member is left in a
    // transaction whatever the outcome.
    for (Connection* member : shared->members) {
        Firebird::ITransaction* tra = member->transaction_;
        member->transaction_ = nullptr;
        member->shared_.reset();
        try {
            const detail::InUse in_use(member->attachment_);
            detail::Call("commit", [&](Firebird::ThrowStatusWrapper* st) { tra->commit(st); });
        } catch (const Error& e) {
            // The local handle is freed, but the part stays prepared on the server.
            tra->release();
            failures += (failures.empty() ? "" : "; ") + member->role_ + ": " + e.what();
            continue;
        }
        // The observer hears only of parts that committed.
        if (AObserver) AObserver->Committed(member->role_);
    }
    // Raised once, after every part has been tried, naming each failure by role.
    if (!failures.empty())
        throw Error(
            "The commit was decided but did not complete on every database; the parts that did not "
            "commit stay prepared until resolved (" +
            failures + ")");
}

void Connection::Rollback() {
    if (!transaction_) throw UsageError("No transaction is active on the " + role_ + " connection");
    Firebird::ITransaction* tra = transaction_;
    // The other databases' parts of a shared transaction go back with it;
    // forgetting them would leave them active, holding their rows, until
    // their attachments end.
    if (shared_) {
        // Cleared first so that RollbackMembers skips this part. This part is rolled back below,
        // where its error is raised.
        transaction_ = nullptr;
        RollbackMembers(*shared_);
    }
    // For a shared transaction RollbackMembers has already cleared shared_, so this only drops
    // transaction_.
    EndTransaction();
    try {
        detail::Call("rollback", [&](Firebird::ThrowStatusWrapper* st) { tra->rollback(st); });
    } catch (...) {
        tra->release();  // a handle the server could not roll back is still ours to free
        throw;
    }
}

// Work supplies the active transaction or a transaction of its own; Done is reached only when the
// statement succeeded.
std::uint64_t Connection::ExecSQL(const std::string& sql) {
    detail::Work work(Attachment(), transaction_);
    const std::uint64_t affected = detail::Call(sql, [&](Firebird::ThrowStatusWrapper* st) {
        // Prepared with SQL dialect 3 and no flags.
        auto* stmt = attachment_->prepare(st, work.Transaction(), 0, sql.c_str(), 3, 0);
        std::uint64_t n = 0;
        try {
            stmt->execute(st, work.Transaction(), nullptr, nullptr, nullptr, nullptr);
            n = stmt->getAffectedRecords(st);
        } catch (...) {
            stmt->release();
            throw;
        }
        // free ends the statement on success; release only drops the handle after an error.
        stmt->free(st);
        return n;
    });
    work.Done();
    return affected;
}

// Matches both spellings, case-insensitively; an absent CharacterSet gives false.
bool Connection::IsUtf8() const {
    const auto charset = params_.Get("CharacterSet");
    return charset && (detail::EqualsNoCase(*charset, "UTF8") || detail::EqualsNoCase(*charset, "UTF-8"));
}

// Creates the database and detaches at once; a detach that fails raises.
void Connection::CreateDatabase(const ConnectionParams& params) {
    auto* att = Attach(params, true);
    detail::Call("detach", [&](Firebird::ThrowStatusWrapper* st) { att->detach(st); });
}

void Connection::DropDatabase(const ConnectionParams& params) {
    auto* att = Attach(params, false);
    // dropDatabase also ends the attachment opened for it.
    detail::Call("drop database", [&](Firebird::ThrowStatusWrapper* st) { att->dropDatabase(st); });
}

}  // namespace qor::db
