#include "services/projeto.h"

#include <array>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "data/bloco_ids.h"
#include "data/consultas_web.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/count_message.h"
#include "text/string_utils.h"
#include "text/texto_unicode.h"

namespace qor {
namespace {

// The last column is the earliest start among the project's participants,
// read by the name dt_inicio; participants without a start are passed over
// (the server sorts NULL first).
constexpr const char* kProjetos = R"(  select pjt.id_projeto, pjt.projeto, pjt.descricao, pjt.idade_de, pjt.idade_ate, pjt.flag_exclusivo,
        pjt.flag_responsavel, pjt.tipo, pjt.renda_de, pjt.renda_ate, pjt.flag_considerar_renda,
        pjt.flag_familiar, pjt.flag_sexo, pjt.flag_freq_escolar, pjt.id_beneficio, pjt.n_participantes,
        pjt.dias_vigencia, pjt.tipo_suas, pjt.idade_m_de, pjt.idade_m_ate, pjt.flag_gerar_remessa,
        (select first 1 pfp.dt_inicio
        from projeto_familia_pessoa pfp
        where pfp.id_projeto = pjt.id_projeto
        order by pfp.dt_inicio nulls last)
  from projeto pjt
  order by pjt.id_projeto)";

constexpr const char* kParticipantes = R"(  select pfp.id_projeto, pfp.id_pessoa, pfp.dt_inicio, pfp.dt_fim, pfp.valor_projeto, pfp.flag_espera,
         pfp.data_espera, pfp.hora_espera, pfp.id_unidade, pfp.id_atendimento, pfp.observacao, pfp.obs_geral,
         pfp.id_ponto, pfp.dt_ult_revisao, pfp.dt_prox_revisao, pfp.num_insc_espera,
         pfp.id_situacao_lista_espera, pfp.observacao_espera
  from projeto_familia_pessoa pfp)";

// The benefits' programmes, by their desktop benefit id.
constexpr const char* kProgramas = "select bnf.id_pbn, bnf.id_dskp from qor_progra_beneficio bnf";

// The width of the programme description in this web database.
constexpr const char* kLarguraDescricao = R"(select fld.rdb$character_length as largura
  from rdb$relation_fields rel
  inner join rdb$fields fld on fld.rdb$field_name = rel.rdb$field_source
  where rel.rdb$relation_name = 'QOR_PROGRA_BENEFICIO' and rel.rdb$field_name = 'DESCRICAO_PBN')";

template <std::size_t N>
std::optional<int> Codigo(const std::array<std::pair<std::string_view, int>, N>& ATabela, std::string_view ATexto) {
    for (const auto& [texto, codigo] : ATabela)
        if (texto == ATexto) return codigo;
    return std::nullopt;
}

// The sphere, from the upper-cased desktop text; empty or NULL is 3.
constexpr std::array<std::pair<std::string_view, int>, 4> kEsferas = {
    {{"MUNICIPAL", 0}, {"ESTADUAL", 1}, {"FEDERAL", 2}, {"", 3}}};
// How income is considered, from the desktop letter as written.
constexpr std::array<std::pair<std::string_view, int>, 3> kConsideraRenda = {{{"P", 0}, {"F", 1}, {"C", 2}}};

// A flag copied when the desktop has one, else "N".
std::string Flag(const TField& AField) { return AField.IsNull() ? "N" : AField.AsString(); }

Value Numero(const TField& AField) { return AField.IsNull() ? Value::Int(0) : AField.GetValue(); }

}  // namespace

TProjeto::TProjeto(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Projeto") {}

TResultadoConversao TProjeto::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& projetos = desktop->OpenQuery(kProjetos);
    if (projetos.IsEmpty()) return Convertidos("Projetos", 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto programa_insert = web->NewBatchQuery("");
    GerarInsert(*programa_insert, "qor_progra_beneficio", false);
    auto cota_insert = web->NewBatchQuery("");
    GerarInsert(*cota_insert, "qor_prograbene_cotas", true);
    auto participacao_insert = web->NewBatchQuery("");
    GerarInsert(*participacao_insert, "qor_prograbene_pessoa", false);
    auto anotacao_insert = web->NewBatchQuery("");
    GerarInsert(*anotacao_insert, "qor_anotacao", true);
    // A column without a character length (a text blob) takes any description.
    const TField largura = web->OpenQuery(kLarguraDescricao).FieldByName("largura");
    const std::size_t largura_descricao =
        largura.IsNull() ? std::string::npos : static_cast<std::size_t>(largura.AsLargeInt());

    TQuery& participantes = desktop->OpenQuery(kParticipantes);
    TQuery& pessoas = TConsultasWeb::AbrirPessoas(*web);
    TQuery& programas = web->OpenQuery(kProgramas);
    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);

    // Every participant row counts in the block, also those of projects that
    // no longer exist: the lowest ids of the block then stay unused.
    TBlocoIds ids_participacao(FProvider.ConWeb, "qor_prograbene_pessoa", "id_pbp",
                               static_cast<std::int64_t>(participantes.RecordCount()));

    const auto link_participante = CreateMasterDetail(projetos, participantes, "id_projeto", "id_projeto");
    const auto link_pessoa =
        CreateMasterDetail(participantes, pessoas, "id_pessoa", TConsultasWeb::kChavePessoa);
    const auto link_programa = CreateMasterDetail(projetos, programas, "id_beneficio", "id_dskp");
    const auto link_unidade =
        CreateMasterDetail(participantes, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);

    TBlocoIds ids_programa(FProvider.ConWeb, "qor_progra_beneficio", "id_pbn",
                           static_cast<std::int64_t>(projetos.RecordCount()));

    const TField j_id = projetos.FieldByName("id_projeto"), j_nome = projetos.FieldByName("projeto"),
                 j_descricao = projetos.FieldByName("descricao"), j_idade_de = projetos.FieldByName("idade_de"),
                 j_idade_ate = projetos.FieldByName("idade_ate"), j_exclusivo = projetos.FieldByName("flag_exclusivo"),
                 j_responsavel = projetos.FieldByName("flag_responsavel"), j_tipo = projetos.FieldByName("tipo"),
                 j_renda_de = projetos.FieldByName("renda_de"), j_renda_ate = projetos.FieldByName("renda_ate"),
                 j_considera = projetos.FieldByName("flag_considerar_renda"),
                 j_familiar = projetos.FieldByName("flag_familiar"), j_sexo = projetos.FieldByName("flag_sexo"),
                 j_escolar = projetos.FieldByName("flag_freq_escolar"),
                 j_beneficio = projetos.FieldByName("id_beneficio"), j_vagas = projetos.FieldByName("n_participantes"),
                 j_dias = projetos.FieldByName("dias_vigencia"), j_inicio = projetos.FieldByName("dt_inicio");
    const TField t_pessoa = participantes.FieldByName("id_pessoa"), t_inicio = participantes.FieldByName("dt_inicio"),
                 t_fim = participantes.FieldByName("dt_fim"), t_espera = participantes.FieldByName("flag_espera");
    const TField p_id = pessoas.FieldByName("id_pes"), p_prontuario = pessoas.FieldByName("id_pro"),
                 g_id = programas.FieldByName("id_pbn"), u_id = unidades.FieldByName("id_uni");

    auto param = [](TQuery& q, const char* name) { return q.ParamByName(name); };
    TQuery& pbn = *programa_insert;
    TParam pbn_id = param(pbn, "id_pbn"), pbn_nome = param(pbn, "nome_pbn"),
           pbn_descricao = param(pbn, "descricao_pbn"), pbn_tipo = param(pbn, "tipo_pbn"),
           pbn_destino = param(pbn, "tipodestino_pbn"), pbn_esfera = param(pbn, "esfera_pbn"),
           pbn_ativo = param(pbn, "ativo_pbn"), pbn_renda = param(pbn, "computorendapercapta_pbn"),
           pbn_de_idade = param(pbn, "de_idade_pbn"), pbn_de_renda = param(pbn, "de_renda_pbn"),
           pbn_exclusivo = param(pbn, "exclusivo_pbn"), pbn_familiar = param(pbn, "familiar_pbn"),
           pbn_responsavel = param(pbn, "responsavel_pbn"), pbn_limite_idade = param(pbn, "limite_idade_pbn"),
           pbn_ate_idade = param(pbn, "ate_idade_pbn"), pbn_limite_sexo = param(pbn, "limite_sexo_pbn"),
           pbn_sexo = param(pbn, "sexo_pbn"), pbn_limite_renda = param(pbn, "limite_renda_pbn"),
           pbn_ate_renda = param(pbn, "ate_renda_pbn"), pbn_considera = param(pbn, "considera_renda_pbn"),
           pbn_pbn = param(pbn, "id_pbn_pbn");
    TParam pbo_pbn = param(*cota_insert, "id_pbn_pbo"), pbo_quantidade = param(*cota_insert, "quantidade_pbo"),
           pbo_por_unidade = param(*cota_insert, "porunidade_pbo"),
           pbo_periodicidade = param(*cota_insert, "periodicidade_pbo"),
           pbo_inicio = param(*cota_insert, "vigencia_inicio_pbo"), pbo_fim = param(*cota_insert, "vigencia_fim_pbo");
    TQuery& pbp = *participacao_insert;
    TParam pbp_id = param(pbp, "id_pbp"), pbp_pbn = param(pbp, "id_pbn_pbp"), pbp_pes = param(pbp, "id_pes_pbp"),
           pbp_espera = param(pbp, "espera_pbp"), pbp_status = param(pbp, "status_pbp"),
           pbp_ini = param(pbp, "dta_ini_pbp"), pbp_fim = param(pbp, "dta_fim_pbp"), pbp_uni = param(pbp, "id_uni_pbp");
    TParam ano_pro = param(*anotacao_insert, "id_pro_ano"), ano_tipo = param(*anotacao_insert, "tipo_ano"),
           ano_data = param(*anotacao_insert, "data_ano"), ano_pbp = param(*anotacao_insert, "id_pbp_ano");

    const std::size_t total = projetos.RecordCount() + participantes.StoredRowCount();
    std::size_t feitos = 0, descricoes_cortadas = 0;
    for (projetos.First(); !projetos.Eof(); projetos.Next()) {
        const std::int64_t id_pbn = ids_programa.Proximo();
        const std::size_t b = TDataSetUtils::IncArraySize(pbn, 1);
        pbn.SetRowHelp(b, fmt::format("desktop project {}", j_id.AsString()));
        pbn_id.SetAsInteger(b, id_pbn);
        pbn_nome.SetAsString(b, j_nome.AsString());
        const std::string inteira = j_descricao.AsString();
        std::string descricao = TStringUtils::Primeiros(inteira, largura_descricao);
        if (descricao.size() < inteira.size()) ++descricoes_cortadas;
        pbn_descricao.SetAsString(b, std::move(descricao));
        const bool restrito = j_familiar.AsString() == "S" || j_responsavel.AsString() == "S" ||
                              j_exclusivo.AsString() == "S" || j_escolar.AsString() == "S";
        pbn_tipo.SetAsInteger(b, restrito ? 1 : 2);
        pbn_destino.SetAsInteger(b, j_familiar.AsString() == "S" ? 1 : 0);
        if (const auto esfera = Codigo(kEsferas, text::MaiusculasLocale(j_tipo.AsString())))
            pbn_esfera.SetAsInteger(b, *esfera);
        pbn_ativo.SetAsString(b, "S");
        pbn_renda.SetAsString(b, "N");
        pbn_de_idade.SetValue(b, Numero(j_idade_de));
        pbn_de_renda.SetValue(b, Numero(j_renda_de));
        pbn_exclusivo.SetAsString(b, Flag(j_exclusivo));
        pbn_familiar.SetAsString(b, Flag(j_familiar));
        pbn_responsavel.SetAsString(b, Flag(j_responsavel));
        if (!j_idade_ate.IsNull()) {
            pbn_limite_idade.SetAsString(b, "S");
            pbn_ate_idade.SetValue(b, j_idade_ate.GetValue());
        }
        if (const std::string sexo = j_sexo.AsString(); sexo == "F" || sexo == "M") {
            pbn_limite_sexo.SetAsString(b, "S");
            pbn_sexo.SetAsInteger(b, sexo == "F" ? 1 : 0);
        }
        if (!j_renda_ate.IsNull()) {
            pbn_limite_renda.SetAsString(b, "S");
            pbn_ate_renda.SetValue(b, j_renda_ate.GetValue());
        }
        if (const auto considera = Codigo(kConsideraRenda, j_considera.AsString()))
            pbn_considera.SetAsInteger(b, *considera);
        // A benefit the benefits' programmes do not hold leaves no link.
        if (!j_beneficio.IsNull() && !programas.IsEmpty()) pbn_pbn.SetAsInteger(b, g_id.AsLargeInt());

        if (j_vagas.AsInteger() > 0) {
            const std::size_t q = TDataSetUtils::IncArraySize(*cota_insert, 1);
            cota_insert->SetRowHelp(q, fmt::format("places of desktop project {}", j_id.AsString()));
            pbo_pbn.SetAsInteger(q, id_pbn);
            pbo_quantidade.SetAsInteger(q, j_vagas.AsInteger());
            pbo_por_unidade.SetAsString(q, "N");
            pbo_periodicidade.SetAsInteger(q, 8);
            if (!j_inicio.IsNull()) {
                const db::DateTime inicio = j_inicio.AsDateTime().DatePart();
                pbo_inicio.SetAsDate(q, inicio);
                if (!j_dias.IsNull()) pbo_fim.SetAsDate(q, db::DateTime{inicio.days + j_dias.AsInteger(), 0});
            }
        }

        for (participantes.First(); !participantes.Eof(); participantes.Next()) {
            const std::int64_t id_pbp = ids_participacao.Proximo();
            const std::string ajuda =
                fmt::format("desktop participation of person {} in project {}", t_pessoa.AsString(), j_id.AsString());
            const std::size_t p = TDataSetUtils::IncArraySize(pbp, 1);
            pbp.SetRowHelp(p, ajuda);
            pbp_id.SetAsInteger(p, id_pbp);
            pbp_pbn.SetAsInteger(p, id_pbn);
            pbp_pes.SetAsInteger(p, pessoas.IsEmpty() ? 0 : p_id.AsLargeInt());
            pbp_espera.SetAsString(p, Flag(t_espera));
            pbp_status.SetAsInteger(p, t_inicio.IsNull() ? 0 : 5);
            if (!t_inicio.IsNull()) pbp_ini.SetAsDateTime(p, t_inicio.AsDateTime());
            if (!t_fim.IsNull()) pbp_fim.SetAsDateTime(p, t_fim.AsDateTime());
            if (!unidades.IsEmpty()) pbp_uni.SetAsInteger(p, u_id.AsLargeInt());

            const std::size_t a = TDataSetUtils::IncArraySize(*anotacao_insert, 1);
            anotacao_insert->SetRowHelp(a, ajuda);
            if (!p_prontuario.IsNull()) ano_pro.SetAsInteger(a, p_prontuario.AsLargeInt());
            ano_tipo.SetAsInteger(a, 2);
            ano_data.SetAsDateTime(a, t_inicio.AsDateTime());
            ano_pbp.SetAsInteger(a, id_pbp);
            ReportarProgresso(++feitos, total);
        }
        ReportarProgresso(++feitos, total);
    }
    ReportarProgresso(total, total);

    TDataSetUtils::ExecutarArrayDML(pbn, "Projetos: qor_progra_beneficio");
    TDataSetUtils::ExecutarArrayDML(std::vector<TQuery*>{cota_insert.get(), &pbp, anotacao_insert.get()});
    TResultadoConversao mensagem = Convertidos("Projetos", pbn.RowsAffected());
    if (descricoes_cortadas > 0)
        mensagem += fmt::format(" ({} descrição(ões) cortada(s) em {} caracteres)", descricoes_cortadas,
                                largura_descricao);
    return mensagem;
}

std::vector<TWebTarget> TProjeto::WebTargets() const {
    return {{"qor_progra_beneficio",
             {"id_pbn", "nome_pbn", "descricao_pbn", "tipo_pbn", "tipodestino_pbn", "esfera_pbn", "ativo_pbn",
              "computorendapercapta_pbn", "de_idade_pbn", "de_renda_pbn", "exclusivo_pbn", "familiar_pbn",
              "responsavel_pbn", "limite_idade_pbn", "ate_idade_pbn", "limite_sexo_pbn", "sexo_pbn",
              "limite_renda_pbn", "ate_renda_pbn", "considera_renda_pbn", "id_pbn_pbn"}},
            {"qor_prograbene_cotas",
             {"id_pbn_pbo", "quantidade_pbo", "porunidade_pbo", "periodicidade_pbo", "vigencia_inicio_pbo",
              "vigencia_fim_pbo"}},
            {"qor_prograbene_pessoa",
             {"id_pbp", "id_pbn_pbp", "id_pes_pbp", "espera_pbp", "status_pbp", "dta_ini_pbp", "dta_fim_pbp",
              "id_uni_pbp"}},
            {"qor_anotacao", {"id_pro_ano", "tipo_ano", "data_ano", "id_pbp_ano"}}};
}

}  // namespace qor
