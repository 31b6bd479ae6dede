#pragma once
#include "services/service.h"

namespace qor {

// Contracts with partner entities, numbered 1..n in desktop id order, with
// their concessions (ids from one block of the identity, handed out from
// the highest down) and the expense documents of each concession.
class TContrato final : public TServiceBase {
public:
    explicit TContrato(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

    // origem_recurso_cco and tipo_concessao_cco: the position of the
    // upper-cased desktop text in its code table, or -1 for none.
    static int OrigemRecurso(const std::string& ATexto);
    static int TipoConcessao(const std::string& ATexto);

    // An expense document: its type (0 invoice, 1 receipt, 2 tax or
    // social-security form, 3 other) and its observation.
    struct TDocumento {
        int tipo;
        std::string observacao;
    };
    static TDocumento Documento(const std::string& ANotaFiscal, const std::string& AObservacao);
};

}  // namespace qor
