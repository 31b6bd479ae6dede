#include "services/familia.h"

#include <array>

#include <fmt/format.h>

#include "data/consultas_web.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/file_import.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/count_message.h"
#include "text/string_utils.h"

namespace qor {
namespace {

constexpr const char* kFamilias = R"(  select fam.id_familia, fam.cd_municipio, fam.cd_familia, fam.endereco, fam.complemento,
         fam.bairro, fam.cep, fam.renda, fam.dt_atualizacao, fam.id_bairro, fam.numero,
         fam.id_logradouro, fam.renda_percapita, fam.observacao, fam.telefone_familia,
         fam.id_unidade, fam.endereco_fonetico, fam.dt_atualizar, fam.segmento, fam.area,
         fam.microarea, fam.familia, fam.dt_cadastro, fam.id_localizacao, fam.id_distrito,
         fam.id_unidade_saude, fam.id_entrevistador, iif(fam.ativa = 'N', 'N', 'S') as ativa,
         fam.domicilio, fam.data_pesquisa, fam.latitude, fam.longitude, fam.forma_coleta,
         fam.form_principal, fam.form_avulso, fam.form_avulso2, fam.form_suplem, fam.form_suplem1,
         fam.form_suplem2, fam.referencia, fam.fone_contato, fam.contato_fone_contato, fam.email,
         fam.id_subdistrito, fam.unidade_territorial, fam.id_grau_carencia, fam.especificidade,
         fam.obs_especificidade, lgr.de_logradouro, bai.descricao as desc_bairro, dis.distrito
  from familia fam
  left join logradouro lgr on
  lgr.id_logradouro = fam.id_logradouro
  left join bairro bai on
  bai.id_bairro = fam.id_bairro
  left join distrito dis on
  dis.id_distrito = fam.id_distrito
  order by fam.id_familia)";

// Identical expense rows of a family collapse into one.
constexpr const char* kDespesas = R"(  select distinct desp.id_familia, desp.valor, desp.id_tipo_despesa, tpd.de_tipo_despesa
  from despesas desp
  inner join tipo_despesa tpd on
  tpd.id_tipo_despesa = desp.id_tipo_despesa)";

constexpr const char* kTiposDespesa = "select tpd.id_tipo_despesa, tpd.de_tipo_despesa from tipo_despesa tpd";

constexpr const char* kAnexos = R"(  select ane.id_anexo, ane.id_familia, ane.id_pessoa, ane.dt_anexou, ane.id_tipo_anexo,
         ane.numero, ane.pagina, ane.valor, ane.observacao, ane.flag_digital,
         ane.id_unidade, ane.id_atendimento, ane.extensao, ane.id_encaminhamento
  from documento_anexo ane
  left join tipo_anexo tpa on tpa.id_tipo_anexo = ane.id_tipo_anexo
  order by ane.id_anexo)";

constexpr const char* kDomicilios = R"(  select dom.id_dom, dom.inscriimobiliaria_dom, dom.datacadastro_dom, dom.id_enr_dom,
         dom.ativo_dom, dom.tipo_dom, dom.tipo_moradia_dom
  from qor_domicilio dom)";

// Desktop kinship code (index) to web family bond.
constexpr std::array<int, 22> kVinculos = {21, 8, 1, 2, 5, 8, 20, 7, 3, 6, 10, 9, 11, 16, 12, 18, 17, 13, 22, 19, 19, 30};
constexpr int kVinculoOutro = 21;

}  // namespace

TFamilia::TFamilia(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Familia") {}

int TFamilia::Vinculo(std::int64_t AParentesco) {
    if (AParentesco < 1 || AParentesco >= static_cast<std::int64_t>(kVinculos.size())) return kVinculoOutro;
    return kVinculos[static_cast<std::size_t>(AParentesco)];
}

std::string TFamilia::CodigoFamilia(std::int64_t ANumero) { return fmt::format("F{:09}", ANumero); }

TResultadoConversao TFamilia::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& familias = desktop->OpenQuery(kFamilias);
    if (familias.IsEmpty()) return Convertidos("Familias", 0);
    TQuery& despesas = desktop->OpenQuery(kDespesas);
    TQuery& tipos = desktop->OpenQuery(kTiposDespesa);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto familia_insert = web->NewBatchQuery("");
    GerarInsert(*familia_insert, "qor_familia", false);
    auto membro_insert = web->NewBatchQuery("");
    GerarInsert(*membro_insert, "qor_familia_pessoa", true);
    auto unidade_insert = web->NewBatchQuery("");
    GerarInsert(*unidade_insert, "qor_familia_unidades", true);
    auto domicilio_insert = web->NewBatchQuery("");
    GerarInsert(*domicilio_insert, "qor_familia_domicilio", true);
    auto despesa_insert = web->NewBatchQuery("");
    GerarInsert(*despesa_insert, "qor_familia_despesas", true);
    auto tipo_insert = web->NewBatchQuery("");
    GerarInsert(*tipo_insert, "qor_tipodespesa", false);

    TQuery& pessoas = TConsultasWeb::AbrirPessoas(*web);
    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    TQuery& domicilios = web->OpenQuery(kDomicilios);
    TQuery& profissionais = TConsultasWeb::AbrirProfissionais(*web);
    TQuery& anexos = desktop->OpenQuery(kAnexos);
    TFileImport arquivos(FProvider);

    {
        const TField id = tipos.FieldByName("id_tipo_despesa"), descricao = tipos.FieldByName("de_tipo_despesa");
        TParam p_id = tipo_insert->ParamByName("id_tde"), p_descricao = tipo_insert->ParamByName("descricao_tde");
        for (tipos.First(); !tipos.Eof(); tipos.Next()) {
            const std::size_t i = TDataSetUtils::IncArraySize(*tipo_insert, 1);
            p_id.SetAsInteger(i, id.AsLargeInt());
            p_descricao.SetAsString(i, TStringUtils::PrimeiraMaiuscula(descricao.AsString()));
        }
    }

    const auto links = {
        CreateMasterDetail(familias, pessoas, "id_familia", TConsultasWeb::kChaveFamilia),
        CreateMasterDetail(familias, unidades, "id_unidade", TConsultasWeb::kChaveUnidade),
        CreateMasterDetail(familias, domicilios, "id_familia", "inscriimobiliaria_dom"),
        CreateMasterDetail(familias, despesas, "id_familia", "id_familia"),
        CreateMasterDetail(familias, profissionais, "id_entrevistador", TConsultasWeb::kChaveProfissional),
        CreateMasterDetail(familias, anexos, "id_familia", "id_familia"),
    };

    const TField f_id = familias.FieldByName("id_familia"), f_atualizacao = familias.FieldByName("dt_atualizacao"),
                 f_cadastro = familias.FieldByName("dt_cadastro"), f_observacao = familias.FieldByName("observacao"),
                 f_ativa = familias.FieldByName("ativa");
    TParam p_fam = familia_insert->ParamByName("id_fam"), p_dskp = familia_insert->ParamByName("id_dskp"),
           p_codigo = familia_insert->ParamByName("codigo_fam"),
           p_atualizacao = familia_insert->ParamByName("data_atualizacao_fam"),
           p_cadastro = familia_insert->ParamByName("data_cadastro_fam"),
           p_observacao = familia_insert->ParamByName("observacao_fam"),
           p_ativa = familia_insert->ParamByName("ativa_fam"), p_arq = familia_insert->ParamByName("id_arq_fam"),
           p_prf = familia_insert->ParamByName("id_prf_dskp");

    const TField m_pes = pessoas.FieldByName("id_pes"), m_dskp = pessoas.FieldByName("id_dskp"),
                 m_observacao = pessoas.FieldByName("dskp_observacao"),
                 m_responsavel = pessoas.FieldByName("dskp_flg_responsavel"),
                 m_inicio = pessoas.FieldByName("dskp_dt_cadastro"),
                 m_parentesco = pessoas.FieldByName("dskp_id_parentesco");
    TParam pm_fam = membro_insert->ParamByName("id_fam_fpe"), pm_pes = membro_insert->ParamByName("id_pes_fpe"),
           pm_obs = membro_insert->ParamByName("obs_fpe"), pm_referencia = membro_insert->ParamByName("referencia_fpe"),
           pm_inicio = membro_insert->ParamByName("dta_ini_fpe"), pm_vinculo = membro_insert->ParamByName("id_fvi_fpe");

    const TField u_id = unidades.FieldByName("id_uni");
    TParam pu_uni = unidade_insert->ParamByName("id_uni_fun"), pu_fam = unidade_insert->ParamByName("id_fam_fun"),
           pu_status = unidade_insert->ParamByName("status_fun"), pu_inicio = unidade_insert->ParamByName("dta_ini_fun");

    const TField d_id = domicilios.FieldByName("id_dom");
    TParam pd_fam = domicilio_insert->ParamByName("id_fam_fdm"), pd_dom = domicilio_insert->ParamByName("id_dom_fdm"),
           pd_inicio = domicilio_insert->ParamByName("dta_ini_fdm");

    const TField e_tipo = despesas.FieldByName("id_tipo_despesa"), e_valor = despesas.FieldByName("valor");
    TParam pe_tipo = despesa_insert->ParamByName("id_tde_fde"), pe_fam = despesa_insert->ParamByName("id_fam_fde"),
           pe_valor = despesa_insert->ParamByName("valor_fde");

    const TField r_prf = profissionais.FieldByName("id_prf");

    std::int64_t n = 1;
    std::size_t feitas = 0;
    for (familias.First(); !familias.Eof(); familias.Next()) {
        ReportarProgresso(++feitas, familias.RecordCount());
        if (pessoas.IsEmpty()) continue;

        const db::DateTime cadastro = f_cadastro.AsDateTime();
        const std::string ajuda_familia = fmt::format("desktop family {}", f_id.AsLargeInt());
        const std::size_t i = TDataSetUtils::IncArraySize(*familia_insert, 1);
        familia_insert->SetRowHelp(i, ajuda_familia);
        p_fam.SetAsInteger(i, n);
        p_dskp.SetAsInteger(i, f_id.AsLargeInt());
        p_codigo.SetAsString(i, CodigoFamilia(n));
        p_atualizacao.SetAsDate(i, f_atualizacao.AsDateTime());
        p_cadastro.SetAsDate(i, cadastro);
        p_observacao.SetAsString(i, f_observacao.AsString());
        p_ativa.SetAsString(i, f_ativa.AsString());

        for (pessoas.First(); !pessoas.Eof(); pessoas.Next()) {
            const std::size_t m = TDataSetUtils::IncArraySize(*membro_insert, 1);
            membro_insert->SetRowHelp(m, fmt::format("desktop person {} of {}", m_dskp.AsLargeInt(), ajuda_familia));
            const std::string responsavel = m_responsavel.AsString();
            pm_fam.SetAsInteger(m, n);
            pm_pes.SetAsInteger(m, m_pes.AsLargeInt());
            pm_obs.SetAsString(m, m_observacao.AsString());
            pm_referencia.SetAsString(m, responsavel);
            if (!m_inicio.IsNull()) pm_inicio.SetAsDate(m, m_inicio.AsDateTime());
            if (responsavel != "S") pm_vinculo.SetAsInteger(m, Vinculo(m_parentesco.AsLargeInt()));
        }

        if (!unidades.IsEmpty()) {
            const std::size_t u = TDataSetUtils::IncArraySize(*unidade_insert, 1);
            unidade_insert->SetRowHelp(u, ajuda_familia);
            pu_uni.SetAsInteger(u, u_id.AsLargeInt());
            pu_fam.SetAsInteger(u, n);
            pu_status.SetAsInteger(u, 0);
            pu_inicio.SetAsDate(u, cadastro);
        }

        if (!domicilios.IsEmpty()) {
            const std::size_t d = TDataSetUtils::IncArraySize(*domicilio_insert, 1);
            domicilio_insert->SetRowHelp(d, ajuda_familia);
            pd_fam.SetAsInteger(d, n);
            pd_dom.SetAsInteger(d, d_id.AsLargeInt());
            pd_inicio.SetAsDateTime(d, cadastro);
        }

        for (despesas.First(); !despesas.Eof(); despesas.Next()) {
            const std::size_t e = TDataSetUtils::IncArraySize(*despesa_insert, 1);
            despesa_insert->SetRowHelp(e, ajuda_familia);
            pe_tipo.SetAsInteger(e, e_tipo.AsLargeInt());
            pe_fam.SetAsInteger(e, n);
            pe_valor.SetAsFloat(e, e_valor.AsFloat());
        }

        if (!anexos.IsEmpty()) {
            arquivos.ImportarArquivos(arquivos.PedirPasta(std::to_string(n), "QOR_FAMILIAS", p_arq, i), anexos);
        }

        if (!profissionais.IsEmpty()) p_prf.SetAsInteger(i, r_prf.AsLargeInt());
        ++n;
    }

    arquivos.RegistrarPastasPedidas();
    const std::string ajuda = "Familias: ";
    TDataSetUtils::ExecutarArrayDML(*familia_insert, ajuda + "qor_familia");
    TDataSetUtils::ExecutarArrayDML(*membro_insert, ajuda + "qor_familia_pessoa");
    TDataSetUtils::ExecutarArrayDML(*unidade_insert, ajuda + "qor_familia_unidades");
    TDataSetUtils::ExecutarArrayDML(*domicilio_insert, ajuda + "qor_familia_domicilio");
    TDataSetUtils::ExecutarArrayDML(*tipo_insert, ajuda + "qor_tipodespesa");
    TDataSetUtils::ExecutarArrayDML(*despesa_insert, ajuda + "qor_familia_despesas");
    arquivos.Executar();

    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_familia", "id_fam", n - 1);
    // The preparation restarted the expense types at 0; the web system's
    // next type must come after the desktop ids kept here.
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_tipodespesa", "id_tde");
    return Convertidos("Familias", familia_insert->RowsAffected()) + arquivos.AvisoSemConteudo();
}

std::vector<TWebTarget> TFamilia::WebTargets() const {
    return {{"qor_familia",
             {"id_fam", "id_dskp", "codigo_fam", "data_atualizacao_fam", "data_cadastro_fam", "observacao_fam",
              "ativa_fam", "id_arq_fam", "id_prf_dskp"}},
            {"qor_familia_pessoa",
             {"id_fam_fpe", "id_pes_fpe", "obs_fpe", "referencia_fpe", "dta_ini_fpe", "id_fvi_fpe"}},
            {"qor_familia_unidades", {"id_uni_fun", "id_fam_fun", "status_fun", "dta_ini_fun"}},
            {"qor_familia_domicilio", {"id_fam_fdm", "id_dom_fdm", "dta_ini_fdm"}},
            {"qor_familia_despesas", {"id_tde_fde", "id_fam_fde", "valor_fde"}},
            {"qor_tipodespesa", {"id_tde", "descricao_tde"}}};
}

}  // namespace qor
