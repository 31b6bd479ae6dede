#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/reconciliation.h"
#include "services/service_list.h"
#include "support/sample_run.h"
#include "support/silent_run_log.h"

namespace qor {
namespace {

const TEntidadeConciliada& Entidade(const TConciliacao& AConciliacao, const std::string& ANome) {
    for (const auto& e : AConciliacao.entidades)
        if (e.nome == ANome) return e;
    throw std::invalid_argument("no entity " + ANome);
}

std::int64_t Regra(const TEntidadeConciliada& AEntidade, const std::string& ATexto) {
    for (const auto& r : AEntidade.regras)
        if (r.texto == ATexto) return r.quantidade;
    return 0;
}

std::string Read(const std::filesystem::path& AFile) {
    std::ifstream in(AFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program's whole run over the small sample: every difference between
// desktop and web is explained by a named rule and the converted database
// meets its conditions, as the run's record says; then each condition,
// broken on purpose, fails the report.
TEST(WholeRun, SmallSampleReconciles) {
    test::SampleRun run(QOR_SAMPLE, "small", "whole-run");
    TProviderConnection& provider = run.Provider();
    test::SilentRunLog log;
    const auto records = std::filesystem::temp_directory_path() / ("whole-run-" + std::to_string(::getpid()));
    TRunReport report;
    {
        TConversionDriver driver(provider, log, records);
        ASSERT_EQ(driver.Start(), TStartResult::Started);
        report = driver.Wait();
    }
    const std::string registro = Read(report.registro / "conciliacao.txt");
    std::filesystem::remove_all(records);
    ASSERT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    ASSERT_EQ(report.servicos.size(), ServiceList().size());
    EXPECT_EQ(report.conciliacaoAprovada, true) << report.conciliacao << report.falhaConciliacao.value_or("");
    EXPECT_EQ(registro, report.conciliacao);

    const TConciliacao conciliacao = Conciliar(provider);
    EXPECT_EQ(conciliacao.Texto(), report.conciliacao);
    EXPECT_EQ(conciliacao.Veredito(), "Veredito: todas as diferenças explicadas");
    ASSERT_EQ(conciliacao.invariantes.size(), 5u);
    // The sample's traps show up as the rules that explain them.
    EXPECT_GT(Regra(Entidade(conciliacao, "Profissionais"), "profissionais sem CPF nem CNPJ ignorado(s)"), 0);
    EXPECT_GT(Regra(Entidade(conciliacao, "Domicílios"), "domicílios de famílias sem pessoas"), 0);
    EXPECT_GT(Regra(Entidade(conciliacao, "Famílias"), "pessoas sem família (família de uma pessoa)"), 0);
    EXPECT_GT(Regra(Entidade(conciliacao, "Concessões de benefícios"), "concessões de benefício inexistente"), 0);
    EXPECT_GT(Regra(Entidade(conciliacao, "Fotos de perfil"), "fotos vazias"), 0);

    // One break per condition, and one row lost.
    db::Connection& web = provider.ConWeb;
    web.ExecSQL("delete from qor_contr_conce_itens rows 1");
    web.ExecSQL("update qor_unidades set sigla_uni = '1' rows 1");
    web.ExecSQL("delete from qor_pessoa_fonetico where id_pes_fon = (select max(id_pes_fon) from qor_pessoa_fonetico)");
    web.ExecSQL("update qor_familia_pessoa set id_fam_fpe = -1 rows 1");
    web.ExecSQL("alter table qor_bairro alter column id_bai restart with 0");
    provider.ConFileServer.ExecSQL("update gr_arquivos set hash_arq = '00000000000000000000000000000000' rows 1");

    const TConciliacao quebrada = Conciliar(provider);
    EXPECT_FALSE(quebrada.Aprovada());
    EXPECT_FALSE(Entidade(quebrada, "Itens de concessões").Explicada());
    for (const auto& invariante : quebrada.invariantes)
        EXPECT_EQ(invariante.violacoes, 1) << invariante.nome << ": " << invariante.detalhe;
    EXPECT_EQ(quebrada.Veredito().rfind("Veredito: diferenças não explicadas em Itens de concessões; condições "
                                        "violadas: ",
                                        0),
              0u)
        << quebrada.Veredito();
    EXPECT_NE(quebrada.Texto().find("web qor_bairro.id_bai (próximo 1, maior chave "), std::string::npos)
        << quebrada.Texto();
}

}  // namespace
}  // namespace qor
