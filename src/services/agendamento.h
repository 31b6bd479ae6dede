#pragma once
#include "db/date_time.h"
#include "services/service.h"

namespace qor {

// The desktop attendance and visit appointments as web appointments, each
// with its person, a note in the person's case record and, for a visit, its
// accompanying professional; an appointment that led to an attendance is
// linked to the web individual attendance converted from it.
class TAgendamento final : public TServiceBase {
public:
    explicit TAgendamento(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

    // The web start of an appointment on a desktop date and time: three
    // hours later (the desktop kept another time zone).
    static db::DateTime Inicio(const db::DateTime& AData, const db::DateTime& AHora);
    // The web end: five minutes after the start.
    static db::DateTime Fim(const db::DateTime& AInicio);
};

}  // namespace qor
