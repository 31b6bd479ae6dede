#include <gtest/gtest.h>

#include "services/profissional.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using Rows = test::TextRows;
using test::RunService;

class Profissional : public test::ServiceFixture {};

TEST_F(Profissional, EmptySourceWritesOnlyTheConversionProfessional) {
    EXPECT_EQ(RunService<TProfissional>(provider_), "Profissionais: 1 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select id_prf, id_pes_prf, cargo_prf, matricula_prf, perfil_prf, conselho_prf, nroconselho_prf "
                  "from qor_profissional"),
              (Rows{{"1", "1", "CONVERSAO DE DADOS", "-1", "1", "", ""}}));
    EXPECT_TRUE(Web("select * from qor_profissional_unidade").empty());
}

TEST_F(Profissional, CouncilsNumbersPersonsUnitsAndSkippedPositions) {
    Desktop({"insert into profissionais (id_profissional, cargo, cress, cpf) values "
             "(10, 'Assistente Social', 'CRESS 12345', '123.456.789-09')",
             // Only a company number: it stands in for the taxpayer number.
             "insert into profissionais (id_profissional, cargo, cress, cnpj) values "
             "(11, 'Psicóloga', 'CRP-06/1234', '12.345.678/0001-90')",
             // A taxpayer number of blanks: left out, its place still counted.
             "insert into profissionais (id_profissional, cress, cpf) values (12, 'CRESS 1', '   ')",
             "insert into profissionais (id_profissional, cargo, cress, cpf) values "
             "(13, 'Advogado', 'OAB/SP 999', '1')",
             "insert into profissionais (id_profissional, cress, cpf) values (14, 'Matrícula 77', '2')",
             // Neither number: not in the source at all, so no place taken.
             "insert into profissionais (id_profissional, cress) values (15, 'CRESS 5')",
             "insert into profissionais (id_profissional, cress, cpf) values (16, 'OAB 1 e CRESS 2', '3')",
             "insert into profissionais (id_profissional, cress, cpf) values (17, '', '4')",
             // An empty or blank taxpayer number gives way to the company number.
             "insert into profissionais (id_profissional, cpf, cnpj) values (18, '', '12.345.678/0001-90')",
             "insert into profissionais (id_profissional, cpf, cnpj) values (19, '  ', '98.765.432/0001-10')",
             "insert into profissionais (id_profissional, cpf, cnpj) values (20, ' ', ' ')",
             "insert into profissional_unidade values (10, 7)", "insert into profissional_unidade values (10, 4)",
             "insert into profissional_unidade values (11, 7)", "insert into profissional_unidade values (13, 99)"});
    WebExec({"insert into qor_unidades (id_uni, nome_uni, sigla_uni) values (40, 'CRAS Norte', '4')",
             "insert into qor_unidades (id_uni, nome_uni, sigla_uni) values (70, 'CREAS', '7')"});
    // Person 2 is the desktop person 10, not the professional 10.
    WebPersons({{1, {}, -1, {}}, {2, 10, {}, 3}, {8, 10, 10, -1}, {9, 11, 11, -1}, {10, 13, 13, -1}, {11, 16, 16, -1},
                {12, 17, 17, -1}, {13, 18, 18, -1}, {14, 19, 19, -1}, {15, 20, 20, -1}});

    // A run started a second before midnight, days ago.
    provider_.SetInicioDaConversao(db::DateTime::FromParts(2024, 3, 1, 23, 59, 59));

    EXPECT_EQ(RunService<TProfissional>(provider_),
              "Profissionais: 9 - Registro(s) Convertido(s)! 1 profissional(is) com mais de uma unidade: convertido "
              "só o vínculo com a unidade de menor código.");
    const Rows expected{
        {"1", "1", "CONVERSAO DE DADOS", "-1", "", ""},
        {"2", "8", "Assistente Social", "10", "CRESS", "12345"},
        {"3", "9", "Psicóloga", "11", "CRP", "061234"},
        {"5", "10", "Advogado", "13", "OAB", "999"},
        {"6", "0", "", "14", "", "77"},  // no web person: 0, as the persons service always makes one
        {"7", "11", "", "16", "CRESS", "12"},
        {"8", "12", "", "17", "", ""},
        {"9", "13", "", "18", "", ""},
        {"10", "14", "", "19", "", ""},
    };
    EXPECT_EQ(Web("select id_prf, id_pes_prf, cargo_prf, matricula_prf, conselho_prf, nroconselho_prf "
                  "from qor_profissional order by id_prf"),
              expected);
    // One link each, to the lowest desktop unit; unit 99 has no web unit.
    EXPECT_EQ(Web("select id_prf_pun, id_uni_pun from qor_profissional_unidade order by id_prf_pun"),
              (Rows{{"2", "40"}, {"3", "70"}}));
    // Linked since the run started.
    EXPECT_EQ(Web("select distinct dta_inicio_pun from qor_profissional_unidade"), (Rows{{"2024-03-01 23:59:59"}}));
    // Past the highest id written (10), not the count (9).
    EXPECT_EQ(NextIdentity("qor_profissional", "id_prf", "cargo_prf"), "11");
}

TEST(ProfissionalConselho, LaterWordsOfTheListWin) {
    const std::pair<const char*, const char*> cases[] = {
        {"CRESS 12345", "CRESS"}, {"CRP-06/1234", "CRP"}, {"OAB/SP 123", "OAB"},     {"Matrícula 4", ""},
        {"cress e oab", "CRESS"}, {"CRP / OAB", "CRP"},   {"Cress, crp", "CRP"},     {"", ""},
    };
    for (const auto& [cress, conselho] : cases) EXPECT_EQ(TProfissional::Conselho(cress), conselho) << cress;
}

}  // namespace
}  // namespace qor
