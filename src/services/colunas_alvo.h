#pragma once
// The columns a service writes into one web table, named once. Per target
// table a service declares a struct of TParam members, one per column in
// the order of its kAlvo list; the same list looks the members up on the
// table's batch (Parametros) and tells the blank check and `check` what the
// service writes (Alvo, for WebTargets), so the two cannot drift apart.
// The registry offices (cartorio.cpp) show the smallest use.

#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

#include "data/query.h"
#include "services/service.h"

namespace qor {

// A web table and the columns a service writes into it.
template <std::size_t N>
struct TColunasAlvo {
    const char* tabela;
    const char* colunas[N];
};

template <typename TColunas, std::size_t... I>
TColunas Parametros(TQuery& ABatch, std::index_sequence<I...>) {
    return TColunas{ABatch.ParamByName(TColunas::kAlvo.colunas[I])...};
}

// The members of TColunas, each the handle of its column on ABatch. A list
// with fewer or more names than TColunas has members does not compile.
template <typename TColunas>
TColunas Parametros(TQuery& ABatch) {
    return Parametros<TColunas>(ABatch, std::make_index_sequence<std::size(TColunas::kAlvo.colunas)>());
}

// The target of one table: the columns of TColunas, then those of each of
// TMais (columns of the same table that only some services write).
template <typename TColunas, typename... TMais>
TWebTarget Alvo() {
    static_assert(((std::string_view(TMais::kAlvo.tabela) == TColunas::kAlvo.tabela) && ...),
                  "every list of one target names the same table");
    TWebTarget alvo{TColunas::kAlvo.tabela, {}};
    for (const char* coluna : TColunas::kAlvo.colunas) alvo.columns.emplace_back(coluna);
    (alvo.columns.insert(alvo.columns.end(), std::begin(TMais::kAlvo.colunas), std::end(TMais::kAlvo.colunas)), ...);
    return alvo;
}

}  // namespace qor
