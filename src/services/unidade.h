#pragma once
#include "services/service.h"

namespace qor {

// Care units, numbered 1..n in source order, with their contacts and
// addresses. The desktop unit id travels in sigla_uni for later services.
class TUnidade final : public TServiceBase {
public:
    explicit TUnidade(TProviderConnection& AProvider);

    TResultadoConversao Converter() override;
    std::vector<TWebTarget> WebTargets() const override;

    // tipo_uni for a unit's desktop type and name.
    static int TipoUnidade(const std::string& ATipo, const std::string& ANome);
    // classifica_uni: 1 for the living-together ("convivência") centres.
    static int Classificacao(const std::string& ANome);

    // The desktop units, as this service and the follow-ups read them.
    static constexpr const char* kConsultaDesktop = R"(  select uni.id_unidade, uni.nome, uni.endereco, uni.complemento, uni.bairro,
         uni.telefone, uni.flag_prontuario, uni.responsavel, uni.cep,
         uni.email_unidade, uni.tipo, uni.n_identificador, uni.brasao, uni.cnpj,
         uni.id_municipio, uni.flag_ativa
  from unidade uni)";
};

}  // namespace qor
