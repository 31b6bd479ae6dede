/*
 * Reads a run's record folder back into a TEstadoConversao: the header and decision lines of
 * decisoes-commit.txt, plus the outcome from relatorio.json when it exists. LinhaCabecalho and
 * CamposLinhas build the fields that TDecisoesCommit writes. LerCabecalho and the "confirma"
 * branch parse those fields back, so both sides must keep the same key names and the
 * key-then-value layout. UltimaConversao picks, among the record folders, the latest one for a
 * given web database.
 */
#include "run/estado_conversao.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "run/decisoes_commit.h"
#include "run/run_record.h"

namespace qor {
namespace {

constexpr const char* kCabecalho = "conversao";
constexpr const char* kInicio = "inicio";
constexpr const char* kMunicipio = "municipio";
constexpr const char* kContinua = "continua";
constexpr const char* kPrimeira = "primeira";

std::vector<std::string> Campos(const std::string& ALinha) {
    std::vector<std::string> campos;
    std::stringstream in(ALinha);
    // A trailing tab yields no empty last field, and an empty line yields no fields at all.
    for (std::string campo; std::getline(in, campo, '\t');) campos.push_back(campo);
    return campos;
}

// "YYYY-MM-DD HH:MM:SS.ffff", as DateTime::ToIso writes it.
db::DateTime LerDataHora(const std::string& ATexto) {
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, fracao = 0;
    // At least the date must parse; missing time or fraction parts stay 0, and a text without a
    // date gives a default DateTime.
    if (std::sscanf(ATexto.c_str(), "%d-%d-%d %d:%d:%d.%d", &ano, &mes, &dia, &hora, &minuto, &segundo, &fracao) < 3)
        return {};
    return db::DateTime::FromParts(ano, mes, dia, hora, minuto, segundo, fracao);
}

TCabecalhoConversao LerCabecalho(const std::vector<std::string>& ACampos) {
    TCabecalhoConversao cabecalho;
    // Fields come in key/value pairs after the "conversao" tag; a last key left without a value is
    // dropped.
    for (std::size_t i = 1; i + 1 < ACampos.size(); i += 2) {
        const std::string& chave = ACampos[i];
        const std::string& valor = ACampos[i + 1];
        if (chave == kInicio)
            cabecalho.inicio = LerDataHora(valor);
        else if (chave == kMunicipio)
            cabecalho.municipio = std::stoi(valor);
        else if (chave == kContinua)
            cabecalho.continua = valor;
        else if (chave == kPrimeira)
            cabecalho.primeira = valor;
        else
            cabecalho.bases.emplace_back(chave, valor);
    }
    return cabecalho;
}

// What the run's report (relatorio.json), when it was written, adds.
void LerRelatorio(TEstadoConversao& AEstado) {
    std::ifstream in(AEstado.pasta / "relatorio.json");
    // A missing or malformed report parses as a non-object without throwing, and resultado then
    // stays none.
    const nlohmann::json relatorio = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!relatorio.is_object()) return;
    // Once the report parses, resultado holds a value even when the key is absent: an empty
    // string.
    AEstado.resultado = relatorio.value("resultado", "");
    AEstado.etapa = relatorio.value("etapa", "");
    for (const auto& servico : relatorio.value("servicos", nlohmann::json::array()))
        if (!servico.value("falha", nlohmann::json()).is_null()) AEstado.servico = servico.value("nome", "");
}

}  // namespace

std::string LinhaCabecalho(const TCabecalhoConversao& ACabecalho) {
    std::string linha = std::string(kCabecalho) + "\t" + kInicio + "\t" + ACabecalho.inicio.ToIso() + "\t" +
                        kMunicipio + "\t" + std::to_string(ACabecalho.municipio);
    for (const auto& [role, caminho] : ACabecalho.bases) linha += "\t" + role + "\t" + caminho;
    // continua and primeira are written only together and only for a resumed run, so a first
    // attempt's header has neither key.
    if (!ACabecalho.continua.empty())
        linha +=
            std::string("\t") + kContinua + "\t" + ACabecalho.continua + "\t" + kPrimeira + "\t" + ACabecalho.primeira;
    return linha;
}

std::string CamposLinhas(const std::vector<TTableRows>& ALinhas) {
    std::string campos;
    for (const auto& tabela : ALinhas) campos += "\t" + tabela.table + "\t" + std::to_string(tabela.rows);
    return campos;
}

std::string TEstadoConversao::Base(const std::string& ARole) const {
    for (const auto& [role, caminho] : cabecalho.bases)
        if (role == ARole) return caminho;
    return {};
}

std::optional<TEstadoConversao> LerEstadoConversao(const std::filesystem::path& APasta) {
    std::ifstream in(APasta / TDecisoesCommit::kArquivo);
    std::optional<TEstadoConversao> estado;
    std::map<std::string, std::string> servicoDoNumero;
    for (std::string linha; std::getline(in, linha);) {
        const auto campos = Campos(linha);
        if (campos.empty()) continue;
        if (campos[0] == kCabecalho) {
            // A later header line starts the state over and drops the decisions read before it.
            estado.emplace();
            estado->pasta = APasta;
            estado->cabecalho = LerCabecalho(campos);
        } else if (estado && campos[0] == "prepara" && campos.size() >= 3) {
            // Each number is mapped to its service so that the "confirma" line, which carries only
            // the number, can be named; a number never prepared gives an empty name.
            servicoDoNumero[campos[1]] = campos[2];
        } else if (estado && campos[0] == "confirma" && campos.size() >= 2) {
            TServicoConfirmado servico{servicoDoNumero[campos[1]], {}};
            for (std::size_t i = 2; i + 1 < campos.size(); i += 2)
                servico.linhas.push_back({campos[i], std::stoull(campos[i + 1])});
            estado->confirmados.push_back(std::move(servico));
        }
    }
    // A file without a header gives none, and the report is then not read.
    if (estado) LerRelatorio(*estado);
    return estado;
}

std::optional<TEstadoConversao> UltimaConversao(const std::filesystem::path& AParent, const std::string& AWebDatabase) {
    const auto pastas = RunRecordFolders(AParent);
    // Walks from the last folder RunRecordFolders lists back to the first; the web path must equal
    // the header's exactly.
    for (auto pasta = pastas.rbegin(); pasta != pastas.rend(); ++pasta) {
        auto estado = LerEstadoConversao(*pasta);
        if (estado && estado->Base("web") == AWebDatabase) return estado;
    }
    return std::nullopt;
}

}  // namespace qor
