#pragma once
// A service for runs that are stopped: it writes a row on each of the three
// databases a service writes (web, file server, document flow), then works
// on, reporting its progress, until the run is stopped (or a minute has
// passed, so that a test that fails never hangs).

#include <memory>

#include "services/service.h"

namespace qor::gui::test {

// Its display name is "Teste Parada".
std::unique_ptr<TServiceBase> NewStoppableService(TProviderConnection& AProvider);

}  // namespace qor::gui::test
