#pragma once
#include "services/service.h"

namespace qor {

// Places: one per desktop entity and responsible person, numbered 1..n in
// source order, with their phone contact and address. The desktop entity id
// travels in qor_locais.id_cnv for the contracts.
class TLocais final : public TServiceBase {
public:
    explicit TLocais(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;
};

}  // namespace qor
