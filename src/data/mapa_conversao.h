#pragma once
// Where a service tells, for every record it writes, which desktop record it
// came from and which row it became: the run keeps these as its conversion
// map. The map's keeping belongs to the run; services and the data layer
// only report to it.

#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

class IMapaConversao {
public:
    virtual ~IMapaConversao() = default;
    // The record of kind AEntidade ("pessoa", "familia"...) known on the
    // desktop as AChaveDesktop became the row AChaveWeb of its table.
    virtual void Registrar(std::string_view AEntidade, std::string_view AChaveDesktop, std::int64_t AChaveWeb) = 0;
};

// The kinds of record the map knows, as it names them.
namespace entidade {
inline constexpr std::string_view kUnidade = "unidade";  // desktop unit id -> id_uni
inline constexpr std::string_view kLocal = "local";      // desktop entity id -> id_loc
// Neighbourhoods by their description, streets by "<type>/<description>",
// registry offices by their name.
inline constexpr std::string_view kBairro = "bairro";                           // -> id_bai
inline constexpr std::string_view kLogradouro = "logradouro";                   // -> id_log
inline constexpr std::string_view kCartorio = "cartorio";                       // -> id_car
inline constexpr std::string_view kContrato = "contrato";                       // desktop contract id -> id_con
inline constexpr std::string_view kConcessaoContrato = "concessao_contrato";    // desktop concession id -> id_cco
inline constexpr std::string_view kPessoa = "pessoa";                           // desktop person id -> id_pes
inline constexpr std::string_view kPessoaProfissional = "pessoa_profissional";  // desktop professional id -> id_pes
inline constexpr std::string_view kProfissional = "profissional";               // desktop professional id -> id_prf
// A desktop person without a family gets one of their own: its family,
// dwelling and case record are keyed "pessoa/<desktop person id>".
inline constexpr std::string_view kDomicilio = "domicilio";                     // desktop family id -> id_dom
inline constexpr std::string_view kFamilia = "familia";                         // desktop family id -> id_fam
inline constexpr std::string_view kProntuario = "prontuario";                   // desktop family id -> id_pro
inline constexpr std::string_view kBeneficio = "beneficio";                     // desktop benefit id -> id_pbn
inline constexpr std::string_view kConcessaoBeneficio = "concessao_beneficio";  // beneficio_pessoa id -> id_pbc
inline constexpr std::string_view kProjeto = "projeto";                         // desktop project id -> id_pbn
// A project participation: "<desktop project>/<desktop person>".
inline constexpr std::string_view kParticipacao = "participacao";  // -> id_pbp
// Attendances and visits are keyed "<desktop unit>/<desktop id>".
inline constexpr std::string_view kAtendimento = "atendimento";                   // -> id_ate
inline constexpr std::string_view kVisita = "visita";                             // -> id_ate
inline constexpr std::string_view kAtendimentoColetivo = "atendimento_coletivo";  // -> id_ate
inline constexpr std::string_view kEncontro = "encontro";  // a group attendance's session -> id_enc
// The monthly report's follow-up attendance: "<desktop family>/<desktop unit>".
inline constexpr std::string_view kAtendimentoRma = "atendimento_rma";        // -> id_ate
inline constexpr std::string_view kAgendamento = "agendamento";               // id_agenda_atend -> id_agd
inline constexpr std::string_view kAgendamentoVisita = "agendamento_visita";  // id_agenda_visita -> id_agd
inline constexpr std::string_view kArquivo = "arquivo";                       // content table/key -> cod_arq
// Flow persons are keyed by the desktop person id, "profissional/<desktop
// professional id>" for a professional's person, "conversao" for the
// conversion person.
inline constexpr std::string_view kPessoaFluxo = "pessoa_fluxo";           // -> doc_pessoa id_pes it is linked to
inline constexpr std::string_view kPessoaFluxoNova = "pessoa_fluxo_nova";  // -> doc_pessoa id_pes the run made
inline constexpr std::string_view kOrigemConversao = "conversao";
inline constexpr std::string_view kUsuario = "usuario";  // desktop professional id -> aut_usuario id_usr linked to
inline constexpr std::string_view kUsuarioNovo = "usuario_novo";  // desktop professional id -> aut_usuario the run made
}  // namespace entidade

// A map that keeps nothing, for services run outside a run.
IMapaConversao& MapaDescartado();

}  // namespace qor
