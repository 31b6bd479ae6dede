/*
 * Tests the families service TFamilia and the case-records service TProntuario on small desktop
 * and web databases, seeded in the state earlier services leave them. The Familia fixture writes
 * web persons with their dskp_ carrier columns, web professionals and desktop families. Prontuario
 * extends it with web families and members as TFamilia writes them. The tests cover the bond and
 * code rules, which families are converted and how numbers are assigned, members, unit, dwelling,
 * expenses, attachments and rollback with the error text. For case records they cover the
 * reference person, the professional, one-person families and physical case files.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "db/error.h"
#include "services/familia.h"
#include "services/prontuario.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using test::RunService;
using Rows = test::TextRows;

// Small desktop and web databases in the state the services before families
// leave them: the carriers added, web persons, units, professionals and
// dwellings inserted directly.
class Familia : public test::ServiceFixture {
protected:
    // A web person converted from desktop person ADesktop of family AFamily,
    // as the persons service writes it ("NULL" for an absent value).
    void Person(int AId, int ADesktop, int AFamily, const std::string& AFlag = "'N'",
                const std::string& AKinship = "0", const std::string& ASince = "'2020-01-02'") {
        // id_pla and dskp_id_familia both take AFamily; flag, kinship and date arrive as SQL
        // literals so a test can pass NULL.
        WebExec(
            {fmt::format("insert into qor_pessoa (id_pes, tipo_pes, nome_pes, id_dskp, id_pla, dskp_id_familia, "
                         "dskp_flg_responsavel, dskp_id_parentesco, dskp_dt_cadastro, dskp_observacao) values "
                         "({0}, 0, 'Pessoa {0}', {1}, {2}, {2}, {3}, {4}, {5}, 'obs {1}')",
                         AId, ADesktop, AFamily, AFlag, AKinship, ASince)});
    }
    // A web professional with its person, converted from desktop professional ADesktop.
    void Professional(int AId, int APerson, int ADesktop) {
        // The professional's person gets -1 as family in both carriers and the desktop id in
        // dskp_prf. matricula_prf holds the desktop professional id, which a family's interviewer
        // later matches.
        WebExec({fmt::format("insert into qor_pessoa (id_pes, tipo_pes, nome_pes, id_dskp, id_pla, dskp_id_familia, "
                             "dskp_prf) values ({0}, 0, 'Profissional {0}', {1}, -1, -1, {1})",
                             APerson, ADesktop),
                 fmt::format("insert into qor_profissional (id_prf, id_pes_prf, matricula_prf, perfil_prf) values "
                             "({}, {}, '{}', 1)",
                             AId, APerson, ADesktop)});
    }
    void Family(int AId, const std::string& AUnit = "NULL", const std::string& AInterviewer = "NULL",
                const std::string& AActive = "'S'") {
        // Defaults give a family with no unit, no interviewer and 'S' as active; dates and
        // observation are fixed so expected rows can name them.
        Desktop({fmt::format("insert into familia (id_familia, id_unidade, id_entrevistador, ativa, dt_cadastro, "
                             "dt_atualizacao, observacao) values ({0}, {1}, {2}, {3}, '2019-05-06', '2024-01-02', "
                             "'familia {0}')",
                             AId, AUnit, AInterviewer, AActive)});
    }
};

TEST(FamiliaRegras, BondsAndCodes) {
    // Kinship to bond pairs; kinship 0, 22 and negative values all fall back to bond 21.
    const std::pair<std::int64_t, int> bonds[] = {{1, 8}, {2, 1}, {4, 5}, {5, 8}, {6, 20}, {12, 11}, {18, 22},
                                                  {20, 19}, {21, 30}, {0, 21}, {22, 21}, {-3, 21}};
    for (const auto& [kinship, bond] : bonds) EXPECT_EQ(TFamilia::Vinculo(kinship), bond) << kinship;
    // Codes are F plus the id zero-padded to nine digits; a ten-digit id keeps all its digits.
    EXPECT_EQ(TFamilia::CodigoFamilia(12), "F000000012");
    EXPECT_EQ(TFamilia::CodigoFamilia(1234567890), "F1234567890");
}

TEST_F(Familia, FamiliesWithoutPersonsAreSkippedWithoutUsingANumber) {
    // Active NULL and 'x' both come out as 'S' below; only 'N' stays N.
    Family(10, "NULL", "NULL", "NULL");
    Family(11);
    Family(12, "NULL", "NULL", "'N'");
    Family(13, "NULL", "NULL", "'x'");
    Person(2, 100, 10);
    Person(3, 101, 12);
    Person(4, 102, 13);
    // Family 11 has no person, so it is skipped and uses no number: families 10, 12 and 13 get 1,
    // 2 and 3.
    EXPECT_EQ(RunService<TFamilia>(provider_), "Familias: 3 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select id_fam, id_dskp, codigo_fam, ativa_fam, data_cadastro_fam, data_atualizacao_fam, "
                  "observacao_fam, id_arq_fam, id_prf_dskp from qor_familia order by id_fam"),
              (Rows{{"1", "10", "F000000001", "S", "2019-05-06", "2024-01-02", "familia 10", "", ""},
                    {"2", "12", "F000000002", "N", "2019-05-06", "2024-01-02", "familia 12", "", ""},
                    {"3", "13", "F000000003", "S", "2019-05-06", "2024-01-02", "familia 13", "", ""}}));
    // An insert without id gets 4, so the service left the identity right after the last number it
    // used.
    WebExec({"insert into qor_familia (codigo_fam) values ('next')"});
    EXPECT_EQ(Web("select id_fam from qor_familia where codigo_fam = 'next'"), (Rows{{"4"}}));
}

TEST_F(Familia, MembersGetTheirBondsAndTheFamilyItsUnitDwellingAndExpenses) {
    Family(20, "7", "31");
    Person(2, 200, 20, "'S'", "1");
    Person(3, 201, 20, "'N'", "5", "NULL");
    Person(4, 202, 20, "'N'", "0");
    Person(5, 203, 20, "'N'", "22");
    Person(6, 204, 21);  // of a family the desktop does not hold
    // matricula_prf 31 matches family 20's interviewer, so id_prf_dskp becomes professional 2.
    Professional(2, 50, 31);
    // Unit 3's sigla '7' matches family 20's id_unidade; both dwellings carry inscription '20',
    // yet the expected link names only dwelling 8.
    WebExec({"insert into qor_unidades (id_uni, nome_uni, sigla_uni) values (3, 'CRAS Norte', '7')",
             "insert into qor_domicilio (id_dom, inscriimobiliaria_dom) values (8, '20')",
             "insert into qor_domicilio (id_dom, inscriimobiliaria_dom) values (9, '20')"});
    // Expense type 2 appears twice with the same value and is expected once at 350.50, so the
    // repeat is not summed.
    Desktop({"insert into tipo_despesa values (2, 'ALUGUEL')", "insert into tipo_despesa values (5, 'ÁGUA')",
             "insert into tipo_despesa values (40, 'CONDOMÍNIO')",
             "insert into despesas values (20, 2, 350.5)", "insert into despesas values (20, 2, 350.5)",
             "insert into despesas values (20, 5, 80)"});
    EXPECT_EQ(RunService<TFamilia>(provider_), "Familias: 1 - Registro(s) Convertido(s)!");

    // The flagged member is the reference and gets no bond although kinship 1 maps to one. The
    // others get Vinculo of their kinship, and a NULL date stays empty. Person 6, of a family the
    // desktop lacks, is not a member.
    EXPECT_EQ(Web("select id_fam_fpe, id_pes_fpe, referencia_fpe, id_fvi_fpe, dta_ini_fpe, obs_fpe "
                  "from qor_familia_pessoa order by id_pes_fpe"),
              (Rows{{"1", "2", "S", "", "2020-01-02", "obs 200"},
                    {"1", "3", "N", "8", "", "obs 201"},
                    {"1", "4", "N", "21", "2020-01-02", "obs 202"},
                    {"1", "5", "N", "21", "2020-01-02", "obs 203"}}));
    EXPECT_EQ(Web("select id_prf_dskp from qor_familia"), (Rows{{"2"}}));
    EXPECT_EQ(Web("select id_uni_fun, id_fam_fun, status_fun, dta_ini_fun from qor_familia_unidades"),
              (Rows{{"3", "1", "0", "2019-05-06"}}));
    EXPECT_EQ(Web("select id_fam_fdm, id_dom_fdm, dta_ini_fdm from qor_familia_domicilio"),
              (Rows{{"1", "8", "2019-05-06 00:00:00"}}));
    EXPECT_EQ(Web("select id_tde_fde, id_fam_fde, valor_fde from qor_familia_despesas order by 1"),
              (Rows{{"2", "1", "350.50"}, {"5", "1", "80.00"}}));
    // Upper-case descriptions become first-letter capitals with accents kept; type 40 is written
    // although no expense uses it.
    EXPECT_EQ(Web("select id_tde, descricao_tde from qor_tipodespesa order by 1"),
              (Rows{{"2", "Aluguel"}, {"5", "Água"}, {"40", "Condomínio"}}));
    // The web system's next expense type comes after the highest desktop id.
    WebExec({"insert into qor_tipodespesa (descricao_tde) values ('Nova')"});
    // 41 shows the generator was moved past the highest desktop type id, 40.
    EXPECT_EQ(Web("select id_tde from qor_tipodespesa where descricao_tde = 'Nova'"), (Rows{{"41"}}));
}

// Family 30 has no person, so there is no family and no expense, yet the expense types are still
// written and the family identity is untouched.
TEST_F(Familia, WithoutAnyFamilyWithPersonsOnlyTheExpenseTypesAreWritten) {
    Family(30);
    Desktop({"insert into tipo_despesa values (3, 'GÁS')", "insert into despesas values (30, 3, 10)"});
    EXPECT_EQ(RunService<TFamilia>(provider_), "Familias: 0 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Web("select * from qor_familia").empty());
    EXPECT_TRUE(Web("select * from qor_familia_despesas").empty());
    EXPECT_EQ(Web("select id_tde, descricao_tde from qor_tipodespesa"), (Rows{{"3", "Gás"}}));
    WebExec({"insert into qor_familia (codigo_fam) values ('next')"});
    // The next family id is 1, so a run that converts nothing leaves the identity at its start.
    EXPECT_EQ(Web("select id_fam from qor_familia"), (Rows{{"1"}}));
}

TEST_F(Familia, AttachmentsGoToTheFamilysFolderAndMissingContentsAreCounted) {
    // All three families have persons. Family 40 has two attachments, only one with content; 41
    // has one without content; 42 has none.
    for (int family : {40, 41, 42}) Family(family);
    Person(2, 400, 40);
    Person(3, 410, 41);
    Person(4, 420, 42);
    Desktop({"insert into documento_anexo (id_anexo, id_familia, observacao) values (1, 40, 'RG')",
             "insert into documento_anexo (id_anexo, id_familia, observacao) values (2, 40, 'CPF')",
             "insert into documento_anexo (id_anexo, id_familia, observacao) values (3, 41, 'Laudo')"});
    provider_.ConFotos.ExecSQL("insert into anexos (id_anexo, anexo) values (1, 'jpeg bytes')");
    // Attachments 2 and 3 lack content in anexos and are counted in the message instead of failing
    // the service.
    EXPECT_EQ(RunService<TFamilia>(provider_),
              "Familias: 3 - Registro(s) Convertido(s)! (2 anexo(s) sem conteúdo, não importado(s))");
    // Family 41's attachments are all missing: it still gets its folder.
    EXPECT_EQ(test::Rows(provider_.ConFileServer,
                         "select cad.origem_cad, cad.tabela_cad, pas.cod_pas from gr_cadastro "
                         "cad join gr_pastas pas on pas.cod_cad_pas = cad.cod_cad order by 1"),
              Web("select id_fam, 'QOR_FAMILIAS', id_arq_fam from qor_familia where id_arq_fam is not null "
                  "order by 1"));
    // Only family 3 (desktop 42, no attachments) has no folder.
    EXPECT_EQ(Web("select id_fam from qor_familia where id_arq_fam is null"), (Rows{{"3"}}));
    // Only attachment 1 is stored: named from its id, described from its observation, in family
    // 1's folder.
    EXPECT_EQ(test::Rows(provider_.ConFileServer, "select arq.nome_arq, arq.descricao_arq, cad.origem_cad from "
                                                  "gr_arquivos arq join gr_pastas pas on pas.cod_pas = arq.cod_pas_arq "
                                                  "join gr_cadastro cad on cad.cod_cad = pas.cod_cad_pas"),
              (Rows{{"Anexo_1", "RG.jpeg", "1"}}));
}

TEST_F(Familia, ARefusedRowNamesItsDesktopFamily) {
    Family(20);
    Person(2, 200, 20);
    // The expense of -5 is refused by the check constraint added below.
    Desktop({"insert into tipo_despesa values (2, 'ALUGUEL')", "insert into despesas values (20, 2, -5)"});
    WebExec({"alter table qor_familia_despesas add constraint fde_valor check (valor_fde >= 0)"});
    // The service must throw a db::Error whose text names the desktop family, and qor_familia must
    // be empty afterwards.
    try {
        RunService<TFamilia>(provider_);
        ADD_FAILURE() << "the refused expense did not fail the service";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("desktop family 20"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Web("select * from qor_familia").empty());
}

TEST_F(Familia, AnEmptyDesktopWritesNothing) {
    Desktop({"insert into tipo_despesa values (3, 'GÁS')"});
    // With no family at all even the expense types are left unwritten, unlike the earlier case
    // where a family without persons existed.
    EXPECT_EQ(RunService<TFamilia>(provider_), "Familias: 0 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Web("select * from qor_tipodespesa").empty());
}

// Web families as the families service leaves them, for the case records.
class Prontuario : public Familia {
protected:
    // The code is F plus the id padded to nine digits; id_prf_dskp carries the interviewer as the
    // families service leaves it.
    void WebFamily(int AId, int ADesktop, const std::string& AInterviewer = "NULL") {
        WebExec(
            {fmt::format("insert into qor_familia (id_fam, codigo_fam, data_cadastro_fam, ativa_fam, id_dskp, "
                         "id_prf_dskp) values ({0}, 'F{0:09}', '2018-03-04', 'S', {1}, {2})",
                         AId, ADesktop, AInterviewer)});
    }
    // Flag, bond and end date are SQL literals; a NULL end date marks a current member.
    void Member(int AFamily, int APerson, const std::string& AFlag, const std::string& ABond = "NULL",
                const std::string& AEnd = "NULL") {
        WebExec(
            {fmt::format("insert into qor_familia_pessoa (id_fam_fpe, id_pes_fpe, referencia_fpe, id_fvi_fpe, "
                         "dta_fim_fpe) values ({}, {}, {}, {}, {})",
                         AFamily, APerson, AFlag, ABond, AEnd)});
    }
    Rows References() {
        return Web(
            "select id_fam_fpe, id_pes_fpe, referencia_fpe, id_fvi_fpe from qor_familia_pessoa "
            "order by id_fpe");
    }
};

TEST_F(Prontuario, EveryFamilyGetsOneReferencePersonWhereItHasNone) {
    WebFamily(1, 10);  // two flagged members: both kept
    Member(1, 2, "'S'");
    Member(1, 3, "'S'");
    WebFamily(2, 11);  // one member, not flagged
    Member(2, 4, "'N'", "3");
    WebFamily(3, 12);  // no active member
    Member(3, 5, "'N'", "3", "'2020-01-01'");
    WebFamily(4, 13);  // no reference: the lowest member row becomes it
    Member(4, 7, "'N'", "1");
    Member(4, 6, "'N'", "2");
    // Four case records, and references set for families 2 and 4 only: family 3's only member has
    // an end date.
    const std::string message = RunService<TProntuario>(provider_);
    EXPECT_EQ(message, "Prontuarios: 4 - Registro(s) Convertido(s)! (responsáveis definidos: 2, profissionais: 0, "
                       "famílias de uma pessoa: 0, prontuários físicos: 0)");
    // A member made reference loses its bond. In family 4 person 7's row was inserted first, so
    // the lowest member row is person 7's although person 6 has the lower person id.
    EXPECT_EQ(References(), (Rows{{"1", "2", "S", ""},
                                  {"1", "3", "S", ""},
                                  {"2", "4", "S", ""},
                                  {"3", "5", "N", "3"},
                                  {"4", "7", "S", ""},
                                  {"4", "6", "N", "2"}}));
    // One case record per family, with no person, type and status 0, dated from the family's
    // registration date.
    EXPECT_EQ(Web("select id_fam_pro, id_pes_pro, tipo_pro, data_pro, status_pro from qor_prontuario order by 1"),
              (Rows{{"1", "", "0", "2018-03-04", "0"},
                    {"2", "", "0", "2018-03-04", "0"},
                    {"3", "", "0", "2018-03-04", "0"},
                    {"4", "", "0", "2018-03-04", "0"}}));
}

TEST_F(Prontuario, TheInterviewerBecomesTheCaseRecordsProfessional) {
    WebFamily(1, 10, "40000");  // above the small-integer range
    WebFamily(2, 11);           // interviewer not matched
    WebFamily(3, 12, "0");
    EXPECT_NE(RunService<TProntuario>(provider_), "");
    // Only family 1 gets a professional link: a NULL or 0 interviewer gives none, and 40000 is
    // written unchanged.
    EXPECT_EQ(Web("select pro.id_fam_pro, ppr.id_prf_ppr from qor_prontuario_profissional ppr "
                  "join qor_prontuario pro on pro.id_pro = ppr.id_pro_ppr"),
              (Rows{{"1", "40000"}}));
}

TEST_F(Prontuario, PersonsWithoutADesktopFamilyGetAFamilyOfTheirOwn) {
    WebFamily(1, 10);
    Member(1, 2, "'S'");
    // In the expected rows the new families come out as 2 and 3, after existing family 1.
    WebExec({"alter table qor_familia alter column id_fam restart with 1"});
    Person(2, 100, 10);
    Person(3, 101, 0, "'N'", "0", "NULL");          // no family, no registration date: the run's day
    Person(4, 102, 0, "'N'", "0", "'2015-07-08'");  // no family
    Professional(2, 5, 9);                          // a professional: none
    // The conversion person also has id_pla 0, yet the message counts two one-person families, for
    // persons 3 and 4 only.
    WebExec(
        {"insert into qor_pessoa (id_pes, tipo_pes, nome_pes, id_pla, dskp_prf) values (1, 0, 'QOR_CONVERSAO', 0, "
         "-1)"});
    // A run started a second before midnight, days ago.
    provider_.SetInicioDaConversao(db::DateTime::FromParts(2024, 3, 1, 23, 59, 59));
    const std::string today = "2024-03-01";

    // Three case records: family 1 plus the two new one-person families.
    EXPECT_EQ(RunService<TProntuario>(provider_),
              "Prontuarios: 3 - Registro(s) Convertido(s)! (responsáveis definidos: 0, profissionais: 0, "
              "famílias de uma pessoa: 2, prontuários físicos: 0)");
    // Each new family is active with its person as reference, an active dwelling of kind 0 and
    // housing kind 1, and a case record. All of them are dated from the person's registration date
    // or, when it is null, the run's day.
    EXPECT_EQ(Web("select fam.id_fam, fam.codigo_fam, fam.data_cadastro_fam, fam.ativa_fam, fpe.id_pes_fpe, "
                  "fpe.referencia_fpe, fpe.dta_ini_fpe, dom.ativo_dom, dom.tipo_dom, dom.tipo_moradia_dom, "
                  "dom.datacadastro_dom, pro.tipo_pro, pro.status_pro, pro.data_pro from qor_familia fam "
                  "join qor_familia_pessoa fpe on fpe.id_fam_fpe = fam.id_fam "
                  "join qor_familia_domicilio fdm on fdm.id_fam_fdm = fam.id_fam "
                  "join qor_domicilio dom on dom.id_dom = fdm.id_dom_fdm "
                  "join qor_prontuario pro on pro.id_fam_pro = fam.id_fam order by fam.id_fam"),
              (Rows{{"2", "F000000002", today, "S", "3", "S", today, "S", "0", "1", today, "0", "0", today},
                    {"3", "F000000003", "2015-07-08", "S", "4", "S", "2015-07-08", "S", "0", "1", "2015-07-08", "0",
                     "0", "2015-07-08"}}));
}

TEST_F(Prontuario, PhysicalCaseFilesOfConvertedFamilies) {
    WebFamily(1, 10);
    WebFamily(2, 11);
    WebExec({"insert into qor_unidades (id_uni, nome_uni, sigla_uni) values (3, 'CRAS Norte', '7')",
             "insert into qor_unidades (id_uni, nome_uni, sigla_uni) values (4, 'CRAS Sul', '8')"});
    Family(10);
    Family(11);
    Family(12);
    // ' 0042' keeps its leading space in the expected rows, while the all-blank code becomes
    // empty.
    Desktop({"update familia set cd_familia = ' 0042' where id_familia = 10",
             "update familia set cd_familia = '   ' where id_familia = 11",
             "insert into prontuario_fisico values (7, 10, 'Arquivo 1, gaveta 2')",
             "insert into prontuario_fisico values (8, 10, ' ')",
             "insert into prontuario_fisico values (99, 10, 'Arquivo morto')",
             "insert into prontuario_fisico values (7, 11, null)",
             "insert into prontuario_fisico values (7, 12, 'Arquivo 3')"});  // family not converted
    EXPECT_NE(RunService<TProntuario>(provider_), "");
    // Unit sigla 99 matches no unit and is written with unit 0; blank and null locations become
    // empty.
    EXPECT_EQ(Web("select id_uni_spf, id_fam_spf, prontuario_spf, localizacao_spf from qor_prontuario_fisico "
                  "order by id_fam_spf, id_uni_spf"),
              (Rows{{"0", "1", " 0042", "Arquivo morto"},
                    {"3", "1", " 0042", "Arquivo 1, gaveta 2"},
                    {"4", "1", " 0042", ""},
                    {"3", "2", "", ""}}));
}

// The constraint makes the case-record insert fail. The service throws, and the reference it would
// have set on member 2 is undone with it.
TEST_F(Prontuario, AFailingStepFailsTheServiceAndLeavesNothing) {
    WebFamily(1, 10);
    Member(1, 2, "'N'");
    WebExec({"alter table qor_prontuario add constraint pro_data check (data_pro > '2019-01-01')"});
    EXPECT_THROW(RunService<TProntuario>(provider_), db::Error);
    EXPECT_EQ(References(), (Rows{{"1", "2", "N", ""}}));
    EXPECT_TRUE(Web("select * from qor_prontuario").empty());
}

}  // namespace
}  // namespace qor
