/*
 * Loads the conversion map from an SQLite file, read-only, into one index per entity: the records
 * in file order, plus lookups from desktop key to web key and from web key to record position. The
 * constructor reads everything once. The lookups then answer from memory and return nothing for an
 * unknown entity or key.
 */
#include "reconciliation/mapa_lido.h"

#include <sqlite3.h>

#include <stdexcept>

namespace qor {

TMapaLido::TMapaLido(const std::filesystem::path& AArquivo) {
    sqlite3* base = nullptr;
    sqlite3_stmt* consulta = nullptr;
    // Builds the error and first releases the statement and the handle, so each throw below leaves
    // nothing open; the SQLite message is added only once a handle exists.
    const auto falha = [&](const std::string& AMotivo) {
        const std::string texto = "Mapa da conversão " + AArquivo.string() + ": " + AMotivo +
                                  (base ? std::string(": ") + sqlite3_errmsg(base) : std::string());
        sqlite3_finalize(consulta);
        sqlite3_close(base);
        return std::runtime_error(texto);
    };
    if (!std::filesystem::is_regular_file(AArquivo)) throw falha("não existe");
    if (sqlite3_open_v2(AArquivo.c_str(), &base, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw falha("não pôde ser aberto");
    // Ordering by rowid keeps the entries in the order the run wrote them.
    if (sqlite3_prepare_v2(base, "select entidade, chave_desktop, chave_web from origem order by rowid", -1, &consulta,
                           nullptr) != SQLITE_OK)
        throw falha("não é um mapa da conversão");
    int passo;
    while ((passo = sqlite3_step(consulta)) == SQLITE_ROW) {
        TIndice& indice = FEntidades[reinterpret_cast<const char*>(sqlite3_column_text(consulta, 0))];
        TEntrada entrada{reinterpret_cast<const char*>(sqlite3_column_text(consulta, 1)),
                         sqlite3_column_int64(consulta, 2)};
        // try_emplace keeps the first mapping when a key repeats. A desktop key written twice
        // answers with its first web key, and a web key written twice answers with its first
        // record.
        indice.porDesktop.try_emplace(entrada.desktop, entrada.web);
        indice.porWeb.try_emplace(entrada.web, indice.entradas.size());
        indice.entradas.push_back(std::move(entrada));
    }
    // Any result other than SQLITE_DONE means the read stopped on an error; the constructor
    // throws, so no partly loaded map is kept.
    if (passo != SQLITE_DONE) throw falha("leitura interrompida");
    sqlite3_finalize(consulta);
    sqlite3_close(base);
}

const std::vector<TMapaLido::TEntrada>& TMapaLido::Entradas(std::string_view AEntidade) const {
    // A static empty vector keeps the returned reference valid for an entity the map lacks.
    static const std::vector<TEntrada> nenhuma;
    const auto indice = FEntidades.find(std::string(AEntidade));
    return indice == FEntidades.end() ? nenhuma : indice->second.entradas;
}

std::optional<std::int64_t> TMapaLido::Web(std::string_view AEntidade, const std::string& ADesktop) const {
    const auto indice = FEntidades.find(std::string(AEntidade));
    if (indice == FEntidades.end()) return std::nullopt;
    const auto web = indice->second.porDesktop.find(ADesktop);
    if (web == indice->second.porDesktop.end()) return std::nullopt;
    return web->second;
}

const std::string* TMapaLido::Desktop(std::string_view AEntidade, std::int64_t AWeb) const {
    const auto indice = FEntidades.find(std::string(AEntidade));
    if (indice == FEntidades.end()) return nullptr;
    const auto posicao = indice->second.porWeb.find(AWeb);
    // The pointer points into entradas, which nothing changes after construction, so it stays
    // valid while the map lives.
    return posicao == indice->second.porWeb.end() ? nullptr : &indice->second.entradas[posicao->second].desktop;
}

}  // namespace qor
