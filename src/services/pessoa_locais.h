#pragma once
// The places' responsible persons, filled in once persons exist: the places
// service runs first and cannot link them itself.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "data/provider_connection.h"
#include "services/service.h"

namespace qor {

// Desktop person id -> web person id, for the persons a run has converted
// (rows made from professionals left out).
using TPessoasConvertidas = std::unordered_map<std::int64_t, std::int64_t>;

class TResponsavelLocais {
public:
    // Sets id_resp_pes_loc of every place whose desktop entity (id_cnv) has
    // a responsible person (flag "S") among APessoas, in the web transaction
    // under way. An entity with several responsible persons has one place
    // per person: its places in id order take its persons in desktop id
    // order. Returns the number of places whose responsible person was not
    // converted.
    static std::size_t Vincular(TProviderConnection& AProvider, const TPessoasConvertidas& APessoas);

    // qor_locais with the columns Vincular reads and the one it sets.
    static TWebTarget Alvo() { return {"qor_locais", {"id_loc", "id_cnv", "id_resp_pes_loc"}}; }
};

}  // namespace qor
