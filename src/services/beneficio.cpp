/*
 * Converts desktop benefits into web benefit programs, and each benefit's grants into a grant row
 * plus one item row that ties the grant to its program. Converter walks the benefits in id order.
 * A master-detail link narrows the grants to the current benefit, and further links narrow the web
 * units, persons and professionals to the current grant. Ids come from two blocks taken up front,
 * the desktop keys are registered in the map, and programs are written before grants and items.
 */
#include "services/beneficio.h"

#include <array>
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

// Benefits are read in id order, and each takes the next program id of its block as it is read.
constexpr const char* kBeneficios =
    R"(  select bnf.id_beneficio, bnf.descricao, bnf.valor_beneficio, bnf.observacao, bnf.prazo,
         bnf.tipo, bnf.proxima, bnf.status_proxima, bnf.flag_exige_complemento, bnf.qtd_beneficio,
         bnf.id_beneficio_grupo, bnf.flag_ativo, bnf.id_variavel_preco, bnf.tipo_suas
  from beneficio bnf
  order by bnf.id_beneficio)";

// A grant without professional names -1, the conversion professional. The
// observation is the note and the opinion joined by a line break when the
// grant has both, else whichever it has.
constexpr const char* kConcessoes = R"(  select bnp.id, bnp.id_beneficio, bnp.id_pessoa, bnp.dt_recebeu, bnp.valor,
         coalesce(bnp.id_profissional, -1) as id_profissional, bnp.id_convenio, bnp.id_status,
         bnp.id_requerimento, bnp.id_ponto, bnp.quantidade, bnp.valor_unitario, bnp.id_unidade,
         bnp.id_atendimento, bnp.complemento, bnp.renda_pessoa, bnp.renda_familia,
         bnp.renda_percapita_familia, bnp.dt_alterou_status, bnp.id_projeto, bnp.dt_cadastro,
         bnp.dt_solicitacao, bnp.hora, bnp.origem_solicitacao, bnp.id_municipio_origem,
         bnp.id_municipio_destino, bnp.tipo_passagem, bnp.flag_bloqueado, bnp.usuario_bloqueou,
         bnp.usuario, bnp.id_unidade_sol, bnp.alerta_status, sta.de_status,
         case when coalesce(bnp.observacao, '') = '' then bnp.parecer
              when coalesce(bnp.parecer, '') = '' then bnp.observacao
              else bnp.observacao ||ASCII_CHAR(13)||ASCII_CHAR(10)|| bnp.parecer end as observacao
  from beneficio_pessoa bnp
  left join status sta on sta.id_status = bnp.id_status)";

// The longest program description kept; a longer observation is cut to this length by
// TStringUtils::Primeiros.
constexpr std::size_t kDescricaoPrograma = 150;

// Desktop status text, compared exactly (letter case included), to the
// item's status; any other text is 0.
struct TStatus {
    std::string_view texto;
    int status;
};
constexpr std::array<TStatus, 5> kStatus = {
    {{"CONCEDIDO", 1}, {"A CONCEDER", 0}, {"CANCELADO", 2}, {"SUSPENSO", 2}, {"NEGADO", 2}}};

// Example: "CONCEDIDO" gives 1, while "Concedido" gives 0, as do a null status and any text not in
// the table.
int StatusItem(const TField& ADeStatus) {
    if (ADeStatus.IsNull()) return 0;
    const std::string texto = ADeStatus.AsString();
    for (const TStatus& s : kStatus)
        if (s.texto == texto) return s.status;
    return 0;
}

// One program per desktop benefit; id_dskp keeps the desktop benefit id.
struct TColunasPrograma {
    static constexpr TColunasAlvo kAlvo{
        "qor_progra_beneficio",
        {"id_pbn", "nome_pbn", "descricao_pbn", "tipo_pbn", "tipodestino_pbn", "esfera_pbn", "ativo_pbn",
         "computorendapercapta_pbn", "limite_idade_pbn", "limite_sexo_pbn", "limite_renda_pbn", "exclusivo_pbn",
         "familiar_pbn", "responsavel_pbn", "id_dskp", "classificacao_pbn"}};
    TParam id, nome, descricao, tipo, destino, esfera, ativo, renda, limite_idade, limite_sexo, limite_renda, exclusivo,
        familiar, responsavel, id_dskp, classificacao;
};

// One grant row per desktop grant reached under an existing benefit.
struct TColunasConcessao {
    static constexpr TColunasAlvo kAlvo{
        "qor_prograbene_concessao", {"id_pbc", "id_uni_pbc", "id_pes_pbc", "data_pbc", "excluido_pbc", "id_fam_pbc"}};
    TParam id, unidade, pessoa, data, excluido, familia;
};

// One item per grant, tying the grant to its program.
struct TColunasItem {
    static constexpr TColunasAlvo kAlvo{
        "qor_prograbene_conce_itens",
        {"id_pbc_pbi", "id_pbn_pbi", "dta_ini_pbi", "status_pbi", "observacao_pbi", "valorouqtd_pbi", "id_prf_pbi"}};
    TParam concessao, programa, inicio, status, observacao, valor, profissional;
};

}  // namespace

TBeneficio::TBeneficio(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Beneficio") {}

TResultadoConversao TBeneficio::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& beneficios = desktop->OpenQuery(kBeneficios);
    // With no benefits, nothing is converted, grants included, because grants are only reached
    // through a benefit.
    if (beneficios.IsEmpty()) return Convertidos("Beneficios", 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto programa_insert = NovoInsert(*web, "qor_progra_beneficio", false);
    auto concessao_insert = NovoInsert(*web, "qor_prograbene_concessao", false);
    auto item_insert = NovoInsert(*web, "qor_prograbene_conce_itens", true);

    // Every desktop grant counts in the block, also those of benefits that
    // no longer exist: the lowest ids of the block then stay unused.
    TQuery& concessoes = desktop->OpenQuery(kConcessoes);
    TBlocoIds ids_concessao(FProvider.ConWeb, "qor_prograbene_concessao", "id_pbc",
                            static_cast<std::int64_t>(concessoes.RecordCount()));

    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    TQuery& pessoas = TConsultasWeb::AbrirPessoas(*web);
    TQuery& profissionais = TConsultasWeb::AbrirProfissionais(*web);
    // Grants follow the current benefit; units, persons and professionals follow the current
    // grant, so each IsEmpty below means there is no web match.
    const auto link_concessao = CreateMasterDetail(beneficios, concessoes, "id_beneficio", "id_beneficio");
    const auto link_unidade = CreateMasterDetail(concessoes, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);
    const auto link_pessoa = CreateMasterDetail(concessoes, pessoas, "id_pessoa", TConsultasWeb::kChavePessoa);
    const auto link_profissional =
        CreateMasterDetail(concessoes, profissionais, "id_profissional", TConsultasWeb::kChaveProfissional);

    // Taken after the grant block and sized by the benefit count.
    TBlocoIds ids_programa(FProvider.ConWeb, "qor_progra_beneficio", "id_pbn",
                           static_cast<std::int64_t>(beneficios.RecordCount()));

    const TField b_id = beneficios.FieldByName("id_beneficio"), b_descricao = beneficios.FieldByName("descricao"),
                 b_observacao = beneficios.FieldByName("observacao"), b_tipo = beneficios.FieldByName("tipo"),
                 b_ativo = beneficios.FieldByName("flag_ativo"), b_suas = beneficios.FieldByName("tipo_suas");
    const TField c_id = concessoes.FieldByName("id"), c_recebeu = concessoes.FieldByName("dt_recebeu"),
                 c_solicitacao = concessoes.FieldByName("dt_solicitacao"),
                 c_status = concessoes.FieldByName("de_status"), c_observacao = concessoes.FieldByName("observacao"),
                 c_valor = concessoes.FieldByName("valor"), c_quantidade = concessoes.FieldByName("quantidade");
    const TField u_id = unidades.FieldByName("id_uni"), p_id = pessoas.FieldByName("id_pes"),
                 p_familia = pessoas.FieldByName("id_fam_fpe"), f_id = profissionais.FieldByName("id_prf");

    auto pbn = Parametros<TColunasPrograma>(*programa_insert);
    auto pbc = Parametros<TColunasConcessao>(*concessao_insert);
    auto pbi = Parametros<TColunasItem>(*item_insert);

    // Counts every stored grant, including those of missing benefits, which the loop never visits.
    const std::size_t total = beneficios.RecordCount() + concessoes.StoredRowCount();
    std::size_t feitos = 0;
    for (beneficios.First(); !beneficios.Eof(); beneficios.Next()) {
        const std::int64_t id_pbn = ids_programa.Proximo();
        const std::size_t b = TDataSetUtils::IncArraySize(*programa_insert, 1);
        programa_insert->SetRowHelp(b, fmt::format("desktop benefit {}", b_id.AsString()));
        pbn.id.SetAsInteger(b, id_pbn);
        Mapa().Registrar(entidade::kBeneficio, b_id.AsString(), id_pbn);
        pbn.nome.SetAsString(b, b_descricao.AsString());
        pbn.descricao.SetAsString(b, TStringUtils::Primeiros(b_observacao.AsString(), kDescricaoPrograma));
        pbn.tipo.SetAsInteger(b, 0);
        // Compared after locale upper-casing, so "Familiar" also gives 1; any other type gives 0.
        pbn.destino.SetAsInteger(b, text::MaiusculasLocale(b_tipo.AsString()) == "FAMILIAR" ? 1 : 0);
        pbn.esfera.SetAsInteger(b, 0);
        // A null desktop flag means active.
        pbn.ativo.SetAsString(b, b_ativo.IsNull() ? "S" : b_ativo.AsString());
        pbn.renda.SetAsString(b, "S");
        for (TParam* flag :
             {&pbn.limite_idade, &pbn.limite_sexo, &pbn.limite_renda, &pbn.exclusivo, &pbn.familiar, &pbn.responsavel})
            flag->SetAsString(b, "N");
        pbn.id_dskp.SetValue(b, b_id.GetValue());
        // Desktop tipo_suas 1 or 2 becomes 2 or 3; any other value leaves the classification
        // unset.
        if (const int suas = b_suas.AsInteger(); suas == 1 || suas == 2) pbn.classificacao.SetAsInteger(b, suas + 1);

        for (concessoes.First(); !concessoes.Eof(); concessoes.Next()) {
            // Each visited grant takes the next id; the leftover ids of the block are those of
            // grants never visited.
            const std::int64_t id_pbc = ids_concessao.Proximo();
            // The same help text marks the grant row and its item, so a failure in either points
            // at the desktop grant.
            const std::string ajuda = fmt::format("desktop grant {}", c_id.AsString());
            const std::size_t c = TDataSetUtils::IncArraySize(*concessao_insert, 1);
            concessao_insert->SetRowHelp(c, ajuda);
            pbc.id.SetAsInteger(c, id_pbc);
            Mapa().Registrar(entidade::kConcessaoBeneficio, c_id.AsString(), id_pbc);
            // The unit and person are 0 when they have no web match; the family is set only when
            // the matched person has one.
            pbc.unidade.SetAsInteger(c, unidades.IsEmpty() ? 0 : u_id.AsLargeInt());
            pbc.pessoa.SetAsInteger(c, pessoas.IsEmpty() ? 0 : p_id.AsLargeInt());
            pbc.data.SetAsDateTime(c, c_recebeu.AsDateTime());
            pbc.excluido.SetAsString(c, "N");
            if (!p_familia.IsNull()) pbc.familia.SetAsInteger(c, p_familia.AsLargeInt());

            const std::size_t i = TDataSetUtils::IncArraySize(*item_insert, 1);
            item_insert->SetRowHelp(i, ajuda);
            pbi.concessao.SetAsInteger(i, id_pbc);
            pbi.programa.SetAsInteger(i, id_pbn);
            // The grant is dated by receipt and its item by request.
            pbi.inicio.SetAsDateTime(i, c_solicitacao.AsDateTime());
            pbi.status.SetAsInteger(i, StatusItem(c_status));
            if (std::string observacao = c_observacao.AsString(); !observacao.empty())
                pbi.observacao.SetAsString(i, std::move(observacao));
            // A value, else a quantity, copied exactly; neither is 0.
            pbi.valor.SetValue(i, !c_valor.IsNull()        ? c_valor.GetValue()
                                  : !c_quantidade.IsNull() ? c_quantidade.GetValue()
                                                           : Value::Int(0));
            // Left unset when the professional has no web match, unlike attendances, which fall
            // back to the conversion professional.
            if (!profissionais.IsEmpty()) pbi.profissional.SetAsInteger(i, f_id.AsLargeInt());
            ReportarProgresso(++feitos, total);
        }
        ReportarProgresso(++feitos, total);
    }
    // Brings progress to the end, because grants of missing benefits were counted in total but
    // never visited.
    ReportarProgresso(total, total);

    // Programs go first, because every item points at one.
    TDataSetUtils::ExecutarArrayDML(*programa_insert, "Beneficios: qor_progra_beneficio");
    TDataSetUtils::ExecutarArrayDML(std::vector<TQuery*>{concessao_insert.get(), item_insert.get()});
    // The count covers programs only; grants and items are not counted.
    return Convertidos("Beneficios", programa_insert->RowsAffected());
}

// The three tables that Converter fills.
std::vector<TWebTarget> TBeneficio::WebTargets() const {
    return {Alvo<TColunasPrograma>(), Alvo<TColunasConcessao>(), Alvo<TColunasItem>()};
}

}  // namespace qor
