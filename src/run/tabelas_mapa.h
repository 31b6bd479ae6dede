#pragma once
// Where the rows of each entity of the conversion map live: the database,
// the table and its key column.

#include <string_view>
#include <vector>

#include "data/provider_connection.h"

namespace qor {

struct TTabelaMapa {
    std::string_view entidade;
    db::Connection TProviderConnection::*base;
    const char* tabela;
    const char* chave;
    // Whether the service made the row; false for a link to a row that was
    // there before the run (an existing flow person or user).
    bool feita = true;
};

const std::vector<TTabelaMapa>& TabelasMapa();
// The table of AEntidade; raises for an entity the map does not know.
const TTabelaMapa& TabelaMapa(std::string_view AEntidade);

}  // namespace qor
