// The web rows no record of the conversion map explains, in the tables
// every row of which a service writes; a copy of a converted row is named
// with the desktop record of the original.

#include <algorithm>

#include "reconciliation/comparacao_linhas.h"

namespace qor {

// Reads each table's rows by id and counts each one. The map splits the rows into those it
// explains and orphans. An orphan whose signature matches a converted row is reported as a copy of
// that row's desktop record; any other orphan is reported as having no origin.
TComparacaoLinhas RegistrosSemOrigem(TContextoLinhas& AContexto) {
    // comparados starts at zero and counts every web row read, whether explained, orphaned or the
    // conversion's own.
    TComparacaoLinhas c{"Registros da web sem origem no mapa da conversão", "sem_origem", 0, {}};
    // Each table's key and, where a copy of a converted row would keep it,
    // what tells the row apart; the conversion's own person and
    // professional come from no record.
    const struct {
        // Lists the entities whose records can produce rows of this table. The first entity that
        // knows a row's id names its origin, and the first one listed names an orphan that is not
        // a copy.
        std::vector<std::string_view> entidades;
        const char* tabela;
        // The first column is the id. The second is the signature that a row shares with its
        // copies, or null where rows carry nothing to compare.
        const char* sql;
        // Gives the id of the row the conversion creates of its own, 1 in qor_pessoa and
        // qor_profissional. That row is skipped before any lookup.
        std::int64_t propria;
    } tabelas[] = {
        {{entidade::kUnidade}, "qor_unidades", "select id_uni, nome_uni from qor_unidades", 0},
        {{entidade::kPessoa, entidade::kPessoaProfissional},
         "qor_pessoa",
         "select id_pes, nome_pes || '|' || coalesce(documento_pes, '') from qor_pessoa",
         1},
        {{entidade::kProfissional}, "qor_profissional", "select id_prf, id_pes_prf from qor_profissional", 1},
        {{entidade::kFamilia}, "qor_familia", "select id_fam, cast(null as varchar(1)) from qor_familia", 0},
        {{entidade::kAtendimento, entidade::kVisita, entidade::kAtendimentoColetivo, entidade::kAtendimentoRma},
         "qor_atendimentos",
         "select id_ate, id_cnv || '|' || coalesce(id_uni_ate, '') || '|' || coalesce(data_ate, '') from "
         "qor_atendimentos",
         0},
        {{entidade::kBairro}, "qor_bairro", "select id_bai, descricao_bai from qor_bairro", 0},
        {{entidade::kLogradouro}, "qor_logradouro", "select id_log, descricao_log from qor_logradouro", 0},
        {{entidade::kCartorio}, "qor_cartorios", "select id_car, cartorio_car from qor_cartorios", 0},
        {{entidade::kEncontro},
         "qor_atend_encontros",
         "select id_enc, id_ate_enc || '|' || coalesce(dataencontr_enc, '') from qor_atend_encontros",
         0},
        {{entidade::kLocal}, "qor_locais", "select id_loc, id_cnv || '|' || coalesce(nome_loc, '') from qor_locais", 0},
        {{entidade::kContrato}, "qor_contratos", "select id_con, cast(null as varchar(1)) from qor_contratos", 0},
        {{entidade::kBeneficio, entidade::kProjeto},
         "qor_progra_beneficio",
         "select id_pbn, nome_pbn from qor_progra_beneficio",
         0},
        {{entidade::kConcessaoBeneficio},
         "qor_prograbene_concessao",
         "select id_pbc, cast(null as varchar(1)) from qor_prograbene_concessao",
         0},
        {{entidade::kParticipacao},
         "qor_prograbene_pessoa",
         "select id_pbp, id_pbn_pbp || '|' || id_pes_pbp || '|' || coalesce(dta_ini_pbp, '') from "
         "qor_prograbene_pessoa",
         0},
        {{entidade::kAgendamento, entidade::kAgendamentoVisita},
         "qor_agenda",
         "select id_agd, id_cnv from qor_agenda",
         0},
    };
    for (const auto& tabela : tabelas) {
        const TLinhasPorChave linhas = LerPorChave(AContexto.provider.ConWeb, tabela.sql);
        // The desktop record of each converted row, by what tells it apart.
        std::unordered_map<std::string, std::pair<std::string_view, const std::string*>> convertidos;
        std::vector<std::string> orfas;
        for (const auto& [id, valores] : linhas) {
            ++c.comparados;
            // The map keys web rows by number, so the text id is converted; an id that is not
            // numeric makes stoll throw.
            const std::int64_t chave = std::stoll(id);
            if (chave == tabela.propria) continue;
            const std::string* origem = nullptr;
            std::string_view entidadeDaOrigem;
            for (const std::string_view entidade : tabela.entidades)
                if ((origem = AContexto.mapa.Desktop(entidade, chave))) {
                    entidadeDaOrigem = entidade;
                    break;
                }
            // A converted row whose signature reads empty is left out of the index, since it tells
            // no row apart; try_emplace keeps the first converted row for each signature.
            if (!origem)
                orfas.push_back(id);
            else if (!valores.front()[0].empty())
                convertidos.try_emplace(valores.front()[0], entidadeDaOrigem, origem);
        }
        // Sorts numerically, so id 10 follows 9 rather than 1.
        std::sort(orfas.begin(), orfas.end(),
                  [](const auto& a, const auto& b) { return std::stoll(a) < std::stoll(b); });
        for (const std::string& id : orfas) {
            const std::string& assinatura = linhas.at(id).front()[0];
            // An orphan with an empty signature cannot be matched, so it is reported as a row with
            // no origin.
            const auto copia = assinatura.empty() ? convertidos.end() : convertidos.find(assinatura);
            if (copia == convertidos.end())
                c.Divergir(tabela.entidades.front(), "", id, "registro", "",
                           std::string("linha de ") + tabela.tabela + " sem origem no desktop");
            else
                c.Divergir(copia->second.first, *copia->second.second, id, "registro",
                           "convertido uma vez, na linha " +
                               std::to_string(*AContexto.mapa.Web(copia->second.first, *copia->second.second)),
                           std::string("cópia em ") + tabela.tabela + " sem origem no desktop");
        }
    }
    return c;
}

}  // namespace qor
