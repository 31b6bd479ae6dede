/*
 * Runs the conversion of the small sample through the dwellings service and checks the last three
 * service messages and the persons message against counts the test computes itself from the
 * desktop and photo databases. Each expected message is MensagemConvertidos plus the notes the
 * services append, so any change in wording or counting rules fails here. It then checks in the
 * web database that a professional who is also a desktop person stays two web persons. It also
 * checks that each web photo pointer, as "photo/folder", names a profile-photo file in that
 * folder.
 */
#include <gtest/gtest.h>

#include <set>

#include "run/conversion_driver.h"
#include "services/count_message.h"
#include "support/rows.h"
#include "support/sample_run.h"

namespace qor {
namespace {

// Meant for single-value count queries: at(0) throws when the result has no rows, and stoll throws
// on a non-numeric cell.
std::int64_t Count(db::Connection& connection, const std::string& sql) {
    return std::stoll(test::Rows(connection, sql).at(0).at(0));
}

// The run list up to dwellings over the small sample: the photos,
// professionals and dwellings messages agree with the desktop's counts, and
// every photo lies in the folder its person points at.
TEST(DomicilioRun, SmallSampleThroughDwellings) {
    test::SampleRun run(QOR_SAMPLE, "small", "people-run");
    TProviderConnection& provider = run.Provider();

    db::Connection& desk = provider.ConDesktop;
    // Desktop person ids, used both to classify photos and later to count the Pessoas message.
    std::set<std::string> persons;
    for (const auto& row : test::Rows(desk, "select id_pessoa from pessoa")) persons.insert(row[0]);
    std::int64_t photos = 0, cleared = 0, without_person = 0;
    // Each photo falls in exactly one bucket, and a missing person wins over an empty image: an
    // empty photo of an unknown person counts as without_person, not cleared.
    for (const auto& row : test::Rows(provider.ConFotos, "select id_pessoa, iif(foto1 is null, 1, 0) from fotos")) {
        if (!persons.count(row[0])) ++without_person;
        else if (row[1] == "1") ++cleared;
        else ++photos;
    }
    // Professionals with a non-blank CPF or CNPJ linked to more than one unit; only when there are
    // any does the professionals message gain its note.
    const std::int64_t several_units = Count(
        desk, "select count(*) from profissionais p where coalesce(p.cpf, p.cnpj) is not null and "
              "trim(coalesce(p.cpf, p.cnpj)) <> '' and (select count(*) from profissional_unidade u where "
              "u.id_profissional = p.id_profissional) > 1");
    // The expected count is one more than the professionals with a non-blank document, so 10 such
    // rows expect "Profissionais" with 11.
    std::string professionals = MensagemConvertidos(
        "Profissionais", 1 + Count(desk, "select count(*) from profissionais where coalesce(cpf, cnpj) is not null "
                                         "and trim(coalesce(cpf, cnpj)) <> ''"));
    if (several_units > 0)
        professionals += " " + std::to_string(several_units) +
                         " profissional(is) com mais de uma unidade: convertido só o vínculo com a unidade de menor "
                         "código.";
    // The sample must hold both empty photos and photos without a person, or the suffix built
    // below would not exercise those branches.
    ASSERT_GT(cleared, 0);
    ASSERT_GT(without_person, 0);
    // The order must match the run: photos, professionals, then dwellings as the last three
    // services.
    const std::vector<std::string> expected{
        MensagemConvertidos("Fotos de perfil", photos) + " (não convertidas: " + std::to_string(cleared) +
            " foto(s) vazia(s), " + std::to_string(without_person) + " foto(s) sem pessoa)",
        professionals,
        MensagemConvertidos("Domicilios",
                            Count(desk, "select count(*) from domicilio d where exists (select 1 from pessoa p "
                                        "join familia f on f.id_familia = p.id_familia "
                                        "where p.id_familia = d.id_familia)")),
    };

    const TRunReport report = run.RunThrough("Domicilio");

    EXPECT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    ASSERT_GE(report.servicos.size(), 3u);
    std::vector<std::string> messages;
    // Takes the last three messages; the ASSERT_GE above keeps size() - 3 from wrapping around.
    for (std::size_t i = report.servicos.size() - 3; i < report.servicos.size(); ++i)
        messages.push_back(report.servicos[i].mensagem);
    EXPECT_EQ(messages, expected);

    // Persons: the conversion person, every desktop person and professional,
    // and the persons' attachments that have no content counted.
    std::set<std::string> contents;
    for (const auto& row : test::Rows(provider.ConFotos, "select id_anexo from anexos")) contents.insert(row[0]);
    std::int64_t without_content = 0;
    for (const auto& row : test::Rows(desk, "select a.id_anexo from documento_anexo a join pessoa p on "
                                            "p.id_pessoa = a.id_pessoa"))
        if (!contents.count(row[0])) ++without_content;
    // One conversion person, every desktop person and every professional with or without a
    // document: 5 persons and 3 professionals expect 9.
    std::string persons_message = MensagemConvertidos(
        "Pessoas", 1 + persons.size() + Count(desk, "select count(*) from profissionais"));
    if (without_content > 0)
        persons_message += " (" + std::to_string(without_content) + " anexo(s) sem conteúdo, não importado(s))";
    // The placeholder keeps the failure readable when no Pessoa service ran; if several did, the
    // last one wins.
    std::string persons_reported = "<no Pessoa service>";
    for (const auto& s : report.servicos)
        if (s.nome == "Pessoa") persons_reported = s.mensagem;
    EXPECT_EQ(persons_reported, persons_message);
    // A professional who is a desktop person too stays two web persons.
    EXPECT_GT(Count(provider.ConWeb, "select count(*) from qor_pessoa a join qor_pessoa b on b.nome_pes = a.nome_pes "
                                     "and b.documento_pes = a.documento_pes and b.id_pes > a.id_pes"),
              0);

    // Each photo pointer names a photo file in the person's own folder.
    std::set<std::string> photo_files;
    // Keys are "file/folder" for files whose description starts with Perfil_P, the same shape as
    // the pointers built below.
    for (const auto& row : test::Rows(provider.ConFileServer, "select cod_arq || '/' || cod_pas_arq from gr_arquivos "
                                                              "where descricao_arq starting 'Perfil_P'"))
        photo_files.insert(row[0]);
    const auto pointers = test::Rows(provider.ConWeb, "select id_arqfoto_pes || '/' || id_arq_pes from qor_pessoa "
                                                      "where id_arqfoto_pes is not null");
    // One pointer per converted photo; cleared and personless photos write none.
    EXPECT_EQ(static_cast<std::int64_t>(pointers.size()), photos);
    for (const auto& row : pointers) EXPECT_TRUE(photo_files.count(row[0])) << row[0];

}

}  // namespace
}  // namespace qor
