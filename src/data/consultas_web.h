#pragma once
// The three web row sets that the services after persons read to find the
// web rows of desktop records: persons, units and professionals. Each
// service opens the ones it needs once and links them to its own rows with
// CreateMasterDetail on the key named here; no service keeps a copy
// of these statements.

#include <string>

#include "data/dataset_factory.h"

namespace qor {

class TConsultasWeb {
public:
    // A desktop person by its id in id_dskp, a desktop family by its id in
    // id_pla; once families exist the row also gives the person's web family
    // (id_fam_fpe) and its case record (id_pro). Rows made from desktop
    // professionals show no id_dskp here (they keep it in the table, and are
    // found through dskp_prf): desktop persons and professionals are numbered
    // apart, so person 7 and professional 7 are different people.
    static constexpr const char* kPessoa =
        "  select pes.id_pes, pes.id_pes_flx, pes.id_arq_pes, pes.id_arqfoto_pes, pes.tipo_pes, pes.documento_pes, "
        "pes.nome_pes, pes.nome_fonetico_pes, pes.status_pes, pes.codigo_pes, "
        "iif(pes.dskp_prf is null, pes.id_dskp, null) as id_dskp, pes.id_pla, "
        "pes.nis_cad_unico_pes, pes.dta_atual_cad_unico_pes, pes.dskp_dt_cadastro, pes.dskp_observacao, "
        "pes.dskp_flg_responsavel, pes.dskp_id_parentesco, pes.dskp_prf, fpe.id_fam_fpe, pro.id_pro from qor_pessoa "
        "pes left join qor_familia_pessoa fpe on fpe.id_pes_fpe = pes.id_pes left join qor_prontuario pro on "
        "pro.id_fam_pro = fpe.id_fam_fpe";
    static constexpr const char* kChavePessoa = "id_dskp";
    static constexpr const char* kChaveFamilia = "id_pla";

    // A desktop unit by its id (as text) in sigla_uni; tipo_uni is the unit type.
    static constexpr const char* kUnidade =
        "  select unid.id_uni, unid.nome_uni, unid.sigla_uni, unid.id_enr_uni, unid.ativo_uni, unid.tipo_uni, "
        "unid.id_org_cnv, unid.id_dbd_uni, unid.atende_fds_uni, unid.intervalo_agd_uni, unid.classifica_uni from "
        "qor_unidades unid";
    static constexpr const char* kChaveUnidade = "sigla_uni";

    // A desktop professional by its id in dskp_prf.
    static constexpr const char* kProfissional =
        "  select prf.id_prf, prf.id_pes_prf, prf.cargo_prf, prf.matricula_prf, prf.conselho_prf, "
        "prf.nroconselho_prf, prf.id_usr_prf, prf.perfil_prf, prf.unidade_atual_prf, pes.documento_pes, pes.nome_pes, "
        "pes.dskp_prf from qor_profissional prf inner join qor_pessoa pes on pes.id_pes = prf.id_pes_prf";
    static constexpr const char* kChaveProfissional = "dskp_prf";

    // Each opened on the web factory, owned by it.
    static TQuery& AbrirPessoas(IDataSetFactory& AWeb) { return AWeb.OpenQuery(kPessoa); }
    static TQuery& AbrirUnidades(IDataSetFactory& AWeb) { return AWeb.OpenQuery(kUnidade); }
    static TQuery& AbrirProfissionais(IDataSetFactory& AWeb) { return AWeb.OpenQuery(kProfissional); }

    // The person lookup cut to the rows made from desktop professionals, the
    // only rows a professional key (kChaveProfissional) can match: a few
    // hundred instead of every person of the city, in the same order.
    static TQuery& AbrirPessoasDeProfissionais(IDataSetFactory& AWeb) {
        return AWeb.OpenQuery(std::string(kPessoa) + " where pes.dskp_prf is not null");
    }
};

}  // namespace qor
