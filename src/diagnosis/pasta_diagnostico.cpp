/*
 * Writes a diagnosis into a new timestamped folder. The report text goes first, then a CSV of
 * records per finding, then a CSV of desktop keys per rule that has any. Last comes
 * diagnostico.json, with the per-entity figures, the findings with their CSV names, the volumes
 * and the estimate. Any failed write raises, so an error partway leaves a folder with only the
 * files written before it. NomeDoArquivo gives every CSV a numbered, ASCII-only, lower-case name.
 */
#include "diagnosis/pasta_diagnostico.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "run/run_record.h"
#include "text/planilha_csv.h"
#include "text/texto_unicode.h"

namespace qor {
namespace {

// "achado-03-atendimento-com-codigo-a-partir-de-1000000.csv": the finding's
// place and its name, in letters and digits a file name takes anywhere.
std::string NomeDoArquivo(const char* ATipo, std::size_t AOrdem, const std::string& ANome) {
    // The prefix is the type and the place, padded to two digits, as in "regra-02-".
    std::string nome = fmt::format("{}-{:02}-", ATipo, AOrdem);
    bool traco = false;
    // Letters and digits are kept in lower case. Each run of other ASCII characters becomes one
    // dash, and bytes at or above 0x80 left by ParaAscii are dropped. For example, "Sem data
    // (nula)" as rule 2 gives "regra-02-sem-data-nula.csv", and a name of symbols only gives
    // "regra-02.csv".
    for (const unsigned char c : text::ParaAscii(ANome)) {
        if (std::isalnum(c) && c < 0x80) {
            nome += static_cast<char>(std::tolower(c));
            traco = false;
        } else if (c < 0x80 && !traco) {
            nome += '-';
            traco = true;
        }
    }
    while (nome.ends_with('-')) nome.pop_back();
    return nome + ".csv";
}

void Gravar(const std::filesystem::path& AArquivo, const std::string& ATexto) {
    // Binary mode writes the bytes exactly as given, with no newline translation, and trunc
    // replaces any earlier file.
    std::ofstream out(AArquivo, std::ios::binary | std::ios::trunc);
    out << ATexto;
    // The stream is checked after close, so a failure while flushing also raises.
    out.close();
    if (!out) throw std::runtime_error("Não foi possível gravar " + AArquivo.string());
}

}  // namespace

std::filesystem::path GravarDiagnostico(const TDiagnostico& ADiagnostico, const std::filesystem::path& AParent,
                                        std::chrono::system_clock::time_point AInicio) {
    const std::filesystem::path pasta = NewTimedFolder(AParent, "diagnostico-", AInicio);
    Gravar(pasta / "diagnostico.txt", ADiagnostico.Texto());
    nlohmann::json achados = nlohmann::json::array();
    for (std::size_t i = 0; i < ADiagnostico.achados.size(); ++i) {
        const TAchado& achado = ADiagnostico.achados[i];
        // Findings are numbered from 1 in the order of TDiagnostico::achados.
        const std::string arquivo = NomeDoArquivo("achado", i + 1, achado.nome);
        std::vector<TLinhaCsv> linhas;
        linhas.reserve(achado.registros.size());
        for (const auto& registro : achado.registros)
            linhas.push_back({achado.entidade, achado.nome, registro.chave, registro.valor});
        GravarCsv(pasta / arquivo, {"entidade", "achado", "chave_desktop", "valor"}, linhas);
        achados.push_back({{"entidade", achado.entidade},
                           {"achado", achado.nome},
                           {"gravidade", TextoGravidade(achado.gravidade)},
                           {"registros", achado.registros.size()},
                           {"arquivo", arquivo}});
    }
    // Each rule that names its desktop records lists them, as the
    // reconciliation's details will after the run.
    nlohmann::json entidades = nlohmann::json::array();
    // The rule counter is shared across all entities and advances only for rules with keys, so
    // rule files are numbered 1, 2, 3 without gaps.
    std::size_t regras = 0;
    for (const auto& entidade : ADiagnostico.entidades) {
        nlohmann::json aplicadas = nlohmann::json::array();
        for (const auto& regra : entidade.regras) {
            nlohmann::json aplicada = {
                {"regra", regra.texto}, {"sinal", regra.sinal}, {"quantidade", regra.quantidade}};
            // Rules with no desktop keys get no CSV and no "arquivo" field.
            if (!regra.chaves.empty()) {
                const std::string arquivo = NomeDoArquivo("regra", ++regras, regra.texto);
                std::vector<TLinhaCsv> linhas;
                linhas.reserve(regra.chaves.size());
                for (const auto& chave : regra.chaves) linhas.push_back({entidade.nome, regra.texto, chave});
                GravarCsv(pasta / arquivo, {"entidade", "regra", "chave_desktop"}, linhas);
                aplicada["arquivo"] = arquivo;
            }
            aplicadas.push_back(std::move(aplicada));
        }
        entidades.push_back(
            {{"entidade", entidade.nome},
             {"desktop", entidade.desktop},
             {"esperado_web", entidade.completa ? nlohmann::json(entidade.Esperado()) : nlohmann::json()},
             {"regras", aplicadas}});
    }
    const nlohmann::json figuras = {{"entidades", entidades},
                                    {"achados", achados},
                                    {"registros", ADiagnostico.volumes.registros},
                                    {"arquivos", ADiagnostico.volumes.arquivos},
                                    {"bytes", ADiagnostico.volumes.bytes},
                                    {"estimativa_segundos", ADiagnostico.estimativa.duracao.count()},
                                    {"impede", ADiagnostico.Impede()}};
    Gravar(pasta / "diagnostico.json", figuras.dump(2) + "\n");
    return pasta;
}

}  // namespace qor
