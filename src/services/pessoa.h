#pragma once
#include "services/service.h"

namespace qor {

// Persons: every desktop person and every desktop professional becomes one
// qor_pessoa row, numbered 2 to N + 1 in the order of the desktop ids (1 is
// the conversion person), with its detail rows, its address and its
// attachments. The carrier columns let every later service find them.
class TPessoa final : public TServiceBase {
public:
    explicit TPessoa(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

    // The conversion person's taxpayer number (it passes the check digits).
    static constexpr const char* kDocumentoConversao = "11144477735";
    // "P" and the web id, at least 9 digits.
    static std::string CodigoPessoa(std::int64_t AIdPes);
};

}  // namespace qor
