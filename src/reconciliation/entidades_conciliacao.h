#pragma once
// The entities the reconciliation counts, each with what counts it on the
// desktop and on the web and the rules that explain why the two differ.

#include <cstdint>
#include <functional>
#include <vector>

#include "reconciliation/contexto_conciliacao.h"

namespace qor {

enum class TBaseConciliacao { Desktop, Fotos, Web };

// A count that reads more than one database.
using TContagemConciliacao = std::function<std::int64_t(TContextoConciliacao&)>;

struct TRegraEntidade {
    const char* texto;
    int sinal;  // -1: desktop records left out; +1: rows the run makes of its own
    TBaseConciliacao base;
    const char* sql;  // one row, one count; or, starting "select chave", the desktop keys it explains, one a row
    TContagemConciliacao contar = {};  // instead of the statement
    // Counted from what the run wrote (its map): known only after the run.
    bool doMapa = false;
};

struct TEntidadeSpec {
    const char* nome;
    const char* desktop;  // one row, one count, on baseDesktop
    const char* web;      // one row, one count, on the web database
    std::vector<TRegraEntidade> regras;
    TBaseConciliacao baseDesktop = TBaseConciliacao::Desktop;
    // Instead of the statements, for counts that read more than one database.
    TContagemConciliacao contarDesktop = {};
    TContagemConciliacao contarWeb = {};
};

const std::vector<TEntidadeSpec>& EntidadesConciliadas();

}  // namespace qor
