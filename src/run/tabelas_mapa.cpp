/*
 * Maps each conversion-map entity to the connection, table and key column that hold its web rows,
 * so that code given only an entity name can reach the row it names. TabelasMapa holds the list
 * and TabelaMapa picks one entity out of it by exact name. Several entities share a table and key,
 * such as the two person kinds, the attendance kinds, and the benefit and the project. The flow
 * person and the user each come in two forms, and only the first form of each is marked as a row
 * the run did not make.
 */
#include "run/tabelas_mapa.h"

#include <stdexcept>
#include <string>

#include "data/mapa_conversao.h"

namespace qor {

// Built once on the first call and kept for the program's life, so the references TabelaMapa hands
// out stay valid.
const std::vector<TTabelaMapa>& TabelasMapa() {
    using P = TProviderConnection;
    static const std::vector<TTabelaMapa> tabelas = {
        {entidade::kUnidade, &P::ConWeb, "qor_unidades", "id_uni"},
        {entidade::kLocal, &P::ConWeb, "qor_locais", "id_loc"},
        {entidade::kBairro, &P::ConWeb, "qor_bairro", "id_bai"},
        {entidade::kLogradouro, &P::ConWeb, "qor_logradouro", "id_log"},
        {entidade::kCartorio, &P::ConWeb, "qor_cartorios", "id_car"},
        {entidade::kContrato, &P::ConWeb, "qor_contratos", "id_con"},
        {entidade::kConcessaoContrato, &P::ConWeb, "qor_contr_concessao", "id_cco"},
        {entidade::kPessoa, &P::ConWeb, "qor_pessoa", "id_pes"},
        {entidade::kPessoaProfissional, &P::ConWeb, "qor_pessoa", "id_pes"},
        {entidade::kProfissional, &P::ConWeb, "qor_profissional", "id_prf"},
        {entidade::kDomicilio, &P::ConWeb, "qor_domicilio", "id_dom"},
        {entidade::kFamilia, &P::ConWeb, "qor_familia", "id_fam"},
        {entidade::kProntuario, &P::ConWeb, "qor_prontuario", "id_pro"},
        {entidade::kBeneficio, &P::ConWeb, "qor_progra_beneficio", "id_pbn"},
        {entidade::kConcessaoBeneficio, &P::ConWeb, "qor_prograbene_concessao", "id_pbc"},
        {entidade::kProjeto, &P::ConWeb, "qor_progra_beneficio", "id_pbn"},
        {entidade::kParticipacao, &P::ConWeb, "qor_prograbene_pessoa", "id_pbp"},
        {entidade::kAtendimento, &P::ConWeb, "qor_atendimentos", "id_ate"},
        {entidade::kVisita, &P::ConWeb, "qor_atendimentos", "id_ate"},
        {entidade::kAtendimentoColetivo, &P::ConWeb, "qor_atendimentos", "id_ate"},
        {entidade::kEncontro, &P::ConWeb, "qor_atend_encontros", "id_enc"},
        {entidade::kAtendimentoRma, &P::ConWeb, "qor_atendimentos", "id_ate"},
        {entidade::kAgendamento, &P::ConWeb, "qor_agenda", "id_agd"},
        {entidade::kAgendamentoVisita, &P::ConWeb, "qor_agenda", "id_agd"},
        {entidade::kArquivo, &P::ConFileServer, "gr_arquivos", "cod_arq"},
        {entidade::kPessoaFluxo, &P::ConPapyrant, "doc_pessoa", "id_pes", false},
        {entidade::kPessoaFluxoNova, &P::ConPapyrant, "doc_pessoa", "id_pes"},
        {entidade::kUsuario, &P::ConPapyrant, "aut_usuario", "id_usr", false},
        {entidade::kUsuarioNovo, &P::ConPapyrant, "aut_usuario", "id_usr"},
    };
    return tabelas;
}

// Linear search by exact name; the first matching entry wins. Example: the visit entity yields
// qor_atendimentos and id_ate on the web connection, the same as the other attendance kinds.
const TTabelaMapa& TabelaMapa(std::string_view AEntidade) {
    for (const auto& tabela : TabelasMapa())
        if (tabela.entidade == AEntidade) return tabela;
    // An unknown name is an error rather than an empty result, and the message carries the name.
    throw std::invalid_argument("Entidade desconhecida no mapa da conversão: " + std::string(AEntidade));
}

}  // namespace qor
