#pragma once
#include <optional>

#include "services/service.h"

namespace qor {

// The desktop dwellings of families that have members, each with the
// address of the family's first web person address. The desktop family id
// travels in inscriimobiliaria_dom for the families service.
class TDomicilio final : public TServiceBase {
public:
    explicit TDomicilio(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

    // tipo_moradia_dom for a desktop housing situation (NULL reads as 0);
    // nothing for a situation the web system has no kind for.
    static std::optional<int> TipoMoradia(std::optional<int> ASituacao);
};

}  // namespace qor
