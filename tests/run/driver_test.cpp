/*
 * Runs TConversionDriver end to end on five temporary databases with small fake services.
 * FakeRunLog records both the lines the operator sees and each front-end call. SetUp attaches the
 * databases to the provider. Most tests pick São Paulo, call Start and then Wait for the
 * TRunReport. They then check log lines, front-end calls, rows, carrier columns and the record
 * written under records_ (log.txt and relatorio.json). Some fakes are steered by globals set
 * before Start, such as g_fim and g_depoisDaFalha.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/dataset_utils.h"
#include "data/web_catalog.h"
#include "db/error.h"
#include "run/carriers.h"
#include "run/conversion_driver.h"
#include "run/run_record.h"
#include "support/fake_run_log.h"
#include "support/fake_services.h"
#include "support/five_databases.h"

namespace qor {
namespace {

using test::FakeRunLog;
using test::Make;
using test::Rows;
using test::TEspera;
using test::TGravaBairro;

// Writes a neighbourhood, then meets a database error.
class TFalha final : public TServiceBase {
public:
    explicit TFalha(TProviderConnection& p) : TServiceBase(p, "Services.Teste.Falha") {}
    // The first insert runs inside the service's web transaction. The second hits a missing table
    // and throws, so the return is never reached and the first insert must be rolled back.
    TResultadoConversao Converter() override {
        FProvider.ConWeb.ExecSQL("insert into qor_bairro (descricao_bai) values ('Desfeito')");
        FProvider.ConWeb.ExecSQL("insert into qor_tabela_inexistente (id) values (1)");
        return {"nunca", std::nullopt};
    }
};

// Counts how often TDepoisDaFalha runs. It is reset before the run and must stay 0 when the loop
// stops at a failure.
std::atomic<int> g_depoisDaFalha{0};
class TDepoisDaFalha final : public TServiceBase {
public:
    explicit TDepoisDaFalha(TProviderConnection& p) : TServiceBase(p, "Services.Teste.Depois") {}
    TResultadoConversao Converter() override {
        ++g_depoisDaFalha;
        return {};
    }
};

// How TLados ends: normally, on a database error, or on a detail batch
// that writes fewer rows than it queued.
enum class TFim { Normal, Erro, Falta };
// Read by TLados while the run is under way. The test sets it before each Start.
TFim g_fim = TFim::Normal;

// Writes on the web, file-server and document-flow databases, then ends as
// g_fim says.
class TLados final : public TServiceBase {
public:
    explicit TLados(TProviderConnection& p) : TServiceBase(p, "Services.Teste.Lados") {}
    TResultadoConversao Converter() override {
        auto factory = TDataSetFactory::GetInstance(&FProvider.ConWeb);
        // A batch insert of a single row: the id goes to the index IncArraySize returns and the
        // description to index 0.
        auto bairros = factory->NewBatchQuery("insert into qor_bairro (id_bai, descricao_bai) values (:id, :d)");
        bairros->ParamByName("id").SetAsInteger(TDataSetUtils::IncArraySize(*bairros), 1);
        bairros->ParamByName("d").SetAsString(0, "Lado");
        TDataSetUtils::ExecutarArrayDML(*bairros, "");
        FProvider.ConFileServer.ExecSQL(
            "insert into gr_cadastro (origem_cad, tabela_cad) values ('QOR_FAMILIAS', 'x')");
        FProvider.ConFileServer.ExecSQL("insert into gr_arquivos (nome_arq) values ('anexo.pdf')");
        FProvider.ConPapyrant.ExecSQL("insert into doc_pessoa (nome_pes) values ('MARIA')");
        FProvider.ConPapyrant.ExecSQL("insert into aut_usuario (login_usr) values ('maria')");
        // The error comes after every other write, on the document-flow database. The rollback
        // must undo the web and file-server writes too, not only this connection's.
        if (g_fim == TFim::Erro) FProvider.ConPapyrant.ExecSQL("insert into doc_tabela_inexistente (id) values (1)");
        if (g_fim == TFim::Falta) {
            // Targets id 99 while the only neighbourhood inserted has id 1, so the update matches
            // nothing. Executed with 1 expected, it writes 0 of 1, which the test expects as "O
            // lote de qor_bairro gravou 0 de 1 registro(s)".
            auto detalhe = factory->NewBatchQuery("update qor_bairro set descricao_bai = :d where id_bai = :id");
            detalhe->ParamByName("id").SetAsInteger(TDataSetUtils::IncArraySize(*detalhe), 99);
            detalhe->ParamByName("d").SetAsString(0, "Nenhum");
            TDataSetUtils::ExecutarArrayDML(*detalhe, 1);
        }
        return Convertidos("Lados", 1);
    }
    // The one web table and column this service declares it writes.
    std::vector<TWebTarget> WebTargets() const override { return {{"qor_bairro", {"descricao_bai"}}}; }
};

// Leaves lines for the operator, then fails or not.
class TDetalha final : public TServiceBase {
public:
    explicit TDetalha(TProviderConnection& p) : TServiceBase(p, "Services.Teste.Detalha") {}
    TResultadoConversao Converter() override {
        // These lines are expected in the log only after the service's count line, and only once
        // its work is committed.
        AdicionarDetalhe("Usuarios: 1 criado(s):");
        AdicionarDetalhe("Usuarios: login maria.silva - MARIA SILVA");
        return Inseridos("Usuarios", 1);
    }
};
class TDetalhaEFalha final : public TServiceBase {
public:
    explicit TDetalhaEFalha(TProviderConnection& p) : TServiceBase(p, "Services.Teste.DetalhaEFalha") {}
    TResultadoConversao Converter() override {
        // This detail is expected to vanish because the insert below fails. No log line may carry
        // jose.souza.
        AdicionarDetalhe("Usuarios: login jose.souza - JOSE SOUZA");
        FProvider.ConWeb.ExecSQL("insert into qor_tabela_inexistente (id) values (1)");
        return {"nunca", std::nullopt};
    }
};

// Notes the run's start as the provider hands it to the services.
std::optional<db::DateTime> g_inicioVisto;
class TAnotaInicio final : public TServiceBase {
public:
    explicit TAnotaInicio(TProviderConnection& p) : TServiceBase(p, "Services.Teste.Inicio") {}
    TResultadoConversao Converter() override {
        // Taken while the service runs, so it shows the start the driver fixed, not the one the
        // test set beforehand.
        g_inicioVisto = FProvider.InicioDaConversao();
        return Convertidos("Inicios", 1);
    }
};

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        dbs_.AttachTo(provider_);
        // The record folder sits next to the web database and takes its file stem, so it is unique
        // to this fixture's databases. TearDown removes it.
        records_ = std::filesystem::path(dbs_.web->Path()).parent_path() /
                   ("records-" + std::filesystem::path(dbs_.web->Path()).stem().string());
    }
    void TearDown() override { std::filesystem::remove_all(records_); }

    // São Paulo, as the window's list would leave it chosen.
    void ChooseMunicipio() {
        TQuery& list = provider_.qryConMunicipio;
        // The loop moves the list to São Paulo as the window would. An ASSERT inside a helper
        // returns only from the helper, so a missing municipality stops the walk but not the test.
        for (list.First(); list.FieldByName("id_mun").AsInteger() != 3550308; list.Next()) ASSERT_FALSE(list.Eof());
        provider_.SetMunicipio(3550308);
    }

    test::FiveDatabases dbs_{"driver"};
    TProviderConnection provider_;
    FakeRunLog log_;
    std::filesystem::path records_;
};

// "[hh:mm:ss] - text"
::testing::AssertionResult Logged(const std::string& line, const std::string& text) {
    static const std::regex prefix(R"(^\[\d\d:\d\d:\d\d\] - )");
    // "[hh:mm:ss] - " is 13 characters long, so substr(13) is the text after the prefix.
    if (std::regex_search(line, prefix) && line.substr(13) == text) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << line << "\" is not a log line of \"" << text << "\"";
}

TEST_F(Driver, FailingServiceIsRolledBackAloneAndEndsTheLoopAndTheRunSaysSo) {
    ChooseMunicipio();
    g_depoisDaFalha = 0;
    TConversionDriver driver(provider_, log_, {&Make<TGravaBairro>, &Make<TFalha>, &Make<TDepoisDaFalha>}, records_);
    ASSERT_EQ(driver.Start(), TStartResult::Started);
    const TRunReport report = driver.Wait();

    const auto lines = log_.Lines();
    // Seven lines: start, Grava's count, the Falha service line, its explanation, the resume note,
    // the end and the duration. TDepoisDaFalha never adds one.
    ASSERT_EQ(lines.size(), 7u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Logged(lines[0], "Conversão Iniciada"));
    EXPECT_TRUE(Logged(lines[1], "Bairros: 1 - Registro(s) Convertido(s)!"));
    EXPECT_EQ(lines[2], "Convertendo: Teste Falha");
    // The operator reads what the server's error means; its own text is a detail for the record.
    EXPECT_EQ(lines[3], "O banco não tem a tabela QOR_TABELA_INEXISTENTE: o caminho informado aponta para outro banco.");
    EXPECT_TRUE(Logged(lines[4],
                       "Os scripts de finalização não foram executados: corrigida a causa, a conversão "
                       "pode ser retomada do serviço Teste Falha."));
    EXPECT_TRUE(Logged(lines[5], "Conversão Finalizada"));
    EXPECT_TRUE(std::regex_match(lines[6], std::regex(R"(^\[\d\d:\d\d:\d\d\] - Duração total: 00:00:\d\d$)")))
        << lines[6];

    // The front end saw the service line appended, then replaced by its result.
    const auto calls = log_.Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "clear");
    EXPECT_EQ(calls[1], "title Conversor QOR - São Paulo - SP");
    EXPECT_EQ(calls[3], "append Convertendo: Teste Grava");
    EXPECT_EQ(calls[4].substr(0, 10), "replace 1 ");
    // The server's own error text reaches the front end through a separate "detalhe" call, never
    // through Lines.
    const auto detalhe = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.starts_with("detalhe "); });
    ASSERT_NE(detalhe, calls.end());
    EXPECT_TRUE(detalhe->starts_with("detalhe Detalhe do servidor: Dynamic SQL Error")) << *detalhe;
    EXPECT_NE(detalhe->find("QOR_TABELA_INEXISTENTE"), std::string::npos) << *detalhe;
    // The front end is disabled before the closing message is shown.
    EXPECT_EQ(calls[calls.size() - 2], "disable");
    EXPECT_EQ(calls.back(), "message Conversão finalizada com erro no serviço Teste Falha. Veja o log da conversão.");

    EXPECT_EQ(g_depoisDaFalha, 0);
    // Only "Centro" remains: TFalha's "Desfeito" was rolled back with its service alone, while the
    // service before it stayed committed.
    EXPECT_EQ(Rows(provider_.ConWeb, "select descricao_bai from qor_bairro"),
              (std::vector<std::vector<std::string>>{{"Centro"}}));
    // Nothing is left open on the web connection after the rollback.
    EXPECT_FALSE(provider_.ConWeb.InTransaction());
    EXPECT_EQ(report.resultado, TRunOutcome::ServiceFailed);

    // The finishing scripts did not run after the failure: the carriers stay
    // for the services a resume runs.
    EXPECT_FALSE(Rows(provider_.ConWeb,
                      "select 1 from rdb$relation_fields where rdb$relation_name = 'QOR_PESSOA' and "
                      "rdb$field_name = 'ID_DSKP'")
                     .empty());

    // The record on disk: the same lines with the server's detail after the
    // failure, and the report per service and script.
    ASSERT_FALSE(report.registro.empty()) << report.falhaRegistro.value_or("");
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        expected += std::regex_replace(lines[i], std::regex("\r\n"), "\n") + "\n";
        if (i == 3) expected += std::regex_replace(detalhe->substr(8), std::regex("\r\n"), "\n") + "\n";
    }
    std::stringstream recorded;
    recorded << std::ifstream(report.registro / "log.txt").rdbuf();
    EXPECT_EQ(recorded.str(), expected);
    const auto json = nlohmann::json::parse(std::ifstream(report.registro / "relatorio.json"));
    EXPECT_EQ(json["resultado"], "falha_servico");
    EXPECT_EQ(json["etapa"], "servicos") << "the finishing scripts do not run after a failed service";
    // Two entries: the service after the failure never ran, so it is not in the report.
    ASSERT_EQ(json["servicos"].size(), 2u);
    EXPECT_EQ(json["servicos"][0]["nome"], "Teste Grava");
    EXPECT_EQ(json["servicos"][0]["linhas"], 1);
    EXPECT_TRUE(json["servicos"][0]["falha"].is_null());
    EXPECT_EQ(json["servicos"][1]["nome"], "Teste Falha");
    EXPECT_NE(json["servicos"][1]["falha"].get<std::string>().find("QOR_TABELA_INEXISTENTE"), std::string::npos);
    // Only BeforeConvert ran; the finishing scripts never started.
    ASSERT_EQ(json["scripts"].size(), 1u);
    EXPECT_EQ(json["scripts"][0]["nome"], "BeforeConvert");
}

TEST_F(Driver, StartIsRefusedWithoutMunicipalityAndOnAWebDatabaseWithCaseRecords) {
    TConversionDriver driver(provider_, log_, {&Make<TGravaBairro>}, records_);
    EXPECT_EQ(driver.Start(), TStartResult::SemMunicipio);
    // Without a municipality the front end is only cleared and told; nothing else is called.
    EXPECT_EQ(log_.Calls(),
              (std::vector<std::string>{"clear", "message Informe um município para iniciar a conversão"}));

    ChooseMunicipio();
    // A single converted row is enough to make the base count as not blank, and the message states
    // the table and its count.
    provider_.ConWeb.ExecSQL("insert into qor_prontuario (id_pes_pro) values (1)");
    EXPECT_EQ(driver.Start(), TStartResult::BaseNaoEmBranco);
    EXPECT_EQ(log_.Calls().back(),
              "message A base de dados do QOR Web não está em branco ou já foi convertida. Para iniciar o "
              "processo de conversão, informe uma base em branco! A tabela qor_prontuario tem 1 registro(s) "
              "convertido(s): uma nova conversão gravaria os mesmos registros outra vez. Restaure a base do QOR "
              "Web em branco a partir da sua cópia de segurança e inicie a conversão novamente.");
    // Refused before any write and before the record folder is created.
    EXPECT_TRUE(Rows(provider_.ConWeb, "select 1 from qor_bairro").empty());
    EXPECT_FALSE(std::filesystem::exists(records_));
}

// A database of another kind in any place refuses the run before anything
// is written: the document-flow connection pointed at the photos database.
TEST_F(Driver, StartIsRefusedWhenADatabaseIsOfAnotherKind) {
    ChooseMunicipio();
    // Only the document-flow connection is repointed, at the photos database; every other place
    // still holds its own kind.
    test::Attach(provider_.ConPapyrant, *dbs_.fotos);
    TConversionDriver driver(provider_, log_, {&Make<TGravaBairro>}, records_);
    EXPECT_EQ(driver.Start(), TStartResult::BaseDeOutroTipo);
    const auto calls = log_.Calls();
    ASSERT_EQ(calls.size(), 2u) << ::testing::PrintToString(calls);
    EXPECT_EQ(calls[1], "message O banco informado como Papyrant (" + dbs_.fotos->Path() +
                            ") não é um banco do Papyrant: não tem nenhuma das 6 tabelas que a conversão usa nele.\n"
                            "O banco nesse caminho parece ser o do QOR Desktop Fotos.\n"
                            "Verifique se o caminho aponta para o banco do Papyrant.");
    // The kind check comes before preparation, so no carrier column was ever added.
    EXPECT_TRUE(LeftoverCarriers(TWebCatalog::Read(provider_.ConWeb)).empty());
    EXPECT_TRUE(Rows(provider_.ConWeb, "select 1 from qor_bairro").empty());
    EXPECT_FALSE(std::filesystem::exists(records_));
}

TEST_F(Driver, SecondStartWhileARunIsUnderWayIsRefusedWithoutTouchingTheLog) {
    ChooseMunicipio();
    TEspera::Reter();
    TConversionDriver driver(provider_, log_, {&Make<TEspera>}, records_);
    ASSERT_EQ(driver.Start(), TStartResult::Started);
    // Polls every 5 ms until TEspera's line is the last one, so the second Start surely lands
    // while the run is under way.
    while (log_.Lines().size() < 2 || log_.Lines().back() != "Convertendo: Teste Espera")
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::size_t callsBefore = log_.Calls().size();

    EXPECT_EQ(driver.Start(), TStartResult::EmAndamento);
    const auto calls = log_.Calls();
    // Exactly one new call, the message: no "clear", so the running log is left as it was.
    ASSERT_EQ(calls.size(), callsBefore + 1);
    EXPECT_EQ(calls.back(), "message Uma conversão já está em andamento. Aguarde o seu término.");

    TEspera::Liberar();
    const TRunReport report = driver.Wait();
    EXPECT_EQ(report.resultado, TRunOutcome::Clean);
    EXPECT_EQ(log_.Calls().back(), "message Conversão finalizada com sucesso!");
}

// Rows and carrier columns found at the start refuse the run, naming what
// was found; the reference rows a blank database ships do not.
TEST_F(Driver, StartIsRefusedOnConvertedRowsOrCarriersAnywhere) {
    ChooseMunicipio();
    // The last two cases differ only by column. qor_agenda.id_cnv gets the text for columns kept
    // by an earlier conversion, with the recover advice. qor_pessoa.id_pla gets the text for an
    // interrupted conversion.
    const struct {
        std::string setup, undo, found;
    } cases[] = {
        {"insert into qor_bairro (descricao_bai) values ('Centro')", "delete from qor_bairro",
         "A tabela qor_bairro tem 1 registro(s) convertido(s)"},
        {"insert into qor_familia_domicilio (id_fam_fdm, id_dom_fdm) values (1, 1)",
         "delete from qor_familia_domicilio", "A tabela qor_familia_domicilio tem 1 registro(s) convertido(s)"},
        {"alter table qor_agenda add id_cnv integer", "alter table qor_agenda drop id_cnv",
         "A base do QOR Web tem colunas temporárias mantidas por uma conversão anterior: qor_agenda.id_cnv. "
         "Nenhuma tabela que a conversão preenche tem registros convertidos: remova as colunas com "
         "\"qor-conversor recover --config <arquivo>\" e inicie a conversão novamente."},
        {"alter table qor_pessoa add id_pla integer", "alter table qor_pessoa drop id_pla",
         "A base do QOR Web ainda tem colunas temporárias de uma conversão interrompida: qor_pessoa.id_pla."},
    };
    // One driver serves every case; a refused Start leaves it ready for the next attempt.
    TConversionDriver driver(provider_, log_, {&Make<TGravaBairro>}, records_);
    for (const auto& c : cases) {
        dbs_.web->Exec({c.setup});
        EXPECT_EQ(driver.Start(), TStartResult::BaseNaoEmBranco) << c.setup;
        EXPECT_NE(log_.Calls().back().find(c.found), std::string::npos) << log_.Calls().back();
        // Undoing each setup keeps the cases independent, so each refusal is caused by its own
        // setup alone.
        dbs_.web->Exec({c.undo});
    }
    // Reference rows and the seeded demand are no converted rows.
    dbs_.web->Exec(
        {"insert into qor_demandas (descricao_dmd, assunto_dmd, ativo_dmd) values ('Encaminhamento', 1, 'S')",
         "insert into qor_tipodespesa (descricao_tde) values ('Aluguel')"});
    // With only reference rows present, Start goes ahead and the run ends clean.
    ASSERT_EQ(driver.Start(), TStartResult::Started);
    EXPECT_EQ(driver.Wait().resultado, TRunOutcome::Clean);
    // A count of 1 shows the preparation found the demand already there and did not insert a
    // second.
    EXPECT_EQ(Rows(provider_.ConWeb, "select count(*) from qor_demandas where descricao_dmd = 'Encaminhamento'"),
              (std::vector<std::vector<std::string>>{{"1"}}))
        << "the demand a blank database holds is not seeded twice";
}

// A preparation that fails after adding the carriers drops them again and
// says so; the services do not run and the run ends as failed.
TEST_F(Driver, PreparationFailureAfterTheCarriersDropsThemAndEndsTheRun) {
    ChooseMunicipio();
    // The seeded demand is refused: the carriers are in by then.
    dbs_.web->Exec(
        {"alter table qor_demandas add constraint ck_sem_encaminhamento check (descricao_dmd <> "
         "'Encaminhamento')"});
    // The check constraint makes the preparation fail on the seeded demand, after the carriers
    // were added.
    TConversionDriver driver(provider_, log_, {&Make<TGravaBairro>}, records_);
    ASSERT_EQ(driver.Start(), TStartResult::Started);
    const TRunReport report = driver.Wait();

    const auto lines = log_.Lines();
    ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Logged(lines[0], "Conversão Iniciada"));
    EXPECT_NE(lines[1].find("Erro nos scripts de preparação: "), std::string::npos);
    EXPECT_NE(lines[1].find("QOR_DEMANDAS"), std::string::npos) << lines[1];
    // All thirteen carrier columns are named, in the order they were dropped.
    EXPECT_TRUE(Logged(lines[2],
                       "Colunas temporárias removidas depois da falha na preparação: qor_familia.id_dskp, "
                       "qor_familia.id_prf_dskp, qor_progra_beneficio.id_dskp, qor_agenda.id_cnv, "
                       "qor_locais.id_cnv, qor_pessoa.dskp_prf, qor_pessoa.dskp_dt_cadastro, "
                       "qor_pessoa.id_pla, qor_pessoa.id_dskp, qor_pessoa.dskp_observacao, "
                       "qor_pessoa.dskp_flg_responsavel, qor_pessoa.dskp_id_parentesco, "
                       "qor_pessoa.dskp_id_familia"))
        << lines[2];
    EXPECT_TRUE(Logged(lines[3], "Conversão Finalizada"));
    EXPECT_EQ(log_.Calls().back(),
              "message Conversão finalizada com erro nos scripts de preparação. Veja o log da conversão.");
    EXPECT_EQ(report.resultado, TRunOutcome::ScriptFailed);
    EXPECT_EQ(report.etapa, TEtapa::Preparacao);
    // No service entry: the services never ran.
    EXPECT_TRUE(report.servicos.empty());
    EXPECT_TRUE(Rows(provider_.ConWeb, "select 1 from qor_bairro").empty());
    EXPECT_TRUE(LeftoverCarriers(TWebCatalog::Read(provider_.ConWeb)).empty());
}

// A service's writes on the file-server and document-flow databases are
// committed with its web transaction and rolled back with it: a failure,
// a detail batch that came up short included, leaves no orphan anywhere.
TEST_F(Driver, SideDatabasesCommitAndRollBackWithTheService) {
    ChooseMunicipio();
    const struct {
        TFim fim;
        const char* falha;  // in the failure line; none when the run is clean
    } cases[] = {
        {TFim::Erro, "DOC_TABELA_INEXISTENTE"},
        {TFim::Falta, "\r\nO lote de qor_bairro gravou 0 de 1 registro(s)."},
        {TFim::Normal, nullptr},
    };
    // Reads the single cell of a count query; at() throws if the query returns no row.
    const auto count = [](db::Connection& c, const std::string& table) {
        return std::stoi(Rows(c, "select count(*) from " + table).at(0).at(0));
    };
    for (const auto& c : cases) {
        // The cases share one set of databases, so Normal comes last. Its committed rows would
        // change the counts of a failing case run after it.
        g_fim = c.fim;
        FakeRunLog log;
        TConversionDriver driver(provider_, log, {&Make<TLados>}, records_);
        ASSERT_EQ(driver.Start(), TStartResult::Started) << log.Calls().back();
        const TRunReport report = driver.Wait();
        // Failing cases must leave 0 rows in every table; only the clean run leaves 1.
        const int esperado = c.falha ? 0 : 1;
        EXPECT_EQ(count(provider_.ConWeb, "qor_bairro"), esperado);
        EXPECT_EQ(count(provider_.ConFileServer, "gr_cadastro"), esperado);
        EXPECT_EQ(count(provider_.ConFileServer, "gr_pastas"), esperado);
        EXPECT_EQ(count(provider_.ConFileServer, "gr_arquivos"), esperado);
        EXPECT_EQ(count(provider_.ConPapyrant, "doc_pessoa"), esperado);
        EXPECT_EQ(count(provider_.ConPapyrant, "aut_usuario"), esperado);
        // Neither side connection is left inside a transaction, whichever way the service ended.
        EXPECT_FALSE(provider_.ConFileServer.InTransaction());
        EXPECT_FALSE(provider_.ConPapyrant.InTransaction());
        if (c.falha) {
            EXPECT_EQ(report.resultado, TRunOutcome::ServiceFailed);
            ASSERT_EQ(report.servicos.size(), 1u);
            EXPECT_NE(report.servicos[0].falha.value_or("").find(c.falha), std::string::npos)
                << report.servicos[0].falha.value_or("");
            EXPECT_EQ(log.Calls().back(),
                      "message Conversão finalizada com erro no serviço Teste Lados. Veja o log da conversão.");
            const auto json = nlohmann::json::parse(std::ifstream(report.registro / "relatorio.json"));
            EXPECT_EQ(json["resultado"], "falha_servico");
        } else {
            EXPECT_EQ(report.resultado, TRunOutcome::Clean);
        }
        // The finishing scripts keep two columns that a new start refuses.
        DropCarriers(provider_.ConWeb, LeftoverCarriers(TWebCatalog::Read(provider_.ConWeb)));
    }
}

// A service's lines for the operator follow its count line in the log and
// the report, and only once its work is committed.
TEST_F(Driver, ServiceDetailsFollowTheCountLineOnceCommitted) {
    ChooseMunicipio();
    TConversionDriver driver(provider_, log_, {&Make<TDetalha>, &Make<TDetalhaEFalha>}, records_);
    ASSERT_EQ(driver.Start(), TStartResult::Started);
    const TRunReport report = driver.Wait();

    const auto lines = log_.Lines();
    // At least five lines: start, TDetalha's count, its two details and the next service's line.
    ASSERT_GE(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Logged(lines[1], "Usuarios: 1 - Registro(s) Inserido(s)!"));
    EXPECT_TRUE(Logged(lines[2], "Usuarios: 1 criado(s):"));
    EXPECT_TRUE(Logged(lines[3], "Usuarios: login maria.silva - MARIA SILVA"));
    EXPECT_EQ(lines[4], "Convertendo: Teste DetalhaEFalha");
    // The failed service's detail must never reach the operator.
    for (const auto& line : lines) EXPECT_EQ(line.find("jose.souza"), std::string::npos) << line;

    const auto json = nlohmann::json::parse(std::ifstream(report.registro / "relatorio.json"));
    ASSERT_EQ(json["servicos"].size(), 2u);
    EXPECT_EQ(json["servicos"][0]["detalhes"],
              nlohmann::json({"Usuarios: 1 criado(s):", "Usuarios: login maria.silva - MARIA SILVA"}));
    // The failed service keeps no details in the report.
    EXPECT_TRUE(json["servicos"][1]["detalhes"].empty());
}

// The run's day is fixed once, when it starts: every service and the
// reconciliation get the start the record states, never an earlier run's
// nor the clock's of their own moment.
TEST_F(Driver, TheRunsStartIsFixedAtStartForTheServicesAndTheRecord) {
    ChooseMunicipio();
    // An earlier run's start is set on purpose; the driver must replace it at Start.
    provider_.SetInicioDaConversao(db::DateTime::FromParts(2024, 3, 1, 23, 59, 59));  // an earlier run's
    TConversionDriver driver(provider_, log_, {Make<TAnotaInicio>}, records_);
    ASSERT_EQ(driver.Start(), TStartResult::Started);
    const TRunReport report = driver.Wait();
    ASSERT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;

    ASSERT_TRUE(g_inicioVisto.has_value());
    // The start the service saw must equal the report's start converted to local time.
    EXPECT_EQ(g_inicioVisto->ToIso(), db::DateTime::Local(report.inicio).ToIso());
    // The record is read back from disk for this web base; its local start must match the one the
    // service got.
    const auto record = FindLastRunRecord(records_, report.baseWeb);
    ASSERT_TRUE(record && record->inicioLocal) << (record ? record->inicio : "no record");
    EXPECT_EQ(record->inicioLocal->ToIso(), g_inicioVisto->ToIso());
}

}  // namespace
}  // namespace qor
