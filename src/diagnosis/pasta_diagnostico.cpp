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
std::string NomeDoArquivo(std::size_t AOrdem, const std::string& ANome) {
    std::string nome = fmt::format("achado-{:02}-", AOrdem);
    bool traco = false;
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
    std::ofstream out(AArquivo, std::ios::binary | std::ios::trunc);
    out << ATexto;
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
        const std::string arquivo = NomeDoArquivo(i + 1, achado.nome);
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
    nlohmann::json entidades = nlohmann::json::array();
    for (const auto& entidade : ADiagnostico.entidades)
        entidades.push_back({{"entidade", entidade.nome}, {"desktop", entidade.desktop}});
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
