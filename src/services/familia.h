#pragma once
#include "services/service.h"

namespace qor {

// Families: every desktop family that has web persons becomes a web family,
// numbered 1..n in ascending desktop id, with its members, reference unit,
// dwelling link, expenses and attachment files; the expense types are
// rebuilt with their desktop ids. The desktop family id and the
// interviewer's web professional travel on in id_dskp and id_prf_dskp.
class TFamilia final : public TServiceBase {
public:
    explicit TFamilia(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

    // id_fvi_fpe of a member who is not the reference person, from the
    // desktop kinship code; 21 for a code the table does not know.
    static int Vinculo(std::int64_t AParentesco);
    // "F000000012": the family code of web family n.
    static std::string CodigoFamilia(std::int64_t ANumero);
};

}  // namespace qor
