#include "services/service_list.h"

#include "services/agendamento.h"
#include "services/atendimento_coletivo.h"
#include "services/atendimento_individual.h"
#include "services/bairro.h"
#include "services/beneficio.h"
#include "services/cartorio.h"
#include "services/contrato.h"
#include "services/distrito.h"
#include "services/domicilio.h"
#include "services/familia.h"
#include "services/fluxo_pessoa.h"
#include "services/fluxo_usuario.h"
#include "services/locais.h"
#include "services/logradouro.h"
#include "services/pessoa.h"
#include "services/pessoas_foto.h"
#include "services/profissional.h"
#include "services/projeto.h"
#include "services/prontuario.h"
#include "services/regiao.h"
#include "services/rma.h"
#include "services/unidade.h"

namespace qor {
namespace {

template <typename Service>
std::unique_ptr<TServiceBase> Make(TProviderConnection& AProvider) {
    return std::make_unique<Service>(AProvider);
}

}  // namespace

// The full order, each service slotted in as it is built:
//   Bairro, Logradouro, Distrito, Regiao, Unidade, Locais, Contrato, Cartorio,
//   Pessoa, Pessoas.Foto, Profissional, Domicilio, Familia, Prontuario,
//   Beneficio, Projeto, Atendimentos.Coletivo, Atendimentos.Individual,
//   Agendamento, RMA, Fluxo.Pessoa, Fluxo.Usuario.
const std::vector<TServiceFactory>& ServiceList() {
    static const std::vector<TServiceFactory> list = {
        &Make<TBairro>, &Make<TLogradouro>, &Make<TDistrito>, &Make<TRegiao>, &Make<TUnidade>,
        &Make<TLocais>, &Make<TContrato>, &Make<TCartorio>,
        &Make<TPessoa>, &Make<TPessoasFoto>, &Make<TProfissional>, &Make<TDomicilio>,
        &Make<TFamilia>, &Make<TProntuario>,
        &Make<TBeneficio>, &Make<TProjeto>,
        &Make<TAtendimentoColetivo>, &Make<TAtendimentoIndividual>,
        &Make<TAgendamento>, &Make<TRMA>,
        &Make<TFluxoPessoa>, &Make<TFluxoUsuario>,
    };
    return list;
}

}  // namespace qor
