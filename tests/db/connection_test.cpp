/*
 * Tests db::Connection against temporary Firebird databases: opening and its errors, parameter
 * handling, plain, read-only and joined transactions, liveness once the server drops an
 * attachment, and the WaitedOn mark that shows a call blocked on the server, including calls made
 * through a helper connection. Query wraps the parsing of named parameters and a Select. Several
 * tests drop an attachment by deleting its row from mon$attachments through a second connection.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "db/connection.h"
#include "db/error.h"
#include "db/statement.h"
#include "support/test_db.h"

namespace qor::db {
namespace {

using test::TempDatabase;

// Parses :name parameters in sql and runs it as a select with the given values in order.
ResultSet Query(Connection& c, const std::string& sql, const std::vector<Value>& params = {}) {
    return Select(c, ParseNamedParams(sql), params);
}

TEST(Connection, OpensAsNonSysdbaUser) {
    TempDatabase db("conn-user", /*owned_by_user=*/true);
    auto c = db.Connect();
    // The expected login is the QOR_FB_USER environment value, or the fallback when it is unset.
    EXPECT_EQ(Query(*c, "select current_user from rdb$database").rows[0][0].AsString(),
              test::Env("QOR_FB_USER", "VBLMRTQ8"));
}

TEST(Connection, BadParametersRaiseTheClientMessageAndStayClosed) {
    TempDatabase db("conn-bad");
    struct Case {
        const char* name;
        const char* value;
        const char* expected;
    };
    for (const Case& c : {Case{"Database", "/nonexistent/x.fdb", "I/O error"},
                          Case{"Password", "wrong", "Your user name and password are not defined"},
                          Case{"User_Name", "NOBODY", "Your user name and password are not defined"},
                          Case{"Port", "1", "Unable to complete network request"}}) {
        // Each case starts from working parameters and spoils just one.
        Connection conn("web", db.Params());
        conn.Params().Set(c.name, c.value);
        try {
            conn.Open();
            ADD_FAILURE() << c.name << " accepted";
        } catch (const Error& e) {
            // The client's message is passed through, so a fragment of it identifies the failure.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
        EXPECT_FALSE(conn.IsOpen());
        EXPECT_EQ(conn.Params().Get(c.name), c.value) << "keeps its new parameter";
    }
}

TEST(Connection, EmptyParameterIsRemoved) {
    ConnectionParams p{{"User_Name", "x"}, {"Port", "3050"}};
    // Names match without regard to case, and an empty value deletes the entry.
    p.Set("user_name", "");
    EXPECT_FALSE(p.Has("User_Name"));
    EXPECT_TRUE(p.Has("PORT"));
}

TEST(Connection, StatementOnClosedConnectionIsAClearError) {
    Connection c("desktop");
    EXPECT_THROW(c.ExecSQL("select 1 from rdb$database"), UsageError);
    try {
        Query(c, "select 1 from rdb$database");
    } catch (const UsageError& e) {
        // The message names the connection's role.
        EXPECT_STREQ(e.what(), "The desktop connection is not open");
    }
}

TEST(Connection, RolledBackTransactionLeavesNothingAndAutocommitIsVisibleElsewhere) {
    TempDatabase db("conn-tx");
    db.Exec({"create table t (id integer)"});
    auto a = db.Connect();
    auto b = db.Connect();

    a->StartTransaction();
    // Inside a transaction the insert is undone by Rollback, so b finds nothing.
    Execute(*a, ParseNamedParams("insert into t values (:id)"), {Value::Int(1)});
    a->Rollback();
    EXPECT_TRUE(Query(*b, "select id from t").rows.empty());

    // With no transaction started the statement commits by itself, so b sees it at once.
    Execute(*a, ParseNamedParams("insert into t values (:id)"), {Value::Int(2)});
    const auto rows = Query(*b, "select id from t").rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].AsInteger(), 2);
}

// A read-only snapshot sees the database as it was when it started and
// refuses every write.
TEST(Connection, AReadOnlySnapshotSeesOneMomentAndWritesNothing) {
    TempDatabase db("conn-ro");
    db.Exec({"create table t (id integer)", "insert into t values (1)"});
    auto leitor = db.Connect();
    auto outro = db.Connect();
    leitor->StartReadOnlyTransaction();
    EXPECT_EQ(Query(*leitor, "select count(*) from t").rows[0][0].AsInt64(), 1);
    // Committed by another attachment after the snapshot began, so leitor still counts 1 until its
    // transaction ends.
    outro->ExecSQL("insert into t values (2)");
    EXPECT_EQ(Query(*leitor, "select count(*) from t").rows[0][0].AsInt64(), 1);
    EXPECT_THROW(leitor->ExecSQL("insert into t values (3)"), Error);
    leitor->Rollback();
    // After the rollback leitor reads outside the snapshot and sees both rows.
    EXPECT_EQ(Query(*leitor, "select count(*) from t").rows[0][0].AsInt64(), 2);
}

TEST(Connection, AFailedRollbackRaisesAndLeavesNoTransactionBehind) {
    TempDatabase db("conn-rollback");
    auto victim = db.Connect();
    auto admin = db.Connect();
    victim->StartTransaction();
    const auto id = Query(*victim, "select current_connection from rdb$database").rows[0][0].AsInt64();
    // Deleting the attachment's monitoring row makes the server drop victim's attachment.
    admin->ExecSQL("delete from mon$attachments where mon$attachment_id = " + std::to_string(id));
    EXPECT_THROW(victim->Rollback(), Error);
    EXPECT_FALSE(victim->InTransaction());
    victim->Close();  // the released handle is not touched again
    EXPECT_FALSE(victim->IsOpen());
}

// Two databases in one transaction: statements on either run inside it (a
// blob included), and ending it on one connection ends it on both.
TEST(Connection, JoinedTransactionEndsOnEveryDatabaseAtOnce) {
    TempDatabase one("conn-dtc-a"), two("conn-dtc-b");
    for (const TempDatabase* db : {&one, &two}) db->Exec({"create table t (id integer, b blob sub_type binary)"});
    auto a = one.Connect();
    auto b = two.Connect();
    auto closed = std::make_unique<Connection>("closed");
    auto watcherA = one.Connect();
    auto watcherB = two.Connect();
    const auto insert = ParseNamedParams("insert into t values (:id, :b)");
    const auto count = [](Connection& c) {
        return Query(c, "select count(*) from t where id > 0").rows[0][0].AsInteger();
    };
    // A row the transaction updates on the joined database: once it ends,
    // another attachment updates it without waiting.
    watcherB->ExecSQL("insert into t (id) values (0)");
    const auto updateFree = [](Connection& c) {
        c.StartTransaction(Connection::LockWait::NoWait);
        c.ExecSQL("update t set b = null where id = 0");
        c.Commit();
    };

    for (const bool commit : {false, true}) {
        // b joins a's transaction; closed, never opened, is left out of it.
        a->StartTransaction({b.get(), closed.get()});
        // This update keeps row 0 locked until the joined transaction ends.
        b->ExecSQL("update t set b = null where id = 0");
        EXPECT_TRUE(a->InTransaction());
        EXPECT_TRUE(b->InTransaction());
        EXPECT_FALSE(closed->InTransaction());
        Execute(*a, insert, {Value::Int(1), Value::Bytes("x")});
        Execute(*b, insert, {Value::Int(2), Value::Bytes(std::string(100000, 'y'))});
        EXPECT_EQ(count(*b), 1) << "the joined connection reads its own writes";
        EXPECT_EQ(count(*watcherB), 0) << "nothing is visible before the commit";
        // A joined connection cannot start a transaction of its own.
        EXPECT_THROW(b->StartTransaction(), UsageError);
        // The first pass rolls back through a, the second commits through b; either way both
        // connections end.
        commit ? b->Commit() : a->Rollback();
        EXPECT_FALSE(a->InTransaction());
        EXPECT_FALSE(b->InTransaction());
        EXPECT_EQ(count(*watcherA), commit ? 1 : 0);
        EXPECT_EQ(count(*watcherB), commit ? 1 : 0);
        // NoWait would raise if row 0 were still locked.
        EXPECT_NO_THROW(updateFree(*watcherB)) << (commit ? "commit" : "rollback");
    }
    // The 100000-byte blob written in the committed pass survived.
    EXPECT_EQ(Query(*watcherB, "select b from t where id = 2").rows[0][0].RawBytes().size(), 100000u);

    a->StartTransaction({b.get()});
    b->Close();  // closing one rolls back the whole
    EXPECT_FALSE(a->InTransaction());
    // Still only the row committed in the second pass.
    EXPECT_EQ(count(*watcherA), 1);
}

TEST(Connection, AliveUntilTheServerDropsTheAttachment) {
    TempDatabase db("conn-alive");
    auto victim = db.Connect();
    auto admin = db.Connect();
    EXPECT_TRUE(victim->Alive());
    const auto id = Query(*victim, "select current_connection from rdb$database").rows[0][0].AsInt64();
    admin->ExecSQL("delete from mon$attachments where mon$attachment_id = " + std::to_string(id));
    // Alive notices the dropped attachment; admin stays alive, and a connection never opened is
    // not alive.
    EXPECT_FALSE(victim->Alive());
    EXPECT_TRUE(admin->Alive());
    EXPECT_FALSE(Connection("closed").Alive());
}

// Each thread's call marks its own connection: one call ending while
// another thread's, begun after it, still waits leaves that one marked.
TEST(Connection, WaitedOnFollowsTheCallsOfEveryThread) {
    TempDatabase db("conn-waited");
    db.Exec({"create table t (id integer not null primary key, v integer)", "insert into t values (1, 0)",
             "insert into t values (2, 0)"});
    auto holder1 = db.Connect(), holder2 = db.Connect(), a = db.Connect(), b = db.Connect();
    // Polls AFeito every 5 ms for up to 2000 tries and returns its last answer.
    const auto until = [](const std::function<bool()>& AFeito) {
        for (int i = 0; i < 2000 && !AFeito(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return AFeito();
    };
    // Each call waits for the row its holder keeps locked.
    holder1->StartTransaction();
    holder1->ExecSQL("update t set v = 1 where id = 1");
    holder2->StartTransaction();
    holder2->ExecSQL("update t set v = 1 where id = 2");
    // b blocks on row 2, held by holder2; a starts only once b shows as waiting, so its call
    // begins later.
    std::thread first([&] { b->ExecSQL("update t set v = 2 where id = 2"); });
    ASSERT_TRUE(until([&] { return b->WaitedOn(); }));
    std::thread second([&] { a->ExecSQL("update t set v = 2 where id = 1"); });
    ASSERT_TRUE(until([&] { return a->WaitedOn(); }));

    // Releasing row 2 lets b's call finish while a's still waits.
    holder2->Rollback();
    first.join();
    EXPECT_FALSE(b->WaitedOn());
    EXPECT_TRUE(a->WaitedOn()) << "the call begun last still waits";
    holder1->Rollback();
    second.join();
    EXPECT_FALSE(a->WaitedOn());
    // holder1's own calls never blocked, so it was never marked.
    EXPECT_FALSE(holder1->WaitedOn());
}

// A helper's call waiting on the server is seen through the connection it
// helps, and dropping that connection drops the helper, which a dead server
// would otherwise leave waiting.
TEST(Connection, AHelperIsWatchedAndDroppedThroughTheConnectionItHelps) {
    TempDatabase db("conn-helper");
    db.Exec({"create table t (id integer not null primary key, v integer)", "insert into t values (1, 0)"});
    auto holder = db.Connect(), owner = db.Connect(), helper = db.Connect();
    // helper's calls now count as owner's.
    owner->AddHelper(*helper);
    holder->StartTransaction();
    holder->ExecSQL("update t set v = 1 where id = 1");
    bool failed = false;
    std::thread waiting([&] {
        try {
            helper->ExecSQL("update t set v = 2 where id = 1");
        } catch (const Error&) {
            failed = true;
        }
    });
    // Same polling as until: the helper's blocked call must show through owner.
    for (int i = 0; i < 2000 && !owner->WaitedOn(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(owner->WaitedOn());
    // Abandon drops owner together with its helper, which makes the helper's blocked call raise.
    owner->Abandon();
    waiting.join();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(helper->Alive());
    EXPECT_FALSE(owner->Alive());
    owner->RemoveHelper(*helper);
    // Once removed, the dead helper no longer marks owner as waited on.
    EXPECT_FALSE(owner->WaitedOn());
    holder->Rollback();
}

TEST(Connection, ServerErrorCarriesTheFullMessage) {
    TempDatabase db("conn-err");
    auto c = db.Connect();
    try {
        c->ExecSQL("select nothing from nowhere");
        FAIL();
    } catch (const Error& e) {
        const std::string m = e.what();
        // The message must carry both the error text and the table name, in upper case.
        EXPECT_NE(m.find("Table unknown"), std::string::npos) << m;
        EXPECT_NE(m.find("NOWHERE"), std::string::npos) << m;
    }
}

TEST(Connection, UnknownParameterCountIsRejected) {
    TempDatabase db("conn-params");
    auto c = db.Connect();
    // One named parameter and no value for it.
    EXPECT_THROW(Select(*c, ParseNamedParams("select :a from rdb$database"), {}), UsageError);
}

}  // namespace
}  // namespace qor::db
