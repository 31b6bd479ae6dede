// The file-server database makes one folder per registration by itself,
// numbered from the folders' own sequence, and numbers files from
// gen_gr_arquivos whether or not the caller drew the key.

#include <gtest/gtest.h>

#include "data/file_import.h"
#include "data/schema_builder.h"
#include "db/statement.h"
#include "support/test_db.h"

namespace qor {
namespace {

using test::TempDatabase;

// Each test gets a fresh temporary database with the file-server schema applied. The connection is
// declared after database_, so it is destroyed first and never outlives the database it points
// into.
class FileServer : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = std::make_unique<TempDatabase>("fileserver");
        connection = database_->Connect();
        ApplySchema(*connection, SchemaKind::FileServer);
    }
    // Returns only the result rows of a select, with params bound to the statement that
    // ParseNamedParams builds from sql.
    std::vector<std::vector<db::Value>> Rows(const std::string& sql, const std::vector<db::Value>& params = {}) {
        return db::Select(*connection, db::ParseNamedParams(sql), params).rows;
    }

    std::unique_ptr<TempDatabase> database_;
    std::unique_ptr<db::Connection> connection;
};

TEST_F(FileServer, EveryRegistrationGetsExactlyOneFolderFromTheFolderSequence) {
    // Other products' folders have moved the folder sequence on.
    connection->ExecSQL("set generator gen_gr_pastas to 40");
    // Each pair is an origin id and an owner table, passed in that order as the two parameters of
    // kRegistroPasta.
    const char* owners[][2] = {{"2", "QOR_PESSOAS"}, {"1", "QOR_FAMILIAS"}, {"7", "QOR_ATENDIMENTOS"}};
    // The sequence was set to 40, so the three registrations should get folders 41, 42 and 43 in
    // call order.
    std::int64_t expected_folder = 41;
    for (const auto& owner : owners) {
        const auto result = Rows(TFileImport::kRegistroPasta, {db::Value::Text(owner[0]), db::Value::Text(owner[1])});
        ASSERT_EQ(result.size(), 1u);
        EXPECT_FALSE(result[0][0].IsNull());
        EXPECT_EQ(result[0][0].AsInt64(), expected_folder++);
        // The second returned column must differ from the folder number, so a folder is not
        // numbered like its registration.
        EXPECT_NE(result[0][0].AsInt64(), result[0][1].AsInt64());
    }
    // Column 1 is the distinct count: three different registrations own the folders, one each.
    EXPECT_EQ(Rows("select count(*), count(distinct cod_cad_pas) from gr_pastas")[0][1].AsInt64(), 3);
    EXPECT_EQ(Rows("select count(*) from gr_pastas pas join gr_cadastro cad on cad.cod_cad = pas.cod_cad_pas")[0][0]
                  .AsInt64(),
              3);
}

TEST_F(FileServer, FileKeysComeFromOneGeneratorWhoeverDrawsThem) {
    // The key is drawn straight from gen_gr_arquivos and inserted explicitly. The second insert
    // passes null, and its expected key of drawn + 1 shows that the null path draws the next value
    // from the same generator.
    const std::int64_t drawn = Rows("select cast(gen_id(gen_gr_arquivos, 1) as bigint) from rdb$database")[0][0].AsInt64();
    connection->ExecSQL("insert into gr_arquivos (cod_arq, cod_pas_arq, nome_arq) values (" + std::to_string(drawn) +
                        ", 1, 'Anexo_1')");
    connection->ExecSQL("insert into gr_arquivos (cod_arq, cod_pas_arq, nome_arq) values (null, 1, 'Anexo_2')");
    // Ordering by name puts Anexo_1 first, so keys[0] is the explicit key and keys[1] the
    // generated one.
    const auto keys = Rows("select cod_arq from gr_arquivos order by nome_arq");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0][0].AsInt64(), drawn);
    EXPECT_EQ(keys[1][0].AsInt64(), drawn + 1);
}

}  // namespace
}  // namespace qor
