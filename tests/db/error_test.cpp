/*
 * Checks that every failure of the database layer comes back as an Error carrying a kind and, for
 * server failures, the server's status codes with their arguments. Each test runs real statements
 * against a TempDatabase and uses Raised to capture the Error thrown. Some cases need the server
 * in a given state first: a second connection polls the monitoring tables until a statement is
 * blocked on a lock, or the test shuts down one raw client socket. The tests cover refused
 * openings, refused statements, a packed batch split on the table limit, lock waits ended by
 * commit or cancel, and lost connections.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ibase.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "db/connection.h"
#include "db/error.h"
#include "db/statement.h"
#include "support/test_db.h"

namespace qor::db {
namespace {

using test::TempDatabase;

// The error fn raises; a failure of the test when it raises none.
Error Raised(const std::function<void()>& fn) {
    // Only Error is caught here, so any other exception escapes and fails the test on its own.
    try {
        fn();
    } catch (const Error& e) {
        return e;
    }
    // When nothing was raised, the placeholder Error lets the caller's expectations run and fail
    // on it instead of crashing.
    ADD_FAILURE() << "no error raised";
    return Error("none");
}

ResultSet Query(Connection& c, const std::string& sql, const std::vector<Value>& params = {}) {
    // The placeholders written as :name in sql are bound from params; each query in these tests
    // has at most one placeholder.
    return Select(c, ParseNamedParams(sql), params);
}

// current_connection is the attachment id of c itself, and rdb$database has exactly one row, hence
// rows[0][0].
Value AttachmentId(Connection& c) { return Query(c, "select current_connection from rdb$database").rows[0][0]; }

// Returns once a statement of that attachment runs on the server (here: waits on a lock).
void WaitUntilRunning(Connection& monitor, const Value& attachment) {
    // mon$state = 1 selects statements that are running at that moment. The loop polls every 5 ms
    // and has no timeout, so a statement that never starts hangs the test. The caller must pass a
    // connection other than the one being watched, because the watched one is blocked.
    while (Query(monitor, "select count(*) from mon$statements where mon$attachment_id = :a and mon$state = 1",
                 {attachment})
               .rows[0][0]
               .AsInteger() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The sockets of this process connected to the server's port.
std::set<int> ServerSockets(int port) {
    std::set<int> sockets;
    // Only descriptors 0 to 1023 are scanned. getpeername fails on closed descriptors and on
    // non-sockets, so those are skipped. Only IPv4 peers count, and the port is compared after
    // conversion from network byte order.
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == port)
            sockets.insert(fd);
    }
    return sockets;
}

TEST(ErrorCodes, RefusedOpeningsAreToldApartByCode) {
    TempDatabase db("err-open");
    // The process id keeps parallel runs from colliding. The file goes in the server's data folder
    // so the server can open it and reject it as not a database.
    const std::string not_a_database = ServerDataFolder() + "/err-open-" + std::to_string(::getpid()) + ".txt";
    std::ofstream(not_a_database) << std::string(20000, 'x');
    struct Case {
        const char* name;
        std::string value;
        ErrorKind kind;
    };
    // Each case overrides a single parameter on top of a set that opens correctly, so only that
    // setting can cause the refusal.
    const Case cases[] = {
        {"Password", "wrong", ErrorKind::WrongCredentials},
        {"User_Name", "NOBODY", ErrorKind::WrongCredentials},
        {"Database", "/nonexistent/x.fdb", ErrorKind::FileNotFound},
        {"Database", not_a_database, ErrorKind::NotADatabase},
        {"Port", "1", ErrorKind::Unreachable},
    };
    for (const Case& c : cases) {
        // A fresh Connection per case stops one case's override from carrying over into the next.
        Connection conn("web", db.Params());
        conn.Params().Set(c.name, c.value);
        const Error e = Raised([&] { conn.Open(); });
        EXPECT_EQ(e.Kind(), c.kind) << c.name << "=" << c.value << ": " << e.what();
    }
    std::filesystem::remove(not_a_database);
}

// Each refused statement with its kind and what the status names: the
// violated constraint and table, the column, the lengths of a truncation.
TEST(ErrorCodes, RefusedStatementsCarryTheirCodesAndArguments) {
    // Row 1 in t makes a second id 1 break pk_t, and pai holds only id 1, so id_pai 9 breaks
    // fk_t_pai.
    TempDatabase db("err-stmt");
    db.Exec({"create table pai (id integer not null constraint pk_pai primary key)", "insert into pai values (1)",
             "create domain positivo integer check (value > 0)",
             "create table t (id integer not null constraint pk_t primary key, nome varchar(10) not null, "
             "id_pai integer constraint fk_t_pai references pai (id), qtd positivo)",
             "insert into t (id, nome) values (1, 'a')"});
    auto c = db.Connect();
    std::string many_tables = "select 1 from rdb$database t0";
    // The result names 300 table contexts, enough for the server to refuse the statement as
    // TooManyContexts.
    for (int i = 1; i < 300; ++i) many_tables += ", rdb$database t" + std::to_string(i);
    struct Case {
        const char* what;
        std::string sql;
        ErrorKind kind;
        ISC_STATUS first_code;
        std::vector<std::string> first_args;
        std::string column;
        // lengths is the expected pair from Error::Truncation: first the column's declared length,
        // then the length of the value.
        std::optional<std::pair<std::size_t, std::size_t>> lengths;
    };
    // clang-format off
    const Case cases[] = {
        {"unknown table", "select * from nao_existe", ErrorKind::TableUnknown, isc_dsql_error, {}, "", {}},
        {"primary key", "insert into t (id, nome) values (1, 'b')", ErrorKind::KeyViolation,
         isc_unique_key_violation, {"PK_T", "T"}, "ID", {}},
        {"foreign key", "insert into t (id, nome, id_pai) values (2, 'b', 9)", ErrorKind::KeyViolation,
         isc_foreign_key, {"FK_T_PAI", "T"}, "ID_PAI", {}},
        {"not null", "insert into t (id) values (3)", ErrorKind::NotNull,
         isc_not_valid, {"\"T\".\"NOME\"", "*** null ***"}, "NOME", {}},
        {"failed check", "insert into t (id, nome, qtd) values (4, 'b', -1)", ErrorKind::Other,
         isc_not_valid, {"\"T\".\"QTD\"", "-1"}, "QTD", {}},
        {"truncation", "insert into t (id, nome) values (5, 'Conceição do Sul')", ErrorKind::Truncation,
         isc_arith_except, {}, "", std::pair<std::size_t, std::size_t>{10, 16}},
        {"too many tables", many_tables, ErrorKind::TooManyContexts, isc_dsql_error, {}, "", {}},
    };
    // clang-format on
    for (const Case& k : cases) {
        // Every statement fails, so t keeps only row 1 and the later cases are not disturbed by
        // earlier inserts.
        const Error e = Raised([&] { c->ExecSQL(k.sql); });
        EXPECT_EQ(e.Kind(), k.kind) << k.what << ": " << e.what();
        EXPECT_EQ(e.Sql(), k.sql) << k.what;
        ASSERT_FALSE(e.Status().empty()) << k.what;
        EXPECT_EQ(e.Status().front().code, k.first_code) << k.what;
        EXPECT_EQ(e.Status().front().args, k.first_args) << k.what;
        EXPECT_EQ(e.Column(), k.column) << k.what;
        const auto lengths = e.Truncation();
        // Truncation() is mapped to the same optional pair as the case, so one comparison covers
        // both an absent result and a present one.
        EXPECT_EQ(lengths ? std::optional(std::pair(lengths->expected, lengths->actual)) : std::nullopt, k.lengths)
            << k.what;
    }
    // A parameter too long for its column fails the same way.
    const Error e = Raised([&] {
        // "onze letras" is 11 characters bound into varchar(10). Only the actual length is
        // checked.
        Execute(*c, ParseNamedParams("insert into t (id, nome) values (6, :nome)"), {Value::Text("onze letras")});
    });
    EXPECT_EQ(e.Kind(), ErrorKind::Truncation) << e.what();
    ASSERT_TRUE(e.Truncation());
    EXPECT_EQ(e.Truncation()->actual, 11u);

    // The connection has no parameters and is never opened, so the layer raises the error before
    // reaching any server; that is why the status is empty.
    const Error usage = Raised([&] { Connection("desktop").ExecSQL("select 1 from rdb$database"); });
    EXPECT_TRUE(usage.Status().empty()) << "the layer's own errors carry no codes";
    EXPECT_EQ(usage.Kind(), ErrorKind::Other);
}

// Rows whose statement names two tables overflow the server's table limit
// in a full packed block: told by its code, the block is halved until the
// server takes it, and every row lands.
TEST(ErrorCodes, APackedBlockOverTheTableLimitIsHalvedUntilAccepted) {
    TempDatabase db("err-split");
    db.Exec({"create table t (id integer)"});
    auto c = db.Connect();
    // The outer vector holds one column of 200 rows. The statement names both t and rdb$database,
    // so a block packing all 200 rows goes past the server's table limit.
    std::vector<std::vector<Value>> ids(1);
    for (int i = 1; i <= 200; ++i) ids[0].push_back(Value::Int(i));
    // The returned 200 and the 200 distinct ids show that every row landed after the block was
    // split.
    EXPECT_EQ(ExecuteBatch(*c, ParseNamedParams("insert into t (id) select :id from rdb$database"), ids, 200), 200u);
    EXPECT_EQ(Query(*c, "select count(distinct id) from t").rows[0][0].AsInteger(), 200);
}

// A row another connection is changing: the update waits on it, and then
// fails as a conflict when that connection commits, or as cancelled when
// its own connection is told to stop.
TEST(ErrorCodes, LockConflictAndCancelWhileWaitingOnARow) {
    TempDatabase db("err-lock");
    db.Exec({"create table t (id integer, nome varchar(10))", "insert into t values (1, 'a')"});
    auto holder = db.Connect();
    auto waiter = db.Connect();
    auto monitor = db.Connect();
    const Value waiter_id = AttachmentId(*waiter);
    // The same three connections run two rounds, ending the wait first by commit and then by
    // cancel.
    for (const ErrorKind expected : {ErrorKind::LockConflict, ErrorKind::Cancelled}) {
        holder->StartTransaction();
        // holder's explicit transaction keeps the row lock until it commits or rolls back.
        holder->ExecSQL("update t set nome = 'b' where id = 1");
        std::optional<Error> error;
        // error is written only inside the thread and read only after join.
        std::thread update([&] { error = Raised([&] { waiter->ExecSQL("update t set nome = 'c' where id = 1"); }); });
        // Without this wait, the commit could land before waiter reaches the row, and the update
        // would then succeed with no conflict.
        WaitUntilRunning(*monitor, waiter_id);
        if (expected == ErrorKind::LockConflict) {
            holder->Commit();
        } else {
            // The cancel comes from the main thread while waiter's statement is blocked in the
            // other thread.
            waiter->CancelOperation();
        }
        update.join();
        // After a cancel, holder still holds the row lock. Rolling back frees it so holder leaves
        // the round with no open transaction.
        if (holder->InTransaction()) holder->Rollback();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Kind(), expected) << error->what();
    }
}

// A connection the server shut down, and one whose network link broke.
TEST(ErrorCodes, LostConnectionsAreToldByCode) {
    TempDatabase db("err-lost");
    auto admin = db.Connect();

    auto shut = db.Connect();
    // Deleting waiter's row from mon$attachments makes the server end that attachment, so shut's
    // next statement fails with isc_att_shutdown.
    admin->ExecSQL("delete from mon$attachments where mon$attachment_id = " + AttachmentId(*shut).AsString());
    const Error shut_down = Raised([&] { shut->ExecSQL("select 1 from rdb$database"); });
    EXPECT_EQ(shut_down.Kind(), ErrorKind::LostConnection) << shut_down.what();
    ASSERT_FALSE(shut_down.Status().empty());
    EXPECT_EQ(shut_down.Status().front().code, isc_att_shutdown);

    // Port falls back to 3050 when the parameters do not set one.
    const int port = std::stoi(db.Params().Get("Port").value_or("3050"));
    // The snapshot taken before connecting leaves the new connection's socket as the only one not
    // in before.
    const std::set<int> before = ServerSockets(port);
    auto cut = db.Connect();
    int cut_sockets = 0;
    for (const int fd : ServerSockets(port))
        if (!before.count(fd)) cut_sockets += ::shutdown(fd, SHUT_RDWR) == 0;
    ASSERT_EQ(cut_sockets, 1) << "the new connection's socket";
    const Error broken = Raised([&] { cut->ExecSQL("select 1 from rdb$database"); });
    EXPECT_EQ(broken.Kind(), ErrorKind::LostConnection) << broken.what();
}

}  // namespace
}  // namespace qor::db
