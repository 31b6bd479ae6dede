/*
 * Seeds the desktop, photo and document-flow databases with a few records that the conversion's
 * rules leave out or merge. It then runs the whole service list through the conversion driver with
 * reconciliation switched on. Conciliar reads the provider's databases together with the run's
 * SQLite map, and the test checks each entity's desktop and web counts and the ordered rule texts
 * that explain the gap between them. After that the file server and web rows are edited directly
 * and Conciliar is called again on the same map, so the run must finish first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "crypto/md5.h"
#include "db/named_params.h"
#include "db/statement.h"
#include "reconciliation/conciliacao.h"
#include "run/conversion_driver.h"
#include "run/mapa_sqlite.h"
#include "services/service_list.h"
#include "support/five_databases.h"
#include "support/silent_run_log.h"

namespace qor {
namespace {

// One rule the reconciliation should report: its text and how many records it explains.
struct RegraEsperada {
    std::string texto;
    std::int64_t quantidade;
};

// One entity's expected desktop and web counts, with its rules in the order the reconciliation
// lists them.
struct EntidadeEsperada {
    std::string nome;
    std::int64_t desktop, web;
    std::vector<RegraEsperada> regras;
};

// A few desktop records, each left out (or merged) by a rule of the
// neighbourhoods, attachments, follow-ups and document-flow services,
// converted by the program's whole run: the reconciliation names each rule
// with its count, and nothing is left unexplained.
TEST(Conciliacao, EachRuleExplainsTheRecordsItLeavesOutOrMerges) {
    // The test databases; the desktop, photo, document-flow and file-server ones are filled below,
    // and all of them are attached to the provider before the run.
    test::FiveDatabases dbs("reconciliation");
    // Each row feeds one rule: neighbourhoods 1 and 2 share 'CENTRO' and 3 and 4 have no name, so
    // 4 desktop rows become 2 web rows and 2 are counted as merged.
    dbs.desktop->Exec({
        // Neighbourhoods named alike are one, those without a name too.
        "insert into bairro (id_bairro, descricao) values (1, 'CENTRO')",
        "insert into bairro (id_bairro, descricao) values (2, 'CENTRO')",
        "insert into bairro (id_bairro, descricao) values (3, null)",
        "insert into bairro (id_bairro, descricao) values (4, null)",
        "insert into unidade (id_unidade, nome, tipo) values (1, 'CREAS CENTRO', 'CREAS')",
        "insert into unidade (id_unidade, nome, tipo) values (2, 'CRAS NORTE', 'CRAS')",
        "insert into familia (id_familia, dt_cadastro) values (1, '2020-01-01')",
        "insert into familia (id_familia, dt_cadastro) values (2, '2020-01-01')",  // no persons
        // Two namesakes born the same day, whom the flow knows as one person;
        // a person whose family the desktop does not hold.
        "insert into pessoa (id_pessoa, nome, id_familia, data_nascimento, flag_responsavel) values "
        "(1, 'ANA LIMA', 1, '1980-01-01', 'S')",
        "insert into pessoa (id_pessoa, nome, id_familia, data_nascimento) values (2, 'ANA LIMA', 1, '1980-01-01')",
        "insert into pessoa (id_pessoa, nome, id_familia, data_nascimento) values (3, 'BRUNO REIS', 55, '1990-05-05')",
        "insert into projeto (id_projeto, projeto, tipo_suas) values (1, 'PAEFI', 2)",
        "insert into projeto (id_projeto, projeto, tipo_suas) values (2, 'PAIF', 1)",
        "insert into projeto_familia_pessoa (id_projeto, id_pessoa, dt_inicio, id_unidade) values "
        "(1, 1, '2020-02-01', 1)",
        "insert into projeto_familia_pessoa (id_projeto, id_pessoa, dt_inicio, id_unidade) values "
        "(1, 3, '2020-02-01', 1)",
        "insert into projeto_familia_pessoa (id_projeto, id_pessoa, dt_inicio, id_unidade) values "
        "(2, 2, '2020-02-01', 2)",
        // Visit 3 names no one and its family has no persons; visit 4 names
        // person 1.
        "insert into visitas (id_unidade, id_visita, id_familia, data) values (1, 3, 2, '2021-01-01')",
        "insert into visitas (id_unidade, id_visita, id_familia, id_entrevistado, data) values "
        "(1, 4, 1, 1, '2021-01-01')",
        "insert into profissionais (id_profissional, nome, cpf) values (1, 'MARIA SOUZA', '123.456.789-09')",
        "insert into profissionais (id_profissional, nome, cpf) values (2, 'JOSE PRADO', '...-')",
        "insert into usuarios (id_usuario, id_profissional, usuario) values (1, 1, 'maria')",
        "insert into usuarios (id_usuario, id_profissional, usuario) values (2, 2, 'jose')",
        "insert into documento_anexo (id_anexo, id_pessoa) values (1, 1)",
        "insert into documento_anexo (id_anexo, id_pessoa) values (2, 99)",
        "insert into documento_anexo (id_anexo, id_pessoa) values (3, 1)",
        "insert into documento_anexo (id_anexo, id_familia) values (4, 1)",
        "insert into documento_anexo (id_anexo, id_familia) values (5, 2)",
        "insert into documento_anexo (id_anexo, id_familia) values (6, 77)",
        "insert into documento_anexo (id_anexo, id_unidade, id_atendimento) values (7, 1, 5)",
        "insert into documento_anexo (id_anexo, id_unidade, id_atendimento) values (8, 1, 1000003)",
        "insert into documento_anexo (id_anexo, id_unidade, id_atendimento) values (9, 1, 1000004)",
        "insert into documento_anexo (id_anexo, id_unidade, id_atendimento) values (10, 1, 1000004)",
    });
    // Every attachment has its content but 3 and 10.
    dbs.fotos->Exec({"insert into anexos (id_anexo, anexo) select id, x'FFD8FF' from (select 1 as id from "
                     "rdb$database union all select 2 from rdb$database union all select 4 from rdb$database union "
                     "all select 5 from rdb$database union all select 6 from rdb$database union all select 7 from "
                     "rdb$database union all select 8 from rdb$database union all select 9 from rdb$database)"});
    // A flow person named 'Ana Lima' born 1980-01-01, matching both desktop namesakes; the second
    // insert attaches the birth date to that person through max(id_pes).
    dbs.papyrant->Exec({"insert into doc_pessoa (nome_pes) values ('Ana Lima')",
                        "insert into doc_pessoa_fisica (id_pes_pfi, dtnasc_pfi) select max(id_pes), '1980-01-01' "
                        "from doc_pessoa"});

    // A provider with no databases until AttachTo wires the test ones in.
    TProviderConnection provider;
    dbs.AttachTo(provider);
    // The municipality is the id_mun read from the provider's municipality query.
    provider.SetMunicipio(provider.qryConMunicipio.FieldByName("id_mun").AsInteger());
    test::SilentRunLog log;
    // A per-process folder for the run's records, so concurrent test processes do not share it; it
    // is removed at the end.
    const auto records = std::filesystem::temp_directory_path() / ("reconciliation-" + std::to_string(::getpid()));
    TRunReport report;
    {
        // The driver lives only in this block and is destroyed once Wait has returned the report;
        // TConciliar::Sim turns reconciliation on for the run.
        TConversionDriver driver(provider, log, ServiceList(), records, TConciliar::Sim);
        ASSERT_EQ(driver.Start(), TStartResult::Started);
        report = driver.Wait();
    }
    // The map file sits in the run's record folder and is reused by every Conciliar call below.
    const auto mapa = report.registro / TMapaSqlite::kArquivo;
    ASSERT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    // On failure this prints the reconciliation text and the failure reason, if there is one.
    EXPECT_EQ(report.conciliacaoAprovada, true) << report.conciliacao << report.falhaConciliacao.value_or("");

    const std::string semConteudo = "anexos sem conteúdo no banco de fotos (não importados)";
    // Worked counts: attachments 1–3 belong to persons, 2 names missing person 99 and 3 has no
    // content, so 1 reaches the web. Flow persons are 3 + 1 + 2 − 1 merged namesake = 5. The
    // second professional's CPF has no digits, so 2 logins give 1 user.
    const EntidadeEsperada esperadas[] = {
        {"Bairros", 4, 2, {{"bairros com a mesma descrição de outro (unificados)", 2}}},
        {"Anexos de pessoas", 3, 1, {{"anexos de pessoa que não existe no desktop", 1}, {semConteudo, 1}}},
        {"Anexos de famílias",
         3,
         1,
         {{"anexos de família que não existe no desktop", 1}, {"anexos de famílias sem pessoas", 1}}},
        {"Anexos de atendimentos individuais e visitas",
         4,
         1,
         {{"anexos de atendimento ou visita que não existe no desktop", 1},
          {"anexos de visitas sem entrevistado e sem pessoa na família", 1},
          {semConteudo, 1}}},
        {"Acompanhamentos do RMA (família em PAIF num CRAS ou em PAEFI num CREAS, por unidade)",
         3,
         2,
         {{"acompanhamentos PAEFI de família que não existe no desktop (sem prontuário)", 1}}},
        {"Pessoas do fluxo de documentos (pessoas da web no fluxo)",
         3,
         5,
         {{"pessoa da conversão (QOR_CONVERSAO)", 1},
          {"profissionais gravados também como pessoas", 2},
          {"pessoas ligadas à mesma pessoa do fluxo que outra, de mesmo nome e nascimento", 1}}},
        {"Usuários do fluxo de documentos (profissionais com login)",
         2,
         1,
         {{"profissionais com login sem CPF nem CNPJ (sem usuário)", 1}}},
    };
    const TConciliacao conciliacao = Conciliar(provider, mapa);
    // Each expected entity must be present by name; the others the reconciliation lists are not
    // checked.
    for (const auto& esperada : esperadas) {
        const auto e = std::find_if(conciliacao.entidades.begin(), conciliacao.entidades.end(),
                                    [&](const auto& AEntidade) { return AEntidade.nome == esperada.nome; });
        ASSERT_NE(e, conciliacao.entidades.end()) << esperada.nome;
        EXPECT_EQ(e->desktop, esperada.desktop) << esperada.nome;
        EXPECT_EQ(e->web, esperada.web) << esperada.nome;
        // Rules become ordered pairs, so both their order and their counts must match.
        std::vector<std::pair<std::string, std::int64_t>> regras, esperadasRegras;
        for (const auto& r : e->regras) regras.emplace_back(r.texto, r.quantidade);
        for (const auto& r : esperada.regras) esperadasRegras.emplace_back(r.texto, r.quantidade);
        EXPECT_EQ(regras, esperadasRegras) << esperada.nome;
    }

    // A long file, read as a blob, is checked like the short ones: a file of
    // another product's folder that matches its MD5 passes, one that does not
    // breaks the condition.
    dbs.fileserver->Exec({"insert into gr_cadastro (origem_cad, tabela_cad, sistema_cad, excluido_cad) values "
                          "('1', 'OUTRO_PRODUTO', 'OUTRO', 'N')"});
    // 40000 bytes, well past the short files, so the content is read as a blob.
    const std::string longo(40000, 'x');
    // The file goes into the folder with the highest cod_pas, with its true size and GerarHash of
    // its content.
    db::Execute(provider.ConFileServer,
                db::ParseNamedParams("insert into gr_arquivos (cod_pas_arq, tamanho_arq, hash_arq, conteudo_arq) "
                                     "select max(cod_pas), :tamanho, :hash, :conteudo from gr_pastas"),
                {db::Value::Int(40000), db::Value::Text(GerarHash(longo)), db::Value::Bytes(longo)});
    // With matching size and MD5, a file in another product's folder still passes.
    EXPECT_TRUE(Conciliar(provider, mapa).Aprovada());
    // Only the size changes, and that alone breaks the file condition.
    provider.ConFileServer.ExecSQL("update gr_arquivos set tamanho_arq = 39999 where tamanho_arq = 40000");
    EXPECT_EQ(Conciliar(provider, mapa).Veredito(),
              "Veredito: condições violadas: todo arquivo está numa pasta existente e tem o tamanho e o MD5 do seu "
              "conteúdo");
    // The bad file is removed so the next check sees only the family change.
    provider.ConFileServer.ExecSQL("delete from gr_arquivos where tamanho_arq = 39999");

    // A file the web's family no longer reaches is lost, and the report says so.
    provider.ConWeb.ExecSQL("update qor_familia set id_arq_fam = null");
    const TConciliacao perdida = Conciliar(provider, mapa);
    EXPECT_EQ(perdida.Veredito(), "Veredito: diferenças não explicadas em Anexos de famílias");
    // Cleans up the per-process record folder.
    std::filesystem::remove_all(records);
}

}  // namespace
}  // namespace qor
