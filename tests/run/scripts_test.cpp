/*
 * Checks the preparation and finishing scripts on the five test databases. BeforeConvert repairs
 * desktop rows, adds the integer carrier columns to the web database and seeds the referral
 * demand. AfterConvert derives family totals, dwellings and case records from web rows, then drops
 * the carriers. Each test gets its databases attached in SetUp, writes rows through Desktop and
 * Web, runs the scripts and reads the outcome back with Rows. Every test that runs AfterConvert
 * runs BeforeConvert first, and rows go into carrier columns only after the preparation has added
 * them.
 */
#include <gtest/gtest.h>

#include "data/web_catalog.h"
#include "run/carriers.h"
#include "run/conversion_scripts.h"
#include "support/five_databases.h"

namespace qor {
namespace {

using test::Rows;
using Table = std::vector<std::vector<std::string>>;

class Scripts : public ::testing::Test {
protected:
    // The provider's connections are pointed at this test's own databases before any statement
    // runs, so Desktop, Web and the scripts all work on the same ones.
    void SetUp() override { dbs_.AttachTo(provider_); }

    void Desktop(std::initializer_list<std::string> statements) {
        for (const auto& sql : statements) provider_.ConDesktop.ExecSQL(sql);
    }
    void Web(std::initializer_list<std::string> statements) {
        for (const auto& sql : statements) provider_.ConWeb.ExecSQL(sql);
    }
    // Reads the web catalog afresh and names the carrier columns LeftoverCarriers finds, in its
    // order; the tests compare the whole list, so the order counts.
    std::vector<std::string> CarriersPresent() {
        std::vector<std::string> names;
        for (const auto& c : LeftoverCarriers(TWebCatalog::Read(provider_.ConWeb))) names.push_back(c.Name());
        return names;
    }

    test::FiveDatabases dbs_{"scripts"};
    TProviderConnection provider_;
};

TEST_F(Scripts, PreparationRepairsTheDesktopAddsIntegerCarriersAndSeedsTheDemand) {
    // Person 1 is alone in family 10 and in entity 1 and has no nationality; persons 2 and 3 share
    // family 20 and entity 2 with nationality 5; nobody is marked responsible.
    Desktop({"insert into entidade (id_entidade) values (1)", "insert into entidade (id_entidade) values (2)",
             "insert into familia (id_familia) values (10)", "insert into familia (id_familia) values (20)",
             "insert into pessoa (id_pessoa, id_familia, flag_responsavel) values (1, 10, 'N')",
             "insert into pessoa (id_pessoa, id_familia, flag_responsavel, id_nacionalidade) values (2, 20, 'N', 5)",
             "insert into pessoa (id_pessoa, id_familia, flag_responsavel, id_nacionalidade) values (3, 20, 'N', 5)",
             "insert into entidade_pessoa values (1, 1, 'N')", "insert into entidade_pessoa values (2, 2, 'N')",
             "insert into entidade_pessoa values (2, 3, 'N')"});
    // The web editions in the field define sint as a small integer.
    Web({"drop domain sint", "create domain sint as smallint"});

    BeforeConvert(provider_);

    // Only the lone person is repaired: person 1 becomes responsible and gets nationality 10,
    // while 2 and 3 keep 'N' and 5.
    EXPECT_EQ(Rows(provider_.ConDesktop,
                   "select id_pessoa, flag_responsavel, id_nacionalidade from pessoa order by id_pessoa"),
              (Table{{"1", "S", "10"}, {"2", "N", "5"}, {"3", "N", "5"}}));
    // In entidade_pessoa likewise only entity 1's single link turns to 'S'; entity 2, with two
    // persons, keeps both at 'N'.
    EXPECT_EQ(Rows(provider_.ConDesktop,
                   "select id_entidade, id_pessoa, flag_responsavel from entidade_pessoa order by 1, 2"),
              (Table{{"1", "1", "S"}, {"2", "2", "N"}, {"2", "3", "N"}}));

    std::vector<std::string> all;
    for (const auto& c : TemporaryCarriers()) all.push_back(c.Name());
    EXPECT_EQ(CarriersPresent(), all);
    // A real city's desktop ids pass the small-integer range.
    Web({"insert into qor_pessoa (id_pes, id_dskp, id_pla, dskp_id_familia) values (1, 40000, 70000, 70000)",
         "insert into qor_familia (id_fam, id_dskp, id_prf_dskp) values (1, 40000, 40000)"});
    // 40000 and 70000 are over 32767, the top of a smallint, so these inserts pass only if the
    // carriers hold integers wider than the sint domain redefined above.
    EXPECT_EQ(Rows(provider_.ConWeb, "select id_dskp from qor_pessoa"), (Table{{"40000"}}));

    // The expense types start empty and the first row inserted without an id is numbered 1.
    EXPECT_TRUE(Rows(provider_.ConWeb, "select 1 from qor_tipodespesa").empty());
    Web({"insert into qor_tipodespesa (descricao_tde) values ('Aluguel')"});
    EXPECT_EQ(Rows(provider_.ConWeb, "select id_tde from qor_tipodespesa"), (Table{{"1"}}));
    EXPECT_EQ(Rows(provider_.ConWeb,
                   "select assunto_dmd, ativo_dmd from qor_demandas where descricao_dmd = 'Encaminhamento'"),
              (Table{{"1", "S"}}));
    // Referrals point at the demand seeded here, whatever its id.
    EXPECT_EQ(Rows(provider_.ConWeb, "select id_dmd from qor_demandas where descricao_dmd = 'Encaminhamento'"),
              (Table{{std::to_string(provider_.DemandaEncaminhamento())}}));
}

TEST_F(Scripts, PreparationOnLeftoverCarriersNamesThemAndTheWayOut) {
    // A carrier column present before the preparation makes BeforeConvert throw instead of going
    // on, with a message naming the column and the recover command.
    Web({"alter table qor_familia add id_dskp integer"});
    try {
        BeforeConvert(provider_);
        FAIL() << "the preparation ran over a leftover carrier";
    } catch (const std::exception& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("qor_familia.id_dskp"), std::string::npos) << message;
        EXPECT_NE(message.find("qor-conversor recover --config"), std::string::npos) << message;
    }
    // The refused preparation added none of its own carriers: the one planted above is the only
    // one found.
    EXPECT_EQ(CarriersPresent(), (std::vector<std::string>{"qor_familia.id_dskp"}));
}

TEST_F(Scripts, FinishingDerivesCaseRecordsDwellingsAndTotalsThenDropsTheCarriers) {
    BeforeConvert(provider_);
    // The carriers kept in existing columns get values here, so the final check can see them
    // emptied.
    Web({// Carriers kept in existing columns.
         "insert into qor_unidades (id_uni, sigla_uni) values (1, '12')",
         "insert into qor_domicilio (id_dom, inscriimobiliaria_dom) values (500, '57')",
         "insert into qor_profissional (id_prf, matricula_prf) values (1, '3')",
         // Family 1: two current members and one who left; no dwelling.
         "insert into qor_familia (id_fam, data_cadastro_fam) values (1, '2020-01-02')",
         "insert into qor_familia_pessoa (id_fam_fpe, id_pes_fpe) values (1, 11)",
         "insert into qor_familia_pessoa (id_fam_fpe, id_pes_fpe) values (1, 12)",
         "insert into qor_familia_pessoa (id_fam_fpe, id_pes_fpe, dta_fim_fpe) values (1, 13, '2021-01-01')",
         "insert into qor_pessoa_renda (id_pes_pre, valor_pre, id_tre_pre) values (11, 100, 1)",
         "insert into qor_pessoa_renda (id_pes_pre, valor_pre, id_tre_pre, dta_fim_pre) values (11, 7, 1, '2021-01-01')",
         "insert into qor_pessoa_renda (id_pes_pre, valor_pre, id_tre_pre) values (12, 50, 4)",
         "insert into qor_pessoa_renda (id_pes_pre, valor_pre, id_tre_pre) values (13, 1000, 1)",
         "insert into qor_familia_despesas (id_fam_fde, valor_fde) values (1, 30)",
         "insert into qor_familia_despesas (id_fam_fde, valor_fde, dta_fim_fde) values (1, 20, '2021-01-01')",
         // Family 2: no current member, lives on a family benefit; has a dwelling.
         "insert into qor_familia (id_fam, data_cadastro_fam) values (2, '2020-01-03')",
         "insert into qor_familia_pessoa (id_fam_fpe, id_pes_fpe, dta_fim_fpe) values (2, 21, '2021-01-01')",
         "insert into qor_familia_domicilio (id_fam_fdm, id_dom_fdm) values (2, 500)",
         "insert into qor_progra_beneficio (id_pbn, computorendapercapta_pbn) values (1, 'S')",
         "insert into qor_progra_beneficio (id_pbn, computorendapercapta_pbn) values (2, 'N')",
         "insert into qor_prograbene_concessao (id_pbc, id_fam_pbc) values (1, 2)",
         "insert into qor_prograbene_conce_itens (id_pbc_pbi, id_pbn_pbi, status_pbi, valorouqtd_pbi) values (1, 1, 1, 200)",
         // Family 3: one member without income, with a personal benefit.
         "insert into qor_familia (id_fam, data_cadastro_fam) values (3, '2020-01-04')",
         "insert into qor_familia_pessoa (id_fam_fpe, id_pes_fpe) values (3, 31)",
         "insert into qor_familia_domicilio (id_fam_fdm, id_dom_fdm) values (3, 500)",
         "insert into qor_prograbene_concessao (id_pbc, id_pes_pbc) values (2, 31)",
         "insert into qor_prograbene_conce_itens (id_pbc_pbi, id_pbn_pbi, status_pbi, valorouqtd_pbi) values (2, 1, 1, 80)",
         "insert into qor_prograbene_conce_itens (id_pbc_pbi, id_pbn_pbi, status_pbi, valorouqtd_pbi) values (2, 2, 1, 500)",
         "insert into qor_prograbene_conce_itens (id_pbc_pbi, id_pbn_pbi, status_pbi, valorouqtd_pbi) values (2, 1, 0, 900)",
         // Annotations of an attendance of person 11: one without a case record, one with.
         "insert into qor_pessoa (id_pes) values (11)",
         "insert into qor_atendimentos_pessoas (id_ate_ape, id_pes_ape) values (100, 11)",
         "insert into qor_anotacao (id_ano, id_ate_ano) values (1, 100)",
         "insert into qor_anotacao (id_ano, id_ate_ano, id_pro_ano) values (2, 100, 999)"});

    // A run started a second before midnight, days ago: its day dates the
    // case records made now.
    provider_.SetInicioDaConversao(db::DateTime::FromParts(2024, 3, 1, 23, 59, 59));
    AfterConvert(provider_);

    // Only current rows count. Family 1 has income 100: person 11's 7 has ended, person 12's 50 is
    // of type 4, and person 13 has left. That gives 100 / 2 current members = 50 per head, and
    // expense 30, since the 20 has ended. Family 2, with no current member, takes 200 from a
    // program marked 'S' and gets no per-head value. Family 3 takes only the active 80 of a
    // program marked 'S', leaving out the 500 and the 900, so 80 / 1 = 80.
    EXPECT_EQ(Rows(provider_.ConWeb,
                   "select id_fam, despesa_fam, renda_fam, renda_percapta from qor_familia order by id_fam"),
              (Table{{"1", "30.00", "100.00", "50.00"}, {"2", "", "200.00", ""}, {"3", "", "80.00", "80.00"}}));

    // Only family 1, which had no dwelling, gets a new one besides dwelling 500. It is dated by
    // the family's registration day 2020-01-02, is active, has types 0 and 1, and its link starts
    // that same day.
    EXPECT_EQ(Rows(provider_.ConWeb,
                   "select fdm.id_fam_fdm, dom.datacadastro_dom, dom.ativo_dom, dom.tipo_dom, dom.tipo_moradia_dom, "
                   "cast(fdm.dta_ini_fdm as date) from qor_familia_domicilio fdm "
                   "inner join qor_domicilio dom on dom.id_dom = fdm.id_dom_fdm where dom.id_dom <> 500"),
              (Table{{"1", "2020-01-02", "S", "0", "1", "2020-01-02"}}));

    const Table prontuarios =
        Rows(provider_.ConWeb, "select id_pro, id_pes_pro, tipo_pro, status_pro, data_pro from qor_prontuario");
    ASSERT_EQ(prontuarios.size(), 1u);
    // One case record is made, for person 11: the concatenation reads person 11, type 1, status 0
    // as "1110". Its date is 2024-03-01, the run's starting day, not the day after its 23:59:59.
    EXPECT_EQ(prontuarios[0][1] + prontuarios[0][2] + prontuarios[0][3] + " " + prontuarios[0][4], "1110 2024-03-01");
    // Annotation 1, which had no case record, points at the new one; annotation 2 keeps the 999 it
    // had.
    EXPECT_EQ(Rows(provider_.ConWeb, "select id_ano, id_pro_ano from qor_anotacao order by id_ano"),
              (Table{{"1", prontuarios[0][0]}, {"2", "999"}}));

    EXPECT_EQ(Rows(provider_.ConPapyrant, "select valor_int_itn from doc_configuracoes_itens where id_itn = 47"),
              (Table{{"2"}}));

    // Afterwards only the agenda and place id_cnv carriers are left, the place's desktop id column
    // is gone, and the three kept-in-column carriers are emptied.
    EXPECT_EQ(CarriersPresent(), (std::vector<std::string>{"qor_agenda.id_cnv", "qor_locais.id_cnv"}));
    EXPECT_FALSE(TWebCatalog::Read(provider_.ConWeb).HasColumn("qor_locais", "id_dskp"));
    EXPECT_EQ(Rows(provider_.ConWeb,
                   "select (select count(*) from qor_unidades where sigla_uni is not null), "
                   "(select count(*) from qor_domicilio where inscriimobiliaria_dom is not null), "
                   "(select count(*) from qor_profissional where matricula_prf is not null) from rdb$database"),
              (Table{{"0", "0", "0"}}));
}

// Each annotation takes its own person's case record: a group attendance's
// annotations are one per presence, and each person gets one case record at
// most, or keeps the one of the family.
TEST_F(Scripts, FinishingGivesEachAnnotationItsOwnPersonsCaseRecord) {
    BeforeConvert(provider_);
    Web({"insert into qor_familia_pessoa (id_fam_fpe, id_pes_fpe) values (5, 33)",
         "insert into qor_prontuario (id_pro, id_fam_pro) values (50, 5)",
         // Group attendance 200 with persons 31, 32 and 33; 201 with 31 again.
         "insert into qor_atendimentos_pessoas (id_ate_ape, id_pes_ape) values (200, 31)",
         "insert into qor_atendimentos_pessoas (id_ate_ape, id_pes_ape) values (200, 32)",
         "insert into qor_atendimentos_pessoas (id_ate_ape, id_pes_ape) values (200, 33)",
         "insert into qor_atendimentos_pessoas (id_ate_ape, id_pes_ape) values (201, 31)",
         "insert into qor_atend_encontrospresenca (id_pre, id_pes_pre) values (1, 31)",
         "insert into qor_atend_encontrospresenca (id_pre, id_pes_pre) values (2, 32)",
         "insert into qor_atend_encontrospresenca (id_pre, id_pes_pre) values (3, 31)",
         "insert into qor_atend_encontrospresenca (id_pre, id_pes_pre) values (4, 33)",
         "insert into qor_anotacao (id_ano, id_ate_ano, id_pre_ano) values (10, 200, 1)",
         "insert into qor_anotacao (id_ano, id_ate_ano, id_pre_ano) values (11, 200, 2)",
         "insert into qor_anotacao (id_ano, id_ate_ano, id_pre_ano) values (12, 201, 3)",
         "insert into qor_anotacao (id_ano, id_ate_ano, id_pre_ano) values (13, 200, 4)",
         // An individual attendance of person 32.
         "insert into qor_atendimentos_pessoas (id_ate_ape, id_pes_ape) values (300, 32)",
         "insert into qor_anotacao (id_ano, id_ate_ano) values (14, 300)",
         // An attendance without a person: nobody's record to take.
         "insert into qor_anotacao (id_ano, id_ate_ano) values (15, 301)"});

    AfterConvert(provider_);

    // Annotations 10 and 12 (presences 1 and 3) go to 31, and 11 and 14 go to 32. Annotation 13
    // (presence 4, person 33) goes to family 5's record, shown negated as -5. Annotation 15, whose
    // attendance has no person, stays without one.
    EXPECT_EQ(Rows(provider_.ConWeb, "select ano.id_ano, coalesce(pro.id_pes_pro, -pro.id_fam_pro) "
                                     "from qor_anotacao ano left join qor_prontuario pro on pro.id_pro = ano.id_pro_ano "
                                     "order by ano.id_ano"),
              (Table{{"10", "31"}, {"11", "32"}, {"12", "31"}, {"13", "-5"}, {"14", "32"}, {"15", ""}}));
    // Persons 31 and 32 get one own record each, though each appears in two annotations; 33 gets
    // none, keeping the family's.
    EXPECT_EQ(Rows(provider_.ConWeb, "select id_pes_pro, tipo_pro from qor_prontuario where id_fam_pro is null "
                                     "order by id_pes_pro"),
              (Table{{"31", "1"}, {"32", "1"}}));
}

TEST_F(Scripts, FinishingSucceedsOnAWebDatabaseWithoutTheOldPlaceCarrier) {
    // Without qor_locais.id_dskp both phases must still succeed and leave the same two leftover
    // carriers.
    Web({"alter table qor_locais drop id_dskp"});
    BeforeConvert(provider_);
    AfterConvert(provider_);
    EXPECT_EQ(CarriersPresent(), (std::vector<std::string>{"qor_agenda.id_cnv", "qor_locais.id_cnv"}));
}

}  // namespace
}  // namespace qor
