/*
 * Turns each desktop project into a web benefit programme with its eligibility rules. It also
 * writes a quota row when the project has places, and, for each participant row, a participation
 * plus a note in the person's case record. Programme and participation ids come from id blocks
 * reserved before the loop, sized by the source row counts, and each project is registered in the
 * shared map. Master-detail links make the participant query follow the current project, the
 * person and unit queries follow the current participant, and the programme query find the
 * benefit's programme by its desktop id. All rows go into array batches written after the loop,
 * programmes first.
 */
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
#include "services/colunas_alvo.h"
#include "services/count_message.h"
#include "text/string_utils.h"
#include "text/texto_unicode.h"

namespace qor {
namespace {

// The last column is the earliest start among the project's participants,
// read by the name dt_inicio; participants without a start are passed over
// (the server sorts NULL first).
constexpr const char* kProjetos =
    R"(  select pjt.id_projeto, pjt.projeto, pjt.descricao, pjt.idade_de, pjt.idade_ate, pjt.flag_exclusivo,
        pjt.flag_responsavel, pjt.tipo, pjt.renda_de, pjt.renda_ate, pjt.flag_considerar_renda,
        pjt.flag_familiar, pjt.flag_sexo, pjt.flag_freq_escolar, pjt.id_beneficio, pjt.n_participantes,
        pjt.dias_vigencia, pjt.tipo_suas, pjt.idade_m_de, pjt.idade_m_ate, pjt.flag_gerar_remessa,
        (select first 1 pfp.dt_inicio
        from projeto_familia_pessoa pfp
        where pfp.id_projeto = pjt.id_projeto
        order by pfp.dt_inicio nulls last)
  from projeto pjt
  order by pjt.id_projeto)";

// The query has no filter or order: the master-detail link picks each project's rows, and the full
// row count sizes the participation id block.
constexpr const char* kParticipantes =
    R"(  select pfp.id_projeto, pfp.id_pessoa, pfp.dt_inicio, pfp.dt_fim, pfp.valor_projeto, pfp.flag_espera,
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

// A linear search for an exact match that returns the paired code, or nothing when no text
// matches. With kEsferas, "ESTADUAL" gives 1 and "" gives 3, while "estadual" gives nothing, so
// callers must upper-case the text first.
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

// A numeric column is copied as it is, with NULL becoming the integer 0.
Value Numero(const TField& AField) { return AField.IsNull() ? Value::Int(0) : AField.GetValue(); }

// The members follow the order of kAlvo's column names; beneficio is id_pbn_pbn, the link to the
// benefits' programme.
struct TColunasPrograma {
    static constexpr TColunasAlvo kAlvo{
        "qor_progra_beneficio", {"id_pbn",          "nome_pbn",         "descricao_pbn", "tipo_pbn",
                                 "tipodestino_pbn", "esfera_pbn",       "ativo_pbn",     "computorendapercapta_pbn",
                                 "de_idade_pbn",    "de_renda_pbn",     "exclusivo_pbn", "familiar_pbn",
                                 "responsavel_pbn", "limite_idade_pbn", "ate_idade_pbn", "limite_sexo_pbn",
                                 "sexo_pbn",        "limite_renda_pbn", "ate_renda_pbn", "considera_renda_pbn",
                                 "id_pbn_pbn"}};
    TParam id, nome, descricao, tipo, destino, esfera, ativo, renda, de_idade, de_renda, exclusivo, familiar,
        responsavel, limite_idade, ate_idade, limite_sexo, sexo, limite_renda, ate_renda, considera, beneficio;
};

// One row for each project with places: the programme id, the number of places and a validity
// period.
struct TColunasCota {
    static constexpr TColunasAlvo kAlvo{"qor_prograbene_cotas",
                                        {"id_pbn_pbo", "quantidade_pbo", "porunidade_pbo", "periodicidade_pbo",
                                         "vigencia_inicio_pbo", "vigencia_fim_pbo"}};
    TParam programa, quantidade, por_unidade, periodicidade, inicio, fim;
};

// The id comes from the participation block, not from the identity, and is also the key the note
// below points at.
struct TColunasParticipacao {
    static constexpr TColunasAlvo kAlvo{
        "qor_prograbene_pessoa",
        {"id_pbp", "id_pbn_pbp", "id_pes_pbp", "espera_pbp", "status_pbp", "dta_ini_pbp", "dta_fim_pbp", "id_uni_pbp"}};
    TParam id, programa, pessoa, espera, status, inicio, fim, unidade;
};

// The note is tied to the participation by id_pbp_ano and to the person's case record by
// id_pro_ano, and carries no id of its own.
struct TColunasAnotacao {
    static constexpr TColunasAlvo kAlvo{"qor_anotacao", {"id_pro_ano", "tipo_ano", "data_ano", "id_pbp_ano"}};
    TParam prontuario, tipo, data, participacao;
};

}  // namespace

TProjeto::TProjeto(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Projeto") {}

TResultadoConversao TProjeto::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& projetos = desktop->OpenQuery(kProjetos);
    // With no projects, nothing is opened on the web side and no id blocks are reserved; the
    // result reports 0.
    if (projetos.IsEmpty()) return Convertidos("Projetos", 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto programa_insert = NovoInsert(*web, "qor_progra_beneficio", false);
    auto cota_insert = NovoInsert(*web, "qor_prograbene_cotas", true);
    auto participacao_insert = NovoInsert(*web, "qor_prograbene_pessoa", false);
    auto anotacao_insert = NovoInsert(*web, "qor_anotacao", true);
    // A column without a character length (a text blob) takes any description.
    const TField largura = web->OpenQuery(kLarguraDescricao).FieldByName("largura");
    // npos stands for no width limit, which applies when the description column has no character
    // length.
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

    // Participants follow the project by id_projeto; persons and units follow the current
    // participant; the programme query follows the project's benefit id through the desktop id
    // id_dskp.
    const auto link_participante = CreateMasterDetail(projetos, participantes, "id_projeto", "id_projeto");
    const auto link_pessoa = CreateMasterDetail(participantes, pessoas, "id_pessoa", TConsultasWeb::kChavePessoa);
    const auto link_programa = CreateMasterDetail(projetos, programas, "id_beneficio", "id_dskp");
    const auto link_unidade = CreateMasterDetail(participantes, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);

    // One programme id is reserved per project, and each loop step takes the next one with
    // Proximo.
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

    TQuery& pbn = *programa_insert;
    auto programa = Parametros<TColunasPrograma>(pbn);
    auto cota = Parametros<TColunasCota>(*cota_insert);
    TQuery& pbp = *participacao_insert;
    auto participacao = Parametros<TColunasParticipacao>(pbp);
    auto anotacao = Parametros<TColunasAnotacao>(*anotacao_insert);

    // Progress counts one step per project and one per participant row, all stored participant
    // rows included.
    const std::size_t total = projetos.RecordCount() + participantes.StoredRowCount();
    std::size_t feitos = 0, descricoes_cortadas = 0;
    for (projetos.First(); !projetos.Eof(); projetos.Next()) {
        // The programme id is taken first, because the quota and every participation of this
        // project carry it.
        const std::int64_t id_pbn = ids_programa.Proximo();
        const std::size_t b = TDataSetUtils::IncArraySize(pbn, 1);
        pbn.SetRowHelp(b, fmt::format("desktop project {}", j_id.AsString()));
        programa.id.SetAsInteger(b, id_pbn);
        Mapa().Registrar(entidade::kProjeto, j_id.AsString(), id_pbn);
        programa.nome.SetAsString(b, j_nome.AsString());
        // When a width is known, the description is cut to it and counted. For example, with a
        // width of 60, a 75-character description keeps its first 60 characters and adds 1 to the
        // count.
        const std::string inteira = j_descricao.AsString();
        std::string descricao = TStringUtils::Primeiros(inteira, largura_descricao);
        if (descricao.size() < inteira.size()) ++descricoes_cortadas;
        programa.descricao.SetAsString(b, std::move(descricao));
        // tipo is 1 when any of the family, responsible, exclusive or school-attendance flags is
        // exactly "S", else 2. destino is 1 only for a family project.
        const bool restrito = j_familiar.AsString() == "S" || j_responsavel.AsString() == "S" ||
                              j_exclusivo.AsString() == "S" || j_escolar.AsString() == "S";
        programa.tipo.SetAsInteger(b, restrito ? 1 : 2);
        programa.destino.SetAsInteger(b, j_familiar.AsString() == "S" ? 1 : 0);
        // The text is upper-cased with the locale before the exact match; a text outside the table
        // leaves esfera_pbn unset.
        if (const auto esfera = Codigo(kEsferas, text::MaiusculasLocale(j_tipo.AsString())))
            programa.esfera.SetAsInteger(b, *esfera);
        programa.ativo.SetAsString(b, "S");
        programa.renda.SetAsString(b, "N");
        // Lower bounds are always written, with NULL as 0. Upper bounds below set their limit flag
        // and value only when the desktop has one.
        programa.de_idade.SetValue(b, Numero(j_idade_de));
        programa.de_renda.SetValue(b, Numero(j_renda_de));
        programa.exclusivo.SetAsString(b, Flag(j_exclusivo));
        programa.familiar.SetAsString(b, Flag(j_familiar));
        programa.responsavel.SetAsString(b, Flag(j_responsavel));
        if (!j_idade_ate.IsNull()) {
            programa.limite_idade.SetAsString(b, "S");
            programa.ate_idade.SetValue(b, j_idade_ate.GetValue());
        }
        // Only "F" (written as 1) and "M" (written as 0) limit the sex; any other value leaves
        // both columns unset.
        if (const std::string sexo = j_sexo.AsString(); sexo == "F" || sexo == "M") {
            programa.limite_sexo.SetAsString(b, "S");
            programa.sexo.SetAsInteger(b, sexo == "F" ? 1 : 0);
        }
        if (!j_renda_ate.IsNull()) {
            programa.limite_renda.SetAsString(b, "S");
            programa.ate_renda.SetValue(b, j_renda_ate.GetValue());
        }
        // The letter is matched as written, so a lowercase or empty flag leaves
        // considera_renda_pbn unset.
        if (const auto considera = Codigo(kConsideraRenda, j_considera.AsString()))
            programa.considera.SetAsInteger(b, *considera);
        // A benefit the benefits' programmes do not hold leaves no link.
        if (!j_beneficio.IsNull() && !programas.IsEmpty()) programa.beneficio.SetAsInteger(b, g_id.AsLargeInt());

        // A quota is written only for a project with more than zero places.
        if (j_vagas.AsInteger() > 0) {
            const std::size_t q = TDataSetUtils::IncArraySize(*cota_insert, 1);
            cota_insert->SetRowHelp(q, fmt::format("places of desktop project {}", j_id.AsString()));
            cota.programa.SetAsInteger(q, id_pbn);
            cota.quantidade.SetAsInteger(q, j_vagas.AsInteger());
            cota.por_unidade.SetAsString(q, "N");
            cota.periodicidade.SetAsInteger(q, 8);
            // The quota starts on the date part of the earliest participant start read by
            // kProjetos and ends dias_vigencia days later. For example, a start on day D with 30
            // days ends on day D+30. Without a start, neither date is set; without days, only the
            // start is set.
            if (!j_inicio.IsNull()) {
                const db::DateTime inicio = j_inicio.AsDateTime().DatePart();
                cota.inicio.SetAsDate(q, inicio);
                if (!j_dias.IsNull()) cota.fim.SetAsDate(q, db::DateTime{inicio.days + j_dias.AsInteger(), 0});
            }
        }

        // The link limits this loop to the current project's participants. Each one gets its own
        // id, even when its person or unit is not found.
        for (participantes.First(); !participantes.Eof(); participantes.Next()) {
            const std::int64_t id_pbp = ids_participacao.Proximo();
            const std::string ajuda =
                fmt::format("desktop participation of person {} in project {}", t_pessoa.AsString(), j_id.AsString());
            const std::size_t p = TDataSetUtils::IncArraySize(pbp, 1);
            pbp.SetRowHelp(p, ajuda);
            participacao.id.SetAsInteger(p, id_pbp);
            // The key joins the project id and the person id with a slash, for example "12/345".
            Mapa().Registrar(entidade::kParticipacao, j_id.AsString() + "/" + t_pessoa.AsString(), id_pbp);
            participacao.programa.SetAsInteger(p, id_pbn);
            // When no web person matched this participant, 0 is written as the person id.
            participacao.pessoa.SetAsInteger(p, pessoas.IsEmpty() ? 0 : p_id.AsLargeInt());
            participacao.espera.SetAsString(p, Flag(t_espera));
            // Status is 5 when the participation has a start and 0 otherwise; the start and end
            // dates are copied only when present.
            participacao.status.SetAsInteger(p, t_inicio.IsNull() ? 0 : 5);
            if (!t_inicio.IsNull()) participacao.inicio.SetAsDateTime(p, t_inicio.AsDateTime());
            if (!t_fim.IsNull()) participacao.fim.SetAsDateTime(p, t_fim.AsDateTime());
            if (!unidades.IsEmpty()) participacao.unidade.SetAsInteger(p, u_id.AsLargeInt());

            // Every participation gets a note, even one without a web person. The case record id
            // is set only when the person has one, and the note has type 2 and is dated with the
            // participation's start.
            const std::size_t a = TDataSetUtils::IncArraySize(*anotacao_insert, 1);
            anotacao_insert->SetRowHelp(a, ajuda);
            if (!p_prontuario.IsNull()) anotacao.prontuario.SetAsInteger(a, p_prontuario.AsLargeInt());
            anotacao.tipo.SetAsInteger(a, 2);
            anotacao.data.SetAsDateTime(a, t_inicio.AsDateTime());
            anotacao.participacao.SetAsInteger(a, id_pbp);
            ReportarProgresso(++feitos, total);
        }
        ReportarProgresso(++feitos, total);
    }
    // Participant rows of projects that no longer exist are in the total but never visited, so the
    // progress is set to its end here.
    ReportarProgresso(total, total);

    // Programmes are written on their own first, so their ids exist before the quota,
    // participation and note rows that carry them are written together.
    TDataSetUtils::ExecutarArrayDML(pbn, "Projetos: qor_progra_beneficio");
    TDataSetUtils::ExecutarArrayDML(std::vector<TQuery*>{cota_insert.get(), &pbp, anotacao_insert.get()});
    // The count covers the programmes written, not the quotas, participations or notes.
    TResultadoConversao mensagem = Convertidos("Projetos", pbn.RowsAffected());
    if (descricoes_cortadas > 0)
        mensagem +=
            fmt::format(" ({} descrição(ões) cortada(s) em {} caracteres)", descricoes_cortadas, largura_descricao);
    return mensagem;
}

// The four tables and columns this service writes.
std::vector<TWebTarget> TProjeto::WebTargets() const {
    return {Alvo<TColunasPrograma>(), Alvo<TColunasCota>(), Alvo<TColunasParticipacao>(), Alvo<TColunasAnotacao>()};
}

}  // namespace qor
