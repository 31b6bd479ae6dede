#pragma once
// The preparation and finishing scripts run around the services.

#include <cstdint>
#include <optional>

#include "data/provider_connection.h"

namespace qor {

// Repairs the desktop data the services rely on, adds the web carriers,
// seeds the referrals' demand and refreshes the index statistics.
void BeforeConvert(TProviderConnection& AProvider);
// Completes what the services leave (annotations, family totals,
// dwellings, the flow configuration) and drops the carriers.
void AfterConvert(TProviderConnection& AProvider);

// The demand "Encaminhamento" the preparation seeded (or found), for a run
// that continues another without preparing again; none when there is none.
std::optional<std::int64_t> DemandaSemeada(db::Connection& AWeb);

}  // namespace qor
