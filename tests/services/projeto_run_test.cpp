/*
 * Checks, over the small sample, what running the conversion list through the projects service
 * writes for benefits and projects. The test first measures the desktop: totals, plus one count
 * for each trap the sample holds. It asserts every trap is present, runs the list, and compares
 * the last two service messages and the web tables with those counts. The desktop counts must be
 * taken before the run, since the expectations below are built from them.
 */
#include <gtest/gtest.h>

#include "services/count_message.h"
#include "support/rows.h"
#include "support/sample_run.h"

namespace qor {
namespace {

// Takes the first column of the first row as a 64-bit number; at() throws on an empty result and
// stoll throws on non-numeric text, so only single-value queries such as count(*) fit.
std::int64_t Count(db::Connection& connection, const std::string& sql) {
    return std::stoll(test::Rows(connection, sql).at(0).at(0));
}

// The run list through projects over the small sample: the benefits and
// projects messages agree with the desktop's counts, and the sample's traps
// (an orphan grant, a grant without value or quantity, projects with places
// but no participant, a sphere outside the table, an orphan participation)
// are there and come out as the services write them.
TEST(ProjetoRun, SmallSampleThroughProjects) {
    test::SampleRun run(QOR_SAMPLE, "small", "benefits-run");
    db::Connection& desk = run.Provider().ConDesktop;
    db::Connection& web = run.Provider().ConWeb;
    const std::int64_t benefits = Count(desk, "select count(*) from beneficio");
    const std::int64_t projects = Count(desk, "select count(*) from projeto");
    const std::int64_t grants = Count(desk, "select count(*) from beneficio_pessoa");
    // Grants whose benefit does not exist; they are expected to be left out of the web tables
    // while still using up ids.
    const std::int64_t orphan_grants =
        Count(desk, "select count(*) from beneficio_pessoa bnp where not exists "
                    "(select 1 from beneficio bnf where bnf.id_beneficio = bnp.id_beneficio)");
    // The join to beneficio keeps orphan grants out, so this counts only grants that get written
    // with neither value nor quantity.
    const std::int64_t without_value = Count(desk, "select count(*) from beneficio_pessoa bnp join beneficio bnf on "
                                                   "bnf.id_beneficio = bnp.id_beneficio where bnp.valor is null and "
                                                   "bnp.quantidade is null");
    const std::int64_t participations = Count(desk, "select count(*) from projeto_familia_pessoa");
    const std::int64_t orphan_participations =
        Count(desk, "select count(*) from projeto_familia_pessoa pfp where not exists "
                    "(select 1 from projeto pjt where pjt.id_projeto = pfp.id_projeto)");
    // Projects that declare places but have no participation; each should become a quota with no
    // start date and no web participant.
    const std::int64_t lone_projects = Count(desk, "select count(*) from projeto pjt where pjt.n_participantes > 0 "
                                                   "and not exists (select 1 from projeto_familia_pessoa pfp where "
                                                   "pfp.id_projeto = pjt.id_projeto)");
    // The type is upper-cased before the compare, so 'municipal' counts as known and only other
    // words are counted here.
    const std::int64_t other_spheres = Count(desk, "select count(*) from projeto where upper(tipo) not in "
                                                   "('MUNICIPAL', 'ESTADUAL', 'FEDERAL', '')");
    // Each trap must be there, or the matching web check below would pass with zero on both sides;
    // asserting stops the test before the long run.
    ASSERT_GT(orphan_grants, 0);
    ASSERT_GT(without_value, 0);
    ASSERT_GT(orphan_participations, 0);
    ASSERT_GT(lone_projects, 0);
    ASSERT_GT(other_spheres, 0);

    // The report lists one entry per service run, ending with projects, so the two lookups below
    // rely on benefits coming just before it.
    const TRunReport report = run.RunThrough("Projeto");
    EXPECT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    ASSERT_GE(report.servicos.size(), 2u);
    EXPECT_EQ(report.servicos[report.servicos.size() - 2].mensagem, MensagemConvertidos("Beneficios", benefits));
    EXPECT_EQ(report.servicos.back().mensagem, MensagemConvertidos("Projetos", projects));

    // Benefits then projects, in one numbering without gaps.
    EXPECT_EQ(test::Rows(web, "select count(distinct id_pbn), min(id_pbn), max(id_pbn) from qor_progra_beneficio"),
              (test::TextRows{{std::to_string(benefits + projects), "1", std::to_string(benefits + projects)}}));
    // Orphans are not written but keep the lowest ids of their blocks.
    EXPECT_EQ(test::Rows(web, "select count(*), min(id_pbc), max(id_pbc) from qor_prograbene_concessao"),
              (test::TextRows{{std::to_string(grants - orphan_grants), std::to_string(orphan_grants + 1),
                               std::to_string(grants)}}));
    // Worked case: with 10 grants of which 2 are orphans, the concessions check expects 8 rows
    // with ids 3 to 10; each written grant then has exactly one item row.
    EXPECT_EQ(Count(web, "select count(*) from qor_prograbene_conce_itens"), grants - orphan_grants);
    // Grants with neither value nor quantity are written with zero rather than skipped.
    EXPECT_EQ(Count(web, "select count(*) from qor_prograbene_conce_itens where valorouqtd_pbi = 0"), without_value);
    // Same numbering rule as concessions: with 5 participations and 1 orphan, 4 rows with ids 2 to
    // 5.
    EXPECT_EQ(test::Rows(web, "select count(*), min(id_pbp), max(id_pbp) from qor_prograbene_pessoa"),
              (test::TextRows{{std::to_string(participations - orphan_participations),
                               std::to_string(orphan_participations + 1), std::to_string(participations)}}));
    // Every written participation gets exactly one note pointing at it.
    EXPECT_EQ(Count(web, "select count(*) from qor_anotacao where id_pbp_ano is not null"),
              participations - orphan_participations);
    // A quota with no start date whose program has no web participation matches one lone project.
    EXPECT_EQ(Count(web, "select count(*) from qor_prograbene_cotas pbo where pbo.vigencia_inicio_pbo is null and "
                         "not exists (select 1 from qor_prograbene_pessoa pbp where pbp.id_pbn_pbp = pbo.id_pbn_pbo)"),
              lone_projects);
    // An unknown sphere leaves esfera_pbn null and is marked 'N' for per-capita income.
    EXPECT_EQ(Count(web, "select count(*) from qor_progra_beneficio where computorendapercapta_pbn = 'N' and "
                         "esfera_pbn is null"),
              other_spheres);
}

}  // namespace
}  // namespace qor
