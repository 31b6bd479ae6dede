#pragma once
// Whether the run recorded last on a web database may be continued from the
// service where it stopped, checked before the run writes anything: its
// record is found and not finished, the five databases and the municipality
// are the record's, the carriers its preparation added are there, no
// transaction of it is left in limbo, and the tables the run fills hold
// exactly the rows its committed services left there.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/provider_connection.h"
#include "run/estado_conversao.h"
#include "services/service.h"

namespace qor {

struct TRetomada {
    // The record of the run continued, and the first attempt's header (its
    // start, municipality and databases).
    TEstadoConversao anterior;
    TCabecalhoConversao primeira;
    // The services every attempt so far committed, in run order.
    std::vector<std::string> confirmados;
    // The index in the run list of the first service to run (the list's
    // size when only the finishing scripts are left).
    std::size_t primeiro = 0;
    std::string proximo;  // its display name; empty when only the finishing scripts are left
    // The demand the preparation seeded.
    std::int64_t demanda = 0;
};

struct TVerificacaoRetomada {
    std::optional<TRetomada> retomada;
    // Why not, naming what differs and what to do; empty when it may.
    std::string recusa;
    // The limbo transactions settled on the way, one line each.
    std::string limbo;
};

// What check tells the operator of a run that may be continued.
std::string TextoRetomavel(const TRetomada& ARetomada);

// Settles the limbo transactions of the runs recorded under ARegistros, then
// checks the run recorded last on the provider's web database against the
// five open connections, for the run list AServices.
TVerificacaoRetomada VerificarRetomada(TProviderConnection& AProvider, const std::vector<TServiceFactory>& AServices,
                                       const std::filesystem::path& ARegistros);

}  // namespace qor
