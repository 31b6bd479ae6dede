#pragma once
// A Firebird connection over TCP, with explicit transactions and automatic
// commit: while no transaction is active, each statement runs in a
// transaction of its own that commits when the statement is done.
//
// Parameters (names as the product's connections use them): Server, Port,
// Database, User_Name, Password, CharacterSet, and ProcessName (the program
// the server's monitoring shows for the attachment). A missing entry means the
// client library's default.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/connection_params.h"

namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

namespace qor::db {

// One database's part of a two-phase commit.
struct PreparedTransaction {
    std::string role;  // the connection's role
    std::int64_t id;   // the transaction's number on that database
};

// Told of the steps of a two-phase commit, so that the decision can be kept
// somewhere that outlives the program between the two phases.
class CommitObserver {
public:
    virtual ~CommitObserver() = default;
    // About to prepare: nothing is prepared yet. Raising here rolls every
    // database back.
    virtual void Preparing(const std::vector<PreparedTransaction>& transactions) = 0;
    // Every database has prepared and none has committed. Raising here rolls
    // every database back.
    virtual void Prepared(const std::vector<PreparedTransaction>& transactions) = 0;
    // One database has committed its part.
    virtual void Committed(const std::string& role) { (void)role; }
};

// How long the calls under way on any connection of this program have
// waited without a word from the server; zero when none is waiting.
std::chrono::seconds ServerSilence();

class Connection {
public:
    // role names the connection in errors ("desktop", "web"...).
    explicit Connection(std::string role, ConnectionParams params = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& Role() const { return role_; }
    ConnectionParams& Params() { return params_; }
    const ConnectionParams& Params() const { return params_; }

    // Attaches with the current parameters; on failure raises the client's
    // message and stays closed.
    void Open();
    // Detaches; an active transaction is rolled back. Never throws.
    void Close() noexcept;
    bool IsOpen() const { return attachment_ != nullptr; }
    // Open, and the server still answers on it (one round trip). Never throws.
    bool Alive() const noexcept;
    // Asks the server to stop the statement running on this connection now;
    // it then fails with the server's "operation was cancelled". Meant to be
    // called from another thread than the one using the connection, while
    // that one keeps it open. Does nothing when no statement is running.
    // Never throws.
    void CancelOperation() const noexcept;
    // Gives up on a server that no longer answers: the client drops the
    // attachment at once, and the call waiting on it fails as a lost
    // connection. Meant for another thread, like CancelOperation. Never throws.
    void Abandon() const noexcept;
    // Whether a call of this program (on any of its threads) waits on the
    // server on this connection now, or on one of its helpers.
    bool WaitedOn() const noexcept;
    // A helper is a connection that works for this one from another thread
    // (reading ahead for it). Whoever watches this connection watches its
    // helpers too: WaitedOn sees their calls and Abandon drops them. A
    // helper is removed before it closes.
    void AddHelper(const Connection& helper) const;
    void RemoveHelper(const Connection& helper) const noexcept;

    // Whether a statement that meets a row another transaction holds waits
    // for it or fails at once with a lock conflict.
    enum class LockWait { Wait, NoWait };
    void StartTransaction(LockWait wait = LockWait::Wait);
    // Starts a snapshot that can only read: every statement sees the
    // database as it was at the start, and any write is refused.
    void StartReadOnlyTransaction();
    // Starts one transaction over this connection and those of AJoining that
    // are open. Statements on any of them run inside it, and Commit or
    // Rollback on any of them ends it on all: the commit is two-phase, so
    // either every database keeps the work or none does.
    void StartTransaction(const std::vector<Connection*>& AJoining);
    // Ends the active transaction, and with it that of every connection
    // taking part in it.
    void Commit();
    // The commit of a transaction over several connections, in two phases:
    // AObserver is told the parts' numbers, each database prepares its part,
    // AObserver is told again, then each database commits in the order the
    // connections joined. A failure before every part is prepared, or raised
    // by AObserver, rolls every part back. Once AObserver has been told of
    // the prepared parts, a part that fails to commit is left prepared (in
    // limbo) for whoever resolves it by the decision: the error says so.
    void Commit(CommitObserver* AObserver);
    void Rollback();
    bool InTransaction() const { return transaction_ != nullptr; }
    // Whether the active transaction spans other connections too.
    bool InSharedTransaction() const { return shared_ != nullptr; }

    // Runs a statement without parameters or result rows; returns rows affected.
    std::uint64_t ExecSQL(const std::string& sql);

    // Whether queries on this connection keep their prepared statements for
    // the next run of the same text (a statement reopened once per row).
    // Off by default: a kept statement holds its tables, and DDL on them
    // then fails as "object in use".
    void SetKeepStatements(bool keep) { keep_statements_ = keep; }
    bool KeepsStatements() const { return keep_statements_; }

    // True when text travels as UTF-8 (CharacterSet=UTF8).
    bool IsUtf8() const;

    // Creates a database with the given parameters (Database, User_Name,
    // Password, Port, Server); default character set UTF8.
    static void CreateDatabase(const ConnectionParams& params);
    // Drops the database the parameters point at.
    static void DropDatabase(const ConnectionParams& params);

    // For the statement layer.
    Firebird::IAttachment* Attachment() const;
    // Tells attachments apart: a new number each time the connection opens.
    std::uint64_t AttachmentNumber() const { return attachment_number_; }
    Firebird::ITransaction* ActiveTransaction() const { return transaction_; }

private:
    struct SharedTransaction;
    // Forgets the active transaction on every connection that took part in it.
    void EndTransaction();
    // Rolls back and forgets every member's part. Never throws.
    static void RollbackMembers(SharedTransaction& shared) noexcept;

    std::string role_;
    ConnectionParams params_;
    Firebird::IAttachment* attachment_ = nullptr;
    Firebird::ITransaction* transaction_ = nullptr;
    // The connections that share transaction_ (this one included); empty
    // while the transaction is this connection's alone.
    std::shared_ptr<SharedTransaction> shared_;
    std::uint64_t attachment_number_ = 0;
    bool keep_statements_ = false;
    mutable std::mutex helpers_lock_;
    mutable std::vector<const Connection*> helpers_;
};

}  // namespace qor::db
