#pragma once
#include "services/service.h"

namespace qor {

// Families the desktop had in follow-up projects (PAIF at reference
// centres, PAEFI at specialised centres) get, at each such unit, a web
// follow-up registration and a follow-up attendance with its professional,
// person and case-record note, so that the web monthly report counts them.
class TRMA final : public TServiceBase {
public:
    explicit TRMA(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;
};

}  // namespace qor
