#pragma once
// The entities the reconciliation counts, each with the statements that
// count it on the desktop and on the web and the rules that explain why the
// two differ.

#include <functional>
#include <string>
#include <vector>

#include "core/provider_connection.h"

namespace qor {

enum class TBaseConciliacao { Desktop, Fotos, Web };

struct TRegraEntidade {
    const char* texto;
    int sinal;  // -1: desktop records left out; +1: rows the run makes of its own
    TBaseConciliacao base;
    const char* sql;  // one row, one count
    // Instead of the statement, for a rule that spans two databases.
    std::function<std::int64_t(TProviderConnection&)> contar = {};
};

struct TEntidadeSpec {
    const char* nome;
    const char* desktop;  // null: not verified
    const char* web;
    std::vector<TRegraEntidade> regras;
    const char* motivoNaoVerificado = "";
    TBaseConciliacao baseDesktop = TBaseConciliacao::Desktop;  // where the desktop count is read
};

const std::vector<TEntidadeSpec>& EntidadesConciliadas();

}  // namespace qor
