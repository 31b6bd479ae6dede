/*
 * Checks the document-flow person service against the flow fixture's database. A web person is
 * carried over only when it has natural-person data. It is then either linked to a flow person
 * with the same upper-cased name and the same real birth date, or copied as a new flow person with
 * its physical data and the contacts whose type exists in the flow database. The web row keeps the
 * flow id in id_pes_flx, and the service reports how many flow persons it inserted.
 */
#include <gtest/gtest.h>

#include "flow_fixture.h"
#include "services/fluxo_pessoa.h"

namespace qor {
namespace {

using Rows = test::TextRows;
using test::RunService;

// Empty subclass that gives the test group its own name; all setup comes from FlowFixture.
class FluxoPessoa : public test::FlowFixture {};

// Only a legal person exists, so the service finds no natural person, counts zero and must leave
// both databases untouched.
TEST_F(FluxoPessoa, PersonsWithoutNaturalPersonsWriteNothing) {
    // A legal person: no physical data, so not a natural person.
    WebExec({"insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (2, 1, 'Associação Bairro Alto')"});
    EXPECT_EQ(RunService<TFluxoPessoa>(provider_), "[Fluxo] Pessoas: 0 - Registro(s) Inserido(s)!");
    EXPECT_TRUE(FlowRows("select * from doc_pessoa").empty());
    // The web link stays NULL, which the row helper shows as an empty text.
    EXPECT_EQ(Web("select id_pes_flx from qor_pessoa"), (Rows{{""}}));
}

// One web person of each kind: a new one with full data and four contacts, one matching a flow
// person, namesakes that must not match, a legal person, and one with no birth date row value at
// all.
TEST_F(FluxoPessoa, PersonsCopiedOrLinkedWithTheirDataAndContacts) {
    WebExec({
        "insert into qor_tipo_contato values (3, 'Fax', 7)",  // no flow counterpart
        "insert into qor_pessoa (id_pes, tipo_pes, documento_pes, nome_pes, nome_fonetico_pes, status_pes) values "
        "(2, 0, '12345678909', 'Maria da Conceição', 'MARIA KONSEISAO', 1)",
        "insert into qor_pessoa_fisica (id_pes_pfi, rg_pfi, orgexprg_pfi, sexo_pfi, estadocivil_pfi, dtnasc_pfi, "
        "pisnit_pfi, inscreleitor_pfi, zonaeleitor_pfi, secaoeleitor_pfi, emissaoeleitor_pfi, nrocarteiratrab_pfi, "
        "seriecarteiratrab_pfi, ufcarteiratrab_pfi, escolaridade_pfi, cutis_pfi, nomemae_pfi, nacionalidade_pfi, "
        "naturalidade_pfi) values (2, '123456', 'SSP', 1, 3, '1980-05-17', '1701', '55', '12', '34', "
        "'2001-02-03 10:20:30', '9876', '001', 'SP', 4, 2, 'Ana', 35, 3506003)",
        "insert into qor_pessoa_contato (id_pes_pco, id_tco_pco, contato_pco) values (2, 1, '(14) 3232-1010')",
        "insert into qor_pessoa_contato (id_pes_pco, id_tco_pco, contato_pco) values (2, 2, 'maria@exemplo.com')",
        "insert into qor_pessoa_contato (id_pes_pco, id_tco_pco, contato_pco) values (2, 3, '1432321011')",
        "insert into qor_pessoa_contato (id_pes_pco, id_tco_pco, contato_pco) values (2, null, 'sem tipo')",
        // The flow database holds him already (its name upper-cased, same birth date).
        "insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (3, 0, 'José Souza')",
        "insert into qor_pessoa_fisica (id_pes_pfi, dtnasc_pfi) values (3, '1970-01-01')",
        "insert into qor_pessoa_contato (id_pes_pco, id_tco_pco, contato_pco) values (3, 1, '(14) 9999-0000')",
        // No birth date, as the persons service writes it: the flow namesake
        // without one is someone else.
        "insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (4, 0, 'Ana Lima')",
        "insert into qor_pessoa_fisica (id_pes_pfi, dtnasc_pfi) values (4, '1899-12-30')",
        "insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (5, 1, 'Associação Bairro Alto')",
        // Same name as person 3, another birth date.
        "insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (6, 0, 'José Souza')",
        "insert into qor_pessoa_fisica (id_pes_pfi, dtnasc_pfi) values (6, '1971-01-01')",
        "insert into qor_pessoa (id_pes, tipo_pes, nome_pes) values (7, 0, 'Sem Data')",
        "insert into qor_pessoa_fisica (id_pes_pfi) values (7)",
    });
    // Flow persons sit below the identity start, so the rows the service makes are told apart by
    // id > 600.
    FlowPerson(500, "José Souza", "", "'1970-01-01'");
    FlowPerson(501, "ANA LIMA", "", "'1899-12-30'");
    // The word null goes into the SQL unquoted, so this flow person has no birth date either; the
    // service still does not treat it as a match.
    FlowPerson(502, "SEM DATA", "", "null");

    // Four inserts, made in web id order: persons 2, 4, 6 and 7. Person 3 is linked, not counted,
    // and legal person 5 is skipped.
    EXPECT_EQ(RunService<TFluxoPessoa>(provider_), "[Fluxo] Pessoas: 4 - Registro(s) Inserido(s)!");
    // Linked person 3 keeps the existing flow id 500; it gets no new flow row, and its phone is
    // not copied either.
    EXPECT_EQ(Web("select id_pes, id_pes_flx from qor_pessoa order by id_pes"),
              (Rows{{"2", "601"}, {"3", "500"}, {"4", "602"}, {"5", ""}, {"6", "603"}, {"7", "604"}}));
    // Names are upper-cased on the way. Persons with only a name get status 0 and an empty
    // document and phonetic name.
    EXPECT_EQ(FlowRows("select id_pes, tipo_pes, status_pes, documento_pes, nome_pes, nome_fonetico_pes "
                       "from doc_pessoa where id_pes > 600 order by id_pes"),
              (Rows{{"601", "0", "1", "12345678909", "MARIA DA CONCEIÇÃO", "MARIA KONSEISAO"},
                    {"602", "0", "0", "", "ANA LIMA", ""},
                    {"603", "0", "0", "", "JOSÉ SOUZA", ""},
                    {"604", "0", "0", "", "SEM DATA", ""}}));
    // Names for the web's nationality and birthplace ids; NULLs copied as
    // empty texts, 0 and the zero date-time.
    EXPECT_EQ(FlowRows("select * from doc_pessoa_fisica where id_pes_pfi > 600 order by id_pes_pfi"),
              (Rows{{"601", "123456", "SSP", "1", "Brasil", "3", "1980-05-17 00:00:00", "Bauru", "1701", "",
                     "55", "12", "34", "2001-02-03 10:20:30", "", "9876", "001", "SP", "",
                     "1899-12-30 00:00:00", "", "4", "0", "", "2"},
                    {"602", "", "", "0", "", "0", "1899-12-30 00:00:00", "", "", "", "", "", "",
                     "1899-12-30 00:00:00", "", "", "", "", "", "1899-12-30 00:00:00", "", "0", "0", "",
                     "0"},
                    {"603", "", "", "0", "", "0", "1971-01-01 00:00:00", "", "", "", "", "", "",
                     "1899-12-30 00:00:00", "", "", "", "", "", "1899-12-30 00:00:00", "", "0", "0", "",
                     "0"},
                    {"604", "", "", "0", "", "0", "1899-12-30 00:00:00", "", "", "", "", "", "",
                     "1899-12-30 00:00:00", "", "", "", "", "", "1899-12-30 00:00:00", "", "0", "0", "",
                     "0"}}));
    // The fax and the contact without a type have no counterpart there.
    EXPECT_EQ(FlowRows("select id_pes_pco, id_tco_pco, contato_pco from doc_pessoa_contato order by id_tco_pco"),
              (Rows{{"601", "1", "(14) 3232-1010"}, {"601", "2", "maria@exemplo.com"}}));
}

}  // namespace
}  // namespace qor
