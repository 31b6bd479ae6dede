/*
 * Unit tests for the appointment service and the monthly-report follow-up service, run against
 * fixture desktop and web databases. Each fixture's SetUp builds units, persons and families. Each
 * test then inserts desktop rows, runs one service and compares its message and the web rows it
 * wrote. The RMA fixture adds a Participation helper that inserts a desktop family, a person and a
 * project participation in one call. Its tests cover one follow-up per family and unit, the
 * attendance each follow-up creates and its numbering, unit types with trailing blanks, the cutoff
 * at the run's day, and skipped families.
 */
#include <gtest/gtest.h>

#include "attendance_fixture.h"
#include "services/agendamento.h"
#include "services/rma.h"

namespace qor {
namespace {

using test::RunService;
using Rows = test::TextRows;

class Agendamento : public test::AttendanceFixture {
protected:
    // In the expectations below, desktop unit 10 becomes web unit 1 and desktop professional 7
    // becomes web professional 5. Desktop person 100 becomes web person 2, whose notes go to case
    // record 31; desktop person 101 becomes web person 3, which has no case record.
    void SetUp() override {
        AttendanceFixture::SetUp();
        Unit(1, 10, 0);
        Unit(2, 20, 0);
        Professional(5, 50, 7);
        Person(2, 100, 31);
        Person(3, 101);
        // Family 900 has two responsible persons and family 901 has none; the visit test relies on
        // both.
        Desktop({"insert into atendimento_motivo values (1, 'Cadastro')", "insert into visita_motivo values (1, 'Visita')",
                 "insert into familia (id_familia) values (900)", "insert into familia (id_familia) values (901)",
                 "insert into pessoa (id_pessoa, id_familia, flag_responsavel) values (100, 900, 'S')",
                 "insert into pessoa (id_pessoa, id_familia, flag_responsavel) values (101, 900, 'S')",
                 "insert into pessoa (id_pessoa, id_familia, flag_responsavel) values (102, 901, 'N')"});
    }
    std::string Run() { return RunService<TAgendamento>(provider_); }
};

// Times move three hours later: 14:00 becomes 17:00, and 22:00 becomes 01:00 of the next day. Each
// appointment ends five minutes after its start. 'S' gives status 1 and 'N' status 0, and a null
// professional falls back to web professional 1.
TEST_F(Agendamento, StartsThreeHoursLaterAndEndsFiveMinutesAfter) {
    Desktop({"insert into agenda_atendimento values (1, 10, 100, 7, 1, '2024-03-01', '14:00', 'S', 'obs', null)",
             "insert into agenda_atendimento values (2, 10, 100, null, 1, '2024-03-01', '22:00', 'N', null, null)"});
    EXPECT_EQ(Run(), "Agendamentos: 2 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select id_agd, id_cnv, descricao_agd, status_agd, tipo_agd, id_uni_agd, id_prf_agd, id_prf_criou_agd, "
                  "dt_inicio_agd, dt_fim_agd, data_agd from qor_agenda order by id_agd"),
              (Rows{{"1", "1", "Cadastro", "1", "0", "1", "5", "5", "2024-03-01 17:00:00",
                     "2024-03-01 17:05:00", "2024-03-01 17:00:00"},
                    {"2", "2", "Cadastro", "0", "0", "1", "1", "1", "2024-03-02 01:00:00",
                     "2024-03-02 01:05:00", "2024-03-02 01:00:00"}}));
    // The person and its case record's note.
    EXPECT_EQ(Web("select id_agd_agp, id_pes_agp, principal_agp from qor_agenda_pessoa order by 1"),
              (Rows{{"1", "2", "S"}, {"2", "2", "S"}}));
    // Notes have type 3 and are dated at midnight of the appointment's desktop day.
    EXPECT_EQ(Web("select id_agd_ano, id_pro_ano, tipo_ano, data_ano from qor_anotacao order by 1"),
              (Rows{{"1", "31", "3", "2024-03-01 00:00:00"}, {"2", "31", "3", "2024-03-01 00:00:00"}}));
    // The identity continues past the highest id written, 2.
    EXPECT_EQ(NextIdentity("qor_agenda", "id_agd", "descricao_agd"), "3");
}

// Web ids follow desktop id, with the attendance before the visit of the same id: attendance 3
// becomes 1, attendance 7 becomes 2, visit 7 becomes 3 and visit 8 becomes 4.
TEST_F(Agendamento, AttendanceAndVisitAppointmentsOfOneIdAreAdjacentAndOnePerDesktopAppointment) {
    Desktop({"insert into agenda_atendimento values (7, 10, 101, 7, 1, '2024-03-01', '08:00', 'N', null, null)",
             "insert into agenda_atendimento values (3, 10, 999, 7, 77, '2024-03-01', '08:00', 'N', null, null)",
             // Two responsible persons: one appointment, with the lowest of them.
             "insert into agenda_visita values (7, 10, 900, 101, 7, 7, 1, '2024-03-02', '09:00', 'N', null, null)",
             // No responsible person: the requester.
             "insert into agenda_visita values (8, 10, 901, 101, 7, null, 1, '2024-03-02', '09:00', 'N', null, null)"});
    EXPECT_EQ(Run(), "Agendamentos: 4 - Registro(s) Convertido(s)!");
    // Appointment 3 has an unknown motive (kept, without description) and a
    // person that was not converted (person 0, note without case record).
    EXPECT_EQ(Web("select a.id_agd, a.tipo_agd, a.descricao_agd, p.id_pes_agp, n.id_pro_ano from qor_agenda a "
                  "join qor_agenda_pessoa p on p.id_agd_agp = a.id_agd join qor_anotacao n on n.id_agd_ano = a.id_agd "
                  "order by a.id_agd"),
              (Rows{{"1", "0", "", "0", ""},
                    {"2", "0", "Cadastro", "3", ""},
                    {"3", "1", "Visita", "2", "31"},
                    {"4", "1", "Visita", "3", ""}}));
    // Only visit 7 names a second professional, so only web appointment 3 has a row here.
    EXPECT_EQ(Web("select id_agd_apr, id_prf_apr from qor_agenda_profissional"), (Rows{{"3", "5"}}));
}

// Attendances 40 and 41 share one conversion id but sit at different units. The visit at desktop
// unit 20, which is web unit 2, must pick 41. It takes professional 5, whose tipo_apf is 0, not
// professional 9.
TEST_F(Agendamento, LinkedToTheIndividualAttendanceAtTheSameUnit) {
    WebExec({"insert into qor_atendimentos (id_ate, id_uni_ate, id_cnv, metodo_ate) values (40, 1, 1000057, 'I')",
             "insert into qor_atendimentos (id_ate, id_uni_ate, id_cnv, metodo_ate) values (41, 2, 1000057, 'I')",
             "insert into qor_atendimentos (id_ate, id_uni_ate, id_cnv, metodo_ate) values (42, 1, 12, 'C')",
             "insert into qor_atendimentos_profis (id_ate_apf, id_prf_apf, tipo_apf) values (41, 9, 1)",
             "insert into qor_atendimentos_profis (id_ate_apf, id_prf_apf, tipo_apf) values (41, 5, 0)"});
    // The last column links the appointment to a desktop attendance; null leaves the web link
    // empty.
    Desktop({"insert into agenda_visita values (1, 20, 900, null, 7, null, 1, '2024-03-02', '09:00', 'S', null, 57)",
             // Led to group attendance 12: no individual attendance.
             "insert into agenda_atendimento values (2, 10, 100, 7, 1, '2024-03-01', '08:00', 'N', null, 12)"});
    // Only the written rows matter here, so the message is not checked.
    Run();
    EXPECT_EQ(Web("select id_agd, id_ate_agd, id_prf_ate_agd from qor_agenda order by 1"),
              (Rows{{"1", "41", "5"}, {"2", "", ""}}));
}

TEST_F(Agendamento, EmptySourceWritesNothing) {
    EXPECT_EQ(Run(), "Agendamentos: 0 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select count(*) from qor_agenda"), (Rows{{"0"}}));
}

// Unit's third argument marks the kind shown in the comments: 0 for a reference centre, 1 for a
// specialised centre. Desktop unit 40 has no web unit and a lower-case type.
class RMA : public test::AttendanceFixture {
protected:
    void SetUp() override {
        AttendanceFixture::SetUp();
        Unit(1, 10, 0);  // reference centre
        Unit(2, 20, 0);  // reference centre
        Unit(3, 30, 1);  // specialised centre
        Desktop({"insert into unidade (id_unidade, tipo) values (10, 'CRAS')",
                 "insert into unidade (id_unidade, tipo) values (20, 'CRAS')",
                 "insert into unidade (id_unidade, tipo) values (30, 'CREAS')",
                 "insert into unidade (id_unidade, tipo) values (40, 'cras')",
                 "insert into projeto (id_projeto, tipo_suas) values (1, 1)",
                 "insert into projeto (id_projeto, tipo_suas) values (2, 2)"});
        // Web families 71 and 72 from desktop families 700 and 701, each with
        // its reference person and case record.
        for (const auto& [fam, dskp, pes] : {std::tuple{71, 700, 20}, std::tuple{72, 701, 21}}) {
            Person(pes, pes * 10, fam);
            // id_dskp ties each web family to its desktop family, and the update makes the person
            // the family's reference member.
            WebExec({Fmt("update qor_familia set id_dskp = {} where id_fam = {}", dskp, fam),
                     Fmt("update qor_familia_pessoa set referencia_fpe = 'S' where id_fam_fpe = {}", fam)});
        }
    }
    // Person APessoa of desktop family AFamilia in project AProjeto at unit AUnidade.
    void Participation(int APessoa, int AFamilia, int AProjeto, int AUnidade, const std::string& AInicio,
                       const std::string& AEspera = "null") {
        // The update-or-insert statements let several participations share a family or person
        // without duplicate errors. AInicio and AEspera go into the SQL as written, so callers
        // pass quoted literals or expressions such as current_date + 1.
        Desktop({Fmt("update or insert into familia (id_familia) values ({}) matching (id_familia)", AFamilia),
                 Fmt("update or insert into pessoa (id_pessoa, id_familia) values ({}, {}) matching (id_pessoa)",
                     APessoa, AFamilia),
                 Fmt("insert into projeto_familia_pessoa (id_projeto, id_pessoa, dt_inicio, id_unidade, flag_espera) "
                     "values ({}, {}, {}, {}, {})",
                     AProjeto, APessoa, AInicio, AUnidade, AEspera)});
    }
    std::string Run() { return RunService<TRMA>(provider_); }
};

TEST_F(RMA, OneFollowUpPerFamilyAndUnitDatedByTheEarliestStart) {
    // After this restart the next attendance gets id 51, as the expectations below show.
    WebExec({"alter table qor_atendimentos alter column id_ate restart with 50"});
    // Persons 1 to 3 start in March, February and January at one unit, giving one follow-up dated
    // by the earliest start, 2024-01-01.
    for (int pessoa : {1, 2, 3}) Participation(pessoa, 700, 1, 10, Fmt("'2024-0{}-01'", 4 - pessoa));
    // The same family at another unit gets a second, separate follow-up.
    Participation(4, 700, 1, 20, "'2024-05-01'");
    // Ignored: starting in the future, on the waiting list, lower-case unit type.
    Participation(5, 701, 1, 10, "current_date + 1");
    Participation(6, 701, 1, 10, "'2024-01-01'", "'S'");
    Participation(7, 701, 1, 40, "'2024-01-01'");
    // PAEFI counts whatever its dates, and the web unit type names it.
    Participation(8, 701, 2, 30, "current_date + 30", "'S'");
    EXPECT_EQ(Run(), "Familias em Acompanhamentos: 3 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select pun.id_pro_pun, pun.id_uni_pun, pun.dta_inicio_pun, pun.status_pun from qor_prontuario_unidades pun "
                  "order by pun.id_pun"),
              (Rows{{"71", "1", "2024-01-01 00:00:00", "0"},
                    {"71", "2", "2024-05-01 00:00:00", "0"},
                    {"72", "3", Web("select cast(current_date + 30 as timestamp) from rdb$database")[0][0], "0"}}));
    // Each follow-up creates one attendance with the family's reference person, professional 1 and
    // a note to the case record. The attendance is named after the project kind.
    EXPECT_EQ(Web("select ate.id_ate, ate.id_uni_ate, ate.id_aac_ate, ate.nome_ate, ape.id_pes_ape, apf.id_prf_apf, "
                  "ano.id_pro_ano from qor_atendimentos ate join qor_atendimentos_pessoas ape on ape.id_ate_ape = ate.id_ate "
                  "join qor_atendimentos_profis apf on apf.id_ate_apf = ate.id_ate join qor_anotacao ano on "
                  "ano.id_ate_ano = ate.id_ate order by ate.id_ate"),
              (Rows{{"51", "1", "10", "PAIF ACOMPANHAMENTO", "20", "1", "71"},
                    {"52", "2", "10", "PAIF ACOMPANHAMENTO", "20", "1", "71"},
                    {"53", "3", "3", "PAEFI ACOMPANHAMENTO", "21", "1", "72"}}));
    // Three attendances were written, so the identity ends one past 53.
    EXPECT_EQ(NextIdentity("qor_atendimentos", "id_ate", "nome_ate"), "54");
}

// Expected order: unit 10 (web 1) first, then unit 5 (web 4) with family 700 before 701, each
// dated by its own start.
TEST_F(RMA, NumberedInTheOrderOfTheDesktopUnitsThenByFamily) {
    // Unit 5 comes last in the desktop's unit list, though its id is the lowest.
    Unit(4, 5, 0);
    Desktop({"insert into unidade (id_unidade, tipo) values (5, 'CRAS')"});
    WebExec({"alter table qor_atendimentos alter column id_ate restart with 50"});
    Participation(1, 701, 1, 5, "'2024-01-01'");
    Participation(2, 700, 1, 5, "'2024-02-01'");
    Participation(3, 701, 1, 10, "'2024-03-01'");
    EXPECT_EQ(Run(), "Familias em Acompanhamentos: 3 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select ate.id_ate, ate.id_uni_ate, ape.id_pes_ape, ate.data_ate from qor_atendimentos ate "
                  "join qor_atendimentos_pessoas ape on ape.id_ate_ape = ate.id_ate order by ate.id_ate"),
              (Rows{{"51", "1", "21", "2024-03-01 00:00:00"},
                    {"52", "4", "20", "2024-02-01 00:00:00"},
                    {"53", "4", "21", "2024-01-01 00:00:00"}}));
}

// The desktop's SQL reads "CRAS " as 'CRAS', and so do the phases; case and
// leading blanks still tell another type.
TEST_F(RMA, UnitTypesCountWithoutTheirTrailingBlanks) {
    // One unit per case; acompanhada says whether a follow-up is expected at it.
    struct Case {
        const char* tipo;
        int projeto;  // 1: PAIF, 2: PAEFI
        bool acompanhada;
    };
    const Case cases[] = {
        {"CRAS ", 1, true}, {"CRAS     ", 1, true}, {"CREAS ", 2, true}, {" CRAS", 1, false}, {"Creas ", 2, false},
    };
    // Each case uses the same number as its web id, desktop id and person id, so the expected list
    // can be rebuilt from the counter.
    int unidade = 50;
    for (const Case& c : cases) {
        Unit(unidade, unidade, 0);
        Desktop({Fmt("insert into unidade (id_unidade, tipo) values ({}, '{}')", unidade, c.tipo)});
        Participation(unidade, 700, c.projeto, unidade, "'2024-01-01'");
        ++unidade;
    }
    // Only the written rows are checked, not the message.
    Run();
    Rows expected;
    unidade = 50;
    for (const Case& c : cases) {
        if (c.acompanhada) expected.push_back({std::to_string(unidade)});
        ++unidade;
    }
    EXPECT_EQ(Web("select id_uni_pun from qor_prontuario_unidades order by id_uni_pun"), expected);
}

// A run started a second before midnight, days ago: a PAIF participation
// that started that day has not started before the run's day, whatever the
// clock says when the service runs.
TEST_F(RMA, PaifParticipationsCountWhenTheyStartedBeforeTheRunsDay) {
    // The cutoff is the run's day, 2024-03-01, so a start on 02-29 counts and a start on 03-01
    // does not.
    provider_.SetInicioDaConversao(db::DateTime::FromParts(2024, 3, 1, 23, 59, 59));
    Participation(1, 700, 1, 10, "'2024-02-29'");
    Participation(2, 701, 1, 10, "'2024-03-01'");
    EXPECT_EQ(Run(), "Familias em Acompanhamentos: 1 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select id_pro_pun, dta_inicio_pun from qor_prontuario_unidades"),
              (Rows{{"71", "2024-02-29 00:00:00"}}));
}

// Both participations are skipped. The message gives the skipped count in parentheses after the
// converted count of zero.
TEST_F(RMA, FamiliesWithoutCaseRecordOrUnitAreSkippedAndCounted) {
    WebExec({"alter table qor_atendimentos alter column id_ate restart with 50"});
    // Desktop family 799 has no web family, so it has no case record to follow up.
    Participation(1, 799, 1, 10, "'2024-01-01'");  // no web case record
    Desktop({"insert into unidade (id_unidade, tipo) values (60, 'CRAS')"});
    // Unit 60 is a desktop CRAS with no web unit.
    Participation(2, 700, 1, 60, "'2024-01-01'");  // unit not converted
    EXPECT_EQ(Run(), "Familias em Acompanhamentos: 0 - Registro(s) Convertido(s)! (2 acompanhamento(s) de família sem "
                     "prontuário ou de unidade não convertida, não convertido(s))");
    // No attendance is created for a skipped follow-up.
    EXPECT_EQ(Web("select count(*) from qor_atendimentos"), (Rows{{"0"}}));
    // Nothing written: the identity stays where it was.
    EXPECT_EQ(NextIdentity("qor_atendimentos", "id_ate", "nome_ate"), "51");
}

}  // namespace
}  // namespace qor
