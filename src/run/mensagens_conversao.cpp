/*
 * Builds the operator's sentences for a run's end from its report. NaEtapa turns a preposition and
 * a stage into a contracted Portuguese phrase, and TextoInterrupcao and FalhaConexaoPerdida prefix
 * that phrase. MensagemFinal chooses between the interruption text, the success text and a list of
 * failures. MensagemConciliacaoReprovada covers a run whose services all recorded but whose
 * reconciliation did not pass. The functions only read the report and keep nothing between calls.
 */
#include "run/mensagens_conversao.h"

#include <algorithm>

namespace qor {
namespace {

constexpr const char* kSucesso = "Conversão finalizada com sucesso!";

// Puts ", " only between items: {"web","desktop"} gives "web, desktop", and an empty list gives
// "".
std::string Juntar(const std::vector<std::string>& AItens) {
    std::string text;
    for (const auto& item : AItens) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// A script counts as failed only if an entry with that name has falha set, so a script absent from
// the report counts as not failed.
bool ScriptFalhou(const TRunReport& AReport, const char* ANome) {
    return std::any_of(AReport.scripts.begin(), AReport.scripts.end(),
                       [&](const TScriptResult& s) { return s.nome == ANome && s.falha; });
}

// Any value in falha counts as a failure, whatever its text.
bool ServicoFalhou(const TRunReport& AReport) {
    return std::any_of(AReport.servicos.begin(), AReport.servicos.end(),
                       [](const TServiceResult& s) { return s.falha.has_value(); });
}

// The stage (among the services, the service AServico) after APreposicao,
// contracted with its article: "antes dos scripts de finalização", "no
// serviço Pessoa", "durante a conciliação".
std::string NaEtapa(TPreposicao APreposicao, TEtapa AEtapa, const std::string& AServico = {}) {
    // "d" and "n" contract with the article that follows: "dos", "no", "na".
    const std::string preposicao = APreposicao == TPreposicao::Antes ? "antes d"
                                   : APreposicao == TPreposicao::Em  ? "n"
                                                                     : "durante ";
    switch (AEtapa) {
        case TEtapa::Preparacao:
            return preposicao + "os scripts de preparação";
        case TEtapa::Servicos:
            return preposicao + "o serviço " + AServico;
        case TEtapa::Finalizacao:
            return preposicao + "os scripts de finalização";
        case TEtapa::Conciliacao:
            return preposicao + "a conciliação";
    }
    // Only a value outside the four listed stages reaches here, and the phrase is then empty.
    return {};
}

}  // namespace

std::string TextoInterrupcao(TPreposicao APreposicao, TEtapa AEtapa, const std::string& AServico) {
    return std::string(kInterrompida) + " " + NaEtapa(APreposicao, AEtapa, AServico);
}

// The moment Antes reads as "antes d...", and any other moment reads as inside the stage ("n..."),
// never "durante".
std::string TextoInterrupcao(const TRunReport& AReport) {
    return TextoInterrupcao(AReport.interrupcao == TMomento::Antes ? TPreposicao::Antes : TPreposicao::Em,
                            AReport.etapa, AReport.servico);
}

std::string FalhaConexaoPerdida(const std::vector<std::string>& APerdidas, const std::string& AServico,
                                const std::string& AErro) {
    // Always uses Durante with the services stage: {"web"}, "Pessoa" gives "Conexão com o banco de
    // dados perdida (web) durante o serviço Pessoa: " followed by the error.
    return "Conexão com o banco de dados perdida (" + Juntar(APerdidas) + ") " +
           NaEtapa(TPreposicao::Durante, TEtapa::Servicos, AServico) + ": " + AErro;
}

std::string MensagemFinal(const TRunReport& AReport) {
    // An interruption wins over any failure. The failures then show only as the sentence about the
    // undone service, added when any service failed.
    if (AReport.interrupcao)
        return TextoInterrupcao(AReport) + "." +
               (ServicoFalhou(AReport) ? " O serviço foi desfeito e os seguintes não rodaram." : "") +
               " Veja o log da conversão.";
    // Where the run failed, in the order the run met the failures.
    std::vector<std::string> onde;
    // The pushes follow the order in which the run meets its stages: preparation, services, column
    // removal, finishing, then conducting.
    if (ScriptFalhou(AReport, kPreparacao)) onde.push_back(NaEtapa(TPreposicao::Em, TEtapa::Preparacao));
    for (const auto& s : AReport.servicos)
        if (s.falha) onde.push_back(NaEtapa(TPreposicao::Em, TEtapa::Servicos, s.nome));
    if (ScriptFalhou(AReport, kRemocao)) onde.push_back("na remoção das colunas temporárias");
    if (ScriptFalhou(AReport, kFinalizacao)) onde.push_back(NaEtapa(TPreposicao::Em, TEtapa::Finalizacao));
    if (ScriptFalhou(AReport, kConducao)) onde.push_back("na condução da conversão");
    if (onde.empty()) return kSucesso;
    std::string text = "Conversão finalizada com erro ";
    // Two places give "... erro no serviço Pessoa e nos scripts de finalização".
    for (std::size_t i = 0; i < onde.size(); ++i) text += (i ? " e " : "") + onde[i];
    // The lost connections are added once, after all the places, and are not tied to any one of
    // them.
    if (!AReport.conexoesPerdidas.empty())
        text += ": a conexão com o banco de dados foi perdida (" + Juntar(AReport.conexoesPerdidas) + ")";
    return text + ". Veja o log da conversão.";
}

std::string MensagemConciliacaoReprovada(const TRunReport& AReport) {
    // Without a record folder the file is named only by where it lives; with one, its full path is
    // given.
    const std::string onde = AReport.registro.empty() ? std::string("conciliacao.txt no registro da conversão")
                                                      : (AReport.registro / "conciliacao.txt").string();
    std::string text = "Conversão finalizada: todos os serviços gravaram seus registros, mas ";
    // A reconciliation that could not run asks for the reconcile command. One that ran and found
    // differences points to the file.
    if (AReport.falhaConciliacao)
        return text + "a conciliação não pôde ser feita (" + *AReport.falhaConciliacao +
               "). Rode \"qor-conversor reconcile\" antes de liberar a base.";
    return text + "a conciliação encontrou diferenças sem explicação ou condições violadas. Veja " + onde +
           " antes de liberar a base.";
}

}  // namespace qor
