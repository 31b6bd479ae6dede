#pragma once
#include "services/service.h"

namespace qor {

// The desktop attendances of a person at a unit and the home visits to a
// family, in one numbering: each a web attendance of method "I" with its
// professional, its person when converted, a note in the person's case
// record, a PAEFI or MSE row by attendance type, a referral when it names a
// known destination unit, and its attachments in a folder of its own. A
// visit keeps its desktop id plus 1000000 in id_cnv.
class TAtendimentoIndividual final : public TServiceBase {
public:
    // Added to a visit's id so that visits and attendances stay apart.
    static constexpr std::int64_t kDeslocamentoVisitas = 1000000;

    explicit TAtendimentoIndividual(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;
};

}  // namespace qor
