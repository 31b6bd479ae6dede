/*
 * Tests the benefit and project services, which share the programme table qor_progra_beneficio,
 * over web rows from SetUp and desktop rows that each test adds through the helpers. Benefits are
 * numbered first, from the highest desktop id down, and projects continue that numbering, so
 * TBeneficio runs before TProjeto wherever both are used. Each grant becomes a concession with one
 * item. Project participants become person rows with a quota per project and one annotation each.
 * The tests also pin the mapping of statuses, notes, eligibility columns and cut descriptions, and
 * check that a refused row leaves nothing of its service.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "db/error.h"
#include "services/beneficio.h"
#include "services/projeto.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using test::RunService;
using Rows = test::TextRows;

// Desktop benefits and projects over web rows as the services before them
// leave them: the conversion person and professional, persons with families
// and case records, a unit and a professional, inserted directly.
class Beneficio : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // Web person 2 comes from desktop person 100 and belongs to family 8 with case record 12,
        // while person 3 comes from desktop person 101 with neither. Grants reach web professional
        // 2 through desktop professional 50, and unit 6 carries desktop unit 7 in its sigla.
        WebPersons({{1, std::nullopt, -1, -1}, {2, 100, std::nullopt, 10}, {3, 101, std::nullopt, 0},
                    {4, 500, 50, -1}});
        WebExec({"insert into qor_profissional (id_prf, id_pes_prf, perfil_prf) values (1, 1, 1)",
                 "insert into qor_profissional (id_prf, id_pes_prf, perfil_prf) values (2, 4, 1)",
                 "insert into qor_unidades (id_uni, nome_uni, sigla_uni) values (6, 'CRAS Norte', '7')",
                 // Person 100's family and its case record; person 101 has neither.
                 "insert into qor_familia (id_fam, codigo_fam, id_dskp) values (8, 'F000000008', 10)",
                 "insert into qor_familia_pessoa (id_fam_fpe, id_pes_fpe, referencia_fpe) values (8, 2, 'S')",
                 "insert into qor_prontuario (id_pro, id_fam_pro, tipo_pro) values (12, 8, 0)"});
    }

    // Inserts a desktop benefit named 'Benefício AId'; the other arguments are SQL literals, NULL
    // by default.
    void Benefit(int AId, const std::string& ATipo = "NULL", const std::string& AAtivo = "NULL",
                 const std::string& ASuas = "NULL", const std::string& AObservacao = "NULL") {
        Desktop({fmt::format("insert into beneficio (id_beneficio, descricao, tipo, flag_ativo, tipo_suas, observacao) "
                             "values ({0}, 'Benefício {0}', {1}, {2}, {3}, {4})",
                             AId, ATipo, AAtivo, ASuas, AObservacao)});
    }
    // A grant asked for on day ADia of January 2024 (which tells the rows apart).
    void Grant(int AId, int ABenefit, int ADia, const std::string& APessoa = "100", const std::string& AUnidade = "7",
               const std::string& AProfissional = "50", const std::string& AValor = "10.5",
               const std::string& AQuantidade = "NULL", const std::string& AStatus = "NULL",
               const std::string& ANota = "NULL", const std::string& AParecer = "NULL") {
        // A grant is received on day ADia of February and asked for on day ADia of January at
        // 08:30; the expected rows show the first as the concession's date and the second as the
        // item's start.
        Desktop({fmt::format("insert into beneficio_pessoa (id, id_beneficio, id_pessoa, id_unidade, id_profissional, "
                             "valor, quantidade, id_status, observacao, parecer, dt_recebeu, dt_solicitacao) values "
                             "({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, '2024-02-{:02}', '2024-01-{:02} 08:30')",
                             AId, ABenefit, APessoa, AUnidade, AProfissional, AValor, AQuantidade, AStatus, ANota,
                             AParecer, ADia, ADia)});
    }
    void Project(int AId, const std::string& AColumns, const std::string& AValues) {
        // AColumns and AValues are appended after the name with a leading comma only when
        // non-empty, so Project(id, "", "") inserts just the id and 'Projeto id'.
        Desktop({fmt::format("insert into projeto (id_projeto, projeto{}) values ({}, 'Projeto {}'{})",
                             AColumns.empty() ? "" : ", " + AColumns, AId, AId, AValues.empty() ? "" : ", " + AValues)});
    }
    void Participant(int AProject, const std::string& APessoa, const std::string& AInicio,
                     const std::string& AFim = "NULL", const std::string& AUnidade = "7",
                     const std::string& AEspera = "NULL") {
        // Every argument but AProject is an SQL literal; a NULL AInicio gives a participation
        // without a start.
        Desktop({fmt::format("insert into projeto_familia_pessoa (id_projeto, id_pessoa, dt_inicio, dt_fim, "
                             "id_unidade, flag_espera) values ({}, {}, {}, {}, {}, {})",
                             AProject, APessoa, AInicio, AFim, AUnidade, AEspera)});
    }
};

TEST_F(Beneficio, ProgrammesAreNumberedFromTheHighestIdDown) {
    // A description of 151 characters, the last three accented.
    Benefit(3, "'FAMILIAR'", "NULL", "1", "'" + std::string(148, 'x') + "çãé'");
    Benefit(5, "'familiar'", "'N'", "2", "'curta'");
    Benefit(9, "'INDIVIDUAL'", "'S'", "3");
    // By descending desktop id, benefit 9 becomes programme 1, benefit 5 becomes 2 and benefit 3
    // becomes 3.
    EXPECT_EQ(RunService<TBeneficio>(provider_), "Beneficios: 3 - Registro(s) Convertido(s)!");
    // Traced per row: the observation is cut to 150 characters, not bytes, so the kept tail is
    // 'xçã'. A null observation gives an empty description, and FAMILIAR in either case gives
    // tipodestino 1. A null active flag reads as 'S'. tipo_suas 1 and 2 give classification 2 and
    // 3, while 3 gives none.
    EXPECT_EQ(Web("select id_pbn, id_dskp, nome_pbn, char_length(descricao_pbn), right(descricao_pbn, 3), tipo_pbn, "
                  "tipodestino_pbn, esfera_pbn, ativo_pbn, computorendapercapta_pbn, classificacao_pbn, "
                  "limite_idade_pbn || limite_sexo_pbn || limite_renda_pbn || exclusivo_pbn || familiar_pbn || "
                  "responsavel_pbn, id_pbn_pbn from qor_progra_beneficio order by id_pbn"),
              (Rows{{"1", "9", "Benefício 9", "0", "", "0", "0", "0", "S", "S", "", "NNNNNN", ""},
                    {"2", "5", "Benefício 5", "5", "rta", "0", "1", "0", "N", "S", "3", "NNNNNN", ""},
                    {"3", "3", "Benefício 3", "150", "xçã", "0", "1", "0", "S", "S", "2", "NNNNNN", ""}}));
    // A city with benefits but no grants reserves no concession id.
    EXPECT_TRUE(Web("select * from qor_prograbene_concessao").empty());
    EXPECT_EQ(NextIdentity("qor_prograbene_concessao", "id_pbc", "id_uni_pbc"), "1");
}

TEST_F(Beneficio, GrantsBecomeConcessionsWithOneItem) {
    Benefit(2);
    Benefit(4);
    Grant(1, 2, 1);                                       // known person, unit and professional
    Grant(2, 999, 2);                                     // of a benefit the desktop no longer holds
    Grant(3, 4, 3, "101", "8", "NULL", "NULL", "2.5");    // unknown unit, no professional: a quantity
    Grant(4, 4, 4, "777", "NULL", "99", "NULL", "NULL");  // unknown person and professional; no value or quantity
    Grant(5, 2, 5, "500");                                // a professional's desktop id is no person's
    // The count is of benefits, not grants: two programmes.
    EXPECT_EQ(RunService<TBeneficio>(provider_), "Beneficios: 2 - Registro(s) Convertido(s)!");
    // Five grants reserve 1 to 5: benefit 2 (programme 2) takes 5 and 4,
    // benefit 4 (programme 1) 3 and 2; the orphan's id 1 stays unused.
    EXPECT_EQ(Web("select pbc.id_pbc, pbc.id_uni_pbc, pbc.id_pes_pbc, pbc.data_pbc, pbc.excluido_pbc, pbc.id_fam_pbc, "
                  "pbi.id_pbn_pbi, pbi.dta_ini_pbi, pbi.valorouqtd_pbi, pbi.id_prf_pbi from qor_prograbene_concessao "
                  "pbc join qor_prograbene_conce_itens pbi on pbi.id_pbc_pbi = pbc.id_pbc order by pbc.id_pbc desc"),
              (Rows{{"5", "6", "2", "2024-02-01 00:00:00", "N", "8", "2", "2024-01-01 08:30:00", "10.50", "2"},
                    {"4", "6", "0", "2024-02-05 00:00:00", "N", "", "2", "2024-01-05 08:30:00", "10.50", "2"},
                    {"3", "0", "3", "2024-02-03 00:00:00", "N", "", "1", "2024-01-03 08:30:00", "2.50", "1"},
                    {"2", "0", "0", "2024-02-04 00:00:00", "N", "", "1", "2024-01-04 08:30:00", "0.00", ""}}));
}

TEST_F(Beneficio, StatusAndObservationOfTheItems) {
    Desktop({"insert into status (id_status, de_status) values (1, 'CONCEDIDO')",
             "insert into status (id_status, de_status) values (2, 'A CONCEDER')",
             "insert into status (id_status, de_status) values (3, 'CANCELADO')",
             "insert into status (id_status, de_status) values (4, 'SUSPENSO')",
             "insert into status (id_status, de_status) values (5, 'NEGADO')",
             "insert into status (id_status, de_status) values (6, 'Concedido')",
             "insert into status (id_status, de_status) values (7, 'OUTRO')"});
    Benefit(1);
    const struct {
        std::string status, nota, parecer;
        Rows expected;  // status_pbi, observacao_pbi
    } cases[] = {
        {"1", "'nota'", "'parecer'", {{"1", "nota\r\nparecer"}}},
        {"2", "'nota'", "NULL", {{"0", "nota"}}},
        {"3", "NULL", "'parecer'", {{"2", "parecer"}}},
        {"4", "''", "'parecer'", {{"2", "parecer"}}},
        {"5", "NULL", "NULL", {{"2", ""}}},
        {"6", "'nota'", "''", {{"0", "nota"}}},
        {"7", "NULL", "NULL", {{"0", ""}}},
        {"NULL", "NULL", "NULL", {{"0", ""}}},
        {"99", "NULL", "NULL", {{"0", ""}}},
    };
    // Each case is a grant on its own day, so the check below finds its item by the day of
    // dta_ini_pbi.
    int dia = 0;
    for (const auto& c : cases) {
        ++dia;
        Grant(dia, 1, dia, "100", "7", "50", "1", "NULL", c.status, c.nota, c.parecer);
    }
    EXPECT_EQ(RunService<TBeneficio>(provider_), "Beneficios: 1 - Registro(s) Convertido(s)!");
    dia = 0;
    for (const auto& c : cases) {
        ++dia;
        EXPECT_EQ(Web(fmt::format("select status_pbi, coalesce(observacao_pbi, '') from qor_prograbene_conce_itens "
                                  "where extract(day from dta_ini_pbi) = {}",
                                  dia)),
                  c.expected)
            << "status " << c.status << ", note " << c.nota << ", opinion " << c.parecer;
    }
    // With nothing to write, the observation stays null rather than empty.
    EXPECT_TRUE(Web("select * from qor_prograbene_conce_itens where observacao_pbi = ''").empty());
}

// A row the web database refuses is named by its desktop record, and the
// service's web transaction leaves nothing behind.
TEST_F(Beneficio, ARefusedRowNamesItsDesktopRecordAndNothingStays) {
    // Widening the desktop columns lets the desktop hold a 2101-character note and a 101-character
    // project name, both of which the web columns refuse.
    Desktop({"alter table beneficio_pessoa alter observacao type varchar(3000)",
             "alter table projeto alter projeto type varchar(150)"});
    Benefit(1);
    Grant(6, 1, 1);
    Grant(7, 1, 2, "100", "7", "50", "1", "NULL", "NULL", "'" + std::string(2101, 'n') + "'");
    Project(3, "", "");
    // The helper always names the project 'Projeto 3', so the long name has to come through an
    // update.
    Desktop({"update projeto set projeto = '" + std::string(101, 'p') + "' where id_projeto = 3"});
    // Each run must throw a db::Error naming the web table, the column and the desktop record that
    // failed.
    const std::pair<std::function<std::string()>, std::string> cases[] = {
        {[&] { return RunService<TBeneficio>(provider_); },
         "qor_prograbene_conce_itens, column OBSERVACAO_PBI, desktop grant 7"},
        {[&] { return RunService<TProjeto>(provider_); }, "qor_progra_beneficio, column NOME_PBN, desktop project 3"},
    };
    for (const auto& [run, named] : cases) {
        try {
            run();
            ADD_FAILURE() << "accepted: " << named;
        } catch (const db::Error& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
    }
    // Benefit 1 itself converts without fault, yet its programme row is absent too: the failing
    // service leaves none of its rows.
    for (const char* table : {"qor_progra_beneficio", "qor_prograbene_concessao", "qor_prograbene_conce_itens",
                              "qor_prograbene_cotas", "qor_prograbene_pessoa", "qor_anotacao"})
        EXPECT_TRUE(Web(std::string("select * from ") + table).empty()) << table;
}

TEST_F(Beneficio, WithoutBenefitsNothingIsWritten) {
    // A grant of benefit 2 with no desktop benefits: nothing converts and no concession id is
    // taken.
    Grant(1, 2, 1);
    EXPECT_EQ(RunService<TBeneficio>(provider_), "Beneficios: 0 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Web("select * from qor_prograbene_concessao").empty());
    EXPECT_EQ(NextIdentity("qor_prograbene_concessao", "id_pbc", "id_uni_pbc"), "1");
    // With no projects either, TProjeto writes no programme row.
    EXPECT_EQ(RunService<TProjeto>(provider_), "Projetos: 0 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Web("select * from qor_progra_beneficio").empty());
}

TEST_F(Beneficio, ProjectsFollowBenefitsInTheOneProgrammeNumbering) {
    Benefit(7);
    Benefit(8);
    Project(1, "id_beneficio", "8");
    Project(2, "id_beneficio", "999");
    Project(3, "", "");
    // Benefits 8 and 7 take programmes 1 and 2, and the projects then take 3 to 5, from the
    // highest desktop id down.
    EXPECT_EQ(RunService<TBeneficio>(provider_), "Beneficios: 2 - Registro(s) Convertido(s)!");
    EXPECT_EQ(RunService<TProjeto>(provider_), "Projetos: 3 - Registro(s) Convertido(s)!");
    // Project 1 points at benefit 8, and so at programme 1. Project 2's benefit 999 is unknown and
    // project 3 has none, so both leave id_pbn_pbn null. Projects keep no id_dskp.
    EXPECT_EQ(Web("select id_pbn, nome_pbn, id_dskp, id_pbn_pbn from qor_progra_beneficio order by id_pbn"),
              (Rows{{"1", "Benefício 8", "8", ""},
                    {"2", "Benefício 7", "7", ""},
                    {"3", "Projeto 3", "", ""},
                    {"4", "Projeto 2", "", ""},
                    {"5", "Projeto 1", "", "1"}}));
}

TEST_F(Beneficio, EligibilityRulesOfTheProjects) {
    const std::string colunas =
        "flag_familiar, flag_responsavel, flag_exclusivo, flag_freq_escolar, tipo, flag_sexo, idade_de, idade_ate, "
        "renda_de, renda_ate, flag_considerar_renda";
    // Traced through the cases: MUNICIPAL in either case gives esfera 0, Estadual 1 and FEDERAL 2,
    // empty or null give 3, and Intermunicipal gives none. 'F' and 'M' set the sex limit with sex
    // 1 and 0, while 'f' and 'X' set none. Consideration 'P', 'F' and 'C' give 0, 1 and 2, while
    // 'c' gives none.
    const struct {
        std::string valores;
        Rows expected;  // tipo, tipodestino, esfera, sexo limit and sex, age from/limit/to,
                        // income from/limit/to, consideration, exclusivo/familiar/responsavel
    } cases[] = {
        {"'N', 'N', 'S', 'N', 'MUNICIPAL', 'F', 10, 17, 0, 150.25, 'P'",
         {{"1", "0", "0", "S", "1", "10", "S", "17", "0.00", "S", "150.25", "0", "SNN"}}},
        {"'S', NULL, NULL, NULL, 'municipal', 'M', NULL, NULL, 12.5, NULL, 'F'",
         {{"1", "1", "0", "S", "0", "0", "", "", "12.50", "", "", "1", "NSN"}}},
        {"'N', 'S', 'N', 'N', 'Estadual', 'f', NULL, 60, NULL, NULL, 'C'",
         {{"1", "0", "1", "", "", "0", "S", "60", "0.00", "", "", "2", "NNS"}}},
        {"'N', 'N', 'N', 'S', 'FEDERAL', 'X', NULL, NULL, NULL, NULL, 'c'",
         {{"1", "0", "2", "", "", "0", "", "", "0.00", "", "", "", "NNN"}}},
        {"'N', 'N', 'N', 'N', '', NULL, NULL, NULL, NULL, NULL, NULL",
         {{"2", "0", "3", "", "", "0", "", "", "0.00", "", "", "", "NNN"}}},
        {"'s', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
         {{"2", "0", "3", "", "", "0", "", "", "0.00", "", "", "", "NsN"}}},
        {"NULL, NULL, NULL, NULL, 'Intermunicipal', NULL, NULL, NULL, NULL, NULL, NULL",
         {{"2", "0", "", "", "", "0", "", "", "0.00", "", "", "", "NNN"}}},
    };
    int id = 0;
    // Projects are numbered 1 to 7 in case order, so each check below finds its row by name.
    for (const auto& c : cases) Project(++id, colunas, c.valores);
    EXPECT_EQ(RunService<TProjeto>(provider_), fmt::format("Projetos: {} - Registro(s) Convertido(s)!", id));
    id = 0;
    // A null lower age gives 0, and an upper age sets the limit. A missing lower income gives
    // 0.00, and an upper income sets its limit. Flags are copied as written, so 's' stays 's' but
    // does not make tipodestino 1.
    for (const auto& c : cases) {
        EXPECT_EQ(Web(fmt::format("select tipo_pbn, tipodestino_pbn, esfera_pbn, limite_sexo_pbn, sexo_pbn, "
                                  "de_idade_pbn, limite_idade_pbn, ate_idade_pbn, de_renda_pbn, limite_renda_pbn, "
                                  "ate_renda_pbn, considera_renda_pbn, exclusivo_pbn || familiar_pbn || "
                                  "responsavel_pbn from qor_progra_beneficio where nome_pbn = 'Projeto {}'",
                                  ++id)),
                  c.expected)
            << c.valores;
    }
    // ativo_pbn is 'S' and computorendapercapta_pbn is 'N' for every project, whatever its
    // columns.
    EXPECT_EQ(Web("select distinct ativo_pbn, computorendapercapta_pbn from qor_progra_beneficio"),
              (Rows{{"S", "N"}}));
}

TEST_F(Beneficio, QuotasParticipationsAndTheirNotes) {
    Project(1, "n_participantes, dias_vigencia", "30, 10");     // places and participants
    Project(2, "n_participantes, dias_vigencia", "5, NULL");    // participants, no validity days
    Project(3, "n_participantes, dias_vigencia", "12, 90");     // places, no participants
    Project(4, "n_participantes, dias_vigencia", "0, 10");      // no places
    Participant(1, "100", "'2024-03-10'", "'2024-05-01'", "7", "'S'");
    Participant(1, "777", "'2024-02-20'", "NULL", "8");
    Participant(999, "100", "'2024-01-01'");                    // of a project the desktop no longer holds
    Participant(2, "101", "NULL", "NULL", "NULL");
    Participant(2, "100", "'2023-12-31'", "NULL", "7", "'N'");
    // Four projects convert; the orphan participation does not add to the count.
    EXPECT_EQ(RunService<TProjeto>(provider_), "Projetos: 4 - Registro(s) Convertido(s)!");

    // Project 4, with 0 places, gets no quota. A quota starts at the earliest participation start
    // and ends that many dias_vigencia later, so 2024-02-20 plus 10 days gives 2024-03-01. Without
    // days or participants the dates stay empty, and project 2 skips participant 101's null start.
    EXPECT_EQ(Web("select pbn.nome_pbn, pbo.quantidade_pbo, pbo.porunidade_pbo, pbo.periodicidade_pbo, "
                  "pbo.vigencia_inicio_pbo, pbo.vigencia_fim_pbo from qor_prograbene_cotas pbo join "
                  "qor_progra_beneficio pbn on pbn.id_pbn = pbo.id_pbn_pbo order by pbn.nome_pbn"),
              (Rows{{"Projeto 1", "30", "N", "8", "2024-02-20", "2024-03-01"},
                    {"Projeto 2", "5", "N", "8", "2023-12-31", ""},
                    {"Projeto 3", "12", "N", "8", "", ""}}));
    // Five participant rows reserve 1 to 5; the orphan's id 1 stays unused.
    EXPECT_EQ(Web("select pbp.id_pbp, pbn.nome_pbn, pbp.id_pes_pbp, pbp.espera_pbp, pbp.status_pbp, pbp.dta_ini_pbp, "
                  "pbp.dta_fim_pbp, pbp.id_uni_pbp, ano.id_pro_ano, ano.tipo_ano, ano.data_ano from "
                  "qor_prograbene_pessoa pbp join qor_progra_beneficio pbn on pbn.id_pbn = pbp.id_pbn_pbp join "
                  "qor_anotacao ano on ano.id_pbp_ano = pbp.id_pbp order by pbp.id_pbp desc"),
              (Rows{{"5", "Projeto 1", "2", "S", "5", "2024-03-10 00:00:00", "2024-05-01 00:00:00", "6", "12", "2",
                     "2024-03-10 00:00:00"},
                    {"4", "Projeto 1", "0", "N", "5", "2024-02-20 00:00:00", "", "", "", "2", "2024-02-20 00:00:00"},
                    {"3", "Projeto 2", "3", "N", "0", "", "", "", "", "2", "1899-12-30 00:00:00"},
                    {"2", "Projeto 2", "2", "N", "5", "2023-12-31 00:00:00", "", "6", "12", "2",
                     "2023-12-31 00:00:00"}}));
    // Each converted participation has one annotation of type 2, with the participation's case
    // record and its start as the date. A start gives status 5, while a null start gives status 0
    // and the date 1899-12-30. A null waiting flag reads 'N'. Unknown persons become 0 and unknown
    // units null. The orphan adds none, which leaves four.
    EXPECT_EQ(Web("select count(*) from qor_anotacao"), (Rows{{"4"}}));
}

TEST_F(Beneficio, AProjectDescriptionLongerThanTheColumnIsCut) {
    // The column is widened so the desktop can hold 1001 characters, against the web column's
    // 1000.
    Desktop({"alter table projeto alter descricao type varchar(1200)"});
    Project(1, "descricao", "'" + std::string(998, 'd') + "çãé'");
    Project(2, "descricao", "'" + std::string(1000, 'e') + "'");
    // Project 1's 1001 characters are cut and end in 'çã', counted as characters, not bytes.
    // Project 2's exactly 1000 are kept whole, so the message counts one cut.
    EXPECT_EQ(RunService<TProjeto>(provider_),
              "Projetos: 2 - Registro(s) Convertido(s)! (1 descrição(ões) cortada(s) em 1000 caracteres)");
    EXPECT_EQ(Web("select nome_pbn, char_length(descricao_pbn), right(descricao_pbn, 2) from qor_progra_beneficio "
                  "order by nome_pbn"),
              (Rows{{"Projeto 1", "1000", "çã"}, {"Projeto 2", "1000", "ee"}}));
}

}  // namespace
}  // namespace qor
