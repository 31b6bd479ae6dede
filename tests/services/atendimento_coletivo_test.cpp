/*
 * Checks the group-attendance conversion. Fixture helpers write group sessions, participants,
 * helping professionals and photos into the desktop database. RunService runs TAtendimentoColetivo
 * and returns its summary line, and the assertions read the web and file-server results. They
 * cover attendances numbered down from the highest id, leaders and helpers, meetings, presences
 * and notes, where the meeting and presence identities stand afterwards, and photos stored as
 * files in one folder per attendance.
 */
#include <gtest/gtest.h>

#include "attendance_fixture.h"
#include "crypto/md5.h"
#include "services/atendimento_coletivo.h"

namespace qor {
namespace {

using Rows = test::TextRows;
using test::RunService;

class AtendimentoColetivo : public test::AttendanceFixture {
protected:
    // String arguments are spliced into the SQL as written, so text must carry its quotes and
    // "null" writes NULL. Every session gets motive 1 and the same date and time.
    void Group(int AUnidade, int AId, const std::string& AProfissional, const std::string& AObservacao,
               const std::string& AParecer, const std::string& ABloqueado = "null") {
        Desktop({Fmt("insert into atendimento_grupo (id_unidade, id_atendimento_grupo, id_profissional, "
                     "id_atendimento_motivo, data, hora, observacao, parecer, flag_bloqueado) values ({}, {}, {}, 1, "
                     "'2024-03-05', '09:30', {}, {}, {})",
                     AUnidade, AId, AProfissional, AObservacao, AParecer, ABloqueado)});
    }
    void Participant(int AUnidade, int AId, int APessoa, const std::string& APresente,
                     const std::string& AJustificativa = "null") {
        Desktop({Fmt("insert into atendimento_grupo_pessoa (id_unidade, id_atendimento_grupo, id_pessoa, "
                     "justificativa, flag_presente) values ({}, {}, {}, {}, {})",
                     AUnidade, AId, APessoa, AJustificativa, APresente)});
    }
    // The arguments come in the order id, unit, group, professional, but the format arguments
    // follow the column list, where the professional comes before the group.
    void Helper(int AId, int AUnidade, int AGrupo, int AProfissional) {
        Desktop({Fmt("insert into profissional_participante (id_prof_participante, id_unidade, id_profissional, "
                     "id_atendimento_grupo) values ({}, {}, {}, {})",
                     AId, AUnidade, AProfissional, AGrupo)});
    }
    // The photo bytes go through a blob parameter rather than spliced SQL, so binary content
    // arrives unchanged.
    void Photo(int AUnidade, int AId, const std::string& ABytes) {
        TQuery update(provider_.ConDesktop);
        update.SetSQL("update atendimento_grupo set foto1 = :foto where id_unidade = :u and id_atendimento_grupo = :a");
        update.ParamByName("foto").SetAsBlob(0, ABytes);
        update.ParamByName("u").SetAsInteger(AUnidade);
        update.ParamByName("a").SetAsInteger(AId);
        update.ExecSQL();
    }
};

TEST_F(AtendimentoColetivo, EmptySourceWritesNothing) {
    EXPECT_EQ(RunService<TAtendimentoColetivo>(provider_), "Atendimentos Coletivo: 0 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Web("select id_ate from qor_atendimentos").empty());
}

// The action code depends on the unit type and on whether there are participants: type 0 gives 3
// or 2, type 1 gives 20 or 19, type 2 gives 41 or 2. Type 7 expects the same as type 0.
TEST(AtendimentoColetivoCodigoAcao, ByUnitTypeAndParticipants) {
    struct Case {
        int tipo_uni;
        int without, with;
    };
    for (const Case& c : {Case{0, 3, 2}, Case{1, 20, 19}, Case{2, 41, 2}, Case{7, 3, 2}}) {
        EXPECT_EQ(TAtendimentoColetivo::CodigoAcao(c.tipo_uni, false), c.without) << c.tipo_uni;
        EXPECT_EQ(TAtendimentoColetivo::CodigoAcao(c.tipo_uni, true), c.with) << c.tipo_uni;
    }
}

// Ids repeat across units (attendance 1 at units 10 and 20): every detail
// row follows its own attendance, numbered down from the block's highest.
TEST_F(AtendimentoColetivo, AttendancesNumberedDownWithTheirProfessionalsMeetingsAndPresences) {
    // The session rows below show each Unit's third argument acting as its type: unit 10 is type 1
    // with participants, giving code 19; unit 20 is type 2 without participants, giving 41; unit
    // 30 is type 0 with participants, giving 2.
    Unit(5, 10, 1);
    Unit(6, 20, 2);
    Unit(7, 30, 0);
    Professional(2, 2, 100);
    Professional(3, 3, 200);
    Person(10, 1000, 1);
    Person(11, 1001);
    Person(12, 1002, 2);
    Desktop({"insert into atendimento_motivo (id_atendimento_motivo, de_atendimento_motivo) values (1, 'Oficina')"});
    Group(10, 1, "100", "'Obs A'", "'Parecer A'");
    Group(20, 1, "999", "'Obs B'", "'Parecer B'", "'S'");  // leader unknown, no participants
    Group(30, 2, "null", "null", "'Parecer C'");
    Participant(10, 1, 1000, "'S'");
    Participant(10, 1, 1001, "''", "'Doente'");
    Participant(10, 1, 9999, "'S'");  // a person the desktop no longer holds
    Participant(30, 2, 1002, "null");
    Helper(1, 10, 1, 100);  // the leader again
    Helper(2, 10, 1, 200);
    Helper(3, 20, 1, 100);
    Helper(4, 10, 1, 555);  // not among the web professionals

    // Three sessions convert. Participant 9999 has no converted person and is reported in the
    // summary.
    EXPECT_EQ(RunService<TAtendimentoColetivo>(provider_),
              "Atendimentos Coletivo: 3 - Registro(s) Convertido(s)! (1 participante(s) sem pessoa convertida, sem "
              "presença registrada)");
    // Ids run down from 3 in source order, and id_cnv keeps the desktop session id. The
    // participant count includes the unknown person (3, 0, 1). The blocked session is
    // confidential, and its record holds only its observation.
    EXPECT_EQ(Web("select id_ate, id_cnv, id_uni_ate, id_aac_ate, data_ate, tipolocalatendi_ate, registro_ate, "
                  "nome_ate, tema_ate, qtdparticipantes_ate, tipo_acao_ate, excluido_ate, forma_ate, metodo_ate, "
                  "sigiloso_ate, avaliacao_ate, id_arq_ate from qor_atendimentos order by id_ate desc"),
              (Rows{{"3", "1", "5", "19", "2024-03-05 09:30:00", "0", "Obs A\r\nParecer A", "Oficina", "Oficina", "3",
                     "2", "N", "P", "G", "N", "Parecer A", ""},
                    {"2", "1", "6", "41", "2024-03-05 09:30:00", "0", "Obs B", "Oficina", "Oficina", "0", "2", "N",
                     "P", "G", "S", "Parecer B", ""},
                    {"1", "2", "7", "2", "2024-03-05 09:30:00", "0", "Parecer C", "Oficina", "Oficina", "1", "2", "N",
                     "P", "G", "N", "Parecer C", ""}}));
    // A leader is type 0 and a helper type 1. The leader listed again as a helper appears once.
    // Professional 555 is dropped. An unknown or null leader is written as professional 1.
    EXPECT_EQ(Web("select id_ate_apf, id_prf_apf, tipo_apf from qor_atendimentos_profis order by id_apf"),
              (Rows{{"3", "2", "0"}, {"3", "3", "1"}, {"2", "1", "0"}, {"2", "2", "1"}, {"1", "1", "0"}}));
    // Only sessions that have participants get a meeting, so session B gets none.
    EXPECT_EQ(Web("select id_enc, id_ate_enc, dataencontr_enc, horaencontro_enc from qor_atend_encontros order by 1"),
              (Rows{{"1", "3", "2024-03-05 00:00:00", "09:30:00"}, {"2", "1", "2024-03-05 00:00:00", "09:30:00"}}));
    EXPECT_EQ(Web("select id_ate_ape, id_pes_ape, dta_ini_ape from qor_atendimentos_pessoas order by id_ape"),
              (Rows{{"3", "10", "2024-03-05 09:30:00"}, {"3", "11", "2024-03-05 09:30:00"},
                    {"1", "12", "2024-03-05 09:30:00"}}));
    // 'S' means present. An empty or null flag means absent, and any justification becomes the
    // reason for absence.
    EXPECT_EQ(Web("select id_pre, id_enc_pre, id_pes_pre, presente_pre, motivoausencia_pre "
                  "from qor_atend_encontrospresenca order by 1"),
              (Rows{{"1", "1", "10", "S", ""}, {"2", "1", "11", "N", "Doente"}, {"3", "2", "12", "N", ""}}));
    // One note is written per presence. The third Person argument shows up as id_pro_ano, so
    // person 11, given none, has it empty.
    EXPECT_EQ(Web("select id_pro_ano, tipo_ano, data_ano, id_ate_ano, id_pre_ano from qor_anotacao order by id_ano"),
              (Rows{{"1", "1", "2024-03-05 00:00:00", "3", "1"},
                    {"", "1", "2024-03-05 00:00:00", "3", "2"},
                    {"2", "1", "2024-03-05 00:00:00", "1", "3"}}));
    // The identities go on after the last meeting and presence.
    EXPECT_EQ(NextIdentity("qor_atend_encontros", "id_enc", "id_ate_enc"), "3");
    EXPECT_EQ(NextIdentity("qor_atend_encontrospresenca", "id_pre", "id_enc_pre"), "4");
}

TEST_F(AtendimentoColetivo, WithoutParticipantsTheMeetingAndPresenceIdentitiesStayWhereTheyWere) {
    // The identities are moved ahead before a run with no participants. Reading 8 and 41
    // afterwards shows the run consumed none of them.
    WebExec({"alter table qor_atend_encontros alter column id_enc restart with 7",
             "alter table qor_atend_encontrospresenca alter column id_pre restart with 40"});
    Group(10, 1, "null", "'Obs'", "null");
    EXPECT_EQ(RunService<TAtendimentoColetivo>(provider_), "Atendimentos Coletivo: 1 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Web("select id_enc from qor_atend_encontros").empty());
    EXPECT_EQ(Web("select id_aac_ate, registro_ate from qor_atendimentos"), (Rows{{"3", "Obs"}}));
    EXPECT_EQ(NextIdentity("qor_atend_encontros", "id_enc", "id_ate_enc"), "8");
    EXPECT_EQ(NextIdentity("qor_atend_encontrospresenca", "id_pre", "id_enc_pre"), "41");
}

// Attendance 12 at unit 3 and attendance 1 at unit 23 both read "123" when
// their digits run together: each still gets its own photo.
TEST_F(AtendimentoColetivo, EachPhotoIsFoundByBothKeyColumns) {
    // The key pairs 3/12 and 23/1 both run together as 123, so both files are named Anexo_123. The
    // description and hash must still belong to each session's own photo.
    Group(3, 12, "null", "null", "null");
    Group(23, 1, "null", "null", "null");
    Group(5, 5, "null", "null", "null");  // no photo
    Photo(3, 12, "\xFF\xD8 foto doze");
    Photo(23, 1, "\xFF\xD8 foto um");
    EXPECT_EQ(RunService<TAtendimentoColetivo>(provider_), "Atendimentos Coletivo: 3 - Registro(s) Convertido(s)!");
    // origem_cad holds the web attendance id, which is why the last check can compare each id_ate
    // with its folder's registration.
    EXPECT_EQ(Files("select cad.origem_cad, cad.tabela_cad, arq.nome_arq, arq.descricao_arq, arq.hash_arq "
                    "from gr_arquivos arq join gr_pastas pas on pas.cod_pas = arq.cod_pas_arq "
                    "join gr_cadastro cad on cad.cod_cad = pas.cod_cad_pas order by cad.origem_cad"),
              (Rows{{"2", "QOR_ATENDIMENTOS", "Anexo_123", "ATENDIMENTO_COLETIVO_1.jpeg",
                     GerarHash("\xFF\xD8 foto um")},
                    {"3", "QOR_ATENDIMENTOS", "Anexo_123", "ATENDIMENTO_COLETIVO_12.jpeg",
                     GerarHash("\xFF\xD8 foto doze")}}));
    // Each attendance points at its own folder; the one without photo at none.
    const Rows folders = Files("select cad.origem_cad, pas.cod_pas from gr_cadastro cad "
                               "join gr_pastas pas on pas.cod_cad_pas = cad.cod_cad order by cad.origem_cad");
    // Only attendances with a photo have id_arq_ate set. Each one must equal the key of its own
    // registration's folder.
    EXPECT_EQ(Web("select cast(id_ate as varchar(10)), coalesce(cast(id_arq_ate as varchar(20)), '') "
                  "from qor_atendimentos where id_arq_ate is not null order by id_ate"),
              (Rows{{folders[0][0], folders[0][1]}, {folders[1][0], folders[1][1]}}));
}

}  // namespace
}  // namespace qor
