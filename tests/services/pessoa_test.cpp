/*
 * Tests TPessoa, which converts desktop persons and professionals into web persons with their
 * physical data, addresses, contacts, incomes, bank accounts, certificates, phonetic codes and
 * attachment folders. The Pessoa fixture fixes the municipality and the start of the conversion in
 * SetUp; Person inserts desktop persons, Attachments adds attachment rows with optional content in
 * the photos database, and Fisica reads back one physical-data column. Any nonempty run also
 * writes a conversion person with web id 1, so each count in the messages is the number of rows
 * inserted plus one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "data/consultas_web.h"
#include "db/error.h"
#include "services/pessoa.h"
#include "support/service_fixture.h"
#include "text/fonetica.h"

namespace qor {
namespace {

using test::RunService;
using Rows = test::TextRows;

// Professional addresses and naturalidade_pfi are expected to carry this code.
constexpr int kMunicipio = 3506003;  // Bauru, known to the web database
// The date part of the start set in SetUp; fields defaulting to "today" expect it.
constexpr const char* kDiaDaConversao = "2024-03-01";

class Pessoa : public test::ServiceFixture {
protected:
    void SetUp() override {
        // The base SetUp runs first so the provider and databases exist before they are
        // configured.
        ServiceFixture::SetUp();
        provider_.SetMunicipio(kMunicipio);
        // A run started a second before midnight, days ago: its "today" is
        // that day, whatever the clock says when the service runs.
        provider_.SetInicioDaConversao(db::DateTime::FromParts(2024, 3, 1, 23, 59, 59));
    }

    // A desktop person with the given columns besides its id.
    void Person(int id, const std::string& columns = "", const std::string& values = "") {
        // Every person is named "Pessoa <id>"; for example Person(4, "observacao", "'x'") inserts
        // (id_pessoa, nome, observacao) values (4, 'Pessoa 4', 'x').
        Desktop({fmt::format("insert into pessoa (id_pessoa, nome{}) values ({}, 'Pessoa {}'{})",
                             columns.empty() ? "" : ", " + columns, id, id, values.empty() ? "" : ", " + values)});
    }

    std::string Run() { return RunService<TPessoa>(provider_); }

    // One column of qor_pessoa_fisica for the person of desktop id `id`.
    std::string Fisica(int id, const std::string& column) {
        const Rows rows =
            Web(fmt::format("select pfi.{} from qor_pessoa_fisica pfi join qor_pessoa pes on "
                            "pes.id_pes = pfi.id_pes_pfi where pes.id_dskp = {} and pes.dskp_prf is null",
                            column, id));
        // A missing or repeated row yields "<n rows>" instead of an out-of-range index, so the
        // failure message says what went wrong.
        return rows.size() == 1 ? rows[0][0] : fmt::format("<{} rows>", rows.size());
    }

    // Desktop attachments AFirst to ALast of the person, each with a small
    // content unless AWithContent is false.
    void Attachments(int APerson, int AFirst, int ALast, bool AWithContent = true) {
        // The loop header is shared by both statements, so attachment and content carry the same
        // ids; Attachments(1, 11, 13) makes ids 11 to 13 for person 1.
        const std::string loop =
            fmt::format("execute block as declare i integer = {}; begin while (i <= {}) do begin ", AFirst, ALast);
        Desktop({loop + fmt::format("insert into documento_anexo (id_anexo, id_pessoa, observacao) values "
                                    "(:i, {}, 'Documento ' || :i); i = i + 1; end end",
                                    APerson)});
        // Without content, documento_anexo rows exist with no matching row in anexos.
        if (AWithContent)
            provider_.ConFotos.ExecSQL(loop +
                                       "insert into anexos (id_anexo, anexo) values (:i, 'conteudo ' || :i); "
                                       "i = i + 1; end end");
    }
};

// The taxpayer number rule: each check digit is a weighted sum of the digits before it, times 10,
// mod 11, mod 10. For 12345678909, the first sum is 210 and 2100 % 11 % 10 = 0; the second is 255
// and 2550 % 11 % 10 = 9.
bool PassesTaxpayerCheckDigits(const std::string& cpf) {
    if (cpf.size() != 11) return false;
    for (int check = 9; check <= 10; ++check) {
        int sum = 0;
        // Weights go down to 2: from 10 for the first digit when check is 9, and from 11 when
        // check is 10.
        for (int k = 0; k < check; ++k) sum += (cpf[k] - '0') * (check + 1 - k);
        const int digit = sum * 10 % 11 % 10;
        if (digit != cpf[check] - '0') return false;
    }
    return true;
}

// With no source rows, even the conversion person is not written.
TEST_F(Pessoa, EmptySourceWritesNothingNotEvenTheConversionPerson) {
    EXPECT_EQ(Run(), "Pessoas: 0 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Web("select 1 from qor_pessoa union all select 1 from qor_pessoa_fisica").empty());
}

// Desktop ids 9 and 7 are inserted out of order; the web ids follow desktop id order, after the
// conversion person.
TEST_F(Pessoa, TwoPersonsBecomeIdsTwoAndThreeAfterTheConversionPerson) {
    Person(9);
    Person(7);
    EXPECT_EQ(Run(), "Pessoas: 3 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select id_pes, codigo_pes, nome_pes, id_dskp, dskp_prf, tipo_pes, status_pes from qor_pessoa "
                  "order by id_pes"),
              (Rows{{"1", "P000000001", "QOR_CONVERSAO", "", "-1", "0", "0"},
                    {"2", "P000000002", "Pessoa 7", "7", "", "0", "0"},
                    {"3", "P000000003", "Pessoa 9", "9", "", "0", "0"}}));
    // The conversion person's document is made by the service; only its check digits are asserted.
    const std::string document = Web("select documento_pes from qor_pessoa where id_pes = 1")[0][0];
    EXPECT_TRUE(PassesTaxpayerCheckDigits(document)) << document;
    // The conversion person's physical data: its id and the day of the run.
    EXPECT_EQ(
        Web("select id_pes_pfi, dtnasc_pfi, sexo_pfi, nome_social_pfi from qor_pessoa_fisica where id_pes_pfi = 1"),
        (Rows{{"1", kDiaDaConversao, "", ""}}));
    // The identity goes on after the highest id.
    WebExec({"insert into qor_pessoa (nome_pes) values ('nova')"});
    // An insert with no id gets 4, one past the highest id written.
    EXPECT_EQ(Web("select id_pes from qor_pessoa where nome_pes = 'nova'"), (Rows{{"4"}}));
}

// The codes are 'P' and the id padded to nine digits; a longer id is kept whole, never cut.
TEST(PessoaCodigo, PadsToNineDigitsAndNoFurther) {
    EXPECT_EQ(TPessoa::CodigoPessoa(2), "P000000002");
    EXPECT_EQ(TPessoa::CodigoPessoa(250001), "P000250001");
    EXPECT_EQ(TPessoa::CodigoPessoa(1234567890), "P1234567890");
}

TEST_F(Pessoa, PersonRowAndCarriersFollowTheDesktopRow) {
    Desktop({"insert into familia (id_familia) values (57)"});
    // Nulls give status 0, id_pla, family and kinship 0, responsible 'N', the conversion day as
    // the registration date and an empty observation.
    Person(1);  // every optional column NULL
    // ativo 'N' gives status 1, nationality 25 marks a foreigner, the taxpayer number keeps only
    // its digits, and the 250-character observation is cut to 200.
    Person(2, "ativo, id_nacionalidade, cpf, id_familia, flag_responsavel, id_parentesco, dt_cadastro, observacao",
           fmt::format("'N', 25, '123.456.789-09', 57, 'S', 3, '2020-05-04', '{}'", std::string(250, 'x')));
    // A taxpayer number with no digits gives no document.
    Person(3, "ativo, id_nacionalidade, cpf", "'S', 10, '...-'");
    // 201 characters, two of them accented; the cut keeps 200 characters, so it counts characters,
    // not bytes.
    Person(4, "observacao", "'" + std::string(199, 'a') + "çé'");
    ASSERT_EQ(Run(), "Pessoas: 5 - Registro(s) Convertido(s)!");
    const Rows rows = Web(
        "select id_dskp, status_pes, estrangeiro_pes, documento_pes, id_pla, dskp_id_familia, dskp_flg_responsavel, "
        "dskp_id_parentesco, dskp_dt_cadastro, char_length(dskp_observacao) from qor_pessoa where id_pes > 1 "
        "order by id_pes");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "0", "", "", "0", "0", "N", "0", kDiaDaConversao, "0"}));
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"2", "1", "S", "12345678909", "57", "57", "S", "3", "2020-05-04", "200"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"3", "0", "", "", "0", "0", "N", "0", kDiaDaConversao, "0"}));
    EXPECT_EQ(rows[3][9], "200");
    // The kept end is "aç": the 200th character and the one before it.
    EXPECT_EQ(Web("select right(dskp_observacao, 2) from qor_pessoa where id_dskp = 4"), (Rows{{"aç"}}));
}

// Professionals 2 and 5 and persons 2 and 3: four web persons plus the conversion person.
TEST_F(Pessoa, ProfessionalsShareTheNumberingWithTheirOwnAddresses) {
    Desktop(
        {"insert into profissionais (id_profissional, nome, cpf, cnpj, cd_ibge, endereco, bairro, fone) values "
         "(2, 'Ana Assistente', null, '12.345.678/0001-95', 3506003, 'Rua A, 1', 'Centro', '(14) 3222-1111')",
         "insert into profissionais (id_profissional, nome, cpf, endereco) values (5, 'Bia Psicóloga', "
         "'987.654.321-00', 'Rua B, 2')"});
    Person(2);
    Person(3);
    ASSERT_EQ(Run(), "Pessoas: 5 - Registro(s) Convertido(s)!");
    // Ordered by desktop id across both kinds; a professional with the id of
    // a person stands beside it.
    const Rows rows =
        Web("select nome_pes, id_dskp, dskp_prf, id_pla, dskp_id_familia, documento_pes, "
            "dskp_flg_responsavel, status_pes from qor_pessoa where id_pes > 1 order by id_pes");
    ASSERT_EQ(rows.size(), 4u);
    // Professionals get id_pla and family -1, no responsible flag, and a document from the company
    // number when the taxpayer number is null.
    const Rows professionals{{"Ana Assistente", "2", "2", "-1", "-1", "12345678000195", "", "0"},
                             {"Bia Psicóloga", "5", "5", "-1", "-1", "98765432100", "", "0"}};
    // Professional 2 and person 2 share the desktop id, so either may come first.
    EXPECT_TRUE(rows[0] == professionals[0] || rows[1] == professionals[0]) << rows[0][0] << " / " << rows[1][0];
    // Id 5 is the highest desktop id, so Bia comes last.
    EXPECT_EQ(rows[3], professionals[1]);
    // A desktop person with no social name gets its name as the social name.
    EXPECT_EQ(Fisica(3, "nome_social_pfi"), "Pessoa 3");
    // Each professional gets the address made from its own row.
    EXPECT_EQ(Web("select pes.nome_pes, enr.nome_log_enr, enr.id_mun_enr from qor_pessoa pes "
                  "join qor_pessoa_endereco pen on pen.id_pes_pen = pes.id_pes "
                  "join qor_endereco enr on enr.id_enr = pen.id_enr_pen where pes.dskp_prf is not null order by 1"),
              (Rows{{"Ana Assistente", "Rua A, 1", "3506003"}, {"Bia Psicóloga", "Rua B, 2", "3506003"}}));
    // The phone is stored with digits only.
    EXPECT_EQ(Web("select contato_pco from qor_pessoa_contato pco join qor_pessoa pes on pes.id_pes = pco.id_pes_pco "
                  "where pes.dskp_prf = 2"),
              (Rows{{"1432221111"}}));
}

// A professional's document follows the professionals service's rule: an
// empty or blank taxpayer number gives way to the company number, so the
// professional it keeps has a web person with a document (and so a flow user).
TEST_F(Pessoa, ProfessionalsBlankTaxpayerNumberGivesWayToTheCompanyNumber) {
    // Each case gives SQL literals for the two numbers and the document expected on the web.
    const struct {
        int id;
        const char* cpf;
        const char* cnpj;
        const char* documento;
    } casos[] = {
        {1, "'123.456.789-09'", "'12.345.678/0001-95'", "12345678909"},
        {2, "null", "'12.345.678/0001-95'", "12345678000195"},
        {3, "''", "'98.765.432/0001-10'", "98765432000110"},
        {4, "'  '", "'11.222.333/0001-81'", "11222333000181"},
        {5, "' '", "' '", ""},
        {6, "'sem'", "'11.222.333/0001-81'", ""},  // not blank: kept, and it has no digits
    };
    // Only professionals, so the conversion person is the one extra row counted.
    for (const auto& caso : casos)
        Desktop({fmt::format("insert into profissionais (id_profissional, nome, cpf, cnpj) values ({}, 'P{}', {}, {})",
                             caso.id, caso.id, caso.cpf, caso.cnpj)});
    ASSERT_EQ(Run(), "Pessoas: 7 - Registro(s) Convertido(s)!");
    for (const auto& caso : casos)
        EXPECT_EQ(Web(fmt::format("select coalesce(documento_pes, '') from qor_pessoa where dskp_prf = {}", caso.id)),
                  (Rows{{caso.documento}}))
            << "cpf " << caso.cpf << ", cnpj " << caso.cnpj;
}

TEST_F(Pessoa, MembersAreLinkedToTheirFamilysAddress) {
    // Family 58 has an address but no members.
    Desktop({"insert into bairro (id_bairro, descricao) values (1, 'Centro')",
             "insert into familia (id_familia, endereco, bairro, id_bairro, numero, cep) values "
             "(57, 'Rua das Flores', 'Centro', 1, '10', '17010-000')",
             "insert into familia (id_familia, endereco) values (58, 'Rua Sem Membros')"});
    // The web neighborhood has a different id with the same description; addresses are expected to
    // take its id 8.
    WebExec({"insert into qor_bairro (id_bai, descricao_bai) values (8, 'Centro')"});
    // The update time becomes the address start date; person 2, without one, gets 1899-12-30.
    Person(1, "id_familia, dt_atualizacao", "57, '2024-03-02 10:30:00'");
    Person(2, "id_familia", "57");
    Person(3);                      // no family
    // Neither the person with no family nor the one whose family is missing gets an address.
    Person(4, "id_familia", "99");  // a family the desktop does not hold
    ASSERT_EQ(Run(), "Pessoas: 5 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select pes.id_dskp, pen.tipo_pen, pen.dta_inicio_pen, enr.id_bai_enr, enr.numero_enr, enr.cep_enr "
                  "from qor_pessoa_endereco pen join qor_pessoa pes on pes.id_pes = pen.id_pes_pen "
                  "join qor_endereco enr on enr.id_enr = pen.id_enr_pen order by 1"),
              (Rows{{"1", "0", "2024-03-02 10:30:00", "8", "10", "17010000"},
                    {"2", "0", "1899-12-30 00:00:00", "8", "10", "17010000"}}));
    // Both members point to one address row.
    EXPECT_EQ(Web("select count(distinct id_enr_pen) from qor_pessoa_endereco"), (Rows{{"1"}}));
    // Every family gets its address, members or not.
    EXPECT_EQ(Web("select count(*) from qor_endereco"), (Rows{{"2"}}));
}

TEST_F(Pessoa, CodeTablesOfThePhysicalData) {
    struct Case {
        const char* column;    // desktop column
        const char* value;     // SQL literal
        const char* web;       // qor_pessoa_fisica column
        const char* expected;  // "" = NULL
    };
    // Each case is converted on a person of its own; expected values "" stand for NULL because
    // Fisica reads a NULL column as "".
    const Case cases[] = {
        {"id_estado_civil", "1", "estadocivil_pfi", "0"},
        {"id_estado_civil", "2", "estadocivil_pfi", "1"},
        {"id_estado_civil", "3", "estadocivil_pfi", "3"},
        {"id_estado_civil", "4", "estadocivil_pfi", "4"},
        {"id_estado_civil", "5", "estadocivil_pfi", ""},
        {"id_estado_civil", "6", "estadocivil_pfi", "0"},
        {"id_estado_civil", "7", "estadocivil_pfi", "5"},
        {"id_estado_civil", "null", "estadocivil_pfi", ""},
        {"id_raca_cor", "1", "cutis_pfi", "0"},
        {"id_raca_cor", "2", "cutis_pfi", "1"},
        {"id_raca_cor", "3", "cutis_pfi", "4"},
        {"id_raca_cor", "4", "cutis_pfi", "2"},
        {"id_raca_cor", "5", "cutis_pfi", "3"},
        {"id_raca_cor", "9", "cutis_pfi", ""},
        {"id_orientacao", "1", "orientacao_sexual_pfi", "0"},
        {"id_orientacao", "6", "orientacao_sexual_pfi", "5"},
        {"id_orientacao", "3", "orientacao_sexual_pfi", "2"},
        {"id_orientacao", "null", "orientacao_sexual_pfi", "5"},
        {"id_orientacao", "7", "orientacao_sexual_pfi", "5"},
        {"sexo", "'F'", "sexo_pfi", "1"},
        {"sexo", "'F'", "genero_pfi", "0"},
        {"sexo", "'M'", "sexo_pfi", "0"},
        {"sexo", "'M'", "genero_pfi", "1"},
        {"sexo", "'X'", "sexo_pfi", "0"},
        {"sexo", "'X'", "genero_pfi", "1"},
        {"sexo", "null", "sexo_pfi", "0"},
        {"sexo", "null", "genero_pfi", "1"},
        {"id_nacionalidade", "10", "refugiado_pfi", "N"},
        {"id_nacionalidade", "10", "nacionalidade_pfi", "35"},
        {"id_nacionalidade", "null", "nacionalidade_pfi", "35"},
        {"id_nacionalidade", "23", "refugiado_pfi", "S"},
        {"id_nacionalidade", "23", "nacionalidade_pfi", ""},
        {"municipio_nascimento", "3506003", "naturalidade_pfi", "3506003"},
        {"municipio_nascimento", "9999999", "naturalidade_pfi", ""},
        {"cns", "''", "cartao_cns_pfi", ""},
        {"cns", "'700 0000 0000 0000'", "cartao_cns_pfi", "700 0000 0000 0000"},
        {"rg", "'12.345.678-X'", "rg_pfi", "12345678"},
        {"rg", "null", "rg_pfi", ""},
        {"nome_social", "'Social'", "nome_social_pfi", "Social"},
        {"data_nascimento", "null", "dtnasc_pfi", "1899-12-30"},
        {"rg_emissao", "'2001-02-03 04:05:06'", "dta_emissaorg_pfi", "2001-02-03"},
        {"titulo_eleitor", "'1234 5678 9012'", "inscreleitor_pfi", "123456789012"},
        {"nis", "'123.45678.90-1'", "nis_pfi", "12345678901"},
    };
    // Starts at 100 and is incremented before use, so persons are 101, 102 and so on.
    int id = 100;
    for (const Case& c : cases) Person(++id, c.column, c.value);
    // After the loop id is 100 plus the number of cases; one more for the conversion person.
    ASSERT_EQ(Run(), fmt::format("Pessoas: {} - Registro(s) Convertido(s)!", id - 100 + 1));
    // Reset so the reading loop visits the same ids in the same order.
    id = 100;
    for (const Case& c : cases) EXPECT_EQ(Fisica(++id, c.web), c.expected) << c.column << " = " << c.value;
}

TEST_F(Pessoa, DeathFollowsTheDateOrTheCertificateKind) {
    // A death date marks the person dead with that date, whatever the certificate kind.
    Person(1, "data_obito, flag_tipo", "'2020-01-02', 'RANI'");
    // A death certificate kind with no date still marks death, dated 1899-12-30.
    Person(2, "flag_tipo", "'Certidão de Óbito'");
    // Any other kind leaves the person alive with no death date.
    Person(3, "flag_tipo", "'Certidão de Nascimento'");
    ASSERT_EQ(Run(), "Pessoas: 4 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Fisica(1, "falecido_pfi || '|' || dta_falecimento_pfi"), "S|2020-01-02");
    EXPECT_EQ(Fisica(2, "falecido_pfi || '|' || dta_falecimento_pfi"), "S|1899-12-30");
    EXPECT_EQ(Fisica(3, "falecido_pfi || '|' || coalesce(dta_falecimento_pfi, '')"), "N|");
}

TEST_F(Pessoa, IncomesContactsAndBankAccounts) {
    Person(1, "renda_emprego, renda_pensao, renda_outras, renda_bpc",
           "1500.50, 800.00, 0, -20");  // 0 and below give no row
    Person(2, "renda_extra, renda_aposentadoria, renda_seguro, renda_doacao, renda_pensao_cuidador",
           "10.00, 20.00, 30.00, 40.00, 50.00");
    Person(3, "celular, telefone, email", "'(14) 99123-4567', 'sem telefone', 'maria@exemplo.com'");
    Person(4, "telefone, email", "'3222-1111', ''");
    Person(5, "banco, agencia, conta", "'Caixa Econômica Federal', 'sem', '12.345-6'");
    Person(6, "banco, agencia, conta", "'', '1234', '5678'");
    ASSERT_EQ(Run(), "Pessoas: 7 - Registro(s) Convertido(s)!");
    // One row per positive income, in column order; renda_pensao and renda_pensao_cuidador both
    // map to type 7.
    EXPECT_EQ(Web("select pes.id_dskp, pre.valor_pre, pre.id_tre_pre from qor_pessoa_renda pre "
                  "join qor_pessoa pes on pes.id_pes = pre.id_pes_pre order by pre.id_pre"),
              (Rows{{"1", "1500.50", "1"},
                    {"1", "800.00", "7"},
                    {"2", "10.00", "2"},
                    {"2", "20.00", "3"},
                    {"2", "30.00", "6"},
                    {"2", "40.00", "10"},
                    {"2", "50.00", "7"}}));
    // 'sem telefone' has no digits and gives no row, as does the empty e-mail; celular and
    // telefone both get contact type 1.
    EXPECT_EQ(Web("select pes.id_dskp, pco.id_tco_pco, pco.contato_pco from qor_pessoa_contato pco "
                  "join qor_pessoa pes on pes.id_pes = pco.id_pes_pco order by pco.id_pco"),
              (Rows{{"3", "1", "14991234567"}, {"3", "2", "maria@exemplo.com"}, {"4", "1", "32221111"}}));
    // Only person 5 gets an account: person 6's empty bank gives none. The agency 'sem' has no
    // digits and ends up empty, and the bank name goes into the observation.
    EXPECT_EQ(Web("select pes.id_dskp, pcn.id_ban_pcn, pcn.agencia_pcn, pcn.conta_pcn, pcn.tipo_pcn, "
                  "pcn.observacao_pcn from qor_pessoa_conta pcn join qor_pessoa pes on pes.id_pes = pcn.id_pes_pcn"),
              (Rows{{"5", "1", "", "123456", "2", "Caixa Econômica Federal"}}));
}

TEST_F(Pessoa, CertificatesWithAndWithoutAWebOffice) {
    // Two offices with one name: the expected rows take the lower id, 4.
    WebExec({"insert into qor_cartorios (id_car, cartorio_car) values (4, 'Cartório Central')",
             "insert into qor_cartorios (id_car, cartorio_car) values (5, 'Cartório Central')"});
    const std::string office = "nome_cartorio, livro, folha, termo, ncertidao, flag_tipo, data_emissao";
    // The single registration number spells book, page and term: one row.
    Person(1, office,
           "'Cartório Central', 'A12', '034', '00567', '123456A1203400567', 'Certidão de Casamento', "
           "'2001-01-01'");
    // It does not: both rows, the page cut to 3 characters.
    Person(2, office, "'Cartório Central', 'A12', '0345', '00567', '999', 'Certidão de Nascimento', null");
    // An office the web does not know, a kind the list does not hold, and a
    // death certificate: kept, without office and without kind.
    Person(3, office + ", certidao_obito, data_obito",
           "'Cartório de Outra Cidade', '', '1', '2', '777', 'Certidão de Nascimento (2ª via)', null, '888', "
           "'2019-09-09'");
    Person(4, "nome_cartorio, flag_tipo", "'Cartório Central', 'Certidão de Óbito'");  // nothing to write
    ASSERT_EQ(Run(), "Pessoas: 5 - Registro(s) Convertido(s)!");
    // Person 1 gets a single row. Person 2 gets two: the book, page and term with modelo 0, and
    // the registration number with modelo 1. Person 3's death certificate row has kind 4 and the
    // death date as issue date.
    EXPECT_EQ(Web("select pes.id_dskp, pce.id_car_pce, pce.tipo_pce, pce.modelo_pce, pce.folha_pce, pce.livro_pce, "
                  "pce.termo_pce, pce.matricula_unica_pce, pce.dta_emissao_pce from qor_pessoa_certidao pce "
                  "join qor_pessoa pes on pes.id_pes = pce.id_pes_pce order by pce.id_pce"),
              (Rows{{"1", "4", "1", "1", "", "", "", "123456A1203400567", "2001-01-01"},
                    {"2", "4", "0", "0", "034", "A12", "00567", "", ""},
                    {"2", "4", "0", "1", "", "", "", "999", ""},
                    {"3", "", "", "1", "", "", "", "777", ""},
                    {"3", "", "4", "1", "", "", "", "888", "2019-09-09"}}));
}

TEST_F(Pessoa, PhoneticTextAndCodesAreTheEnginesOwn) {
    // The last name becomes NULL below, so the engine's output for "" must match a null desktop
    // name.
    const std::vector<std::string> names = {"José da Silva Xavier", "MARIA DOS SANTOS", "Conceição Gonçalves de Araújo",
                                            "Dr. João Pedro II", ""};
    for (std::size_t k = 0; k < names.size(); ++k)
        Desktop({fmt::format("insert into pessoa (id_pessoa, nome) values ({}, '{}')", k + 1, names[k])});
    Desktop({"update pessoa set nome = null where id_pessoa = 5"});
    // Five persons and the conversion person.
    ASSERT_EQ(Run(), "Pessoas: 6 - Registro(s) Convertido(s)!");
    const auto engine = text::TFonetica::New();
    for (std::size_t k = 0; k < names.size(); ++k) {
        const int id = static_cast<int>(k + 1);
        // The engine built here is the one the service used, so expectations come from it, not
        // from fixed strings.
        const std::string expected_text = engine->ObterTextoFonetico(names[k]);
        EXPECT_EQ(
            Web(fmt::format("select coalesce(nome_fonetico_pes, '<null>') from qor_pessoa where id_dskp = {}", id)),
            (Rows{{expected_text}}))
            << names[k];
        Rows codes;
        for (const std::string& code : engine->ObterCodigosFoneticos(names[k])) codes.push_back({code});
        // Codes are expected in the engine's order, which is the insertion order id_fon keeps.
        EXPECT_EQ(Web(fmt::format("select fon.codigo_fon from qor_pessoa_fonetico fon join qor_pessoa pes on "
                                  "pes.id_pes = fon.id_pes_fon where pes.id_dskp = {} order by fon.id_fon",
                                  id)),
                  codes)
            << names[k];
    }
}

// The web person lookup that later services use finds a desktop person by
// its id, never the professional that carries the same number.
TEST_F(Pessoa, PersonLookupNeverLandsOnAProfessional) {
    Desktop({"insert into profissionais (id_profissional, nome) values (7, 'Profissional Sete')"});
    Person(7);
    ASSERT_EQ(Run(), "Pessoas: 3 - Registro(s) Convertido(s)!");
    // The same lookup later services open on the web connection.
    auto web = TDataSetFactory::GetInstance(&provider_.ConWeb);
    TQuery& lookup = TConsultasWeb::AbrirPessoas(*web);
    std::vector<std::string> found_by_7;
    // The whole lookup is scanned, so a professional with key 7 would show up here as a second
    // name.
    for (; !lookup.Eof(); lookup.Next())
        if (lookup.FieldByName(TConsultasWeb::kChavePessoa).AsString() == "7")
            found_by_7.push_back(lookup.FieldByName("nome_pes").AsString());
    EXPECT_EQ(found_by_7, (std::vector<std::string>{"Pessoa 7"}));
    // The professional is still found through its own carrier.
    TQuery& professionals = web->OpenQuery("select dskp_prf, nome_pes from (" + std::string(TConsultasWeb::kPessoa) +
                                           ") where dskp_prf = 7");
    EXPECT_EQ(professionals.FieldByName("nome_pes").AsString(), "Profissional Sete");
}

// Places are converted before persons: at its end the persons service gives
// each place its responsible person.
TEST_F(Pessoa, PlacesGetTheirResponsiblePersons) {
    Person(1);
    Person(2);
    Person(3);
    // Entity 10 has one responsible (person 2), 20 has two (3 and 1), 30 has none, and 40's
    // responsible (99) is never converted.
    Desktop({"insert into entidade (id_entidade, nome) values (10, 'Um responsável')",
             "insert into entidade (id_entidade, nome) values (20, 'Dois responsáveis')",
             "insert into entidade (id_entidade, nome) values (30, 'Nenhum')",
             "insert into entidade (id_entidade, nome) values (40, 'Responsável não convertido')",
             "insert into entidade_pessoa values (10, 2, 'S')", "insert into entidade_pessoa values (10, 1, 'N')",
             "insert into entidade_pessoa values (20, 3, 'S')", "insert into entidade_pessoa values (20, 1, 'S')",
             "insert into entidade_pessoa values (30, 3, 'N')", "insert into entidade_pessoa values (40, 99, 'S')"});
    // id_cnv ties each web place to a desktop entity; entity 20 has two places.
    WebExec({"insert into qor_locais (id_loc, id_cnv, nome_loc) values (1, 20, 'Dois responsáveis')",
             "insert into qor_locais (id_loc, id_cnv, nome_loc) values (2, 10, 'Um responsável')",
             "insert into qor_locais (id_loc, id_cnv, nome_loc) values (3, 20, 'Dois responsáveis')",
             "insert into qor_locais (id_loc, id_cnv, nome_loc) values (4, 30, 'Nenhum')",
             "insert into qor_locais (id_loc, id_cnv, nome_loc) values (5, 40, 'Responsável não convertido')"});
    // Only place 5 is counted; place 4, whose entity names no responsible, is not.
    EXPECT_EQ(Run(),
              "Pessoas: 4 - Registro(s) Convertido(s)! Locais sem o responsável entre as pessoas convertidas: 1");
    // As expected here, the two places of entity 20 take its two responsible persons, one each.
    EXPECT_EQ(Web("select loc.id_loc, pes.id_dskp from qor_locais loc left join qor_pessoa pes on "
                  "pes.id_pes = loc.id_resp_pes_loc order by loc.id_loc"),
              (Rows{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", ""}, {"5", ""}}));
}

// The road of family 57 through the persons service: two members with their
// family carriers, details and the family's one address; the family's own
// attachment is left to the families service.
TEST_F(Pessoa, Family57) {
    // The family's street points to desktop street 3, whose description matches web street 30.
    Desktop({"insert into logradouro (id_logradouro, de_logradouro) values (3, 'Rua das Palmeiras')",
             "insert into familia (id_familia, endereco, numero, id_logradouro, cd_municipio) values "
             "(57, 'R. Palmeiras', '57', 3, 3506003)",
             "insert into documento_anexo (id_anexo, id_familia, observacao) values (1, 57, 'Comprovante')"});
    provider_.ConFotos.ExecSQL("insert into anexos (id_anexo, anexo) values (1, 'conteudo')");
    WebExec({"insert into qor_logradouro (id_log, descricao_log) values (30, 'Rua das Palmeiras')"});
    // 101 is the responsible one, with an income and a mobile phone but no birth date.
    Person(101, "id_familia, flag_responsavel, id_parentesco, sexo, renda_emprego, celular",
           "57, 'S', 1, 'F', 1200.00, '(14) 99876-5432'");
    Person(102, "id_familia, id_parentesco, sexo, data_nascimento", "57, 3, 'M', '2015-08-09'");
    ASSERT_EQ(Run(), "Pessoas: 3 - Registro(s) Convertido(s)!");

    // 102 has no responsible flag and gets 'N'; neither member gets a folder from the family's
    // attachment.
    EXPECT_EQ(Web("select id_pes, nome_pes, id_dskp, id_pla, dskp_id_familia, dskp_flg_responsavel, "
                  "dskp_id_parentesco, coalesce(id_arq_pes, 0) from qor_pessoa where id_pes > 1 order by id_pes"),
              (Rows{{"2", "Pessoa 101", "101", "57", "57", "S", "1", "0"},
                    {"3", "Pessoa 102", "102", "57", "57", "N", "3", "0"}}));
    // One address for the family, shared by both members.
    EXPECT_EQ(Web("select pen.id_pes_pen, enr.id_log_enr, enr.numero_enr, enr.id_mun_enr from qor_pessoa_endereco pen "
                  "join qor_endereco enr on enr.id_enr = pen.id_enr_pen order by pen.id_pes_pen"),
              (Rows{{"2", "30", "57", "3506003"}, {"3", "30", "57", "3506003"}}));
    EXPECT_EQ(Web("select count(*) from qor_endereco"), (Rows{{"1"}}));
    // Person 101 has no birth date and gets 1899-12-30; 'F' gives sexo 1.
    EXPECT_EQ(Web("select id_pes_pfi, sexo_pfi, dtnasc_pfi from qor_pessoa_fisica where id_pes_pfi > 1 order by 1"),
              (Rows{{"2", "1", "1899-12-30"}, {"3", "0", "2015-08-09"}}));
    EXPECT_EQ(Web("select id_pes_pre, valor_pre, id_tre_pre from qor_pessoa_renda"), (Rows{{"2", "1200.00", "1"}}));
    EXPECT_EQ(Web("select id_pes_pco, contato_pco from qor_pessoa_contato"), (Rows{{"2", "14998765432"}}));
    // The family's attachment writes no file here.
    EXPECT_TRUE(Files("select cod_arq from gr_arquivos").empty());

    // Later services find the members through the web person lookup, by
    // family and by person.
    auto web = TDataSetFactory::GetInstance(&provider_.ConWeb);
    TQuery& lookup = TConsultasWeb::AbrirPessoas(*web);
    Rows members;
    for (; !lookup.Eof(); lookup.Next())
        if (lookup.FieldByName(TConsultasWeb::kChaveFamilia).AsString() == "57")
            members.push_back({lookup.FieldByName("id_pes").AsString(), lookup.FieldByName("id_dskp").AsString()});
    // Sorted because the lookup's row order is not part of the assertion.
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (Rows{{"2", "101"}, {"3", "102"}}));
}

// A desktop text too long for its web column fails the service naming the
// table, the column and the desktop person; nothing stays written.
TEST_F(Pessoa, OverLongTextFailsNamingTheDesktopPerson) {
    // A wider desktop column accepts a value the web column cannot hold, so the error comes from
    // the web write.
    Desktop({"alter table pessoa alter column rg_orgao type varchar(40)"});
    // A valid person converted before the failing one; it must not remain either.
    Person(16);
    Person(17, "rg_orgao", "'" + std::string(30, 'x') + "'");
    try {
        Run();
        FAIL() << "an over-long text was accepted";
    } catch (const db::Error& e) {
        const std::string message = e.what();
        // The message names the web table, the column as the database reports it, and the desktop
        // id.
        for (const char* part : {"qor_pessoa_fisica", "ORGEXPRG_PFI", "desktop person 17"})
            EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
    }
    // Neither person 16 nor the conversion person stays: the failed run leaves both tables empty.
    EXPECT_TRUE(Web("select 1 from qor_pessoa union all select 1 from qor_pessoa_fisica").empty());
}

// A person's attachments go into one folder of its own; a professional
// with the same desktop number gets none of them.
TEST_F(Pessoa, AttachmentsFiledInOneFolderPerPerson) {
    // Same desktop number as person 1; its web person must get no folder.
    Desktop({"insert into profissionais (id_profissional, nome) values (1, 'Profissional Um')"});
    Person(1);
    Person(2);
    Person(3);
    Attachments(1, 11, 13);
    // Person 3's only attachment has no content: it is counted in the message and not filed, yet
    // person 3 still gets a folder.
    Attachments(3, 31, 31, /*AWithContent=*/false);
    EXPECT_EQ(Run(), "Pessoas: 5 - Registro(s) Convertido(s)! (1 anexo(s) sem conteúdo, não importado(s))");
    const Rows folders = Files(
        "select cad.origem_cad, cad.tabela_cad, pas.cod_pas from gr_cadastro cad "
        "join gr_pastas pas on pas.cod_cad_pas = cad.cod_cad order by cad.cod_cad");
    // One folder for person 1 and one for person 3; person 2, with no attachment, gets none.
    ASSERT_EQ(folders.size(), 2u);
    const Rows persons =
        Web("select id_pes, coalesce(id_arq_pes, 0) from qor_pessoa where id_dskp in (1, 3) "
            "and dskp_prf is null order by id_pes");
    ASSERT_EQ(persons.size(), 2u);
    // The folder's origin is the web person id and its code is that person's id_arq_pes.
    EXPECT_EQ(folders[0], (std::vector<std::string>{persons[0][0], "QOR_PESSOAS", persons[0][1]}));
    EXPECT_EQ(folders[1], (std::vector<std::string>{persons[1][0], "QOR_PESSOAS", persons[1][1]}));
    // Files are named Anexo_ with the desktop attachment id; attachment 31 has no file.
    EXPECT_EQ(Files("select nome_arq, cod_pas_arq from gr_arquivos order by nome_arq"),
              (Rows{{"Anexo_11", persons[0][1]}, {"Anexo_12", persons[0][1]}, {"Anexo_13", persons[0][1]}}));
    // Persons 1 and 3 only; the professional stays without a folder.
    EXPECT_EQ(Web("select count(*) from qor_pessoa where id_arq_pes is not null"), (Rows{{"2"}}));
}

// Attachment i belongs to person (i + 3) / 4 in integer division: 1 to 4 go to person 1, 5 to 8 to
// person 2.
TEST_F(Pessoa, FourHundredAttachmentsAreAllFiled) {
    // 100 persons with four attachments each: more than one batch of files.
    Desktop(
        {"execute block as declare i integer = 1; begin while (i <= 100) do begin "
         "insert into pessoa (id_pessoa, nome) values (:i, 'Pessoa ' || :i); i = i + 1; end end",
         "execute block as declare i integer = 1; begin while (i <= 400) do begin "
         "insert into documento_anexo (id_anexo, id_pessoa) values (:i, (:i + 3) / 4); i = i + 1; end end"});
    provider_.ConFotos.ExecSQL(
        "execute block as declare i integer = 1; begin while (i <= 400) do begin "
        "insert into anexos (id_anexo, anexo) values (:i, 'conteudo ' || :i); i = i + 1; end end");
    // 100 persons plus the conversion person.
    EXPECT_EQ(Run(), "Pessoas: 101 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Files("select count(*) as files, count(distinct cod_pas_arq) as folders from gr_arquivos"),
              (Rows{{"400", "100"}}));
    // Each person's folder holds its own four files.
    std::map<std::string, std::set<std::string>> by_folder;
    for (const auto& row : Files("select cod_pas_arq, nome_arq from gr_arquivos")) by_folder[row[0]].insert(row[1]);
    const Rows links = Web("select id_arq_pes, id_dskp from qor_pessoa where id_pes > 1 order by id_pes");
    ASSERT_EQ(links.size(), 100u);
    for (const auto& link : links) {
        std::set<std::string> expected;
        // Desktop person d expects Anexo_ 4d-3 to 4d; for d = 2, that is Anexo_5 to Anexo_8.
        for (int k = 3; k >= 0; --k) expected.insert(fmt::format("Anexo_{}", 4 * std::stoi(link[1]) - k));
        EXPECT_EQ(by_folder[link[0]], expected) << link[1];
    }
}

}  // namespace
}  // namespace qor
