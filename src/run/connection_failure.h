#pragma once
// What the operator reads when a database would not open: which database,
// on which server, port and file, what happened and what to check, in
// Portuguese (the server's own text is DetalheDoServidor's).

#include <exception>
#include <string>

#include "db/connection_params.h"

namespace qor {

// ADatabase names the database as the operator knows it ("QOR Web" in the
// window, "web" on the command line); AParams are the connection's
// parameters as they were tried; AError is what the opening raised: its kind
// picks the explanation and the advice.
std::string ConnectionFailureMessage(const std::string& ADatabase, const db::ConnectionParams& AParams,
                                     const std::exception& AError);

}  // namespace qor
