// Places of the partner entities, their contracts, and the registry offices.

#include <gtest/gtest.h>

#include "db/error.h"
#include "services/cartorio.h"
#include "services/contrato.h"
#include "services/locais.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using test::RunService;
using Rows = test::TextRows;

// The municipality set on the provider; it becomes id_mun_car for registry offices that have no
// municipality.
constexpr int kMunicipio = 3506003;

// The partners' services run for a municipality the web database knows.
class Partners : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        provider_.SetMunicipio(kMunicipio);
    }
};

// ---- Places -------------------------------------------------------------

class Locais : public Partners {
protected:
    // Entity 10 has a street and a punctuated phone, 20 neither a street nor
    // a digit in its phone, 30 two responsible persons and one who is not.
    void SetUp() override {
        // The desktop neighbourhood 7 'Centro' finds web neighbourhood 50 by its description,
        // giving id_bai_enr 50.
        Partners::SetUp();
        WebExec({"insert into qor_bairro (id_bai, descricao_bai) values (50, 'Centro')"});
        Desktop({"insert into bairro values (7, 'Centro')",
                 "insert into entidade (id_entidade, nome, fone, endereco, id_bairro, cep) values "
                 "(10, 'Lar São Vicente', '(14) 3232-1000', 'Rua A, 10', 7, '17010-000')",
                 "insert into entidade (id_entidade, nome, fone) values (20, 'Apae', 'não informado')",
                 "insert into entidade (id_entidade, nome) values (30, 'Casa do Menor')",
                 "insert into entidade_pessoa values (30, 501, 'S')", "insert into entidade_pessoa values (30, 502, 'S')",
                 "insert into entidade_pessoa values (30, 503, 'N')", "insert into entidade_pessoa values (10, 504, 'N')"});
    }

    // Places by desktop entity and responsible person.
    Rows PlacesWritten() {
        // Left joins keep the places that have no address or no responsible person.
        return Web("select loc.id_cnv, loc.nome_loc, loc.tipo_loc, loc.natureza_loc, loc.parceria_loc, loc.ativo_loc, "
                   "loc.descricao_loc, enr.nome_log_enr, enr.id_bai_enr, enr.cep_enr, pes.id_dskp from qor_locais loc "
                   "left join qor_endereco enr on enr.id_enr = loc.id_enr_loc "
                   "left join qor_pessoa pes on pes.id_pes = loc.id_resp_pes_loc order by loc.id_cnv, pes.id_dskp");
    }
};

// Entity 30 has two 'S' persons and gives two places, while 503 and 504 are 'N' and add none: 1 +
// 1 + 2 = 4, numbered 1 to 4. The CEP '17010-000' keeps only its digits as '17010000', and the
// phone keeps only its digits as '1432321000'.
TEST_F(Locais, OnePlacePerEntityAndResponsiblePersonNumberedInSourceOrder) {
    EXPECT_EQ(RunService<TLocais>(provider_), "Locais: 4 - Registro(s) Convertido(s)!");
    // During a run persons come later: no responsible person is linked.
    const Rows expected{
        {"10", "Lar São Vicente", "0", "1", "0", "S", "Lar São Vicente", "Rua A, 10", "50", "17010000", ""},
        {"20", "Apae", "0", "1", "0", "S", "Apae", "", "", "", ""},
        {"30", "Casa do Menor", "0", "1", "0", "S", "Casa do Menor", "", "", "", ""},
        {"30", "Casa do Menor", "0", "1", "0", "S", "Casa do Menor", "", "", "", ""},
    };
    EXPECT_EQ(PlacesWritten(), expected);
    EXPECT_EQ(Web("select min(id_loc) as a, max(id_loc) as b, count(*) as n, count(id_resp_pes_loc) as r from qor_locais"),
              (Rows{{"1", "4", "4", "0"}}));
    // A phone without digits still gives its contact row, empty.
    EXPECT_EQ(Web("select loc.id_cnv, lco.id_tco_lco, lco.contato_lco from qor_locais_contato lco "
                  "join qor_locais loc on loc.id_loc = lco.id_loc_lco order by 1"),
              (Rows{{"10", "1", "1432321000"}, {"20", "1", ""}}));
    // The identity continues right after the last place written.
    EXPECT_EQ(NextIdentity("qor_locais", "id_loc", "nome_loc"), "5");
}

// Web persons 7 and 8 carry desktop ids 501 and 502 and are linked to entity 30's two places.
// Person 9 (503) is flagged 'N' and is never linked.
TEST_F(Locais, RunAfterPersonsLinksTheResponsiblePersons) {
    WebExec({"insert into qor_pessoa (id_pes, nome_pes, id_dskp) values (7, 'Ana', 501)",
             "insert into qor_pessoa (id_pes, nome_pes, id_dskp) values (8, 'Rui', 502)",
             "insert into qor_pessoa (id_pes, nome_pes, id_dskp) values (9, 'Eva', 503)"});
    EXPECT_EQ(RunService<TLocais>(provider_), "Locais: 4 - Registro(s) Convertido(s)!");
    EXPECT_EQ(Web("select id_cnv, id_resp_pes_loc from qor_locais order by 1, 2"),
              (Rows{{"10", ""}, {"20", ""}, {"30", "7"}, {"30", "8"}}));
}

TEST_F(Locais, NoEntityNoPlace) {
    // Persons are deleted first, then the entities they point to.
    Desktop({"delete from entidade_pessoa", "delete from entidade"});
    EXPECT_EQ(RunService<TLocais>(provider_), "Locais: 0 - Registro(s) Convertido(s)!");
    // Without entities, no address row is written either.
    EXPECT_TRUE(Web("select 1 from qor_locais union all select 1 from qor_endereco").empty());
}

// ---- Contracts ----------------------------------------------------------

TEST(ContratoDocumento, FollowsTheNumberTextInTheTablesOrder) {
    struct Case {
        const char* numero;
        int tipo;
    };
    // All-digit numbers above zero are invoices, even 2147483648, which is past the 32-bit range.
    // Zero, negative, empty and other text such as 'NF 1234' give 3, and 'Recibo do INSS' gives 2
    // rather than 1.
    for (const Case& c : {Case{"123", 0}, Case{"Recibo 5", 1}, Case{"GUIA DARF", 2}, Case{"S/N", 3}, Case{"0", 3},
                          Case{"352406123456", 0}, Case{"2147483648", 0}, Case{"00000", 3}, Case{"", 3},
                          Case{"recibo", 1}, Case{"Recibo do INSS", 2}, Case{"gps 03/2024", 2}, Case{"-5", 3},
                          Case{"NF 1234", 3}}) {
        const TContrato::TDocumento doc = TContrato::Documento(c.numero, "pago");
        EXPECT_EQ(doc.tipo, c.tipo) << c.numero;
        // Only an invoice keeps the bare observation; the others lead with the number text and CRLF.
        EXPECT_EQ(doc.observacao, c.tipo == 0 ? std::string("pago") : std::string(c.numero) + "\r\npago") << c.numero;
    }
}

TEST(ContratoConcessao, UpperCasedWithAccentsThenExact) {
    struct Case {
        const char* texto;
        int origem, tipo;
    };
    // Matching is case-insensitive only for accented upper-casing: 'RECURSO PROPRIO' without its
    // accent gives -1, and 'Auxílio' with its accent gives -1 while 'Auxilio' gives 0. Empty text
    // gives -1 for both.
    for (const Case& c : {Case{"Municipal", 2, -1}, Case{"federal", 0, -1}, Case{"Recurso Próprio", 3, -1},
                          Case{"RECURSO PROPRIO", -1, -1}, Case{"Subvenção", -1, 1}, Case{"contribuição", -1, 2},
                          Case{"Auxilio", -1, 0}, Case{"Auxílio", -1, -1}, Case{"", -1, -1}}) {
        EXPECT_EQ(TContrato::OrigemRecurso(c.texto), c.origem) << c.texto;
        EXPECT_EQ(TContrato::TipoConcessao(c.texto), c.tipo) << c.texto;
    }
}

class Contrato : public Partners {
protected:
    void SetUp() override {
        // The unit's sigla '40001' is what desktop contracts match as their unit. Restarting at
        // 100 makes the block of concession ids start at 101.
        Partners::SetUp();
        // Unit 40001 and two places of entity 30 (two responsible persons).
        WebExec({"insert into qor_unidades (id_uni, nome_uni, sigla_uni) values (3, 'CRAS Norte', '40001')",
                 "insert into qor_locais (id_loc, nome_loc, id_cnv) values (5, 'Casa do Menor', 30)",
                 "insert into qor_locais (id_loc, nome_loc, id_cnv) values (6, 'Casa do Menor', 30)",
                 "alter table qor_contr_concessao alter column id_cco restart with 100"});
    }
};

TEST_F(Contrato, ContractsNumberedConcessionsFromTheBlockItemsTyped) {
    // Contract 35 names unknown entity 999 and has only nulls; contract 20 names unknown unit 77.
    Desktop({"insert into contrato values (35, 999, 40001, null, null, null, null, null)",
             "insert into contrato values (10, 30, 40001, '2024-01-01', '2024-12-31', 1500.25, 90000.10, '12/2024')",
             "insert into contrato values (20, 30, 77, '2025-02-01', '2026-01-31', 0, 1000, '3/2025')",
             "insert into concessao values (1, 10, '2024-02-01', 'Municipal', 1234.56, '02/2024', 'Subvenção')",
             "insert into concessao values (2, 10, '2024-03-01', 'RECURSO PROPRIO', 10, '03/2024', 'Termo')",
             "insert into concessao values (3, 20, '2025-03-01', 'Federal', 20, '03/2025', 'AUXILIO')",
             "insert into concessao values (4, 35, null, null, null, null, null)",
             "insert into concessao values (5, 35, '2025-04-01', 'Estadual', 30, '04/2025', 'contribuição')",
             "insert into itens values (1, 1, '123', '2024-02-02', 'aluguel', 'Imobiliária Sol', 600.00)",
             "insert into itens values (2, 1, 'Recibo 5', '2024-02-03', 'gás', 'Gás Bom', 120.50)",
             "insert into itens values (3, 3, '352406123456', '2025-03-02', null, 'Mercado', 20)",
             "insert into itens values (4, 3, 'GUIA DARF', null, 'imposto', null, null)"});
    // Worked row: contract 20 has unit 77, so id_uni_con is 0. Contract 35 has null dates, which
    // become 1899-12-30, and null amounts, which become 0.00. Contract 10 takes place 5, the first
    // of entity 30's two places.
    EXPECT_EQ(RunService<TContrato>(provider_), "Contratos: 3 - Registro(s) Convertido(s)!");

    // In desktop id order; the first place of the entity; 0 where nothing matches; NULLs as zeros.
    EXPECT_EQ(Web("select id_con, id_loc_con, id_uni_con, processo_con, dta_ini_con, dta_fim_con, quota_con, "
                  "saldo_con from qor_contratos order by 1"),
              (Rows{{"1", "5", "3", "12/2024", "2024-01-01", "2024-12-31", "90000.10", "1500.25"},
                    {"2", "5", "0", "3/2025", "2025-02-01", "2026-01-31", "1000.00", "0.00"},
                    {"3", "0", "3", "", "1899-12-30", "1899-12-30", "0.00", "0.00"}}));
    // The contracts' identity continues after the 3 written.
    EXPECT_EQ(NextIdentity("qor_contratos", "id_con", "processo_con"), "4");

    // Five concessions: the block 101..105, handed out from the top in walk order.
    EXPECT_EQ(Web("select id_cco, id_con_cco, dta_cco, valor_cco, competencia_cco, origem_recurso_cco, "
                  "tipo_concessao_cco from qor_contr_concessao order by 1 desc"),
              (Rows{{"105", "1", "2024-02-01", "1234.56", "02/2024", "2", "1"},
                    {"104", "1", "2024-03-01", "10.00", "03/2024", "", ""},
                    {"103", "2", "2025-03-01", "20.00", "03/2025", "0", "0"},
                    {"102", "3", "1899-12-30", "0.00", "", "", ""},
                    {"101", "3", "2025-04-01", "30.00", "04/2025", "1", "2"}}));

    // Item 3's null observation stays empty because it is an invoice. Item 4's null date, company
    // and value become 1899-12-30, '' and 0.00, and its observation leads with 'GUIA DARF' and
    // CRLF.
    EXPECT_EQ(Web("select id_cco_cci, tipo_doc_cci, observacao_cci, doc_dta_emissao_cci, doc_razao_social_cci, "
                  "doc_valor_total_cci, doc_numero_cci from qor_contr_conce_itens order by id_cci"),
              (Rows{{"105", "0", "aluguel", "2024-02-02", "Imobiliária Sol", "600.00", "123"},
                    {"105", "1", "Recibo 5\r\ngás", "2024-02-03", "Gás Bom", "120.50", "Recibo 5"},
                    {"103", "0", "", "2025-03-02", "Mercado", "20.00", "352406123456"},
                    {"103", "2", "GUIA DARF\r\nimposto", "1899-12-30", "", "0.00", "GUIA DARF"}}));
}

// Concession 2 names missing contract 99, item 1 hangs under that unwritten concession, and item 2
// names missing concession 77.
TEST_F(Contrato, OrphanConcessionsAndItemsAreNotConvertedButTakeTheirIds) {
    Desktop({"insert into contrato (id_contrato, id_entidade) values (10, 30)",
             "insert into concessao (id_concessao, id_contrato) values (1, 10)",
             "insert into concessao (id_concessao, id_contrato) values (2, 99)",
             "insert into itens (id_item, id_concessao, nota_fiscal) values (1, 2, '1')",
             "insert into itens (id_item, id_concessao, nota_fiscal) values (2, 77, '2')"});
    EXPECT_EQ(RunService<TContrato>(provider_), "Contratos: 1 - Registro(s) Convertido(s)!");
    // Both concessions take ids from a block of 101–102 handed out from the top: concession 1 gets
    // 102, and 101 goes to the orphan, which is not written.
    EXPECT_EQ(Web("select id_cco, id_con_cco from qor_contr_concessao"), (Rows{{"102", "1"}}));
    EXPECT_TRUE(Web("select 1 from qor_contr_conce_itens").empty());
    // The identity advances past the whole block, orphan included.
    EXPECT_EQ(NextIdentity("qor_contr_concessao", "id_cco", "competencia_cco"), "103");
}

TEST_F(Contrato, NoContractWritesNothing) {
    Desktop({"insert into concessao (id_concessao, id_contrato) values (1, 10)"});
    // A concession alone is not a contract; the zero message follows.
    EXPECT_EQ(RunService<TContrato>(provider_), "Contratos: 0 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Web("select 1 from qor_contr_concessao").empty());
    // With no contract, the concession identity is not advanced from its restart point.
    EXPECT_EQ(NextIdentity("qor_contr_concessao", "id_cco", "competencia_cco"), "101");
}

// A refused row fails the service naming the desktop record behind it, and
// the service's transaction leaves nothing behind.
TEST_F(Contrato, RefusedItemNamesItsDesktopRecord) {
    // Widening the desktop column lets the 180-character name reach the web insert, where it is
    // refused.
    Desktop({"alter table itens alter column empresa type varchar(200)"});
    Desktop({"insert into contrato (id_contrato, id_entidade) values (10, 30)",
             "insert into concessao (id_concessao, id_contrato) values (1, 10)",
             "insert into itens (id_item, id_concessao, empresa) values (3, 1, 'Mercado')",
             "insert into itens (id_item, id_concessao, empresa) values (4, 1, '" + std::string(180, 'x') + "')"});
    try {
        // The service is expected to throw db::Error; reaching the next line fails the test.
        RunService<TContrato>(provider_);
        FAIL() << "an over-long company name was accepted";
    } catch (const db::Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("string right truncation"), std::string::npos) << message;
        // The error text names the desktop item behind the refused row.
        EXPECT_NE(message.find("desktop item 4"), std::string::npos) << message;
    }
    // Contract 10 and its concession, written before item 4, are gone as well.
    EXPECT_TRUE(Web("select 1 from qor_contratos union all select 1 from qor_contr_concessao").empty());
}

// ---- Registry offices ---------------------------------------------------

class Cartorio : public Partners {};

TEST_F(Cartorio, RegistryOfficesDistinctByNameMunicipalityAndHolder) {
    // Offices are distinct by name, municipality and holder, where the holder is titular or else
    // substituto. Office 2's null titular gives 'Rui Melo'. Offices 4 and 5, with empty and null
    // names, are dropped.
    Desktop({"insert into cartorio values (1, 'Cartório de Agudos', 3500709, 'Ana Lima', 'Rui Melo')",
             "insert into cartorio values (2, 'Cartório de Pederneiras', 3537107, null, 'Rui Melo')",
             "insert into cartorio values (3, 'Cartório de Piratininga', null, null, null)",
             "insert into cartorio values (4, '', 3500709, 'Sem Nome', null)",
             "insert into cartorio values (5, null, 3500709, 'Nulo', null)",
             // Linked persons add nothing; unlinked ones add their office's name.
             "insert into pessoa (id_pessoa, nome_cartorio, id_cartorio) values (1, 'Cartório de Agudos', 1)",
             "insert into pessoa (id_pessoa, nome_cartorio) values (2, 'Cartório de Agudos')",
             "insert into pessoa (id_pessoa, nome_cartorio) values (3, 'Cartório de Lins')",
             "insert into pessoa (id_pessoa, nome_cartorio) values (4, 'Cartório de Lins')",
             "insert into pessoa (id_pessoa, nome_cartorio) values (5, 'Cartório de Piratininga')",
             "insert into pessoa (id_pessoa, nome_cartorio) values (6, '')",
             "insert into pessoa (id_pessoa) values (7)"});
    // Worked count: offices 1, 2 and 3 count 3. Unlinked person 2 adds Agudos with no
    // municipality, which differs from office 1. Persons 3 and 4 add Lins once, and person 5
    // merges with office 3, so the total is 5.
    EXPECT_EQ(RunService<TCartorio>(provider_), "Cartórios: 5 - Registro(s) Convertido(s)!");
    const std::string home = std::to_string(kMunicipio);
    // A null municipality is written as the provider's own municipality.
    EXPECT_EQ(Web("select cartorio_car, id_mun_car, titular_car from qor_cartorios order by 1, 2"),
              (Rows{{"Cartório de Agudos", "3500709", "Ana Lima"},
                    {"Cartório de Agudos", home, ""},
                    {"Cartório de Lins", home, ""},
                    {"Cartório de Pederneiras", "3537107", "Rui Melo"},
                    {"Cartório de Piratininga", home, ""}}));
}

TEST_F(Cartorio, RegistryOfficesWithoutNamesGiveTheZeroMessage) {
    Desktop({"insert into cartorio values (1, '', 3500709, 'Ana Lima', null)",
             "insert into pessoa (id_pessoa, nome_cartorio) values (1, null)"});
    // An empty office name and a person with a null one leave nothing to convert.
    EXPECT_EQ(RunService<TCartorio>(provider_), "Cartórios: 0 - Registro(s) Convertido(s)!");
    EXPECT_TRUE(Web("select 1 from qor_cartorios").empty());
}

}  // namespace
}  // namespace qor
