/*
 * Tests the address writer TEndereco::Converter directly. The fixture seeds one web street,
 * neighbourhood and district, restarts the address identity and creates a desktop table addr.
 * Write feeds the rows of addr, in k order, through Converter into a batch insert on qor_endereco,
 * then executes the batch. After Converter each input row holds its assigned id in id_enr, which
 * the tests collect to check that one block is reserved and handed out from the top down.
 */
#include <gtest/gtest.h>

#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/insert_builder.h"
#include "services/endereco.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using Rows = test::TextRows;

class Endereco : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // The municipality used when a row's code is NULL, as the third expected row shows.
        provider_.SetMunicipio(3550308);
        provider_.ConWeb.ExecSQL("insert into qor_logradouro (id_log, descricao_log) values (40, 'Rua das Flores')");
        provider_.ConWeb.ExecSQL("insert into qor_bairro (id_bai, descricao_bai) values (50, 'Centro')");
        provider_.ConWeb.ExecSQL("insert into qor_distrito (id_dis, descricao_dis) values (60, 'Sede')");
        // Restarting at 100 makes the first generated id 101, so a block of three spans 101 to
        // 103.
        provider_.ConWeb.ExecSQL("alter table qor_endereco alter column id_enr restart with 100");
        Desktop(
            {"create table addr (k integer, id_enr integer, de_logradouro varchar(50), desc_bairro varchar(50), "
             "distrito varchar(50), cd_municipio varchar(10), id_localizacao integer, endereco varchar(50), "
             "bairro varchar(50), complemento varchar(50), numero varchar(10), cep varchar(12), "
             "referencia varchar(50), latitude integer, longitude integer)"});
    }

    // Runs the writer over the rows of addr; returns the written addresses.
    Rows Write() {
        auto desktop = TDataSetFactory::GetInstance(&provider_.ConDesktop);
        auto web = TDataSetFactory::GetInstance(&provider_.ConWeb);
        TQuery& input = desktop->OpenQuery("select * from addr order by k");
        // The batch only collects rows; nothing reaches qor_endereco until ExecutarArrayDML runs.
        auto insert = web->NewBatchQuery("");
        GerarInsert(*insert, "qor_endereco", false);
        TEndereco(provider_).Converter(*insert, input);
        // Read after Converter in k order, so assigned_ lists the ids given to rows 1, 2 and 3.
        for (input.First(); !input.Eof(); input.Next()) assigned_.push_back(input.FieldByName("id_enr").AsInteger());
        EXPECT_NO_THROW(TDataSetUtils::ExecutarArrayDML(*insert, ""));
        // Ordered by descending id to follow the order in which the ids were handed out.
        return Web(
            "select id_enr, id_log_enr, id_bai_enr, id_dis_enr, id_mun_enr, id_reg_enr, id_pai_enr, "
            "ehnomunicipio_enr, nome_log_enr, nome_bai_enr, cep_enr from qor_endereco order by id_enr desc");
    }

    std::vector<int> assigned_;
};

TEST_F(Endereco, ReservesOneBlockAndHandsItOutFromTheTop) {
    Desktop(
        {"insert into addr (k, de_logradouro, desc_bairro, distrito, cd_municipio, id_localizacao, cep) "
         "values (1, 'Rua das Flores', 'Centro', 'Sede', '3550308', 2, '01310-100')",
         "insert into addr (k, endereco, bairro, cd_municipio) values (2, 'Rua Livre', 'Bairro Livre', 'abc')",
         "insert into addr (k, de_logradouro, bairro, cep) values (3, 'rua das flores', 'Bairro Livre', "
         "'12.345-678')"});
    const Rows rows = Write();
    // Row 1 gets the top of the block and row 3 the bottom.
    EXPECT_EQ(assigned_, (std::vector<int>{103, 102, 101}));
    const Rows expected{
        {"103", "40", "50", "60", "3550308", "2", "35", "S", "", "", "01310100"},
        // Both descriptions empty: only the free-text street; a non-numeric code matches nothing.
        {"102", "", "", "", "", "", "35", "S", "Rua Livre", "", ""},
        // Matching is case-sensitive: a street the web does not hold keeps its name as text; the
        // neighbourhood text is free; NULL code -> the chosen municipality.
        {"101", "", "", "", "3550308", "", "35", "S", "rua das flores", "Bairro Livre", "12345678"},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(Endereco, EmptyInputTouchesNothing) {
    Write();
    EXPECT_TRUE(assigned_.empty());
    // An empty input reserves no block, so the identity still yields 101 next.
    EXPECT_EQ(NextIdentity("qor_endereco", "id_enr", "numero_enr"), "101");
}

}  // namespace
}  // namespace qor
