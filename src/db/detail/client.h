#pragma once
// Access to the Firebird client library's master interface and the
// conversion of its errors into ours. Internal to the database layer.

#include <firebird/Interface.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "db/error.h"

namespace qor::db::detail {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// The status text of a failed call, every line of it.
std::string FormatStatus(const Firebird::IStatus* status);
// The error codes of a failed call with their arguments, in order.
std::vector<StatusEntry> StatusEntries(const Firebird::IStatus* status);

// Marks that the server answered (a call returned, a row or a segment came),
// for ServerSilence.
void Heard() noexcept;

// A call to the server under way, from construction to destruction.
class Waiting {
public:
    Waiting() noexcept;
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

// Runs fn(status) with a throwing status wrapper and turns client errors
// into db::Error carrying the message, the statement and the status.
template <typename Fn>
auto Call(const std::string& sql, Fn&& fn) {
    Firebird::ThrowStatusWrapper status(Master()->getStatus());
    const Waiting waiting;
    struct Dispose {
        Firebird::ThrowStatusWrapper& s;
        ~Dispose() { s.dispose(); }
    } dispose{status};
    try {
        return fn(&status);
    } catch (const Firebird::FbException& e) {
        throw Error::FromServer(FormatStatus(e.getStatus()), sql, StatusEntries(e.getStatus()));
    }
}

// Marks an attachment as the one the calls of this scope, on this thread,
// wait on, for Connection::WaitedOn; the thread's previous mark comes back
// at the end.
class InUse {
public:
    explicit InUse(Firebird::IAttachment* attachment) noexcept;
    ~InUse();
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;
    // Whether some thread's calls wait on the attachment now.
    static bool Marked(const Firebird::IAttachment* attachment) noexcept;

private:
    Firebird::IAttachment* previous_;
};

// A transaction for one unit of work: the connection's active transaction
// when there is one, otherwise a new one that Done() commits (automatic
// commit) and the destructor rolls back if Done() was never reached.
class Work {
public:
    Work(Firebird::IAttachment* attachment, Firebird::ITransaction* active);
    ~Work();
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    Firebird::ITransaction* Transaction() const { return transaction_; }
    void Done();

private:
    InUse in_use_;
    Firebird::ITransaction* transaction_;
    bool own_;
};

// How a transaction sees and touches the database.
enum class Access { ReadWriteCommitted, ReadOnlySnapshot };
Firebird::ITransaction* StartTransaction(Firebird::IAttachment* attachment, bool wait = true,
                                         Access access = Access::ReadWriteCommitted);
// An unsigned little-endian number of up to 8 bytes, as info replies carry them.
std::int64_t LittleEndian(const unsigned char* bytes, unsigned length);

// The transaction's number on its database.
std::int64_t TransactionId(Firebird::ITransaction* transaction);

}  // namespace qor::db::detail
