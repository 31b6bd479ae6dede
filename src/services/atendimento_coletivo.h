#pragma once
#include "services/service.h"

namespace qor {

// The desktop group attendances (a unit's collective activity with its
// participants): each a web attendance of method "G" with its professionals
// and, when it had participants, one meeting with each participant's
// attendance-person, presence and note rows; a photo goes into a folder of
// its own on the file server. Attendances are numbered from a block of the
// attendance generator, meetings and presences count up from theirs.
class TAtendimentoColetivo final : public TServiceBase {
public:
    explicit TAtendimentoColetivo(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

    // id_aac_ate by the unit's tipo_uni (0 without a unit).
    static int CodigoAcao(int ATipoUnidade, bool AComParticipantes);
};

}  // namespace qor
