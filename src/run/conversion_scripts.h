#pragma once
// The preparation and finishing scripts run around the services.

#include "data/provider_connection.h"

namespace qor {

// Repairs the desktop data the services rely on, adds the web carriers,
// seeds the referrals' demand and refreshes the index statistics.
void BeforeConvert(TProviderConnection& AProvider);
// Completes what the services leave (annotations, family totals,
// dwellings, the flow configuration) and drops the carriers.
void AfterConvert(TProviderConnection& AProvider);

}  // namespace qor
