#pragma once
#include "data/dataset_factory.h"
#include "services/service.h"

namespace qor {

// Case records: every web family gets an active reference person where it
// has none and one case record (with the interviewer as its professional);
// every person without a desktop family gets a one-person family of their
// own; the desktop's physical case files are linked to their families.
class TProntuario final : public TServiceBase {
public:
    explicit TProntuario(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

private:
    void MapearProntuarios(IDataSetFactory& AWeb);
};

}  // namespace qor
