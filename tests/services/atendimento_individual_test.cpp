/*
 * Tests the individual-attendance service against desktop rows that each test inserts over the web
 * rows of AttendanceFixture. SetUp seeds the referral demand and passes its id to the provider.
 * The helpers insert desktop attendances, family visits and attachments, whose content goes to the
 * photo database. The first test traces each desktop row to its web attendance, professional,
 * person, annotation, PAEFI or MSE row, referral and file. The second checks that an attendance id
 * in the visits' range stops the run, with nothing written and no identity reserved.
 */
#include <gtest/gtest.h>

#include "attendance_fixture.h"
#include "services/atendimento_individual.h"

namespace qor {
namespace {

using Rows = test::TextRows;
using test::RunService;

class AtendimentoIndividual : public test::AttendanceFixture {
protected:
    void SetUp() override {
        AttendanceFixture::SetUp();
        // Demands of the web database come first: the seeded one is not 9.
        WebExec({"insert into qor_demandas (descricao_dmd) values ('Outra A')",
                 "insert into qor_demandas (descricao_dmd) values ('Outra B')"});
        const Rows seeded = Web("insert into qor_demandas (descricao_dmd, assunto_dmd, ativo_dmd) "
                                "values ('Encaminhamento', 1, 'S') returning id_dmd");
        // Hands the returned id to the provider; the referral rows of the first test are expected
        // to carry exactly this id, compared as the string demanda.
        provider_.SetDemandaEncaminhamento(std::stoll(seeded.at(0).at(0)));
    }

    // Inserts one desktop attendance with motive 1 on 2024-05-06 at 10:15. The string arguments go
    // into the SQL unquoted, so text must bring its own quotes and "null" stands for a missing
    // value. ADestino and AProfissionalDestino fill the referral unit and professional.
    void Attendance(int AUnidade, int AId, const std::string& APessoa, const std::string& AProfissional,
                    const std::string& ATipo, const std::string& ADestino = "null",
                    const std::string& AProfissionalDestino = "null", const std::string& AObservacao = "null",
                    const std::string& AParecer = "null") {
        Desktop({Fmt("insert into atendimento (id_unidade, id_atendimento, id_pessoa, id_profissional, "
                     "id_atendimento_motivo, id_atendimento_tipo, data, hora, observacao, parecer, id_unidade_enc, "
                     "id_profissional_enc) values ({}, {}, {}, {}, 1, {}, '2024-05-06', '10:15', {}, {}, {}, {})",
                     AUnidade, AId, APessoa, AProfissional, ATipo, AObservacao, AParecer, ADestino,
                     AProfissionalDestino)});
    }
    // Inserts a desktop visit to family AFamilia by professional 100 on 2024-07-08; AEntrevistado
    // and ASecundario are SQL literals, as in Attendance.
    void Visit(int AUnidade, int AId, int AFamilia, const std::string& AEntrevistado, int AMotivo,
               const std::string& ASecundario = "null") {
        Desktop({Fmt("insert into visitas (id_unidade, id_visita, id_familia, id_entrevistado, id_profissional, "
                     "id_profissional_sec, id_visita_motivo, data, hora) values ({}, {}, {}, {}, 100, {}, {}, "
                     "'2024-07-08', '08:00')",
                     AUnidade, AId, AFamilia, AEntrevistado, ASecundario, AMotivo)});
    }
    // Records the attachment twice: its row in the desktop database, and its content in the photo
    // database under the same id. The content begins with the JPEG start-of-image bytes, and the
    // first test expects files named after AObservacao with a .jpeg extension.
    void Attachment(int AIdAnexo, int AUnidade, int AAtendimento, const std::string& AObservacao) {
        Desktop({Fmt("insert into documento_anexo (id_anexo, id_unidade, id_atendimento, observacao) "
                     "values ({}, {}, {}, '{}')",
                     AIdAnexo, AUnidade, AAtendimento, AObservacao)});
        TQuery insert(provider_.ConFotos);
        insert.SetSQL("insert into anexos (id_anexo, anexo) values (:id, :anexo)");
        insert.ParamByName("id").SetAsInteger(AIdAnexo);
        insert.ParamByName("anexo").SetAsBlob(0, "\xFF\xD8 anexo " + AObservacao);
        insert.ExecSQL();
    }
};

TEST_F(AtendimentoIndividual, AttendancesAndVisitsWithTheirDetailsTypesAndReferrals) {
    const std::string demanda = std::to_string(provider_.DemandaEncaminhamento());
    ASSERT_NE(demanda, "9");
    // Web units 5 to 8 come from desktop units 10, 20, 30 and 40, with unit types 0, 1, 2 and 5.
    // Web professionals 2 and 3 come from desktop professionals 100 and 200. Web persons 10, 11
    // and 12 come from desktop persons 1000, 1001 and 1002, and only 11 has no case record.
    Unit(5, 10, 0);
    Unit(6, 20, 1);
    Unit(7, 30, 2);
    Unit(8, 40, 5);
    Professional(2, 2, 100);
    Professional(3, 3, 200);
    Person(10, 1000, 1);
    Person(11, 1001);
    Person(12, 1002, 2);
    // Family 70 holds desktop persons 1001 and 1002, so a visit to it without an interviewee falls
    // to 1001, the lower one, which is web person 11.
    Desktop({"insert into atendimento_motivo (id_atendimento_motivo, de_atendimento_motivo) values (1, 'Acolhida')",
             "insert into visita_motivo (id_visita_motivo, de_visita_motivo) values (1, 'Acompanhamento')",
             "insert into pessoa (id_pessoa, id_familia) values (1002, 70)",
             "insert into pessoa (id_pessoa, id_familia) values (1001, 70)"});
    // Observation 'O' and opinion 'P' become the record "O\r\nP"; with both null the record is
    // just "\r\n".
    Attendance(10, 1, "1000", "100", "3", "null", "null", "'O'", "'P'");
    // PAEFI at a unit of type 1, referred: the referral's code wins, and the
    // destination goes with it.
    Attendance(20, 1, "1001", "999", "8", "10");
    Attendance(30, 2, "9999", "null", "12", "999");  // person not converted, destination unknown
    // Referred to desktop unit 20 and professional 200, which the referral row holds as web unit 6
    // and professional 3.
    Attendance(40, 3, "1002", "200", "null", "20", "200");
    // Referred to unit 30 with professional 555, from which no web professional comes, so the
    // referral takes the conversion professional 1.
    Attendance(10, 2, "1000", "100", "null", "30", "555");
    Visit(10, 57, 70, "null", 1, "8");  // the family's lowest person; no attendance type of its own
    Visit(20, 58, 71, "null", 1);       // a family without persons: left out
    Visit(10, 59, 70, "1000", 999);     // a motive the desktop's table lacks
    // Attachment 2 names visit 57 by its offset id 1000057 and lands on that visit's web
    // attendance; attachment 3 matches nothing and yields no file.
    Attachment(1, 10, 1, "RG");
    Attachment(2, 10, 1000057, "Laudo");
    Attachment(3, 20, 57, "Outro");  // no attendance 57 at unit 20

    // Seven records: the five attendances plus visits 57 and 59, with visit 58 dropped.
    EXPECT_EQ(RunService<TAtendimentoIndividual>(provider_), "Atendimentos Individuais: 7 - Registro(s) Convertido(s)!");
    // Web ids run backwards through the insert order: attendance (10, 1) gets 7 and visit 59 gets
    // 1. Visits keep their id plus 1000000 in id_cnv and take tipolocalatendi 1, against 0 for
    // attendances. Visit 59's motive, missing from the desktop table, leaves name and theme empty.
    EXPECT_EQ(Web("select id_ate, id_cnv, id_uni_ate, id_aac_ate, data_ate, tipolocalatendi_ate, registro_ate, "
                  "nome_ate, tema_ate, excluido_ate, forma_ate, metodo_ate, sigiloso_ate, "
                  "iif(id_arq_ate is null, '', 'pasta') from qor_atendimentos order by id_ate desc"),
              (Rows{{"7", "1", "5", "4", "2024-05-06 10:15:00", "0", "O\r\nP", "Acolhida", "Acolhida", "N", "P", "I",
                     "N", "pasta"},
                    {"6", "1", "6", "24", "2024-05-06 10:15:00", "0", "\r\n", "Acolhida", "Acolhida", "N", "P", "I", "N",
                     ""},
                    {"5", "2", "7", "25", "2024-05-06 10:15:00", "0", "\r\n", "Acolhida", "Acolhida", "N", "P", "I", "N",
                     ""},
                    {"4", "3", "8", "4", "2024-05-06 10:15:00", "0", "\r\n", "Acolhida", "Acolhida", "N", "P", "I", "N",
                     ""},
                    {"3", "2", "5", "17", "2024-05-06 10:15:00", "0", "\r\n", "Acolhida", "Acolhida", "N", "P", "I", "N",
                     ""},
                    {"2", "1000057", "5", "4", "2024-07-08 08:00:00", "1", "\r\n", "Acompanhamento", "Acompanhamento",
                     "N", "P", "I", "N", "pasta"},
                    {"1", "1000059", "5", "4", "2024-07-08 08:00:00", "1", "\r\n", "", "", "N", "P", "I", "N", ""}}));
    // One professional row per attendance. Desktop 999 and a null professional both fall back to
    // professional 1, visits take professional 100 as web 2, and visit 57's secondary professional
    // adds no row.
    EXPECT_EQ(Web("select id_ate_apf, id_prf_apf, tipo_apf from qor_atendimentos_profis order by id_apf"),
              (Rows{{"7", "2", "0"}, {"6", "1", "0"}, {"5", "1", "0"}, {"4", "3", "0"}, {"3", "2", "0"}, {"2", "2", "0"},
                    {"1", "2", "0"}}));
    // Web attendance 5 has no person row because desktop person 9999 has no web person.
    EXPECT_EQ(Web("select id_ate_ape, id_pes_ape, dta_ini_ape from qor_atendimentos_pessoas order by id_ape"),
              (Rows{{"7", "10", "2024-05-06 10:15:00"}, {"6", "11", "2024-05-06 10:15:00"},
                    {"4", "12", "2024-05-06 10:15:00"}, {"3", "10", "2024-05-06 10:15:00"},
                    {"2", "11", "2024-07-08 08:00:00"}, {"1", "10", "2024-07-08 08:00:00"}}));
    // Each attendance gets one annotation dated on its day at midnight, even attendance 5, which
    // has no person. The case record is the person's: empty for person 11 and where there is no
    // person.
    EXPECT_EQ(Web("select id_ate_ano, id_pro_ano, tipo_ano, data_ano, id_pre_ano from qor_anotacao order by id_ano"),
              (Rows{{"7", "1", "0", "2024-05-06 00:00:00", ""}, {"6", "", "0", "2024-05-06 00:00:00", ""},
                    {"5", "", "0", "2024-05-06 00:00:00", ""}, {"4", "2", "0", "2024-05-06 00:00:00", ""},
                    {"3", "1", "0", "2024-05-06 00:00:00", ""}, {"2", "", "0", "2024-07-08 00:00:00", ""},
                    {"1", "1", "0", "2024-07-08 00:00:00", ""}}));
    // Only attendance 6, of type 8, lands in the PAEFI table, and only attendance 5, of type 12,
    // in the MSE table.
    EXPECT_EQ(Web("select id_ate_ape from qor_atendimentos_paefi"), (Rows{{"6"}}));
    EXPECT_EQ(Web("select id_ate_mse from qor_atendimentos_mse"), (Rows{{"5"}}));
    // Attendance 5's destination 999 matches no unit, so only 6, 4 and 3 get referrals, each with
    // the web unit made from its destination and the seeded demand. Their types 3, 4 and 2 go with
    // destination unit types 0, 1 and 2.
    EXPECT_EQ(Web("select id_ate_aen, tipo_aen, id_dmd_aen, status_aen, id_uni_aen, id_prf_aen "
                  "from qor_atend_encaminhamento order by id_aen"),
              (Rows{{"6", "3", demanda, "0", "5", "1"}, {"4", "4", demanda, "0", "6", "3"},
                    {"3", "2", demanda, "0", "7", "1"}}));
    // The visit's attachment carries its offset id.
    EXPECT_EQ(Files("select cad.origem_cad, cad.tabela_cad, arq.nome_arq, arq.descricao_arq "
                    "from gr_arquivos arq join gr_pastas pas on pas.cod_pas = arq.cod_pas_arq "
                    "join gr_cadastro cad on cad.cod_cad = pas.cod_cad_pas order by cad.origem_cad"),
              (Rows{{"2", "QOR_ATENDIMENTOS", "Anexo_2", "Laudo.jpeg"}, {"7", "QOR_ATENDIMENTOS", "Anexo_1", "RG.jpeg"}}));
}

TEST_F(AtendimentoIndividual, AnAttendanceIdInTheVisitsRangeIsRefusedBeforeAnythingIsWritten) {
    // Id 999999 lies just below the visits' offset; 1000003 is the id_cnv that visit 3 would get,
    // so the service throws and names it.
    Attendance(10, 999999, "null", "null", "null");
    Attendance(10, 1000003, "null", "null", "null");
    Attachment(1, 10, 1000003, "RG");
    try {
        RunService<TAtendimentoIndividual>(provider_);
        FAIL() << "an attendance id of 1000000 or more was converted";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("1000003"), std::string::npos) << e.what();
    }
    // The refusal comes before any write: no attendance, no file-server registration, and the
    // identity of qor_atendimentos still at 1.
    EXPECT_TRUE(Web("select id_ate from qor_atendimentos").empty());
    EXPECT_TRUE(Files("select cod_cad from gr_cadastro").empty());
    EXPECT_EQ(NextIdentity("qor_atendimentos", "id_ate", "id_cnv"), "1");
}

}  // namespace
}  // namespace qor
