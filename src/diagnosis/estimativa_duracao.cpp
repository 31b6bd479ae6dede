#include "diagnosis/estimativa_duracao.h"

#include <cmath>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

namespace qor {
namespace {

using json = nlohmann::json;

constexpr std::string_view kRegistro = "conversao-";
constexpr std::string_view kDiagnostico = "diagnostico-";

json Ler(const std::filesystem::path& AArquivo) {
    std::ifstream in(AArquivo);
    return json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// "YYYYMMDD-HHMMSS" of a folder named APrefix followed by it.
std::string Carimbo(const std::string& ANome, std::string_view APrefix) { return ANome.substr(APrefix.size(), 15); }

// The seconds a clean run's scripts and services took, by its record.
std::optional<double> DuracaoDaConversao(const json& ARelatorio) {
    if (!ARelatorio.is_object() || ARelatorio.value("resultado", "") != "sucesso") return std::nullopt;
    double segundos = 0;
    for (const char* lista : {"scripts", "servicos"})
        for (const auto& passo : ARelatorio.value(lista, json::array())) segundos += passo.value("segundos", 0.0);
    return segundos > 0 ? std::optional(segundos) : std::nullopt;
}

double Segundos(const TVolumes& AVolumes, const TTaxas& ATaxas) {
    return ATaxas.segundosFixos + static_cast<double>(AVolumes.registros) / ATaxas.registrosPorSegundo +
           static_cast<double>(AVolumes.bytes) / ATaxas.bytesPorSegundo;
}

}  // namespace

TTaxas TaxasDeReferencia() {
    // Desktop records, as the diagnosis counts them (large: 719,089 records
    // in 75 s of services, which wrote 4 million rows); city: 13.5 GB of
    // contents at about 34 MB/s, the server's work on one core; 17 s of scripts.
    return {9500, 34e6, 17, "taxas de referência (2 núcleos, servidor na mesma máquina)"};
}

TTaxas TaxasDaPasta(const std::filesystem::path& AParent) {
    TTaxas taxas = TaxasDeReferencia();
    // The last clean run, then the last diagnosis made before it.
    std::string conversao, diagnostico;
    double real = 0, estimada = 0;
    std::error_code erro;
    for (const auto& entrada : std::filesystem::directory_iterator(AParent, erro)) {
        const std::string nome = entrada.path().filename().string();
        if (!entrada.is_directory() || !nome.starts_with(kRegistro) || nome.size() < kRegistro.size() + 15) continue;
        const auto duracao = DuracaoDaConversao(Ler(entrada.path() / "relatorio.json"));
        if (duracao && Carimbo(nome, kRegistro) > conversao) {
            conversao = Carimbo(nome, kRegistro);
            real = *duracao;
        }
    }
    if (conversao.empty()) return taxas;
    for (const auto& entrada : std::filesystem::directory_iterator(AParent, erro)) {
        const std::string nome = entrada.path().filename().string();
        if (!entrada.is_directory() || !nome.starts_with(kDiagnostico) || nome.size() < kDiagnostico.size() + 15)
            continue;
        const std::string carimbo = Carimbo(nome, kDiagnostico);
        if (carimbo > conversao || carimbo <= diagnostico) continue;
        // Its volumes, not its estimate: the reference rates may have changed since.
        const json feito = Ler(entrada.path() / "diagnostico.json");
        if (!feito.is_object()) continue;
        const TVolumes volumes{feito.value("registros", std::int64_t{0}), feito.value("arquivos", std::int64_t{0}),
                               feito.value("bytes", std::int64_t{0})};
        if (volumes.registros <= 0) continue;
        diagnostico = carimbo;
        estimada = Segundos(volumes, taxas);
    }
    if (diagnostico.empty()) return taxas;
    const double fator = real / estimada;
    taxas.registrosPorSegundo /= fator;
    taxas.bytesPorSegundo /= fator;
    taxas.segundosFixos *= fator;
    taxas.origem =
        "taxas medidas neste servidor pela conversão de " + conversao + " (diagnosticada em " + diagnostico + ")";
    return taxas;
}

TEstimativa Estimar(const TVolumes& AVolumes, const TTaxas& ATaxas) {
    return {std::chrono::seconds(std::llround(Segundos(AVolumes, ATaxas))), ATaxas.origem};
}

}  // namespace qor
