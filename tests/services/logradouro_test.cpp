/*
 * Tests TLogradouro, which converts desktop street types and streets into qor_tipologradouro and
 * qor_logradouro. One test shows types renumbered from 1, types with the same description merged,
 * and streets reattached to the merged type. The other shows that with no street at all nothing is
 * written.
 */
#include <gtest/gtest.h>

#include "services/logradouro.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using test::RunService;
using Rows = test::TextRows;

// A plain ServiceFixture under its own name.
class Logradouro : public test::ServiceFixture {};

// Types 10 and 12 are both 'Rua'; each has a 'das Flores' street.
TEST_F(Logradouro, StreetTypesAreNumberedAndSameNamedTypesMerge) {
    Desktop({"insert into tipo_logradouro values (10, 'Rua')", "insert into tipo_logradouro values (11, 'Avenida')",
             "insert into tipo_logradouro values (12, 'Rua')", "insert into tipo_logradouro values (13, 'Travessa')",
             "insert into logradouro values (1, 10, 'das Flores')", "insert into logradouro values (2, 12, 'das Flores')",
             "insert into logradouro values (3, 11, 'Brasil')"});
    // The count is of streets (three), not of types.
    EXPECT_EQ(RunService<TLogradouro>(provider_), "Logradouros: 3 - Registro(s) Convertido(s)!");
    const Rows types = Web("select id_tlo, descricao_tlo from qor_tipologradouro order by 1");
    // Rua (10 and 12 merged), Avenida and Travessa: Travessa is kept even with no street of its
    // own.
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0][0], "1");
    EXPECT_EQ(types[2][0], "3");
    // Two streets on the one merged Rua type: streets with the same name are not merged.
    EXPECT_EQ(Web("select count(*) from qor_logradouro lgr join qor_tipologradouro tlo on tlo.id_tlo = lgr.id_tlo_log "
                  "where tlo.descricao_tlo = 'Rua' and lgr.descricao_log = 'das Flores'"),
              (Rows{{"2"}}));
    // The identity goes on from the highest id written, 3.
    EXPECT_EQ(NextIdentity("qor_tipologradouro", "id_tlo", "descricao_tlo"), "4");
}

TEST_F(Logradouro, StreetTypesWithoutStreetsConvertNeither) {
    // A type with no street at all.
    Desktop({"insert into tipo_logradouro values (10, 'Rua')"});
    EXPECT_EQ(RunService<TLogradouro>(provider_), "Logradouros: 0 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Web("select * from qor_tipologradouro").empty());
}

}  // namespace
}  // namespace qor
