#pragma once
#include "services/service.h"

namespace qor {

// The web natural persons copied into the person tables of the document-flow
// database, each web person recording its flow person in id_pes_flx. A
// person the document-flow database already holds (same upper-cased name,
// same birth date) is linked, not copied; a person without a birth date is
// never linked by name alone.
class TFluxoPessoa final : public TServiceBase {
public:
    explicit TFluxoPessoa(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;
};

}  // namespace qor
