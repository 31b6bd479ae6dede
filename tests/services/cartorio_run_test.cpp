#include <gtest/gtest.h>

#include "run/conversion_driver.h"
#include "services/count_message.h"
#include "support/rows.h"
#include "support/sample_run.h"

namespace qor {
namespace {

std::int64_t Count(db::Connection& connection, const std::string& sql) {
    return std::stoll(test::Rows(connection, sql).at(0).at(0));
}

// The services up to the registry offices, run by the driver over the small
// sample municipality: every count message agrees with the desktop's own
// counts (read after the run, whose preparation flags the only person of an
// entity as its responsible).
TEST(CartorioRun, SmallSampleCountsMatchTheDesktop) {
    test::SampleRun run(QOR_SAMPLE, "small", "places-run");
    TProviderConnection& provider = run.Provider();
    const TRunReport report = run.RunThrough("Cartorio");

    EXPECT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    db::Connection& desk = provider.ConDesktop;
    const std::vector<std::string> expected{
        MensagemConvertidos("Bairros", Count(desk, "select count(distinct descricao) as n from bairro")),
        MensagemConvertidos("Logradouros",
                    Count(desk, "select count(*) as n from (select distinct l.id_tipo_logradouro, l.de_logradouro, "
                                "t.de_tipo_logradouro from logradouro l join tipo_logradouro t on "
                                "t.id_tipo_logradouro = l.id_tipo_logradouro)")),
        MensagemConvertidos("Distritos", Count(desk, "select count(*) as n from distrito")),
        MensagemConvertidos("Regiões", Count(desk, "select count(*) as n from localizacao")),
        MensagemConvertidos("Unidades", Count(desk, "select count(*) as n from unidade")),
        MensagemConvertidos("Locais", Count(desk, "select count(*) as n from entidade ent left join entidade_pessoa "
                                                  "epes on epes.id_entidade = ent.id_entidade and "
                                                  "epes.flag_responsavel = 'S'")),
        MensagemConvertidos("Contratos", Count(desk, "select count(*) as n from contrato")),
        MensagemConvertidos("Cartórios",
                            Count(desk, "select count(*) as n from (select distinct cartorio, cd_municipio, titular "
                                        "from (select cartorio, cd_municipio, coalesce(titular, substituto) as titular "
                                        "from cartorio union all select nome_cartorio, null, null from pessoa where "
                                        "id_cartorio is null)) where char_length(cartorio) > 0")),
    };

    std::vector<std::string> messages;
    for (const auto& s : report.servicos) messages.push_back(s.mensagem);
    EXPECT_EQ(messages, expected);
    // Every unit's address is linked, and the carrier is emptied at the end.
    EXPECT_EQ(Count(provider.ConWeb, "select count(*) as n from qor_unidades where id_enr_uni is null or sigla_uni is not null"), 0);
    // Contracts find their places through the entity carrier, and every
    // concession and item of a desktop contract is converted.
    db::Connection& web = provider.ConWeb;
    EXPECT_EQ(Count(web, "select count(*) as n from qor_contratos where id_loc_con = 0"),
              Count(desk, "select count(*) as n from contrato con where not exists "
                          "(select 1 from entidade ent where ent.id_entidade = con.id_entidade)"));
    EXPECT_EQ(Count(web, "select count(*) as n from qor_contr_concessao"),
              Count(desk, "select count(*) as n from concessao cco join contrato con on con.id_contrato = cco.id_contrato"));
    EXPECT_EQ(Count(web, "select count(*) as n from qor_contr_conce_itens"),
              Count(desk, "select count(*) as n from itens itn join concessao cco on cco.id_concessao = itn.id_concessao "
                          "join contrato con on con.id_contrato = cco.id_contrato"));
    // The invoice number past the 32-bit range is still an invoice.
    EXPECT_EQ(test::Rows(web, "select tipo_doc_cci from qor_contr_conce_itens where doc_numero_cci = '2147483648'"),
              (test::TextRows{{"0"}}));
}

}  // namespace
}  // namespace qor
