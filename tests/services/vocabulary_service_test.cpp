/*
 * Runs the neighbourhood, street, district and region services over small desktop tables.
 * Neighbourhoods with the same description merge into one web row, while districts keep one row
 * per desktop row. Empty sources still produce their messages with a zero count. Regions keep
 * their desktop ids, and the web identity moves past the largest of them.
 */
#include <gtest/gtest.h>

#include "services/bairro.h"
#include "services/distrito.h"
#include "services/logradouro.h"
#include "services/regiao.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using test::RunService;
using Rows = test::TextRows;

class VocabularyService : public test::ServiceFixture {};

TEST_F(VocabularyService, DuplicateNeighbourhoodsCollapseDuplicateDistrictsStay) {
    Desktop({"insert into bairro values (1, 'Centro')", "insert into bairro values (2, 'Centro')",
             "insert into bairro values (3, 'Vila Nova')", "insert into distrito values (1, 'Sede')",
             "insert into distrito values (2, 'Sede')"});
    // Three desktop rows but a count of 2: the message counts web rows after the two 'Centro' rows
    // merge.
    EXPECT_EQ(RunService<TBairro>(provider_), "Bairros: 2 - Registro(s) Convertido(s)!");
    EXPECT_EQ(RunService<TDistrito>(provider_), "Distritos: 2 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select descricao_bai from qor_bairro order by 1"), (Rows{{"Centro"}, {"Vila Nova"}}));
    EXPECT_EQ(Web("select descricao_dis from qor_distrito"), (Rows{{"Sede"}, {"Sede"}}));
}

TEST_F(VocabularyService, EmptySourcesGiveTheirZeroMessages) {
    EXPECT_EQ(RunService<TBairro>(provider_), "Bairros: 0 - Registro(s) Convertido(s)!");
    EXPECT_EQ(RunService<TLogradouro>(provider_), "Logradouros: 0 - Registro(s) Convertido(s)!");
    EXPECT_EQ(RunService<TDistrito>(provider_), "Distritos: 0 - Registro(s) Convertido(s)!");
    // Unlike the other three, the region message has no ' - ' after the count, and the test pins
    // that text as it is.
    EXPECT_EQ(RunService<TRegiao>(provider_), "Regiões: 0 Registro(s) Convertido(s)!");
}

TEST_F(VocabularyService, RegionsKeepTheirDesktopIdsAndTheIdentityFollows) {
    Desktop({"insert into localizacao values (7, 'Zona Rural')", "insert into localizacao values (3, 'Zona Urbana')"});
    EXPECT_EQ(RunService<TRegiao>(provider_), "Regiões: 2 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select id_reg, descricao_reg from qor_regiao order by 1"),
              (Rows{{"3", "Zona Urbana"}, {"7", "Zona Rural"}}));
    // Ids 3 and 7 come straight from the desktop, so the identity has to continue after the
    // largest, 7, giving 8.
    EXPECT_EQ(NextIdentity("qor_regiao", "id_reg", "descricao_reg"), "8");
}

}  // namespace
}  // namespace qor
