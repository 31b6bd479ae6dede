#pragma once
#include "services/service.h"

namespace qor {

// The desktop professionals with a taxpayer (or company) number, each
// pointing at the web person made from it, with one unit link each. Web id 1
// is the conversion professional; the others are numbered by their place in
// the source, counting the ones left out. The desktop professional id
// travels in matricula_prf for later services.
class TProfissional final : public TServiceBase {
public:
    explicit TProfissional(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

    // conselho_prf for a desktop council text: "OAB", "CRESS" or "CRP" by the
    // words it contains, a later word of that list winning; empty for none.
    static std::string Conselho(const std::string& ACress);
};

}  // namespace qor
