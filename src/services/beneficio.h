#pragma once
#include "services/service.h"

namespace qor {

// Benefit programmes from the desktop benefits, and every grant of a benefit
// as a concession with one item. Programmes and concessions take their ids
// from descending blocks of their identities; each programme keeps its
// desktop benefit id in the carrier column for the projects.
class TBeneficio final : public TServiceBase {
public:
    explicit TBeneficio(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;
};

}  // namespace qor
