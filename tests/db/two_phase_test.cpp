/*
 * Tests commits that span three databases in two phases, and recovery of transactions a dead
 * process leaves prepared. ThreeDatabases opens one connection per database and starts a single
 * transaction on the first connection that joins the other two. It then inserts one row in each
 * and counts the committed rows through fresh connections. Observer is handed to Commit; it keeps
 * the list given before preparing and passes the prepared and committed events to lambdas. Through
 * those lambdas a test can check the databases between the phases, throw to abort, or end the
 * process. The limbo tests fork a child that exits at a chosen point in the commit. The parent
 * then lists and resolves the parts left prepared.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "db/connection.h"
#include "db/error.h"
#include "db/limbo.h"
#include "db/statement.h"
#include "support/test_db.h"

namespace qor::db {
namespace {

using test::TempDatabase;

std::int64_t Count(Connection& c) {
    // Counts every row of t as seen by c's own transaction.
    return Select(c, ParseNamedParams("select count(*) from t"), {}).rows[0][0].AsInt64();
}

// Three databases with a table each, like a service's web, file-server and
// document-flow databases.
struct ThreeDatabases {
    TempDatabase web{"tpc-web"}, files{"tpc-files"}, flow{"tpc-flow"};
    ThreeDatabases() {
        for (const TempDatabase* db : {&web, &files, &flow}) db->Exec({"create table t (id integer not null)"});
    }
    // Opens the three, starts one transaction over them and inserts a row in each.
    std::vector<std::unique_ptr<Connection>> Write() const {
        std::vector<std::unique_ptr<Connection>> c;
        // The roles come back in PreparedTransaction.role and in Committed, in the same order as
        // web, files, flow.
        const char* roles[] = {"web", "file server", "fluxo de documentos"};
        int i = 0;
        for (const TempDatabase* db : {&web, &files, &flow}) {
            c.push_back(std::make_unique<Connection>(roles[i++], db->Params()));
            c.back()->Open();
        }
        // The transaction belongs to c[0] with c[1] and c[2] joined to it. The rollback test
        // commits through c[1], a joined connection.
        c[0]->StartTransaction({c[1].get(), c[2].get()});
        for (auto& connection : c) connection->ExecSQL("insert into t values (1)");
        return c;
    }
    std::vector<std::int64_t> Counts() const {
        std::vector<std::int64_t> counts;
        // Each count uses a new connection, so it sees only committed rows; this is how the tests
        // tell whether a database committed.
        for (const TempDatabase* db : {&web, &files, &flow}) counts.push_back(Count(*db->Connect()));
        return counts;
    }
};

class Observer final : public CommitObserver {
public:
    std::vector<PreparedTransaction> preparing;
    std::function<void(const std::vector<PreparedTransaction>&)> on_prepared;
    std::function<void(const std::string&)> on_committed;
    // Preparing only records the list; Prepared and Committed do nothing unless a lambda is set.
    void Preparing(const std::vector<PreparedTransaction>& t) override { preparing = t; }
    void Prepared(const std::vector<PreparedTransaction>& t) override {
        if (on_prepared) on_prepared(t);
    }
    void Committed(const std::string& role) override {
        if (on_committed) on_committed(role);
    }
};

TEST(TwoPhaseCommit, PreparesEveryDatabaseBeforeCommittingAny) {
    ThreeDatabases dbs;
    auto c = dbs.Write();
    Observer observer;
    std::vector<PreparedTransaction> prepared;
    std::vector<std::string> committed;
    observer.on_prepared = [&](const std::vector<PreparedTransaction>& t) {
        prepared = t;
        // While Prepared runs, all three databases are prepared and none has committed yet.
        EXPECT_EQ(dbs.Counts(), (std::vector<std::int64_t>{0, 0, 0})) << "a database committed before the decision";
    };
    observer.on_committed = [&](const std::string& role) { committed.push_back(role); };
    c[0]->Commit(&observer);

    ASSERT_EQ(prepared.size(), 3u);
    EXPECT_EQ(observer.preparing.size(), 3u) << "the parts are named before they are prepared";
    EXPECT_EQ(prepared[0].role, "web");
    EXPECT_EQ(prepared[2].role, "fluxo de documentos");
    // Each prepared part has a positive transaction id.
    for (const auto& t : prepared) EXPECT_GT(t.id, 0) << t.role;
    // Committed reports the parts in the order they joined.
    EXPECT_EQ(committed, (std::vector<std::string>{"web", "file server", "fluxo de documentos"}));
    EXPECT_EQ(dbs.Counts(), (std::vector<std::int64_t>{1, 1, 1}));
    for (auto& connection : c) EXPECT_FALSE(connection->InTransaction());
}

TEST(TwoPhaseCommit, ADecisionThatCannotBeKeptRollsEveryDatabaseBack) {
    ThreeDatabases dbs;
    auto c = dbs.Write();
    Observer observer;
    // A throw from Prepared stands for a decision that could not be recorded. Commit must pass it
    // on, roll every database back and leave nothing in limbo.
    observer.on_prepared = [](const std::vector<PreparedTransaction>&) { throw std::runtime_error("disk full"); };
    EXPECT_THROW(c[1]->Commit(&observer), std::runtime_error);
    for (auto& connection : c) {
        EXPECT_FALSE(connection->InTransaction());
        EXPECT_TRUE(ListLimbo(*connection).empty());
    }
    EXPECT_EQ(dbs.Counts(), (std::vector<std::int64_t>{0, 0, 0}));
}

// A program that dies between the two phases, after committing on
// ACommitted of the three databases, leaves the rest in limbo.
void DieWhileCommitting(const ThreeDatabases& dbs, int ACommitted) {
    // Forking lets the child die with _exit, which skips destructors, so its prepared transactions
    // are never rolled back. The child works on its own copy of dbs but uses the same database
    // files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // left counts the commits still allowed. With 0 the child exits in Prepared, before any
        // commit. With 1, the first Committed lowers left to 0 and exits, leaving files and flow
        // prepared.
        int left = ACommitted;
        Observer observer;
        observer.on_prepared = [&](const std::vector<PreparedTransaction>&) {
            if (left == 0) _exit(0);
        };
        observer.on_committed = [&](const std::string&) {
            if (--left == 0) _exit(0);
        };
        try {
            auto c = dbs.Write();
            c[0]->Commit(&observer);
        } catch (...) {
        }
        // Exit status 1 tells the parent that Commit returned or threw before the fault point.
        _exit(1);  // never reached the fault point
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not stop at the fault point";
}

TEST(Limbo, PartsLeftPreparedAreListedAndResolvedEitherWay) {
    // Each round has fresh databases and resolves the leftovers by commit first, then by rollback.
    for (const bool commit : {true, false}) {
        ThreeDatabases dbs;
        DieWhileCommitting(dbs, 1);  // the web part committed, the other two wait
        // The web part committed before the child died, so its row is visible either way.
        EXPECT_EQ(Count(*dbs.web.Connect()), 1);
        for (const TempDatabase* db : {&dbs.files, &dbs.flow}) {
            auto c = db->Connect();
            const auto limbo = ListLimbo(*c);
            ASSERT_EQ(limbo.size(), 1u) << db->Path();
            ResolveLimbo(*c, limbo[0], commit);
            EXPECT_TRUE(ListLimbo(*c).empty());
        }
        // Only the two resolved databases depend on commit.
        EXPECT_EQ(dbs.Counts(), (std::vector<std::int64_t>{1, commit ? 1 : 0, commit ? 1 : 0}));
    }
}

TEST(Limbo, NoneOnADatabaseWithoutOne) {
    TempDatabase db("limbo-none");
    auto c = db.Connect();
    EXPECT_TRUE(ListLimbo(*c).empty());
}

}  // namespace
}  // namespace qor::db
