#pragma once
#include "services/service.h"

namespace qor {

// Each desktop person's profile photo as a file in the person's folder on
// the file server, the web person pointing at it. A person whose attachments
// gave it no folder gets one now. The service numbers the files itself, from
// the file server's own file generator.
class TPessoasFoto final : public TServiceBase {
public:
    explicit TPessoasFoto(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;
};

}  // namespace qor
