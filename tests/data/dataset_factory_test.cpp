/*
 * Tests TDataSetFactory and the TQuery objects it hands out against a temporary database holding a
 * two-row table t. They cover who owns a query and what reads and writes do when there is no
 * current row. They also cover reopening through kept statements across a reconnection, parameter
 * and field names, and edits to query rows that stay in memory. The database is built once for the
 * suite, and each test opens its own connection in SetUp.
 */
#include <gtest/gtest.h>

#include <functional>

#include "data/dataset_factory.h"
#include "db/error.h"
#include "support/test_db.h"

namespace qor {
namespace {

using test::TempDatabase;

class Factory : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the rows (1, 'um') and (2, 'dois') are shared by every
    // test and none may change them for good.
    static void SetUpTestSuite() {
        db_ = new TempDatabase("factory");
        db_->Exec({"create table t (id integer, nome varchar(20))", "insert into t values (1, 'um')",
                   "insert into t values (2, 'dois')"});
    }
    static void TearDownTestSuite() { delete db_; }
    // A fresh connection per test, so a setting such as kept statements does not carry over to the
    // next test.
    void SetUp() override { conn_ = db_->Connect(); }

    static TempDatabase* db_;
    std::unique_ptr<db::Connection> conn_;
};
TempDatabase* Factory::db_ = nullptr;

TEST_F(Factory, GetInstanceWithoutConnectionRaises) {
    try {
        // A null connection raises db::Error with this exact message instead of returning a
        // factory.
        TDataSetFactory::GetInstance(nullptr);
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_STREQ(e.what(), "Connection is not defined");
    }
}

TEST_F(Factory, OwnedQueriesDieWithTheFactoryUnownedOnesSurvive) {
    std::unique_ptr<TQuery> unowned;
    {
        auto factory = TDataSetFactory::GetInstance(conn_.get());
        TQuery& owned = factory->OpenQuery("select id, nome from t order by id");
        EXPECT_EQ(owned.RecordCount(), 2u);
        // With kNotOwned the caller holds the query and it outlives the factory; the owned
        // reference above must not be used after this block.
        unowned = factory->OpenQuery("select id, nome from t order by id", kNotOwned);
    }
    unowned->Next();
    // Field names match regardless of case: NOME finds nome.
    EXPECT_EQ(unowned->FieldByName("NOME").AsString(), "dois");
    // An unowned query can be reopened with other SQL.
    unowned->Open("select count(*) as n from t");
    EXPECT_EQ(unowned->FieldByName("n").AsInteger(), 2);
}

TEST_F(Factory, ReadsWithoutACurrentRowGiveNullWritesRaise) {
    auto factory = TDataSetFactory::GetInstance(conn_.get());
    struct Case {
        const char* what;
        std::function<void(TQuery&)> walk;
    };
    // Three ways to end with no current row: a result with no rows, a walk past the last row, and
    // a view holding no rows.
    const std::vector<Case> cases = {
        {"empty", [](TQuery& q) { q.Open("select id, nome from t where id < 0"); }},
        {"exhausted", [](TQuery& q) { for (q.Open("select id, nome from t"); !q.Eof(); q.Next()) {} }},
        {"empty view", [](TQuery& q) { q.Open("select id, nome from t"); q.SetView({}); }},
    };
    for (const Case& c : cases) {
        TQuery& q = factory->NewQuery();
        c.walk(q);
        EXPECT_TRUE(q.Eof()) << c.what;
        EXPECT_TRUE(q.FieldByName("id").IsNull()) << c.what;
        EXPECT_EQ(q.FieldByName("id").AsInteger(), 0) << c.what;
        EXPECT_EQ(q.FieldByName("nome").AsString(), "") << c.what;
        // Writes are refused with UsageError, while the reads above give null, 0 and the empty
        // text.
        EXPECT_THROW(q.FieldByName("nome").SetAsString("x"), db::UsageError) << c.what;
    }
}

// Queries on a connection that keeps statements reopen one statement per
// row without preparing it again, and prepare anew after a reconnection.
TEST_F(Factory, KeptStatementsServeEveryReopenAndSurviveAReconnection) {
    conn_->SetKeepStatements(true);
    auto factory = TDataSetFactory::GetInstance(conn_.get());
    TQuery& q = factory->NewQuery();
    q.SetSQL("select nome from t where id = :id");
    // Two rounds, with the connection closed and reopened between them; id 3 has no row and so
    // reads as the empty text.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [id, nome] : {std::pair{1, "um"}, std::pair{2, "dois"}, std::pair{3, ""}}) {
            q.ParamByName("id").SetAsInteger(id);
            q.Open();
            EXPECT_EQ(q.FieldByName("nome").AsString(), nome) << id;
        }
        conn_->Close();
        conn_->Open();
    }
}

TEST_F(Factory, OpenQueryOnNoRowsIsOpenAndAtItsEnd) {
    auto factory = TDataSetFactory::GetInstance(conn_.get());
    TQuery& q = factory->OpenQuery("select id from t where id < 0");
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.IsEmpty());
}

TEST_F(Factory, OpenQueryParametersAreNullThenReopenWithValues) {
    auto factory = TDataSetFactory::GetInstance(conn_.get());
    TQuery& q = factory->OpenQuery("select nome from t where id = :id");
    // The parameter is unset at the first open, so id = null matches no row.
    EXPECT_TRUE(q.IsEmpty());
    // Parameter names also match regardless of case.
    q.ParamByName("ID").SetAsInteger(2);
    q.Open();
    EXPECT_EQ(q.FieldByName("nome").AsString(), "dois");
}

TEST_F(Factory, TryExecSQLSwallowsErrors) {
    auto factory = TDataSetFactory::GetInstance(conn_.get());
    // A syntax error returns false instead of raising; an update that touches no row still counts
    // as success.
    EXPECT_FALSE(factory->TryExecSQL("selec nothing"));
    EXPECT_TRUE(factory->TryExecSQL("update t set nome = nome where id = 0"));
}

TEST_F(Factory, QueryRowsCanBeEditedInMemoryOnly) {
    auto factory = TDataSetFactory::GetInstance(conn_.get());
    TQuery& q = factory->OpenQuery("select id, nome from t order by id");
    q.FieldByName("id").SetAsInteger(99);
    EXPECT_EQ(q.FieldByName("id").AsInteger(), 99);
    q.Next();
    q.Prior();
    // The edit of row 1 to 99 survives moving away and back, yet the database still reports 1 as
    // the minimum id, so nothing was written.
    EXPECT_EQ(q.FieldByName("id").AsInteger(), 99);
    EXPECT_EQ(factory->OpenQuery("select min(id) as m from t").FieldByName("m").AsInteger(), 1);
}

TEST_F(Factory, WalkingSetsEofAfterTheLastRow) {
    auto factory = TDataSetFactory::GetInstance(conn_.get());
    TQuery& q = factory->OpenQuery("select id from t order by id");
    std::vector<int> seen;
    // Eof turns true only after Next moves past row 2, so both rows are read.
    while (!q.Eof()) {
        seen.push_back(q.FieldByName("id").AsInteger());
        q.Next();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST_F(Factory, UnknownNamesAreNamedInTheError) {
    auto factory = TDataSetFactory::GetInstance(conn_.get());
    TQuery& q = factory->OpenQuery("select id from t");
    try {
        q.ParamByName("nada");
        FAIL();
    } catch (const db::UsageError& e) {
        // The error text names the unknown parameter.
        EXPECT_NE(std::string(e.what()).find("nada"), std::string::npos);
    }
    try {
        q.FieldByName("coluna_x");
        FAIL();
    } catch (const db::UsageError& e) {
        EXPECT_NE(std::string(e.what()).find("coluna_x"), std::string::npos);
    }
}

}  // namespace
}  // namespace qor
