#pragma once
// The run's conversion map: for every record the services write, the
// desktop key it came from and the key of the row it became, per entity, in
// one SQLite file of the run's record folder (mapa-conversao.sqlite). It
// outlives the carrier columns the finishing scripts drop, and it is what
// support asks years later ("which web person came from desktop person
// 1234?"):
//
//   mapa (entidade, chave_desktop, chave_web, parte)  one row per record written
//   partes (parte, servico, situacao)                 one row per service run
//   origem                                            the rows of committed parts
//
// Each service's rows are its part. The part is written and synced before
// the service's databases commit, with situacao 'gravada', and marked
// 'confirmada' once they have; a service rolled back takes its part away.
// So a part left 'gravada' belongs to a run that died between the two: once
// the databases' limbo is settled, AcertarPartes keeps it when the databases
// hold its rows and drops it when they do not, and the map and the
// databases agree again.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/mapa_conversao.h"
#include "data/provider_connection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qor {

class TMapaSqlite final : public IMapaConversao {
public:
    static constexpr const char* kArquivo = "mapa-conversao.sqlite";
    static constexpr const char* kGravada = "gravada";
    static constexpr const char* kConfirmada = "confirmada";

    // The map of a new run, made in AFolder. Raises, naming the file, when
    // it cannot be made or a map is already there.
    static std::unique_ptr<TMapaSqlite> Criar(const std::filesystem::path& AFolder);
    // The map a run left (AArquivo), opened to go on with it: the parts
    // written from now on come after its own. Raises, naming the file, when
    // it is missing or not a conversion map.
    static std::unique_ptr<TMapaSqlite> Abrir(const std::filesystem::path& AArquivo);
    ~TMapaSqlite() override;
    TMapaSqlite(const TMapaSqlite&) = delete;
    TMapaSqlite& operator=(const TMapaSqlite&) = delete;

    const std::filesystem::path& Arquivo() const { return FArquivo; }

    // Into the part under way; the first record opens it.
    void Registrar(std::string_view AEntidade, std::string_view AChaveDesktop, std::int64_t AChaveWeb) override;

    // Before the service's databases commit: its part (empty when it
    // recorded nothing) goes to the disk as 'gravada'.
    void GravarParte(const std::string& AServico);
    // Once they committed: the part is marked 'confirmada'.
    void ConfirmarParte();
    // The service was rolled back: its part goes, written or not. Never raises.
    void DescartarParte() noexcept;

    struct TParte {
        std::int64_t numero = 0;
        std::string servico;
    };
    // The parts written and not marked committed.
    std::vector<TParte> PartesGravadas();
    // Settles a part left 'gravada': kept as committed, or removed.
    void Acertar(std::int64_t AParte, bool AConfirmada);

    // The open file, for readers in this process (the reconciliation).
    sqlite3* Base() const { return FBase; }

private:
    TMapaSqlite(std::filesystem::path AArquivo, sqlite3* ABase);
    void Executar(const char* ASql);
    void Abortar() noexcept;

    std::filesystem::path FArquivo;
    sqlite3* FBase;
    sqlite3_stmt* FInsercao = nullptr;
    std::int64_t FParte = 0;  // the part under way or last written
    bool FAberta = false;     // a transaction holds the part under way
    bool FGravada = false;    // the part under way is on disk, not yet confirmed
};

// Settles every part left 'gravada' by what the databases of AProvider
// hold (open, their limbo already settled): for each entity of the part,
// its first and last rows are looked up in their table. Returns the parts
// settled, as "<service>: confirmada|descartada". Raises when a part's rows
// are found in some databases and not in others.
std::vector<std::string> AcertarPartes(TMapaSqlite& AMapa, TProviderConnection& AProvider);

// AcertarPartes on the map of every run, among the record folders under
// APastaRegistros, whose commit decisions name the web database of
// AProvider; one line per part settled, naming the map.
std::vector<std::string> AcertarMapas(const std::filesystem::path& APastaRegistros, TProviderConnection& AProvider);

}  // namespace qor
