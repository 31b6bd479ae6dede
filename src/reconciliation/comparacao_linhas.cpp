/*
 * Compares desktop records with their converted web rows and records each difference as a
 * divergence. LerPorChave reads a statement's rows as texts grouped by their first column. The
 * checks then look up rows by key, either directly or through LinhaDoMapa with the conversion map,
 * and feed value pairs to Comparar. Comparar appends to the divergence list only when the texts
 * differ. Digitos, JuntarOrdenados and Coluna shape both sides into texts that compare exactly.
 */
#include "reconciliation/comparacao_linhas.h"

#include <algorithm>

#include "db/named_params.h"
#include "db/statement.h"

namespace qor {

// The owned strings are moved into the new divergence, and the two views are copied, so the
// caller's buffers need not outlive it.
void TComparacaoLinhas::Divergir(std::string_view AEntidade, std::string ADesktop, std::string AWeb,
                                 std::string_view ACampo, std::string AValorDesktop, std::string AValorWeb) {
    divergencias.push_back({std::string(AEntidade), std::move(ADesktop), std::move(AWeb), std::string(ACampo),
                            std::move(AValorDesktop), std::move(AValorWeb)});
}

void TComparacaoLinhas::Comparar(std::string_view AEntidade, const std::string& ADesktop, const std::string& AWeb,
                                 std::string_view ACampo, const std::string& AValorDesktop,
                                 const std::string& AValorWeb) {
    // The comparison is exact on text, so "1.50" against "1.5" or a trailing space is already a
    // divergence.
    if (AValorDesktop != AValorWeb) Divergir(AEntidade, ADesktop, AWeb, ACampo, AValorDesktop, AValorWeb);
}

TLinhasPorChave LerPorChave(db::Connection& AConnection, const std::string& ASql,
                            const std::vector<db::Value>& AParams) {
    std::vector<db::Column> parametros(AParams.size());
    // Each parameter is set at index 0 of a column of its own, in the order given.
    for (std::size_t i = 0; i < AParams.size(); ++i) parametros[i].Set(0, AParams[i]);
    const db::ColumnSet rs = db::SelectColumns(AConnection, db::ParseNamedParams(ASql), parametros);
    // A text is copied once, straight from its column.
    const auto texto = [](const db::Column& AColuna, std::size_t ALinha) {
        if (AColuna.IsNull(ALinha)) return std::string();
        // A column wholly of text kind gives its bytes directly; mixed or other kinds go through a
        // value's text form.
        if (!AColuna.IsMixed() && AColuna.GetKind() == db::Kind::Text) return std::string(AColuna.Bytes(ALinha));
        return AColuna.Get(ALinha).AsString();
    };
    TLinhasPorChave linhas;
    linhas.reserve(rs.rows);
    for (std::size_t r = 0; r < rs.rows; ++r) {
        std::vector<std::string> valores;
        // The key column is left out, so a row's index 0 is the statement's second column.
        valores.reserve(rs.columns.size() - 1);
        for (std::size_t c = 1; c < rs.columns.size(); ++c) valores.push_back(texto(rs.columns[c], r));
        // Rows sharing a key are appended in order; a NULL key reads as "" and groups with any
        // other NULL key.
        linhas[texto(rs.columns[0], r)].push_back(std::move(valores));
    }
    return linhas;
}

const std::vector<std::string>* LinhaDoMapa(TComparacaoLinhas& AComparacao, const TMapaLido& AMapa,
                                            std::string_view AEntidade, const std::string& ADesktop,
                                            const TLinhasPorChave& AWeb, std::string_view AOrigem,
                                            std::string& AChave) {
    const auto idWeb = AMapa.Web(AEntidade, ADesktop);
    AChave = ChaveWeb(idWeb);
    // Without a map entry there is no lookup, so the "" key cannot match rows whose key was NULL.
    const auto linha = idWeb ? AWeb.find(AChave) : AWeb.end();
    // Only the first row of the key is returned, as a pointer into AWeb that is valid while AWeb
    // lives. AChave has already been set when nothing is found.
    if (linha != AWeb.end()) return &linha->second.front();
    AComparacao.Divergir(AEntidade, ADesktop, AChave, "registro", std::string(AOrigem), "sem registro na web");
    return nullptr;
}

std::string ChaveWeb(const std::optional<std::int64_t>& AChave) { return AChave ? std::to_string(*AChave) : ""; }

// AColuna must be below each row's width; rows are not checked.
std::vector<std::string> Coluna(const TLinhasPorChave& ALinhas, const std::string& AChave, std::size_t AColuna) {
    std::vector<std::string> valores;
    if (const auto linhas = ALinhas.find(AChave); linhas != ALinhas.end())
        for (const auto& linha : linhas->second) valores.push_back(linha[AColuna]);
    return valores;
}

std::vector<std::int64_t> ChavesDesdeAPrimeira(db::Connection& AConnection, const TMapaLido& AMapa,
                                               std::string_view AEntidade, const std::string& ATabela,
                                               const std::string& AChave) {
    const auto& entradas = AMapa.Entradas(AEntidade);
    if (entradas.empty()) return {};
    // For mapped web keys 40, 35 and 50, the lower bound is 35, and every key of 35 or more is
    // read.
    std::int64_t primeira = entradas.front().web;
    for (const auto& entrada : entradas) primeira = std::min(primeira, entrada.web);
    std::vector<std::int64_t> chaves;
    const db::ResultSet rs =
        db::Select(AConnection,
                   db::ParseNamedParams("select " + AChave + " from " + ATabela + " where " + AChave + " >= :primeira"),
                   {db::Value::Int(primeira)});
    for (const auto& row : rs.rows) chaves.push_back(row[0].AsInt64());
    return chaves;
}

std::unordered_map<std::string, std::vector<std::int64_t>> Todas(const TMapaLido& AMapa, std::string_view AEntidade) {
    std::unordered_map<std::string, std::vector<std::int64_t>> todas;
    for (const auto& entrada : AMapa.Entradas(AEntidade)) todas[entrada.desktop].push_back(entrada.web);
    return todas;
}

std::string JuntarOrdenados(std::vector<std::string> AItens) {
    std::sort(AItens.begin(), AItens.end());
    std::string texto;
    // {"b", "a"} gives "a; b"; no items give "".
    for (const auto& item : AItens) texto += (texto.empty() ? "" : "; ") + item;
    return texto;
}

std::string Digitos(const std::string& ATexto) {
    std::string digitos;
    // "123.456-78" keeps "12345678"; any byte outside '0'–'9', UTF-8 included, is dropped.
    for (const char c : ATexto)
        if (c >= '0' && c <= '9') digitos += c;
    return digitos;
}

}  // namespace qor
