#pragma once
// The transactions a run left in limbo, resolved the way the run decided:
// every part of a service's commit is committed when the run recorded the
// decision to commit (it may have committed some parts already), and rolled
// back otherwise (then no part committed anywhere). Limbo transactions that
// no run's decisions name belong to someone else and are only reported.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "db/connection.h"

namespace qor {

struct TParteEmLimbo {
    std::string base;      // the connection's role
    std::string endereco;  // server, port and path of its database
    std::int64_t id = 0;
};

struct TLimboResolvido {
    TParteEmLimbo parte;
    std::string servico;
    std::string registro;  // the run's record folder
    bool confirmada = false;
};

struct TResolucaoLimbo {
    std::vector<TLimboResolvido> resolvidas;
    std::vector<TParteEmLimbo> alheias;
    std::vector<std::string> falhas;  // parts of a run that could not be resolved, and why

    bool Vazia() const { return resolvidas.empty() && alheias.empty() && falhas.empty(); }
    // Whether a run may go on: nothing of any run is left in limbo.
    bool Resolvida() const { return falhas.empty(); }
    // One line per part, for the operator.
    std::string Texto() const;
};

// Lists the limbo transactions of the open connections among AConexoes and
// resolves those that a run's decisions, in the record folders under
// APastaRegistros, name.
TResolucaoLimbo ResolverLimbo(const std::vector<db::Connection*>& AConexoes,
                              const std::filesystem::path& APastaRegistros);

}  // namespace qor
