/*
 * Tests how database errors become text for the operator: `ExplicacaoDoErro` gives a Portuguese
 * explanation for each server refusal, naming the table, column or constraint it reports.
 * `TextoParaOperador` shows that explanation, or passes a non-database error's message through
 * unchanged. `DetalheDoServidor` keeps the server's own text, prefixed, as a detail. A batch
 * refusal keeps its caller's context line ahead of the explanation.
 */
#include <gtest/gtest.h>

#include <functional>

#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "db/error.h"
#include "run/explicacao_erro.h"
#include "support/test_db.h"

namespace qor {
namespace {

// Returns the `db::Error` the command throws; if it throws none, the test is marked failed and a
// placeholder error lets the loop go on. Any other exception type propagates.
db::Error Raised(const std::function<void()>& AComando) {
    try {
        AComando();
    } catch (const db::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return db::Error("none");
}

// The operator reads, in Portuguese, what each refusal of the server means,
// with the names its status gives; the server's own text is only the detail.
TEST(ExplicacaoErro, EachRefusalIsToldByItsCodesWithTheNamesTheServerGave) {
    test::TempDatabase db("explicacao");
    // Each column and constraint gives one refusal below: the primary key, the 10-character
    // `nome`, the not-null `id` and the `qtd > 0` check. Row 1 is there so inserting id 1 again is
    // refused as a duplicate.
    db.Exec(
        {"create table t (id integer not null constraint pk_t primary key, nome varchar(10), "
         "qtd integer, constraint ck_t_qtd check (qtd > 0))",
         "insert into t (id, nome, qtd) values (1, 'a', 1)"});
    auto c = db.Connect();
    const struct {
        const char* sql;
        const char* explicacao;
    } casos[] = {
        {"select * from nao_existe",
         "O banco não tem a tabela NAO_EXISTE: o caminho informado aponta para outro banco."},
        {"insert into t (id, qtd) values (1, 1)",
         "O banco recusou um registro repetido ou que aponta para um registro inexistente (coluna ID)."},
        {"insert into t (id, qtd) values (2, -1)",
         "O banco recusou um registro da tabela T que fere a regra CK_T_QTD."},
        {"insert into t (id, nome, qtd) values (3, 'Conceição do Sul', 1)",
         "Um texto de 16 caracteres é mais longo que a coluna em que seria gravado (cabem 10)."},
        {"insert into t (qtd) values (1)", "Faltou um valor obrigatório (coluna ID)."},
    };
    for (const auto& caso : casos) {
        const db::Error e = Raised([&] { c->ExecSQL(caso.sql); });
        EXPECT_EQ(ExplicacaoDoErro(e), caso.explicacao) << e.what();
        EXPECT_EQ(TextoParaOperador(e), caso.explicacao);
        // The detail is the fixed prefix followed by the server's full message, unaltered.
        EXPECT_EQ(DetalheDoServidor(e), "Detalhe do servidor: " + std::string(e.what()));
    }
    // Errors of this program's own are already the operator's.
    const std::runtime_error proprio("Nenhum município escolhido");
    // A `std::runtime_error` is not a `db::Error`, so there is no explanation and no server
    // detail.
    EXPECT_FALSE(ExplicacaoDoErro(proprio));
    EXPECT_EQ(TextoParaOperador(proprio), "Nenhum município escolhido");
    EXPECT_FALSE(DetalheDoServidor(proprio));
}

// A batch error keeps what the service says of the row it refused around
// the explanation that takes the server's words' place.
TEST(ExplicacaoErro, ABatchRefusalKeepsTheServicesWordsAroundTheExplanation) {
    test::TempDatabase db("explicacao-lote");
    db.Exec({"create table t (id integer not null constraint pk_t primary key)", "insert into t values (1)"});
    auto c = db.Connect();
    auto insert = TDataSetFactory::GetInstance(c.get())->NewBatchQuery("insert into t (id) values (:id)");
    // `IncArraySize` grows the batch by one row and returns that row's index, which receives id 1.
    // Id 1 already exists, so the batch is refused.
    insert->ParamByName("id").SetAsInteger(TDataSetUtils::IncArraySize(*insert, 1), 1);
    const db::Error e = Raised([&] { TDataSetUtils::ExecutarArrayDML(*insert, "Erro ao gravar a tabela T"); });
    const std::string texto = TextoParaOperador(e);
    // The context message given to `ExecutarArrayDML` comes first, then CRLF, then the
    // explanation.
    EXPECT_TRUE(texto.starts_with("Erro ao gravar a tabela T\r\nO banco recusou um registro repetido")) << texto;
    // The server's English words appear only in `what()`, never in the operator's text.
    EXPECT_EQ(texto.find("violation"), std::string::npos) << texto;
    EXPECT_NE(std::string(e.what()).find("violation of PRIMARY or UNIQUE KEY"), std::string::npos) << e.what();
}

}  // namespace
}  // namespace qor
