#include <gtest/gtest.h>

#include "core/reconciliation.h"
#include "services/service_list.h"
#include "support/sample_run.h"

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

// The whole run list over the small sample: every difference between desktop
// and web is explained by a named rule and the converted database meets its
// conditions; then each condition, broken on purpose, fails the report.
TEST(WholeRun, SmallSampleReconciles) {
    test::SampleRun run(QOR_SAMPLE, "small", "whole-run");
    TProviderConnection& provider = run.Provider();
    const TRunReport report = run.RunThrough(ServiceList().back()(provider)->GetNome());
    ASSERT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    ASSERT_EQ(report.servicos.size(), ServiceList().size());

    const TConciliacao conciliacao = Conciliar(provider);
    EXPECT_TRUE(conciliacao.Aprovada()) << conciliacao.Texto();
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
