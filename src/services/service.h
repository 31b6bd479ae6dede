#pragma once
// The conversion service contract. A service converts one kind of desktop
// record into the web database (and, for a few kinds, into the file-server or
// document-flow database) and reports what it did in one line of text.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/dataset_factory.h"
#include "data/mapa_conversao.h"
#include "data/provider_connection.h"
#include "services/count_message.h"

namespace qor {

class IDataSetFactory;

class IService {
public:
    virtual ~IService() = default;
    // Converts every record of the service's kind and returns its count
    // message with the number it states. Failure is raised, never returned.
    virtual TResultadoConversao Converter() = 0;
};

// What the rows a web table holds before a run say about the database.
enum class TTargetRows {
    Converted,  // the run fills the table: a row found in it was converted by an earlier run
    Untouched,  // the run only reads or updates the table
    Shipped,    // a blank database holds rows of its own there (reference rows, rows
                // the preparation seeds or deletes), so rows found prove nothing
};

// A web table and the columns a service writes into it, so that the database
// can be checked before a run.
struct TWebTarget {
    std::string table;
    std::vector<std::string> columns;
    TTargetRows rows = TTargetRows::Converted;
};

class TServiceBase : public IService {
public:
    // AModule is the service's module name ("Services.Bairro"). Constructing a
    // service touches no database.
    TServiceBase(TProviderConnection& AProvider, std::string AModule);

    const std::string& Modulo() const { return FModulo; }
    // Display name: "Services.Atendimentos.Coletivo" -> "Atendimentos Coletivo".
    std::string GetNome() const { return NomeDoModulo(FModulo); }
    static std::string NomeDoModulo(const std::string& AModule);

    // The web tables and columns the service writes; every service lists its own.
    virtual std::vector<TWebTarget> WebTargets() const { return {}; }

    // Called on the run's thread once the preparation is done, before the
    // first service runs: starts work the service can do ahead, in the
    // background, while the services before it run. Never raises: what it
    // could not start, Converter does. The service's destructor stops it.
    virtual void Antecipar() {}

    // Receives the progress of the service's main loop: rows done of total.
    using TProgresso = std::function<void(std::size_t ADone, std::size_t ATotal)>;
    void SetProgresso(TProgresso AProgresso) { FProgresso = std::move(AProgresso); }

    // Where the service reports each record it writes (the run's
    // conversion map); a service run outside a run reports to no one.
    void SetMapa(IMapaConversao& AMapa) { FMapa = &AMapa; }

    // Lines the run's log (as log lines with their time) and report show
    // after the count message once the service's work is committed: what the
    // operator must know or pass on.
    const std::vector<std::string>& Detalhes() const { return FDetalhes; }

protected:
    void AdicionarDetalhe(std::string ALinha) { FDetalhes.push_back(std::move(ALinha)); }

    // Reports the main loop's progress; cheap enough to call once per row.
    // Passes at most a few reports a second on, and always the last one
    // (ADone == ATotal).
    void ReportarProgresso(std::size_t ADone, std::size_t ATotal);

    // Opens ASql through AFactory with the run's day in :dia_da_conversao,
    // where it names one: what the service means by "today", never the
    // clock's, so that a run crossing midnight keeps one day.
    TQuery& AbrirNoDiaDaConversao(IDataSetFactory& AFactory, const std::string& ASql);
    IMapaConversao& Mapa() const { return *FMapa; }

    TProviderConnection& FProvider;

private:
    IMapaConversao* FMapa = &MapaDescartado();
    std::string FModulo;
    TProgresso FProgresso;
    std::vector<std::string> FDetalhes;
    std::chrono::steady_clock::time_point FUltimoProgresso{};
};

// Makes one service of the run list, given the provider.
using TServiceFactory = std::unique_ptr<TServiceBase> (*)(TProviderConnection&);

}  // namespace qor
