#pragma once
#include "services/service.h"

namespace qor {

// Civil registry offices: those of the desktop table and those that persons
// name without a link to it, each distinct (name, municipality, holder) once.
class TCartorio final : public TServiceBase {
public:
    explicit TCartorio(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;
};

}  // namespace qor
