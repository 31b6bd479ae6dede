#pragma once
// Reading with several readers at once, so that the server works on every
// core: the caller's connections and more sets opened like its open ones,
// each reader with a counting context of its own. The reconciliation and
// the diagnosis hand their parts out this way.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/provider_connection.h"
#include "reconciliation/contexto_conciliacao.h"

namespace qor {

// One part of the reading, on one reader's connections (AContexto.provider);
// it writes its result where no other part does, and returns its name for
// the timings.
using TTrabalhoLeitura = std::function<std::string(TContextoConciliacao& AContexto)>;

// Runs every job once over ALeitores readers: AProvider's connections and
// ALeitores - 1 more sets, on which APreparar (when given) runs before any
// job does. A reader takes the next job until none is left. The first
// failure stops the readers before their next job (a failure of the
// caller's reader also drops the other readers' connections at once) and is
// raised once all have stopped. Returns each job's name and seconds, in the
// jobs' order.
std::vector<std::pair<std::string, double>> LerEmParalelo(
    TProviderConnection& AProvider, const TMapaLido& AMapa, std::size_t ALeitores,
    const std::vector<TTrabalhoLeitura>& ATrabalhos, const std::function<void(TProviderConnection&)>& APreparar = {});

}  // namespace qor
