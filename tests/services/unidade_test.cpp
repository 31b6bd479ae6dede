/*
 * Checks the unit conversion service against the desktop's unidade table. A full run turns each
 * desktop row into a web unit with an address and contacts. An over-long name makes the run throw
 * and leaves the web tables empty. The static helpers TipoUnidade and Classificacao map a type
 * text and a name to numeric codes. Source rows go in through the fixture's Desktop helper, and
 * target rows come back as text through Web.
 */
#include <gtest/gtest.h>

#include "db/error.h"
#include "services/unidade.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using test::RunService;
using Rows = test::TextRows;

class Unidade : public test::ServiceFixture {};

TEST_F(Unidade, UnitsWithTypesContactsAddressesAndCarrier) {
    // The municipality and neighbourhood 50 are set up first, so the address of unit 40001 can
    // resolve 'Centro' to id_bai_enr 50 and take the provider's municipality as id_mun_enr.
    provider_.SetMunicipio(3550308);
    provider_.ConWeb.ExecSQL("insert into qor_bairro (id_bai, descricao_bai) values (50, 'Centro')");
    Desktop({"insert into unidade (id_unidade, nome, tipo, telefone, email_unidade, flag_ativa, bairro, endereco, "
             "n_identificador) values (40001, 'CRAS Centro', 'CRAS', '(11) 3456-7890', 'cras@pref.br', 'N', "
             "'Centro', 'Rua A, 10', '35503080001')",
             "insert into unidade (id_unidade, nome, tipo, telefone) values (40002, 'Centro Pop', 'CREAS', 'sem fone')",
             "insert into unidade (id_unidade, nome, tipo) values (40003, 'Centro de CONVIVÊNCIA', 'cras')",
             "insert into unidade (id_unidade, nome) values (40004, 'Conselho Tutelar')",
             "insert into unidade (id_unidade, nome, tipo) values (40005, 'Outro', 'OUTRA')"});
    EXPECT_EQ(RunService<TUnidade>(provider_), "Unidades: 5 - Registro(s) Convertido(s)!");
    // The join shows that every converted unit gets an address row, even when the desktop gives no
    // address. Ordering by sigla_uni, which holds the desktop id, puts the rows in the desktop's
    // order.
    const Rows units = Web(
        "select uni.id_uni, uni.sigla_uni, uni.ativo_uni, uni.tipo_uni, uni.classifica_uni, uni.atende_fds_uni, "
        "uni.intervalo_agd_uni, uni.nro_identificador_uni, enr.nome_log_enr, enr.id_bai_enr, enr.id_mun_enr "
        "from qor_unidades uni join qor_endereco enr on enr.id_enr = uni.id_enr_uni order by uni.sigla_uni");
    // Only 40001 keeps 'N' as ativo_uni; the others get 'S'. Type 'CREAS' with name 'Centro Pop'
    // gives 2, lowercase 'cras' gives 0, and both no type and 'OUTRA' give 4. Only the
    // 'CONVIVÊNCIA' name gets classifica_uni 1.
    const Rows expected{
        {"1", "40001", "N", "0", "0", "S", "5", "35503080001", "Rua A, 10", "50", "3550308"},
        {"2", "40002", "S", "2", "0", "S", "5", "", "", "", "3550308"},
        {"3", "40003", "S", "0", "1", "S", "5", "", "", "", "3550308"},
        {"4", "40004", "S", "4", "0", "S", "5", "", "", "", "3550308"},
        {"5", "40005", "S", "4", "0", "S", "5", "", "", "", "3550308"},
    };
    ASSERT_EQ(units.size(), 5u);
    for (std::size_t r = 0; r < units.size(); ++r) {
        // The order of the desktop rows fixes the ids; compare everything else.
        std::vector<std::string> got = units[r], want = expected[r];
        got.erase(got.begin());
        want.erase(want.begin());
        EXPECT_EQ(got, want) << "unit " << units[r][1];
    }
    EXPECT_EQ(Web("select min(id_uni), max(id_uni) from qor_unidades"), (Rows{{"1", "5"}}));
    // The phone '(11) 3456-7890' is kept as digits only, with contact type 1, and the email gets
    // type 2. 'sem fone' on 40002 yields no contact row.
    EXPECT_EQ(Web("select c.id_tco_uco, c.contato_uco from qor_unidades_contato c join qor_unidades u on "
                  "u.id_uni = c.id_uni_uco order by u.sigla_uni, c.id_uco"),
              (Rows{{"1", "1134567890"}, {"2", "cras@pref.br"}}));
    // The identity must sit past the largest id given out, 5, so the next insert gets 6.
    EXPECT_EQ(NextIdentity("qor_unidades", "id_uni", "nome_uni"), "6");
}

// A text longer than its web column is never cut: the service fails with
// the server's message and its transaction leaves nothing behind.
TEST_F(Unidade, OverLongTextFailsTheServiceInsteadOfCuttingIt) {
    // After widening, 150 characters fit the desktop column but exceed the web one.
    Desktop({"alter table unidade alter column nome type varchar(200)"});
    // The second row is valid, so its absence afterwards shows that the rollback covers the whole
    // run and not just the failing row.
    Desktop({"insert into unidade (id_unidade, nome) values (1, '" + std::string(150, 'x') + "')",
             "insert into unidade (id_unidade, nome) values (2, 'Sede')"});
    try {
        RunService<TUnidade>(provider_);
        FAIL() << "an over-long name was accepted";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("string right truncation"), std::string::npos) << e.what();
    }
    // With union all, any leftover row in either table would show up as a row here.
    EXPECT_TRUE(Web("select 1 from qor_unidades union all select 1 from qor_endereco").empty());
}

// A name with 'pop' in it, as in 'Centro POP' or 'População de rua', gives 2 over both CREAS and
// OUTRA. Otherwise CRAS in any case and the unknown 'XYZ' give 0, CREAS gives 1, and OUTRA or an
// empty type gives 4.
TEST(UnidadeTipo, FollowsTheTypeListAndTheName) {
    struct Case {
        const char* tipo;
        const char* nome;
        int tipo_uni;
    };
    for (const Case& c : {Case{"CRAS", "CRAS Norte", 0}, Case{"CREAS", "CREAS", 1}, Case{"OUTRA", "Sede", 4},
                          Case{"", "Sede", 4}, Case{"cras", "Sede", 0}, Case{"XYZ", "Sede", 0},
                          Case{"CREAS", "Centro POP", 2}, Case{"OUTRA", "População de rua", 2}})
        EXPECT_EQ(TUnidade::TipoUnidade(c.tipo, c.nome), c.tipo_uni) << c.tipo << " / " << c.nome;
    // Classificacao ignores case even on the accented letter, but a bare 'Convivencia' gives 0.
    EXPECT_EQ(TUnidade::Classificacao("Centro de convivência"), 1);
    EXPECT_EQ(TUnidade::Classificacao("CENTRO DE CONVIVÊNCIA"), 1);
    EXPECT_EQ(TUnidade::Classificacao("Convivencia"), 0);
}

}  // namespace
}  // namespace qor
