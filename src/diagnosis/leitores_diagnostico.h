#pragma once
// The diagnosis reads with two readers at once, each on its own attachments
// to the desktop and photos databases, so that the server works on two cores:
// the caller's connections and a second pair opened with the same parameters.
// Each reader holds a read-only snapshot for as long as the diagnosis lasts;
// the two snapshots start together, before any task reads.

#include <functional>
#include <vector>

#include "data/provider_connection.h"
#include "reconciliation/contexto_conciliacao.h"

namespace qor {

// One piece of the diagnosis; it writes its result where no other task does.
using TTarefaDiagnostico = std::function<void(TContextoConciliacao&)>;

// Runs every task once, each on whichever reader is free, in the order given.
// The first failure stops the readers before their next task and is raised
// once both have stopped. AProvider's desktop and photos connections must be
// open.
void ExecutarEmDoisLeitores(TProviderConnection& AProvider, const std::vector<TTarefaDiagnostico>& ATarefas);

}  // namespace qor
