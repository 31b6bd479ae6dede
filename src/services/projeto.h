#pragma once
#include "services/service.h"

namespace qor {

// Desktop projects as benefit programmes with their eligibility rules, a
// quota for each project with places, and each participant row as a
// participation with a note in the person's case record. Programmes draw
// their ids from the same identity as the benefits' programmes, after them.
class TProjeto final : public TServiceBase {
public:
    explicit TProjeto(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;
};

}  // namespace qor
