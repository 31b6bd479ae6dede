/*
 * Checks, over the small sample, what running the conversion list up to the case-record service
 * writes for families and case records. It counts on the desktop only families that have at least
 * one person, since only those are converted. It also counts their attachments with no content in
 * the photos database, persons with no family, and paper records. After the run it compares the
 * last two service messages with these numbers. It then checks web invariants: one case record and
 * an active dwelling per family, and a reference person wherever there are active members.
 */
#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "run/conversion_driver.h"
#include "services/count_message.h"
#include "support/rows.h"
#include "support/sample_run.h"

namespace qor {
namespace {

// First column of the first row as a number; throws if the query returns no row.
std::int64_t Count(db::Connection& connection, const std::string& sql) {
    return std::stoll(test::Rows(connection, sql).at(0).at(0));
}

// The run list up to case records over the small sample: the families and
// case records messages agree with the desktop's counts, and after the run
// every web family has one case record, one dwelling and, when it has
// active members, a reference person.
TEST(ProntuarioRun, SmallSampleThroughCaseRecords) {
    test::SampleRun run(QOR_SAMPLE, "small", "households-run");
    TProviderConnection& provider = run.Provider();

    db::Connection& desk = provider.ConDesktop;
    // Filter shared by the desktop queries so they count only families that have a person.
    const std::string converted = "exists (select 1 from pessoa p where p.id_familia = fam.id_familia)";
    const std::int64_t families = Count(desk, "select count(*) from familia fam where " + converted);
    std::set<std::string> contents;
    // Attachment ids that have content; an attachment of a converted family absent here is counted
    // as missing. For example, one missing attachment makes the families message end with " (1
    // anexo(s) sem conteúdo, não importado(s))".
    for (const auto& row : test::Rows(provider.ConFotos, "select id_anexo from anexos")) contents.insert(row[0]);
    std::int64_t missing = 0;
    for (const auto& row : test::Rows(desk, "select ane.id_anexo from documento_anexo ane join familia fam on "
                                            "fam.id_familia = ane.id_familia where " + converted))
        missing += contents.count(row[0]) ? 0 : 1;
    // Each person without a family gets a one-person family of its own, so it adds one web family
    // and one case record.
    const std::int64_t alone = Count(desk, "select count(*) from pessoa where id_familia is null");
    const std::int64_t paper = Count(
        desk, "select count(*) from prontuario_fisico pf join familia fam on fam.id_familia = pf.id_familia where "
              "(pf.prontuario_fisico is not null or fam.cd_familia is not null) and " + converted);
    // Asserted so the families-plus-loners sums below are really exercised.
    ASSERT_GT(alone, 0);

    const TRunReport report = run.RunThrough("Prontuario");

    EXPECT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    ASSERT_GE(report.servicos.size(), 2u);
    const std::string& familias = report.servicos[report.servicos.size() - 2].mensagem;
    const std::string& prontuarios = report.servicos.back().mensagem;
    // The attachment note is appended only when at least one attachment is missing; otherwise the
    // message is the bare count text.
    EXPECT_EQ(familias, MensagemConvertidos("Familias", families) +
                            (missing ? fmt::format(" ({} anexo(s) sem conteúdo, não importado(s))", missing) : ""));
    // rfind at position 0 is a prefix test: the message must start with the standard count text,
    // and the detail after it is checked separately.
    EXPECT_EQ(prontuarios.rfind(MensagemConvertidos("Prontuarios", families + alone), 0), 0u) << prontuarios;
    EXPECT_NE(prontuarios.find(fmt::format("famílias de uma pessoa: {}, prontuários físicos: {})", alone, paper)),
              std::string::npos)
        << prontuarios;

    db::Connection& web = provider.ConWeb;
    // Converted desktop families plus one family per lone person.
    EXPECT_EQ(Count(web, "select count(*) from qor_familia"), families + alone);
    // Counts families with zero or several case records; none may remain.
    EXPECT_EQ(Count(web, "select count(*) from qor_familia fam where (select count(*) from qor_prontuario pro "
                         "where pro.id_fam_pro = fam.id_fam) <> 1"),
              0);
    // Each family must reach at least one dwelling with ativo_dom 'S' through the link table.
    EXPECT_EQ(Count(web, "select count(*) from qor_familia fam where not exists (select 1 from qor_familia_domicilio "
                         "fdm join qor_domicilio dom on dom.id_dom = fdm.id_dom_fdm where fdm.id_fam_fdm = fam.id_fam "
                         "and dom.ativo_dom = 'S')"),
              0);
    // A family with any member still active (no end date) must have a reference member whose
    // id_fvi_fpe is null.
    EXPECT_EQ(Count(web, "select count(*) from qor_familia fam where exists (select 1 from qor_familia_pessoa fpe "
                         "where fpe.id_fam_fpe = fam.id_fam and fpe.dta_fim_fpe is null) and not exists (select 1 "
                         "from qor_familia_pessoa fpe where fpe.id_fam_fpe = fam.id_fam and fpe.referencia_fpe = 'S' "
                         "and fpe.id_fvi_fpe is null)"),
              0);
    // The unused expense type is there with its desktop id.
    EXPECT_EQ(Count(web, "select count(*) from qor_tipodespesa"), Count(desk, "select count(*) from tipo_despesa"));

}

}  // namespace
}  // namespace qor
