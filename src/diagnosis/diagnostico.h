#pragma once
// Before a run: what the desktop and photos databases hold, what the run
// will do with it, what would stop it or lose data, and how long it should
// take. Reads the desktop and photos databases in read-only snapshots and
// writes nothing to any database.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/provider_connection.h"
#include "diagnosis/achados_diagnostico.h"
#include "diagnosis/estimativa_duracao.h"
#include "reconciliation/conciliacao.h"

namespace qor {

struct TAchado {
    std::string entidade;
    std::string nome;
    TGravidade gravidade;
    std::string consequencia;
    std::vector<TRegistroAchado> registros;
};

// An entity as the reconciliation will count it on the desktop side, with
// the rules it will apply that the desktop data decides.
struct TEntidadeDiagnosticada {
    std::string nome;
    std::int64_t desktop = 0;
    std::vector<TRegraConciliacao> regras;  // those that change the count
    // Whether every rule of the entity is known before the run; the others
    // count what the run writes.
    bool completa = true;

    // The web count the reconciliation will expect, when complete.
    std::int64_t Esperado() const;
};

struct TDiagnostico {
    std::vector<TEntidadeDiagnosticada> entidades;
    std::vector<TAchado> achados;  // only those that name records
    TVolumes volumes;
    TEstimativa estimativa;
    std::chrono::seconds duracao{0};  // of the diagnosis itself

    // Whether some finding would stop the run.
    bool Impede() const;
    // The report as the analyst reads it.
    std::string Texto() const;
};

// Reads the provider's desktop and photos connections, which must be open;
// ATaxas are the rates the estimate uses.
TDiagnostico Diagnosticar(TProviderConnection& AProvider, const TTaxas& ATaxas);

}  // namespace qor
