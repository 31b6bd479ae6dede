#include <gtest/gtest.h>

#include <fmt/format.h>

#include "services/count_message.h"
#include "support/rows.h"
#include "support/sample_run.h"

namespace qor {
namespace {

std::int64_t Count(db::Connection& connection, const std::string& sql) {
    return std::stoll(test::Rows(connection, sql).at(0).at(0));
}

// Family-unit pairs of qualifying follow-up participations at units of the
// given desktop type (family 0 never opens one).
std::string FollowUpPairs(const char* ATipo, const char* AFiltro) {
    return fmt::format(
        "select count(*) from (select distinct p.id_familia, pfp.id_unidade from pessoa p "
        "join projeto_familia_pessoa pfp on pfp.id_pessoa = p.id_pessoa join projeto pr on pr.id_projeto = pfp.id_projeto "
        "join unidade u on u.id_unidade = pfp.id_unidade where u.tipo = '{}' and p.id_familia <> 0 and {})",
        ATipo, AFiltro);
}

// The run list through the monthly-report follow-ups over the small sample:
// every desktop appointment becomes one web appointment, the two that cannot
// be linked to an individual attendance are not, and every qualifying family
// and unit is either followed up or counted as skipped.
TEST(RMARun, SmallSampleThroughFollowUps) {
    test::SampleRun run(QOR_SAMPLE, "small", "followups-run");
    db::Connection& desk = run.Provider().ConDesktop;

    // The sample's traps.
    EXPECT_EQ(Count(desk, "select count(*) from agenda_atendimento agd where agd.id_agenda_atend in (900001, 900002) and "
                          "not exists (select 1 from atendimento ate where ate.id_atendimento = agd.id_atendimento and "
                          "ate.id_unidade = agd.id_unidade)"),
              2);
    EXPECT_EQ(Count(desk, "select count(*) from agenda_atendimento agd join atendimento_grupo grp on "
                          "grp.id_atendimento_grupo = agd.id_atendimento and grp.id_unidade = agd.id_unidade "
                          "where agd.id_agenda_atend = 900002"),
              1);
    EXPECT_GT(Count(desk, "select count(*) from projeto_familia_pessoa pfp join projeto pr on pr.id_projeto = "
                          "pfp.id_projeto where pr.tipo_suas = 1 and pfp.dt_inicio > current_date"),
              0);
    EXPECT_GT(Count(desk, "select count(*) from (select p.id_familia from pessoa p join projeto_familia_pessoa pfp on "
                          "pfp.id_pessoa = p.id_pessoa join projeto pr on pr.id_projeto = pfp.id_projeto join unidade u "
                          "on u.id_unidade = pfp.id_unidade where pr.tipo_suas = 1 and u.tipo = 'CRAS' and "
                          "pfp.dt_inicio < current_date group by 1 having count(distinct pfp.id_unidade) > 1)"),
              0);

    const std::int64_t appointments =
        Count(desk, "select count(*) from agenda_atendimento") + Count(desk, "select count(*) from agenda_visita");
    const std::int64_t pairs =
        Count(desk, FollowUpPairs("CRAS", "pr.tipo_suas = 1 and pfp.dt_inicio < current_date and pfp.flag_espera is null")) +
        Count(desk, FollowUpPairs("CREAS", "pr.tipo_suas = 2"));

    const TRunReport report = run.RunThrough("RMA");
    ASSERT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    ASSERT_GE(report.servicos.size(), 2u);
    const auto& agendamento = report.servicos[report.servicos.size() - 2];
    const auto& rma = report.servicos.back();
    EXPECT_EQ(agendamento.mensagem, MensagemConvertidos("Agendamentos", static_cast<std::uint64_t>(appointments)));

    db::Connection& web = run.Provider().ConWeb;
    const std::int64_t followups = Count(web, "select count(*) from qor_prontuario_unidades");
    std::int64_t skipped = 0;
    if (const auto at = rma.mensagem.find(" ("); at != std::string::npos)
        skipped = std::stoll(rma.mensagem.substr(at + 2));
    EXPECT_EQ(rma.mensagem.rfind(MensagemConvertidos("Familias em Acompanhamentos", static_cast<std::uint64_t>(followups)), 0),
              0u)
        << rma.mensagem;
    EXPECT_GT(followups, 0);
    EXPECT_EQ(followups + skipped, pairs) << rma.mensagem;
    // The two pinned appointments are the last two and link to no attendance.
    EXPECT_EQ(Count(web, fmt::format("select count(*) from qor_agenda where id_agd > {} and id_ate_agd is null",
                                     appointments - 2)),
              2);
    EXPECT_GT(Count(web, "select count(*) from qor_agenda where id_ate_agd is not null"), 0);
}

}  // namespace
}  // namespace qor
