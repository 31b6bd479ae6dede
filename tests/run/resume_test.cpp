#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "run/conversion_driver.h"
#include "services/service_list.h"
#include "support/fake_run_log.h"
#include "support/rows.h"
#include "support/sample_run.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// What a converted database holds, table by table, by content: each row as
// the text of its columns but the integer ones (keys and links, which the
// generators number, and a resumed run draws other numbers than a clean one)
// and the texts written from keys or drawn at random; timestamps by their
// day, since a clean run starts at another time than the run it is compared
// with.
using TConteudo = std::map<std::string, std::multiset<std::string>>;

// The person's and the family's codes ("P" or "F" and the web id), the
// file-server registration and folder of an owner (named by its web id), a
// file's uuid and a password's salted hash.
const std::set<std::string> kTextosDeChaveOuSorteados = {"CODIGO_PES", "CODIGO_FAM", "ORIGEM_CAD",
                                                         "DESCR_PAS",  "UUID_ARQ",   "SENHA_USR"};

TConteudo Conteudo(db::Connection& ABase) {
    const auto colunas =
        test::Rows(ABase, R"(select trim(rf.rdb$relation_name) as tabela, trim(rf.rdb$field_name) as coluna,
        f.rdb$field_type as tipo, coalesce(f.rdb$field_scale, 0) as escala
        from rdb$relation_fields rf
        join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name
        join rdb$fields f on f.rdb$field_name = rf.rdb$field_source
        where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null
        order by rf.rdb$relation_name, rf.rdb$field_position)");
    std::map<std::string, std::string> selecao;  // table, select list
    for (const auto& c : colunas) {
        const std::string& tabela = c[0];
        const std::string& coluna = c[1];
        const int tipo = std::stoi(c[2]);
        std::string& lista = selecao[tabela];
        const bool inteira = (tipo == 7 || tipo == 8 || tipo == 16) && c[3] == "0";
        if (inteira || kTextosDeChaveOuSorteados.contains(coluna)) continue;
        lista += (lista.empty() ? "" : ", ") + (tipo == 35 ? "cast(" + coluna + " as date)" : coluna);
    }
    TConteudo conteudo;
    for (const auto& [tabela, lista] : selecao) {
        auto& linhas = conteudo[tabela];
        for (const auto& linha :
             test::Rows(ABase, "select " + (lista.empty() ? std::string("1") : lista) + " from " + tabela)) {
            std::string texto;
            for (const auto& valor : linha) texto += valor + "|";
            linhas.insert(texto);
        }
    }
    return conteudo;
}

// The tables whose content differs, with their row counts.
std::string Diferencas(const TConteudo& AEsperado, const TConteudo& AObtido) {
    std::string texto;
    for (const auto& [tabela, linhas] : AEsperado) {
        const auto obtido = AObtido.find(tabela);
        if (obtido == AObtido.end() || obtido->second != linhas) {
            texto += tabela + ": " + std::to_string(linhas.size()) + " esperadas, " +
                     std::to_string(obtido == AObtido.end() ? 0 : obtido->second.size()) + " obtidas\n";
            if (obtido == AObtido.end()) continue;
            std::vector<std::string> faltam, sobram;
            std::set_difference(linhas.begin(), linhas.end(), obtido->second.begin(), obtido->second.end(),
                                std::back_inserter(faltam));
            std::set_difference(obtido->second.begin(), obtido->second.end(), linhas.begin(), linhas.end(),
                                std::back_inserter(sobram));
            if (!faltam.empty()) texto += "  falta " + faltam.front().substr(0, 200) + "\n";
            if (!sobram.empty()) texto += "  sobra " + sobram.front().substr(0, 200) + "\n";
        }
    }
    return texto;
}

struct TConvertidas {
    TConteudo web, fileserver, papyrant;
};

TConvertidas Convertidas(TProviderConnection& AProvider) {
    return {Conteudo(AProvider.ConWeb), Conteudo(AProvider.ConFileServer), Conteudo(AProvider.ConPapyrant)};
}

// A run of the whole list, or the resume of the last, with its
// reconciliation; the run's log in ALog.
TRunReport Converter(TProviderConnection& AProvider, const fs::path& ARegistros, bool ARetomar,
                     test::FakeRunLog& ALog) {
    TConversionDriver driver(AProvider, ALog, ServiceList(), ARegistros, TConciliar::Sim);
    const TStartResult inicio = ARetomar ? driver.Retomar() : driver.Start();
    EXPECT_EQ(inicio, TStartResult::Started) << ::testing::PrintToString(ALog.Messages());
    return inicio == TStartResult::Started ? driver.Wait() : TRunReport{};
}

// The small sample converted in one clean run, once for the whole suite.
class Resume : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::SampleRun sample(QOR_SAMPLE, "small", "resume-clean");
        test::FakeRunLog log;
        const fs::path registros = fs::temp_directory_path() / ("resume-clean-" + std::to_string(::getpid()));
        const TRunReport report = Converter(sample.Provider(), registros, false, log);
        fs::remove_all(registros);
        ASSERT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
        limpa_ = new TConvertidas(Convertidas(sample.Provider()));
    }
    static void TearDownTestSuite() {
        delete limpa_;
        limpa_ = nullptr;
    }

    void SetUp() override {
        if (!limpa_) GTEST_SKIP() << "the clean run failed";
    }

    // After the resume: the record continues the first attempt, the run
    // passes its reconciliation and the databases hold what the clean run's
    // do.
    void ExpectAsTheCleanRun(TProviderConnection& AProvider, const TRunReport& APrimeira, const TRunReport& ARetomada,
                             const std::string& ACaso) {
        EXPECT_EQ(ARetomada.resultado, TRunOutcome::Clean) << ACaso << ": " << ARetomada.mensagemFinal;
        EXPECT_EQ(ARetomada.conciliacaoAprovada, true)
            << ACaso << ARetomada.conciliacao << ARetomada.falhaConciliacao.value_or("");
        EXPECT_EQ(ARetomada.continua, APrimeira.registro.filename().string()) << ACaso;
        EXPECT_EQ(ARetomada.primeira, APrimeira.registro.filename().string()) << ACaso;
        const auto relatorio = nlohmann::json::parse(std::ifstream(ARetomada.registro / "relatorio.json"));
        EXPECT_EQ(relatorio["continua"], APrimeira.registro.filename().string()) << ACaso;
        ASSERT_FALSE(ARetomada.servicos.empty()) << ACaso;
        EXPECT_EQ(ARetomada.servicos.front().nome, APrimeira.servicos.back().nome)
            << ACaso << ": the resume begins with the service that stopped";
        const TConvertidas obtidas = Convertidas(AProvider);
        EXPECT_EQ(Diferencas(limpa_->web, obtidas.web), "") << ACaso << " (web)";
        EXPECT_EQ(Diferencas(limpa_->fileserver, obtidas.fileserver), "") << ACaso << " (file server)";
        EXPECT_EQ(Diferencas(limpa_->papyrant, obtidas.papyrant), "") << ACaso << " (document flow)";
    }

    static TConvertidas* limpa_;
};

TConvertidas* Resume::limpa_ = nullptr;

using TPasso = std::function<void(TProviderConnection&)>;

// The fault in a text column of a desktop table, and its correction: as in a
// desktop of another version, the column is wider than the web's, and the
// first row with a short text gets 2200 characters more, which no web column
// takes; then it loses them again.
std::pair<TPasso, TPasso> TextoLongo(std::string ATabela, std::string AColuna) {
    return {[=](TProviderConnection& p) {
                p.ConDesktop.ExecSQL("alter table " + ATabela + " alter " + AColuna + " type varchar(4000)");
                ASSERT_EQ(p.ConDesktop.ExecSQL("update " + ATabela + " set " + AColuna + " = " + AColuna +
                                               " || lpad('', 2200, 'x') where rdb$db_key = (select first 1 "
                                               "rdb$db_key from " +
                                               ATabela + " where char_length(" + AColuna + ") between 1 and 50)"),
                          1u)
                    << ATabela;
            },
            [=](TProviderConnection& p) {
                p.ConDesktop.ExecSQL("update " + ATabela + " set " + AColuna + " = substring(" + AColuna +
                                     " from 1 for char_length(" + AColuna + ") - 2200) where char_length(" + AColuna +
                                     ") > 2200");
            }};
}

// The flow users read nothing from the desktop that can be wrong (only the
// professionals' ids): their fault is a user of another system in the
// document-flow database holding the id the next user takes.
std::pair<TPasso, TPasso> UsuarioNoCaminho() {
    constexpr const char* kOcupante = "OCUPANTE DO ID";
    return {[=](TProviderConnection& p) {
                const auto gerador = test::Rows(p.ConPapyrant,
                                                "select trim(rdb$generator_name) from rdb$relation_fields where "
                                                "rdb$relation_name = 'AUT_USUARIO' and rdb$field_name = 'ID_USR'");
                ASSERT_EQ(gerador.size(), 1u);
                const auto atual =
                    test::Rows(p.ConPapyrant, "select gen_id(" + gerador[0][0] + ", 0) from rdb$database");
                p.ConPapyrant.ExecSQL("insert into aut_usuario (id_usr, login_usr) values (" +
                                      std::to_string(std::stoll(atual[0][0]) + 1) + ", '" + kOcupante + "')");
            },
            [=](TProviderConnection& p) {
                p.ConPapyrant.ExecSQL(std::string("delete from aut_usuario where login_usr = '") + kOcupante + "'");
            }};
}

// The first attempt, stopped by the operator as soon as the service begins.
TRunReport InterromperEm(TProviderConnection& AProvider, const fs::path& ARegistros, const std::string& AServico) {
    test::FakeRunLog log;
    TConversionDriver driver(AProvider, log, ServiceList(), ARegistros, TConciliar::Sim);
    EXPECT_EQ(driver.Start(), TStartResult::Started);
    std::atomic<bool> fim{false};
    std::thread parada([&] {
        const std::string linha = "Convertendo: " + AServico;
        while (!fim) {
            const auto linhas = log.Lines();
            if (std::find(linhas.begin(), linhas.end(), linha) != linhas.end()) driver.Interromper();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const TRunReport report = driver.Wait();
    fim = true;
    parada.join();
    return report;
}

// A run that fails at a service because of the data it converts, resumed
// once the data is corrected, and one the operator stopped: the preparation
// is not repeated, the services committed before stay as they were, and the
// databases end as a clean run of the same sample leaves them.
TEST_F(Resume, AfterTheFaultIsCorrectedARunThatStoppedEndsAsACleanRun) {
    const struct {
        const char* servico;
        std::pair<TPasso, TPasso> falha;  // none for the operator's stop
    } casos[] = {
        {"Locais", TextoLongo("entidade", "nome")},
        {"Pessoa", TextoLongo("pessoa", "mae")},
        {"Familia", TextoLongo("familia", "observacao")},
        {"Atendimentos Individual", TextoLongo("atendimento", "parecer")},
        {"Fluxo Usuario", UsuarioNoCaminho()},
        {"Beneficio", {}},
    };
    for (const auto& c : casos) {
        test::SampleRun sample(QOR_SAMPLE, "small", "resume");
        TProviderConnection& provider = sample.Provider();
        const fs::path registros = fs::temp_directory_path() / ("resume-" + std::to_string(::getpid()));
        TRunReport primeira;
        if (c.falha.first) {
            c.falha.first(provider);
            test::FakeRunLog log;
            primeira = Converter(provider, registros, false, log);
            ASSERT_EQ(primeira.resultado, TRunOutcome::ServiceFailed) << c.servico << ": " << primeira.mensagemFinal;
            c.falha.second(provider);
        } else {
            primeira = InterromperEm(provider, registros, c.servico);
            ASSERT_EQ(primeira.resultado, TRunOutcome::Interrupted) << c.servico << ": " << primeira.mensagemFinal;
        }
        ASSERT_FALSE(primeira.servicos.empty());
        ASSERT_EQ(primeira.servicos.back().nome, c.servico) << primeira.servicos.back().falha.value_or("");

        test::FakeRunLog log;
        const TRunReport retomada = Converter(provider, registros, true, log);
        ExpectAsTheCleanRun(provider, primeira, retomada, c.servico);
        const auto linhas = log.Lines();
        const std::string retomou = "Conversão retomada: continua a de " + primeira.registro.filename().string() +
                                    ", sem repetir a preparação, a partir do serviço " + c.servico + ".";
        EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [&](const auto& l) { return l.ends_with(retomou); }))
            << ::testing::PrintToString(linhas);
        fs::remove_all(registros);
    }
}

}  // namespace
}  // namespace qor
