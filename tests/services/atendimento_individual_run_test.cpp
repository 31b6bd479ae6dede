#include <gtest/gtest.h>

#include <set>

#include "crypto/md5.h"
#include "run/conversion_driver.h"
#include "services/count_message.h"
#include "support/rows.h"
#include "support/sample_run.h"

namespace qor {
namespace {

std::int64_t Count(db::Connection& connection, const std::string& sql) {
    return std::stoll(test::Rows(connection, sql).at(0).at(0));
}

// The run list through individual attendances over the small sample: both
// count messages agree with the desktop, each group photo is its own
// attendance's although two keys read as the same digits, referrals point at
// the seeded demand, and after the finishing script every annotation of a
// person has that person's case record.
TEST(AtendimentoIndividualRun, SmallSampleThroughIndividualAttendances) {
    test::SampleRun run(QOR_SAMPLE, "small", "attendance-run");
    TProviderConnection& provider = run.Provider();

    // The sample's traps: group session ids repeated across units, and two
    // photos whose keys run together as the same digits.
    db::Connection& desk = provider.ConDesktop;
    EXPECT_GT(Count(desk, "select count(*) from (select id_atendimento_grupo from atendimento_grupo "
                          "group by 1 having count(*) > 1)"),
              0);
    EXPECT_GT(Count(desk, "select count(*) from (select id_atendimento_grupo || id_unidade as chave from atendimento_grupo "
                          "where foto1 is not null group by 1 having count(*) > 1)"),
              0);
    std::multiset<std::string> photos;
    for (const auto& row : test::Rows(desk, "select foto1 from atendimento_grupo where foto1 is not null"))
        photos.insert(GerarHash(row[0]));
    const std::int64_t groups = Count(desk, "select count(*) from atendimento_grupo");
    const std::int64_t individual =
        Count(desk, "select count(*) from atendimento") +
        Count(desk, "select count(*) from visitas v where coalesce(v.id_entrevistado, (select min(p.id_pessoa) "
                    "from pessoa p where p.id_familia = v.id_familia)) is not null");

    const TRunReport report = run.RunThrough("Atendimentos Individual");

    EXPECT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    ASSERT_GE(report.servicos.size(), 2u);
    const std::string group_message = report.servicos[report.servicos.size() - 2].mensagem;
    const std::string individual_message = report.servicos.back().mensagem;
    EXPECT_EQ(group_message, MensagemConvertidos("Atendimentos Coletivo", groups));
    // Attachments whose content is missing are named after the count.
    EXPECT_EQ(individual_message.rfind(MensagemConvertidos("Atendimentos Individuais", individual), 0), 0u)
        << individual_message;

    db::Connection& web = provider.ConWeb;
    std::multiset<std::string> files;
    for (const auto& row : test::Rows(provider.ConFileServer, "select hash_arq from gr_arquivos "
                                                              "where descricao_arq starting 'ATENDIMENTO_COLETIVO_'"))
        files.insert(row[0]);
    EXPECT_EQ(files, photos);
    EXPECT_EQ(Count(web, "select count(*) from qor_atend_encaminhamento where id_dmd_aen is distinct from "
                         "(select id_dmd from qor_demandas where descricao_dmd = 'Encaminhamento')"),
              0);
    EXPECT_GT(Count(web, "select count(*) from qor_atend_encaminhamento"), 0);
    EXPECT_EQ(Count(web, "select count(*) from qor_anotacao ano where ano.id_pro_ano is null and exists "
                         "(select 1 from qor_atendimentos_pessoas ape where ape.id_ate_ape = ano.id_ate_ano)"),
              0);
    EXPECT_EQ(Count(web, "select count(*) from (select id_pes_pro from qor_prontuario where id_pes_pro is not null "
                         "group by 1 having count(*) > 1)"),
              0);

}

}  // namespace
}  // namespace qor
