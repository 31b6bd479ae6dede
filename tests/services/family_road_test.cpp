/*
 * Follows desktop family 57 through the preparation scripts, the services in run order up to
 * individual attendances, and the finishing scripts. After the family services it checks the web
 * family, members, unit, dwelling, attachment and case record, and that the attendance reaches its
 * member. After AfterConvert it checks that incomes and expenses are totalled and that the carrier
 * columns and matching codes are gone. The order of calls matters, since each service finds
 * earlier results through values such as id_dskp, sigla_uni and matricula_prf.
 */
#include <gtest/gtest.h>

#include "run/conversion_scripts.h"
#include "services/atendimento_individual.h"
#include "services/domicilio.h"
#include "services/familia.h"
#include "services/pessoa.h"
#include "services/profissional.h"
#include "services/prontuario.h"
#include "services/unidade.h"
#include "support/five_databases.h"
#include "support/service_fixture.h"

namespace qor {
namespace {

using test::RunService;
using Rows = test::TextRows;

// Desktop family 57, two members and one attachment, from the preparation
// through the finishing scripts: every service on the way hands the family
// on to the next, and the finishing scripts total its money and take the
// carriers away.
TEST(FamilyRoad, Family57FromPreparationThroughFinishingScripts) {
    test::FiveDatabases databases("road");
    TProviderConnection provider;
    databases.AttachTo(provider);
    // The same municipality number is used by the unit and the family rows below.
    provider.SetMunicipio(3506003);

    // One unit, a professional tied to it, family 57 with two members, a dwelling, an expense, an
    // attendance and an attachment.
    for (const char* sql : {
             "insert into unidade (id_unidade, nome, tipo, id_municipio) values (7, 'CRAS Centro', 'CRAS', 3506003)",
             "insert into profissionais (id_profissional, nome, cpf, cargo) values (31, 'Ana Lima', '529.982.247-25', "
             "'Assistente Social')",
             "insert into profissional_unidade (id_profissional, id_unidade) values (31, 7)",
             "insert into familia (id_familia, id_unidade, id_entrevistador, dt_cadastro, endereco, cd_municipio) "
             "values (57, 7, 31, '2019-05-06', 'Rua das Flores', 3506003)",
             // Incomes: work (counts for the per-capita income), BPC (does not), extra (counts).
             "insert into pessoa (id_pessoa, nome, id_familia, flag_responsavel, id_parentesco, dt_cadastro, "
             "renda_emprego, renda_bpc) values (570, 'Maria Souza', 57, 'S', 1, '2019-05-06', 1200, 600)",
             "insert into pessoa (id_pessoa, nome, id_familia, flag_responsavel, id_parentesco, dt_cadastro, "
             "renda_extra) values (571, 'João Souza', 57, 'N', 3, '2019-05-07', 300)",
             "insert into domicilio (id_familia, id_situacao, dt_cadastro) values (57, 2, '2019-05-06')",
             "insert into tipo_despesa (id_tipo_despesa, de_tipo_despesa) values (3, 'Aluguel')",
             "insert into despesas (id_familia, id_tipo_despesa, valor) values (57, 3, 250.00)",
             "insert into atendimento (id_unidade, id_atendimento, id_pessoa, id_profissional, data, hora, "
             "observacao) values (7, 1, 570, 31, '2020-03-02', '10:00', 'Orientação sobre o BPC')",
             "insert into documento_anexo (id_anexo, id_familia, observacao) values (5700, 57, 'Comprovante')"})
        provider.ConDesktop.ExecSQL(sql);
    // The content sits in the photos database under the same id as the documento_anexo row, so the
    // attachment is imported; the expected file is typed application/pdf.
    provider.ConFotos.ExecSQL("insert into anexos (id_anexo, anexo) values (5700, '%PDF-1.4 comprovante')");

    // The preparation scripts must run before any service, since the checks after AfterConvert
    // expect the carrier columns to have been added and then removed.
    BeforeConvert(provider);
    RunService<TUnidade>(provider);
    RunService<TPessoa>(provider);
    RunService<TProfissional>(provider);
    // The dwelling is converted because family 57 has persons once TPessoa has run.
    EXPECT_EQ(RunService<TDomicilio>(provider), "Domicilios: 1 - Registro(s) Convertido(s)!");
    EXPECT_EQ(RunService<TFamilia>(provider), "Familias: 1 - Registro(s) Convertido(s)!");
    EXPECT_NE(RunService<TProntuario>(provider), "");

    auto web_rows = [&](const std::string& sql) { return test::Rows(provider.ConWeb, sql); };
    // Interviewer 31 is found through matricula_prf, so the family points at the converted
    // professional.
    EXPECT_EQ(web_rows("select fam.id_fam, fam.id_dskp, fam.codigo_fam, prf.matricula_prf from qor_familia fam "
                       "join qor_profissional prf on prf.id_prf = fam.id_prf_dskp"),
              (Rows{{"1", "57", "F000000001", "31"}}));
    // Maria is the reference with no bond; João's kinship 3 gives bond 2; each keeps their own
    // registration date.
    EXPECT_EQ(web_rows("select pes.id_dskp, fpe.referencia_fpe, fpe.id_fvi_fpe, fpe.dta_ini_fpe from "
                       "qor_familia_pessoa fpe join qor_pessoa pes on pes.id_pes = fpe.id_pes_fpe order by 1"),
              (Rows{{"570", "S", "", "2019-05-06"}, {"571", "N", "2", "2019-05-07"}}));
    EXPECT_EQ(web_rows("select uni.sigla_uni from qor_familia_unidades fun join qor_unidades uni on "
                       "uni.id_uni = fun.id_uni_fun where fun.id_fam_fun = 1"),
              (Rows{{"7"}}));
    EXPECT_EQ(web_rows("select dom.inscriimobiliaria_dom, dom.ativo_dom from qor_familia_domicilio fdm join "
                       "qor_domicilio dom on dom.id_dom = fdm.id_dom_fdm where fdm.id_fam_fdm = 1"),
              (Rows{{"57", "S"}}));
    // The family's folder code filters the file-server query below.
    const std::string folder = web_rows("select id_arq_fam from qor_familia")[0][0];
    EXPECT_EQ(test::Rows(provider.ConFileServer,
                         "select cad.origem_cad, cad.tabela_cad, arq.nome_arq, arq.descricao_arq, arq.content_type_arq "
                         "from gr_arquivos arq join gr_pastas pas on pas.cod_pas = arq.cod_pas_arq join gr_cadastro cad "
                         "on cad.cod_cad = pas.cod_cad_pas where pas.cod_pas = " + folder),
              (Rows{{"1", "QOR_FAMILIAS", "Anexo_5700", "Comprovante.pdf", "application/pdf"}}));
    // Later services find each member's family and case record through the web person lookup.
    EXPECT_EQ(web_rows("select pes.id_dskp, fpe.id_fam_fpe, pro.data_pro, ppr.id_prf_ppr from qor_pessoa pes "
                       "left join qor_familia_pessoa fpe on fpe.id_pes_fpe = pes.id_pes "
                       "left join qor_prontuario pro on pro.id_fam_pro = fpe.id_fam_fpe "
                       "left join qor_prontuario_profissional ppr on ppr.id_pro_ppr = pro.id_pro "
                       "where pes.id_pla = 57 order by 1"),
              (Rows{{"570", "1", "2019-05-06", web_rows("select id_prf_dskp from qor_familia")[0][0]},
                    {"571", "1", "2019-05-06", web_rows("select id_prf_dskp from qor_familia")[0][0]}}));

    // Runs after TProntuario because the attendance's member must already have a family and case
    // record.
    RunService<TAtendimentoIndividual>(provider);
    EXPECT_EQ(web_rows("select pes.id_dskp, ate.registro_ate from qor_atendimentos ate join "
                       "qor_atendimentos_pessoas ape on ape.id_ate_ape = ate.id_ate join qor_pessoa pes on "
                       "pes.id_pes = ape.id_pes_ape"),
              (Rows{{"570", "Orientação sobre o BPC\r\n"}}));  // the line break is always written

    // The finishing scripts compute incomes and expenses and drop the carriers.
    AfterConvert(provider);
    // Incomes that count (1,200 + 300) over two current members; the open expense.
    EXPECT_EQ(web_rows("select renda_fam, renda_percapta, despesa_fam from qor_familia"),
              (Rows{{"1500.00", "750.00", "250.00"}}));
    // No carrier column is left on QOR_PESSOA or QOR_FAMILIA.
    EXPECT_EQ(web_rows("select count(*) from rdb$relation_fields where rdb$relation_name in ('QOR_PESSOA', "
                       "'QOR_FAMILIA') and (rdb$field_name starting with 'DSKP_' or rdb$field_name in ('ID_DSKP', "
                       "'ID_PLA', 'ID_PRF_DSKP'))"),
              (Rows{{"0"}}));
    // COUNT of a column skips nulls, so 0 means every unit sigla, dwelling inscription and
    // professional registration was cleared.
    EXPECT_EQ(web_rows("select (select count(sigla_uni) from qor_unidades) + (select count(inscriimobiliaria_dom) "
                       "from qor_domicilio) + (select count(matricula_prf) from qor_profissional) from rdb$database"),
              (Rows{{"0"}}));
    // The family had its dwelling, so the finishing scripts made no other.
    EXPECT_EQ(web_rows("select count(*) from qor_familia_domicilio"), (Rows{{"1"}}));
}

}  // namespace
}  // namespace qor
