// The rows a blank web and document-flow database hold before a conversion,
// which the conversion looks up by id.

#include <gtest/gtest.h>

#include "data/schema_builder.h"
#include "db/statement.h"
#include "support/test_db.h"

namespace qor {
namespace {

using test::TempDatabase;

// Runs a select with no parameters and returns its rows.
std::vector<std::vector<db::Value>> Rows(db::Connection& c, const std::string& sql) {
    return db::Select(c, db::ParseNamedParams(sql), {}).rows;
}

// Reads the first cell of the first row. It expects a query such as count(*) that always returns
// one row.
std::int64_t Count(db::Connection& c, const std::string& sql) { return Rows(c, sql)[0][0].AsInt64(); }

// Both databases are built once for the whole suite and deleted after it, so every test reads the
// same schema and seed rows. Each test opens its own pair of connections in SetUp.
class ReferenceRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        web_ = new TempDatabase("reference-web");
        papyrant_ = new TempDatabase("reference-papyrant");
        // The connection returned by Connect() is a temporary that lives only until the schema has
        // been applied.
        ApplySchema(*web_->Connect(), SchemaKind::Web);
        ApplySchema(*papyrant_->Connect(), SchemaKind::Papyrant);
    }
    static void TearDownTestSuite() {
        delete web_;
        delete papyrant_;
    }
    void SetUp() override {
        web = web_->Connect();
        papyrant = papyrant_->Connect();
    }

    static TempDatabase* web_;
    static TempDatabase* papyrant_;
    // These per-test connections are released with the fixture object, before TearDownTestSuite
    // deletes the databases.
    std::unique_ptr<db::Connection> web, papyrant;
};
TempDatabase* ReferenceRows::web_ = nullptr;
TempDatabase* ReferenceRows::papyrant_ = nullptr;

TEST_F(ReferenceRows, MunicipalityListShowsTheSampleMunicipalityWithItsState) {
    // Municipality 3506003 joined to its state should give the name and abbreviation joined by ' -
    // ', as in 'Bauru - SP'.
    const auto rows = Rows(*web, "select mun.id_mun, mun.descricao_mun || ' - ' || est.sigla_est "
                                 "from qor_municipio mun inner join qor_estado est on est.id_est = mun.id_est_mun "
                                 "where mun.id_mun = 3506003");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1].AsString(), "Bauru - SP");
    // Every municipality has its state, so the wizard's inner join lists them all.
    EXPECT_EQ(Count(*web, "select count(*) from qor_municipio mun where not exists "
                          "(select 1 from qor_estado est where est.id_est = mun.id_est_mun)"),
              0);
}

TEST_F(ReferenceRows, CodesTheServicesWrite) {
    // Fixed ids are checked here because the conversion writes them without looking them up.
    EXPECT_EQ(Rows(*web, "select descricao_pai from qor_pais where id_pai = 35")[0][0].AsString(), "Brasil");
    EXPECT_EQ(Count(*web, "select count(*) from qor_tipo_contato where id_tco in (1, 2)"), 2);
    // Seven income-type ids must exist, each with a per-capita flag of exactly 'S' or 'N'.
    EXPECT_EQ(Count(*web, "select count(*) from qor_tiporenda where id_tre in (1, 2, 3, 5, 6, 7, 10) "
                          "and computorendapercapta_tre in ('S', 'N')"),
              7);
    EXPECT_EQ(Count(*web, "select count(*) from qor_prontuario"), 0);
    // The document-flow configuration item 47 must already exist in the blank database.
    EXPECT_EQ(Count(*papyrant, "select count(*) from doc_configuracoes_itens where id_itn = 47"), 1);
}

TEST_F(ReferenceRows, WebContactTypesHaveCounterpartsInTheDocumentFlow) {
    std::set<std::int64_t> flow;
    // The set collects the document flow's tipo_tco values. Any web contact type missing from it
    // fails, and its value is printed.
    for (const auto& row : Rows(*papyrant, "select tipo_tco from doc_tipo_contato")) flow.insert(row[0].AsInt64());
    for (const auto& row : Rows(*web, "select tipo_tco from qor_tipo_contato"))
        EXPECT_TRUE(flow.count(row[0].AsInt64())) << row[0].AsInt64();
}

// Referrals name demand 9; the demand the preparation script adds must get it.
TEST_F(ReferenceRows, TheAddedReferralDemandTakesId9) {
    // The insert returns its generated key. The seeded demands must leave the key source so that
    // its next value is 9.
    const auto rows = Rows(*web, "insert into qor_demandas (descricao_dmd, assunto_dmd, ativo_dmd) "
                                 "values ('Encaminhamento', 1, 'S') returning id_dmd");
    EXPECT_EQ(rows[0][0].AsInteger(), 9);
}

}  // namespace
}  // namespace qor
