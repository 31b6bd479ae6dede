#pragma once
// Restarting a web identity after rows were written with ids of their own,
// so that the web system's next insert does not collide with a converted row.

#include <cstdint>
#include <string>

#include "db/connection.h"

namespace qor {

class TIdentidade {
public:
    // Restarts the identity of ATabela.AColuna so that the next generated
    // value is one past the highest key now in the table, and never lower
    // than AMinimo + 1 (a count of rows written, where the caller numbered
    // them itself). Runs in the connection's current transaction. The
    // identity's generator is read back afterwards, since server versions
    // differ by one in what "restart with" means; returns the value the
    // identity now stands at (the next insert gets that value + 1).
    static std::int64_t ReiniciarAposMaior(db::Connection& AConnection, const std::string& ATabela,
                                           const std::string& AColuna, std::int64_t AMinimo = 0);
};

}  // namespace qor
