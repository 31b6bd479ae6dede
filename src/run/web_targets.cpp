/*
 * Lists the web tables and columns a run touches, so that a web database can be checked before
 * converting. ScriptWebTargets gives the scripts' fixed list. RunWebTargets appends what each
 * service reports from a fresh instance built on the provider. MissingWebTargets turns such a list
 * into the tables and columns to ask the catalogue for, leaving out the temporary carrier columns.
 */
#include "run/web_targets.h"

#include <algorithm>

#include "run/carriers.h"

namespace qor {

const std::vector<TWebTarget>& ScriptWebTargets() {
    // Short names for the three row kinds that each target declares.
    constexpr auto kFills = TTargetRows::Converted;
    constexpr auto kReads = TTargetRows::Untouched;
    constexpr auto kShipped = TTargetRows::Shipped;
    // Built once. An empty column list still asks for the table itself.
    static const std::vector<TWebTarget> targets = {
        {"qor_tipodespesa", {"id_tde"}, kShipped},  // emptied by the preparation
        {"qor_demandas", {"descricao_dmd", "assunto_dmd", "ativo_dmd"}, kShipped},  // reference and seeded demands
        {"qor_agenda", {}, kReads},
        {"qor_locais", {}, kReads},
        {"qor_pessoa", {"id_pes"}, kReads},
        {"qor_anotacao", {"id_ano", "id_ate_ano", "id_pro_ano"}, kReads},
        {"qor_atendimentos_pessoas", {"id_ate_ape", "id_pes_ape"}, kReads},
        {"qor_prontuario", {"id_pro", "id_pes_pro", "tipo_pro", "data_pro", "status_pro"}, kFills},
        {"qor_familia", {"id_fam", "data_cadastro_fam", "despesa_fam", "renda_fam", "renda_percapta"}, kReads},
        {"qor_familia_despesas", {"id_fam_fde", "valor_fde", "dta_fim_fde"}, kReads},
        {"qor_familia_pessoa", {"id_fpe", "id_fam_fpe", "id_pes_fpe", "dta_fim_fpe"}, kReads},
        {"qor_pessoa_renda", {"id_pes_pre", "valor_pre", "id_tre_pre", "dta_fim_pre"}, kReads},
        {"qor_tiporenda", {"id_tre", "computorendapercapta_tre"}, kReads},
        {"qor_prograbene_concessao", {"id_pbc", "id_fam_pbc", "id_pes_pbc"}, kReads},
        {"qor_prograbene_conce_itens", {"id_pbc_pbi", "id_pbn_pbi", "valorouqtd_pbi", "dta_fim_pbi", "status_pbi"},
         kReads},
        {"qor_progra_beneficio", {"id_pbn", "computorendapercapta_pbn"}, kReads},
        {"qor_domicilio", {"id_dom", "datacadastro_dom", "ativo_dom", "tipo_dom", "tipo_moradia_dom", "inscriimobiliaria_dom"},
         kFills},
        {"qor_familia_domicilio", {"id_fdm", "id_fam_fdm", "id_dom_fdm", "dta_ini_fdm"}, kFills},
        {"qor_unidades", {"sigla_uni"}, kReads},
        {"qor_profissional", {"matricula_prf"}, kReads},
    };
    return targets;
}

std::vector<TWebTarget> RunWebTargets(TProviderConnection& AProvider, const std::vector<TServiceFactory>& AServices) {
    std::vector<TWebTarget> targets = ScriptWebTargets();
    // Each factory builds a service only to read its targets. The list keeps the scripts first and
    // then the services in the order given, and a table that appears more than once is not merged.
    for (TServiceFactory criar : AServices)
        for (auto& target : criar(AProvider)->WebTargets()) targets.push_back(std::move(target));
    return targets;
}

std::vector<std::string> MissingWebTargets(const TWebCatalog& ACatalog, const std::vector<TWebTarget>& ATargets) {
    const auto& carriers = TemporaryCarriers();
    // Linear scan of the carriers for an exact match on both table and column.
    const auto isCarrier = [&](const std::string& table, const std::string& column) {
        return std::any_of(carriers.begin(), carriers.end(),
                           [&](const TCarrier& c) { return c.table == table && c.column == column; });
    };
    std::vector<TTableColumns> needed;
    for (const auto& target : ATargets) {
        // One entry per target, even when every column is a carrier, so that the table itself is
        // still required.
        TTableColumns& table = needed.emplace_back(TTableColumns{target.table, {}});
        for (const auto& column : target.columns)
            if (!isCarrier(target.table, column)) table.columns.push_back(column);
    }
    return ACatalog.Missing(needed);
}

}  // namespace qor
