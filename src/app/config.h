#pragma once
// Opening what a run's configuration names (run/run_config.h): the
// connections, the municipality list and the municipality.

#include "data/provider_connection.h"
#include "run/run_config.h"

namespace qor::app {

// Copies the connection's settings into its parameters and opens it; an
// error names the connection and its database path.
void OpenConnection(db::Connection& AConnection, const ConnectionConfig& AConfig);

// Opens the five connections in the window's order and the municipality list.
void OpenAll(TProviderConnection& AProvider, const RunConfig& AConfig);

// Chooses the configured municipality in the list (the list is left on its
// row); none configured leaves none chosen. An unknown one raises ConfigError.
void ChooseMunicipio(TProviderConnection& AProvider, const RunConfig& AConfig);

}  // namespace qor::app
