/*
 * Keeps a map from each Desktop key to the web key the conversion gave it, in a SQLite file in the
 * run's record folder, grouped into numbered parts, one per service commit. Registrar collects a
 * part's rows in an open SQLite transaction, and GravarParte commits them with the part marked
 * kGravada. After the databases commit, ConfirmarParte marks the part 'confirmada'; DescartarParte
 * removes it instead. Only confirmed parts appear in the origem view. A part left written but
 * unsettled is resolved later by AcertarPartes, which looks up its keys in the databases to tell
 * whether its commit happened.
 */
#include "run/mapa_sqlite.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "db/named_params.h"
#include "db/statement.h"
#include "run/decisoes_commit.h"
#include "run/tabelas_mapa.h"

namespace qor {
namespace {

// Each mapping row points to its part; the origem view joins the two and hides the mappings of
// parts not yet confirmed.
constexpr const char* kEsquema = R"(
create table if not exists partes (
  parte integer primary key,
  servico text not null,
  situacao text not null
);
create table if not exists mapa (
  entidade text not null,
  chave_desktop text not null,
  chave_web integer not null,
  parte integer not null
);
create index if not exists mapa_desktop on mapa (entidade, chave_desktop);
create index if not exists mapa_web on mapa (entidade, chave_web);
create view if not exists origem as
  select m.entidade, m.chave_desktop, m.chave_web, p.servico
  from mapa m join partes p on p.parte = m.parte
  where p.situacao = 'confirmada';
)";

std::runtime_error Falha(const std::filesystem::path& AArquivo, sqlite3* ABase, const std::string& AOque) {
    // The SQLite message is added only when a handle is passed; callers pass null when they have
    // no open handle or already hold the message.
    return std::runtime_error("Mapa da conversão " + AArquivo.string() + ": " + AOque +
                              (ABase ? std::string(": ") + sqlite3_errmsg(ABase) : std::string()));
}

sqlite3* AbrirArquivo(const std::filesystem::path& AArquivo, int AFlags) {
    sqlite3* base = nullptr;
    if (sqlite3_open_v2(AArquivo.c_str(), &base, AFlags, nullptr) != SQLITE_OK) {
        // The message is taken before closing, because a handle holding it may exist even when
        // opening failed.
        const auto erro = Falha(AArquivo, base, "não pôde ser aberto");
        sqlite3_close(base);
        throw erro;
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(base, 5000);
    return base;
}

}  // namespace

// Takes ownership of ABase: on any failure here it is closed before the exception leaves, so
// callers must not close it too.
TMapaSqlite::TMapaSqlite(std::filesystem::path AArquivo, sqlite3* ABase) : FArquivo(std::move(AArquivo)), FBase(ABase) {
    try {
        // Each part reaches the disk whole before its databases commit.
        Executar("pragma synchronous = full");
        Executar(kEsquema);
        sqlite3_stmt* ultima = nullptr;
        sqlite3_prepare_v2(FBase, "select coalesce(max(parte), 0) from partes", -1, &ultima, nullptr);
        // New parts are numbered after the highest one already in the file; with 7 parts, the next
        // is 8.
        if (ultima && sqlite3_step(ultima) == SQLITE_ROW) FParte = sqlite3_column_int64(ultima, 0);
        sqlite3_finalize(ultima);
        if (sqlite3_prepare_v2(FBase,
                               "insert into mapa (entidade, chave_desktop, chave_web, parte) values (?, ?, ?, ?)", -1,
                               &FInsercao, nullptr) != SQLITE_OK)
            throw Falha(FArquivo, FBase, "não é um mapa da conversão");
    } catch (...) {
        sqlite3_finalize(FInsercao);
        sqlite3_close(FBase);
        throw;
    }
}

TMapaSqlite::~TMapaSqlite() {
    // An open part is rolled back; a written part not yet confirmed keeps its state for
    // AcertarPartes.
    Abortar();
    sqlite3_finalize(FInsercao);
    sqlite3_close(FBase);
}

std::unique_ptr<TMapaSqlite> TMapaSqlite::Criar(const std::filesystem::path& AFolder) {
    const auto arquivo = AFolder / kArquivo;
    // Refusing an existing file means a new map never mixes with an earlier run's parts.
    if (std::filesystem::exists(arquivo)) throw Falha(arquivo, nullptr, "já existe");
    return std::unique_ptr<TMapaSqlite>(
        new TMapaSqlite(arquivo, AbrirArquivo(arquivo, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)));
}

std::unique_ptr<TMapaSqlite> TMapaSqlite::Abrir(const std::filesystem::path& AArquivo) {
    if (!std::filesystem::is_regular_file(AArquivo)) throw Falha(AArquivo, nullptr, "não existe");
    sqlite3* base = AbrirArquivo(AArquivo, SQLITE_OPEN_READWRITE);
    // A file of another kind would get the map's tables added to it.
    sqlite3_stmt* tabelas = nullptr;
    sqlite3_prepare_v2(base, "select count(*) from sqlite_master where type = 'table' and name in ('mapa', 'partes')",
                       -1, &tabelas, nullptr);
    // Both names must be found; a file holding only one of the two tables is refused as well.
    const bool mapa = tabelas && sqlite3_step(tabelas) == SQLITE_ROW && sqlite3_column_int(tabelas, 0) == 2;
    sqlite3_finalize(tabelas);
    if (!mapa) {
        sqlite3_close(base);
        throw Falha(AArquivo, nullptr, "não é um mapa da conversão");
    }
    return std::unique_ptr<TMapaSqlite>(new TMapaSqlite(AArquivo, base));
}

void TMapaSqlite::Executar(const char* ASql) {
    char* erro = nullptr;
    if (sqlite3_exec(FBase, ASql, nullptr, nullptr, &erro) != SQLITE_OK) {
        const std::string texto = erro ? erro : "erro desconhecido";
        sqlite3_free(erro);
        throw Falha(FArquivo, nullptr, texto);
    }
}

void TMapaSqlite::Registrar(std::string_view AEntidade, std::string_view AChaveDesktop, std::int64_t AChaveWeb) {
    // The first row of a part opens the SQLite transaction and takes the next part number; its
    // rows stay uncommitted until GravarParte.
    if (!FAberta) {
        Executar("begin");
        FAberta = true;
        FGravada = false;
        ++FParte;
    }
    sqlite3_reset(FInsercao);
    sqlite3_bind_text(FInsercao, 1, AEntidade.data(), static_cast<int>(AEntidade.size()), SQLITE_STATIC);
    sqlite3_bind_text(FInsercao, 2, AChaveDesktop.data(), static_cast<int>(AChaveDesktop.size()), SQLITE_STATIC);
    sqlite3_bind_int64(FInsercao, 3, AChaveWeb);
    sqlite3_bind_int64(FInsercao, 4, FParte);
    // On failure the transaction stays open, and Abortar or DescartarParte rolls it back.
    if (sqlite3_step(FInsercao) != SQLITE_DONE) throw Falha(FArquivo, FBase, "registro não gravado");
}

void TMapaSqlite::GravarParte(const std::string& AServico) {
    // A service that registered no rows still gets a part, numbered and recorded with no mappings.
    if (!FAberta) {
        Executar("begin");
        FAberta = true;
        ++FParte;
    }
    sqlite3_stmt* parte = nullptr;
    sqlite3_prepare_v2(FBase, "insert into partes (parte, servico, situacao) values (?, ?, ?)", -1, &parte, nullptr);
    sqlite3_bind_int64(parte, 1, FParte);
    sqlite3_bind_text(parte, 2, AServico.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(parte, 3, kGravada, -1, SQLITE_STATIC);
    const int passo = sqlite3_step(parte);
    sqlite3_finalize(parte);
    if (passo != SQLITE_DONE) throw Falha(FArquivo, FBase, "parte de " + AServico + " não gravada");
    // The rows and the part record reach the file in one commit, so a part is either whole or
    // absent.
    Executar("commit");
    FAberta = false;
    FGravada = true;
}

void TMapaSqlite::ConfirmarParte() {
    // Does nothing unless the last part was written and not yet settled, so a repeated call has no
    // effect.
    if (!FGravada) return;
    Acertar(FParte, true);
    FGravada = false;
}

void TMapaSqlite::Abortar() noexcept {
    if (FAberta) sqlite3_exec(FBase, "rollback", nullptr, nullptr, nullptr);
    FAberta = false;
}

void TMapaSqlite::DescartarParte() noexcept {
    Abortar();
    // When the part was never committed to the file, there is nothing on disk to undo.
    if (!FGravada) return;
    FGravada = false;
    try {
        // Discarding deletes the part's mappings and its record; the noexcept signature forbids
        // letting a failure escape.
        Acertar(FParte, false);
    } catch (...) {
        // The part stays 'gravada', and AcertarPartes settles it later.
    }
}

std::vector<TMapaSqlite::TParte> TMapaSqlite::PartesGravadas() {
    std::vector<TParte> partes;
    sqlite3_stmt* consulta = nullptr;
    sqlite3_prepare_v2(FBase, "select parte, servico from partes where situacao = ? order by parte", -1, &consulta,
                       nullptr);
    sqlite3_bind_text(consulta, 1, kGravada, -1, SQLITE_STATIC);
    // Returned oldest first, in part-number order.
    while (sqlite3_step(consulta) == SQLITE_ROW)
        partes.push_back(
            {sqlite3_column_int64(consulta, 0), reinterpret_cast<const char*>(sqlite3_column_text(consulta, 1))});
    sqlite3_finalize(consulta);
    return partes;
}

void TMapaSqlite::Acertar(std::int64_t AParte, bool AConfirmada) {
    const std::string parte = std::to_string(AParte);
    // Confirming part 3 runs "update partes set situacao = 'confirmada' where parte = 3";
    // discarding it deletes its mappings and then its record inside one transaction.
    Executar(AConfirmada ? ("update partes set situacao = 'confirmada' where parte = " + parte).c_str()
                         : ("begin; delete from mapa where parte = " + parte +
                            "; delete from partes where parte = " + parte + "; commit")
                               .c_str());
}

std::vector<std::string> AcertarPartes(TMapaSqlite& AMapa, TProviderConnection& AProvider) {
    std::vector<std::string> acertadas;
    for (const auto& parte : AMapa.PartesGravadas()) {
        // The first and last web key of each entity of the part.
        std::map<std::string, std::pair<std::int64_t, std::int64_t>> extremos;
        sqlite3_stmt* consulta = nullptr;
        sqlite3_prepare_v2(
            AMapa.Base(), "select entidade, min(chave_web), max(chave_web) from mapa where parte = ? group by entidade",
            -1, &consulta, nullptr);
        sqlite3_bind_int64(consulta, 1, parte.numero);
        while (sqlite3_step(consulta) == SQLITE_ROW)
            extremos[reinterpret_cast<const char*>(sqlite3_column_text(consulta, 0))] = {
                sqlite3_column_int64(consulta, 1), sqlite3_column_int64(consulta, 2)};
        sqlite3_finalize(consulta);
        int achadas = 0, procuradas = 0;
        for (const auto& [entidade, chaves] : extremos) {
            // Entities whose table is not marked feita are not looked up, and count neither way.
            const TTabelaMapa& tabela = TabelaMapa(entidade);
            if (!tabela.feita) continue;
            for (const std::int64_t chave : {chaves.first, chaves.second}) {
                ++procuradas;
                // Each key is looked up in the table and key column the entity maps to, on the
                // provider connection that table belongs to.
                achadas += db::Select(AProvider.*tabela.base,
                                      db::ParseNamedParams(std::string("select 1 from ") + tabela.tabela + " where " +
                                                           tabela.chave + " = :chave"),
                                      {db::Value::Int(chave)})
                                   .rows.empty()
                               ? 0
                               : 1;
            }
        }
        // For example, keys 10..20 of one entity and 5..5 of another make four lookups: four found
        // confirms, none found discards, and two found throws, which leaves later parts unsettled
        // while earlier ones stay settled.
        if (achadas != 0 && achadas != procuradas)
            throw std::runtime_error("Mapa da conversão " + AMapa.Arquivo().string() + ": a parte de " + parte.servico +
                                     " está em parte nas bases e em parte não; resolva antes as transações em limbo");
        // A part that recorded nothing disagrees with no database.
        const bool confirmada = achadas == procuradas;
        AMapa.Acertar(parte.numero, confirmada);
        acertadas.push_back(parte.servico + ": " + (confirmada ? "confirmada" : "descartada"));
    }
    return acertadas;
}

std::vector<std::string> AcertarMapas(const std::filesystem::path& APastaRegistros, TProviderConnection& AProvider) {
    std::vector<std::string> acertadas;
    std::error_code erro;
    const std::string web = EnderecoDaBase(AProvider.ConWeb);
    // The error_code form makes a missing or unreadable folder yield no entries instead of
    // throwing.
    for (const auto& entrada : std::filesystem::directory_iterator(APastaRegistros, erro)) {
        const auto arquivo = entrada.path() / TMapaSqlite::kArquivo;
        if (!std::filesystem::is_regular_file(arquivo)) continue;
        // Only the runs whose commits name this web database.
        std::ifstream decisoes(entrada.path() / TDecisoesCommit::kArquivo);
        const std::string texto((std::istreambuf_iterator<char>(decisoes)), std::istreambuf_iterator<char>());
        // The web address appears between tabs on the "prepara" lines that TDecisoesCommit writes;
        // a folder without a decisions file reads as empty text and is skipped.
        if (texto.find("\t" + web + "\t") == std::string::npos) continue;
        // A map file that fails Abrir's check throws and stops the whole scan.
        const auto mapa = TMapaSqlite::Abrir(arquivo);
        for (const std::string& parte : AcertarPartes(*mapa, AProvider))
            acertadas.push_back(arquivo.string() + ": parte de " + parte);
    }
    return acertadas;
}

}  // namespace qor
