/*
 * Runs the whole conversion over the generated small sample with reconciliation on, then checks
 * the run report against the reconciliation. Each service's row count is checked against its
 * entity's expected count, and the diagnosis made before the run against the counts after it. The
 * flow database's growth is checked against the flow services, and the sample's known traps must
 * appear as nonzero rules. The test then breaks each invariant and one entity on purpose and
 * expects one violation per condition. Lookups by name throw when nothing matches, while Regra
 * gives 0 for an absent rule.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "diagnosis/diagnostico.h"
#include "reconciliation/conciliacao.h"
#include "run/mapa_sqlite.h"
#include "services/service_list.h"
#include "support/rows.h"
#include "support/sample_run.h"
#include "support/silent_run_log.h"

namespace qor {
namespace {

// A renamed or missing entity throws invalid_argument and fails the test, rather than silently
// matching nothing.
const TEntidadeConciliada& Entidade(const TConciliacao& AConciliacao, const std::string& ANome) {
    for (const auto& e : AConciliacao.entidades)
        if (e.nome == ANome) return e;
    throw std::invalid_argument("no entity " + ANome);
}

// An absent rule and a rule counting zero both give 0, so each EXPECT_GT below fails if its rule
// text is not found.
std::int64_t Regra(const TEntidadeConciliada& AEntidade, const std::string& ATexto) {
    for (const auto& r : AEntidade.regras)
        if (r.texto == ATexto) return r.quantidade;
    return 0;
}

std::int64_t Count(db::Connection& AConnection, const std::string& ASql) {
    // Returns the first column of the first row as an integer; at() throws if the query returns no
    // row.
    return std::stoll(test::Rows(AConnection, ASql).at(0).at(0));
}

std::string Read(const std::filesystem::path& AFile) {
    std::ifstream in(AFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const TServiceResult& Servico(const TRunReport& AReport, const std::string& ANome) {
    for (const auto& s : AReport.servicos)
        if (s.nome == ANome) return s;
    throw std::invalid_argument("no service " + ANome);
}

std::int64_t Linhas(const TRunReport& AReport, const std::string& AServico) {
    // A service that reports no linhas counts as 0.
    return static_cast<std::int64_t>(Servico(AReport, AServico).linhas.value_or(0));
}

// Each service's count is what the desktop holds less what the rules of its
// entity leave out (the reconciliation's expected count), but for the rows
// other steps of the run add to the same entity; services that fill one
// entity together add up. The notes on records left out name the rules'
// counts.
void ExpectCountsOfTheSource(const TRunReport& AReport, const TConciliacao& AConciliacao) {
    // Each entry lists the services that fill one entity, that entity's name in the
    // reconciliation, and the texts of rules for rows other steps add. For example, Domicílios
    // leaves out the households created at finalization.
    const struct {
        std::vector<std::string> servicos;
        std::string entidade;
        std::vector<std::string> deOutros;  // rules of rows other steps make
    } contagens[] = {
        {{"Bairro"}, "Bairros", {}},
        {{"Logradouro"}, "Logradouros", {}},
        {{"Distrito"}, "Distritos", {}},
        {{"Regiao"}, "Regiões", {}},
        {{"Unidade"}, "Unidades", {}},
        {{"Locais"}, "Locais", {}},
        {{"Contrato"}, "Contratos", {}},
        {{"Cartorio"}, "Cartórios (distintos por nome, município e titular, com os nomes citados nas pessoas)", {}},
        {{"Pessoa"}, "Pessoas", {}},
        {{"Pessoas Foto"}, "Fotos de perfil", {}},
        {{"Profissional"}, "Profissionais", {}},
        {{"Domicilio"},
         "Domicílios",
         {"famílias sem domicílio no desktop (domicílio criado na finalização)",
          "pessoas sem família (domicílio da família de uma pessoa, criado na finalização)"}},
        {{"Familia"}, "Famílias", {"pessoas sem família (família de uma pessoa)"}},
        {{"Prontuario"},
         "Prontuários (um por família)",
         {"prontuários de pessoa criados na finalização para anotações sem prontuário"}},
        {{"Beneficio", "Projeto"}, "Programas (benefícios e projetos)", {}},
        {{"Atendimentos Coletivo", "Atendimentos Individual"},
         "Atendimentos (individuais, visitas e coletivos)",
         {"atendimentos criados para a contabilização do RMA (famílias em acompanhamento)"}},
        {{"Agendamento"}, "Agendamentos (de atendimento e de visita)", {}},
        {{"RMA"}, "Acompanhamentos do RMA (família em PAIF num CRAS ou em PAEFI num CREAS, por unidade)", {}},
    };
    // Starting at 2 accounts for Fluxo Pessoa and Fluxo Usuario, which are not in the table, so
    // the total must match the report's number of services.
    std::size_t conferidos = 2;  // the document-flow services, counted against the flow database
    for (const auto& c : contagens) {
        const TEntidadeConciliada& entidade = Entidade(AConciliacao, c.entidade);
        std::int64_t esperado = entidade.Esperado();
        for (const auto& regra : entidade.regras)
            if (std::find(c.deOutros.begin(), c.deOutros.end(), regra.texto) != c.deOutros.end())
                esperado -= regra.sinal * regra.quantidade;
        std::int64_t linhas = 0;
        for (const auto& servico : c.servicos) linhas += Linhas(AReport, servico);
        EXPECT_EQ(linhas, esperado) << c.entidade;
        conferidos += c.servicos.size();
    }
    EXPECT_EQ(conferidos, AReport.servicos.size());

    const std::string semConteudo = "anexos sem conteúdo no banco de fotos (não importados)";
    // Builds the note expected in a service message from the entity's rule count, e.g. " (3
    // anexo(s) sem conteúdo, não importado(s))" for 3.
    const auto nota = [&](const std::string& AEntidade) {
        return " (" + std::to_string(Regra(Entidade(AConciliacao, AEntidade), semConteudo)) +
               " anexo(s) sem conteúdo, não importado(s))";
    };
    EXPECT_NE(Servico(AReport, "Pessoa").mensagem.find(nota("Anexos de pessoas")), std::string::npos);
    EXPECT_NE(Servico(AReport, "Atendimentos Individual").mensagem.find(nota("Anexos de atendimentos individuais e visitas")),
              std::string::npos);
    const TEntidadeConciliada& fotos = Entidade(AConciliacao, "Fotos de perfil");
    EXPECT_NE(Servico(AReport, "Pessoas Foto")
                  .mensagem.find("(não convertidas: " + std::to_string(Regra(fotos, "fotos vazias")) +
                                 " foto(s) vazia(s), " + std::to_string(Regra(fotos, "fotos sem pessoa no desktop")) +
                                 " foto(s) sem pessoa)"),
              std::string::npos);
}

// The program's whole run over the small sample: every difference between
// desktop and web is explained by a named rule and the converted database
// meets its conditions, as the run's record says; then each condition,
// broken on purpose, fails the report.
TEST(WholeRun, SmallSampleReconciles) {
    test::SampleRun run(QOR_SAMPLE, "small", "whole-run");
    TProviderConnection& provider = run.Provider();
    db::Connection& fluxo = provider.ConPapyrant;
    // These counts are taken before the run, so each flow service's rows can be checked as the
    // growth of its table.
    const std::int64_t pessoasNoFluxo = Count(fluxo, "select count(*) from doc_pessoa");
    const std::int64_t usuariosNoFluxo = Count(fluxo, "select count(*) from aut_usuario");
    // What the diagnosis predicts before the run, the reconciliation must
    // count after it.
    const TDiagnostico diagnostico = Diagnosticar(provider, TaxasDeReferencia());
    test::SilentRunLog log;
    // The pid keeps folders of concurrent test processes apart.
    const auto records = std::filesystem::temp_directory_path() / ("whole-run-" + std::to_string(::getpid()));
    TRunReport report;
    {
        // The scope ends the driver's life right after Wait returns, before any check reads the
        // report.
        TConversionDriver driver(provider, log, ServiceList(), records, TConciliar::Sim);
        ASSERT_EQ(driver.Start(), TStartResult::Started);
        report = driver.Wait();
    }
    // The reconciliation saved in the run's record folder must equal the text held in the report.
    const std::string registro = Read(report.registro / "conciliacao.txt");
    const auto mapa = report.registro / TMapaSqlite::kArquivo;
    ASSERT_EQ(report.resultado, TRunOutcome::Clean) << report.mensagemFinal;
    ASSERT_EQ(report.servicos.size(), ServiceList().size());
    EXPECT_EQ(report.conciliacaoAprovada, true) << report.conciliacao << report.falhaConciliacao.value_or("");
    EXPECT_EQ(registro, report.conciliacao);

    // Reconciling again from the saved map must reproduce the same text.
    const TConciliacao conciliacao = Conciliar(provider, mapa);
    EXPECT_EQ(conciliacao.Texto(), report.conciliacao);
    EXPECT_EQ(conciliacao.Veredito(), "Veredito: todas as diferenças explicadas");
    ASSERT_EQ(conciliacao.invariantes.size(), 5u);
    ExpectCountsOfTheSource(report, conciliacao);
    // Diagnosis and reconciliation list entities in the same order, so they are paired by index.
    // The web count is compared only where the diagnosis marks the entity complete.
    ASSERT_EQ(diagnostico.entidades.size(), conciliacao.entidades.size());
    for (std::size_t i = 0; i < conciliacao.entidades.size(); ++i) {
        const TEntidadeDiagnosticada& previsto = diagnostico.entidades[i];
        const TEntidadeConciliada& contado = conciliacao.entidades[i];
        EXPECT_EQ(previsto.nome, contado.nome);
        EXPECT_EQ(previsto.desktop, contado.desktop) << contado.nome;
        if (previsto.completa) EXPECT_EQ(previsto.Esperado(), contado.web) << contado.nome;
        for (const auto& regra : previsto.regras) EXPECT_EQ(Regra(contado, regra.texto), regra.quantidade) << regra.texto;
    }
    EXPECT_FALSE(diagnostico.Impede()) << diagnostico.Texto();
    // The document-flow services count the rows they add to the flow database.
    EXPECT_EQ(Linhas(report, "Fluxo Pessoa"), Count(fluxo, "select count(*) from doc_pessoa") - pessoasNoFluxo);
    EXPECT_EQ(Linhas(report, "Fluxo Usuario"), Count(fluxo, "select count(*) from aut_usuario") - usuariosNoFluxo);

    // The sample's traps show up as the rules that explain them.
    EXPECT_GT(Regra(Entidade(conciliacao, "Profissionais"), "profissionais sem CPF nem CNPJ ignorado(s)"), 0);
    EXPECT_GT(Regra(Entidade(conciliacao, "Domicílios"), "domicílios de famílias sem pessoas"), 0);
    EXPECT_GT(Regra(Entidade(conciliacao, "Famílias"), "pessoas sem família (família de uma pessoa)"), 0);
    EXPECT_GT(Regra(Entidade(conciliacao, "Concessões de benefícios"), "concessões de benefício inexistente"), 0);
    EXPECT_GT(Regra(Entidade(conciliacao, "Fotos de perfil"), "fotos vazias"), 0);

    // One break per condition, and one row lost.
    db::Connection& web = provider.ConWeb;
    // One concession item is deleted so that entity stays unexplained. The other statements each
    // aim at one invariant: a unit's sigla, a phonetic row, a family link, an identity restarted
    // at 0 below the largest key, and one file's hash overwritten in the file server.
    web.ExecSQL("delete from qor_contr_conce_itens rows 1");
    web.ExecSQL("update qor_unidades set sigla_uni = '1' rows 1");
    web.ExecSQL("delete from qor_pessoa_fonetico where id_pes_fon = (select max(id_pes_fon) from qor_pessoa_fonetico)");
    web.ExecSQL("update qor_familia_pessoa set id_fam_fpe = -1 rows 1");
    web.ExecSQL("alter table qor_bairro alter column id_bai restart with 0");
    provider.ConFileServer.ExecSQL("update gr_arquivos set hash_arq = '00000000000000000000000000000000' rows 1");

    const TConciliacao quebrada = Conciliar(provider, mapa);
    EXPECT_FALSE(quebrada.Aprovada());
    EXPECT_FALSE(Entidade(quebrada, "Itens de concessões").Explicada());
    // Each of the five invariants must report exactly one violation, matching the single break
    // aimed at it.
    for (const auto& invariante : quebrada.invariantes)
        EXPECT_EQ(invariante.violacoes, 1) << invariante.nome << ": " << invariante.detalhe;
    // An rfind from position 0 checks that the verdict starts with this prefix.
    EXPECT_EQ(quebrada.Veredito().rfind("Veredito: diferenças não explicadas em Itens de concessões; condições "
                                        "violadas: ",
                                        0),
              0u)
        << quebrada.Veredito();
    EXPECT_NE(quebrada.Texto().find("web qor_bairro.id_bai (próximo 1, maior chave "), std::string::npos)
        << quebrada.Texto();
    std::filesystem::remove_all(records);
}

}  // namespace
}  // namespace qor
