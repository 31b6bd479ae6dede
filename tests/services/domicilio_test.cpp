/*
 * Tests the dwellings service on its own. An empty desktop writes nothing, and only dwellings of
 * families that exist and have persons are converted, each with the address its members hold on
 * the web. A plain table test pins how TDomicilio::TipoMoradia maps a desktop situation code to a
 * web dwelling kind.
 */
#include <gtest/gtest.h>

#include "services/domicilio.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using Rows = test::TextRows;
using test::RunService;

// Empty subclass so the TEST_F tests get ServiceFixture's provider_ and its Desktop, Web and
// WebExec helpers.
class Domicilio : public test::ServiceFixture {};

TEST_F(Domicilio, EmptySourceTouchesNothing) {
    EXPECT_EQ(RunService<TDomicilio>(provider_), "Domicilios: 0 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Web("select * from qor_domicilio").empty());
}

TEST_F(Domicilio, FamiliesWithPersonsGetTheirDwellingsAndFirstAddress) {
    Desktop({"insert into familia (id_familia) values (1)", "insert into familia (id_familia) values (2)",
             "insert into familia (id_familia) values (3)",
             "insert into pessoa (id_pessoa, id_familia) values (101, 1)",
             "insert into pessoa (id_pessoa, id_familia) values (102, 1)",
             "insert into pessoa (id_pessoa, id_familia) values (103, 3)",
             // Two dwellings of one family.
             "insert into domicilio values (1, 6, '2020-05-17')", "insert into domicilio values (1, 9, '2021-01-02')",
             // A family without persons, and one the desktop no longer holds.
             "insert into domicilio values (2, 1, '2020-01-01')", "insert into domicilio values (50, 1, '2020-01-01')",
             // A family none of whose members has an address; no situation, no date.
             "insert into domicilio values (3, null, null)"});
    WebPersons({{2, 101, {}, 1}, {3, 102, {}, 1}, {4, 103, {}, 3}});
    // Persons 2 and 3 of family 1 share address 100, so both family-1 dwellings get it; family 3's
    // only person has no address.
    WebExec({"insert into qor_pessoa_endereco (id_pes_pen, id_enr_pen) values (2, 100)",
             "insert into qor_pessoa_endereco (id_pes_pen, id_enr_pen) values (3, 100)",
             // An address of a person that is not there: no family, never a dwelling's.
             "insert into qor_pessoa_endereco (id_pes_pen, id_enr_pen) values (77, 200)"});

    // Three of five dwellings are converted: family 2 has no persons and family 50 is not in
    // familia.
    EXPECT_EQ(RunService<TDomicilio>(provider_), "Domicilios: 3 - Registro(s) Convertido(s)!");
    // Situation 6 gives kind 2 and 9 gives none (empty). Family 3's null situation gives 0, and
    // its null date comes out as the fixed date in the third row.
    const Rows expected{
        {"1", "2020-05-17", "S", "0", "2", "100"},
        {"1", "2021-01-02", "S", "0", "", "100"},
        {"3", "1899-12-30", "S", "0", "0", ""},
    };
    EXPECT_EQ(Web("select inscriimobiliaria_dom, datacadastro_dom, ativo_dom, tipo_dom, tipo_moradia_dom, id_enr_dom "
                  "from qor_domicilio order by inscriimobiliaria_dom, datacadastro_dom"),
              expected);
}

TEST(DomicilioTipoMoradia, SituationMapsToTheWebKind) {
    // Pairs of desktop situation and expected web kind: a null situation maps to 0, while 8, 9 and
    // negative codes have no kind at all.
    const std::pair<std::optional<int>, std::optional<int>> cases[] = {
        {0, 0}, {1, 3}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 2}, {7, 0},
        {std::nullopt, 0}, {8, std::nullopt}, {9, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& [situacao, tipo] : cases)
        EXPECT_EQ(TDomicilio::TipoMoradia(situacao), tipo) << situacao.value_or(-999);
}

}  // namespace
}  // namespace qor
