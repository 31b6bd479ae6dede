#include "services/contrato.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "data/bloco_ids.h"
#include "data/consultas_web.h"
#include "data/dataset_factory.h"
#include "data/dataset_utils.h"
#include "data/identidade.h"
#include "data/insert_builder.h"
#include "data/master_detail.h"
#include "services/count_message.h"
#include "text/texto_unicode.h"

namespace qor {
namespace {

constexpr const char* kContratos =
    R"(select con.id_contrato, con.id_entidade, con.dt_inicio, con.dt_fim, con.saldo, con.quota, con.processo, con.id_unidade from contrato con order by con.id_contrato)";
constexpr const char* kConcessoes =
    R"(select cco.id_concessao, cco.id_contrato, cco.data, cco.origem_recurso, cco.valor, cco.competencia, cco.tipo_concessao from concessao cco order by cco.id_contrato, cco.id_concessao)";
constexpr const char* kItens =
    R"(select itn.id_item, itn.id_concessao, itn.nota_fiscal, itn.data_nota, itn.obs_nota, itn.empresa, itn.valor from itens itn order by itn.id_concessao, itn.id_item)";
constexpr const char* kLocais = R"(select loc.id_loc, loc.nome_loc, loc.tipo_loc, loc.id_cnv from qor_locais loc)";

constexpr std::array<std::string_view, 4> kOrigens = {"FEDERAL", "ESTADUAL", "MUNICIPAL", "RECURSO PRÓPRIO"};
constexpr std::array<std::string_view, 3> kTiposConcessao = {"AUXILIO", "SUBVENÇÃO", "CONTRIBUIÇÃO"};

constexpr int kNotaFiscal = 0, kRecibo = 1, kGuia = 2, kOutro = 3;

template <std::size_t N>
int Codigo(const std::array<std::string_view, N>& ATabela, const std::string& ATexto) {
    const std::string texto = text::MaiusculasLocale(ATexto);
    const auto it = std::find(ATabela.begin(), ATabela.end(), texto);
    return it == ATabela.end() ? -1 : static_cast<int>(it - ATabela.begin());
}

// An invoice number is all digits and not all zeros, however long.
bool NumeroDeNota(const std::string& ATexto) {
    return !ATexto.empty() && std::all_of(ATexto.begin(), ATexto.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           ATexto.find_first_not_of('0') != std::string::npos;
}

// Money is copied exactly as the desktop holds it; NULL is written as 0.
Value Valor(const TField& AField) { return AField.IsNull() ? Value::Int(0) : AField.GetValue(); }

}  // namespace

TContrato::TContrato(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Contrato") {}

int TContrato::OrigemRecurso(const std::string& ATexto) { return Codigo(kOrigens, ATexto); }
int TContrato::TipoConcessao(const std::string& ATexto) { return Codigo(kTiposConcessao, ATexto); }

TContrato::TDocumento TContrato::Documento(const std::string& ANotaFiscal, const std::string& AObservacao) {
    if (NumeroDeNota(ANotaFiscal)) return {kNotaFiscal, AObservacao};
    const std::string texto = text::MaiusculasLocale(ANotaFiscal);
    const auto contem = [&](std::string_view palavra) { return texto.find(palavra) != std::string::npos; };
    int tipo = kOutro;
    if (contem("REC")) tipo = kRecibo;
    // Tested last: a tax or social-security form wins over a receipt.
    if (contem("DARF") || contem("FGTS") || contem("GUIA") || contem("GPS") || contem("INSS")) tipo = kGuia;
    return {tipo, ANotaFiscal + "\r\n" + AObservacao};
}

TResultadoConversao TContrato::Converter() {
    auto desktop = TDataSetFactory::GetInstance(&FProvider.ConDesktop);
    TQuery& contratos = desktop->OpenQuery(kContratos);
    if (contratos.IsEmpty()) return Convertidos("Contratos", 0);

    auto web = TDataSetFactory::GetInstance(&FProvider.ConWeb);
    auto contrato_insert = web->NewBatchQuery("");
    GerarInsert(*contrato_insert, "qor_contratos", false);
    auto concessao_insert = web->NewBatchQuery("");
    GerarInsert(*concessao_insert, "qor_contr_concessao", false);
    auto item_insert = web->NewBatchQuery("");
    GerarInsert(*item_insert, "qor_contr_conce_itens", true);

    TQuery& concessoes = desktop->OpenQuery(kConcessoes);
    TQuery& itens = desktop->OpenQuery(kItens);
    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    TQuery& locais = web->OpenQuery(kLocais);

    // One block for every desktop concession, also those of contracts that
    // no longer exist: their ids stay unused.
    TBlocoIds ids_concessao(FProvider.ConWeb, "qor_contr_concessao", "id_cco",
                            static_cast<std::int64_t>(concessoes.RecordCount()));

    auto link_unidade = CreateMasterDetail(contratos, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);
    auto link_local = CreateMasterDetail(contratos, locais, "id_entidade", "id_cnv");
    auto link_concessao = CreateMasterDetail(contratos, concessoes, "id_contrato", "");
    auto link_item = CreateMasterDetail(concessoes, itens, "id_concessao", "");

    const TField id_contrato = contratos.FieldByName("id_contrato"), processo = contratos.FieldByName("processo"), dt_inicio = contratos.FieldByName("dt_inicio"),
                 dt_fim = contratos.FieldByName("dt_fim"), quota = contratos.FieldByName("quota"),
                 saldo = contratos.FieldByName("saldo"), id_loc = locais.FieldByName("id_loc"),
                 id_uni = unidades.FieldByName("id_uni");
    const TField id_concessao = concessoes.FieldByName("id_concessao"), data = concessoes.FieldByName("data"), valor_concessao = concessoes.FieldByName("valor"),
                 competencia = concessoes.FieldByName("competencia"),
                 origem_recurso = concessoes.FieldByName("origem_recurso"),
                 tipo_concessao = concessoes.FieldByName("tipo_concessao");
    const TField id_item = itens.FieldByName("id_item"), nota_fiscal = itens.FieldByName("nota_fiscal"), data_nota = itens.FieldByName("data_nota"),
                 obs_nota = itens.FieldByName("obs_nota"), empresa = itens.FieldByName("empresa"),
                 valor_item = itens.FieldByName("valor");

    auto param = [](TQuery& q, const char* name) { return q.ParamByName(name); };
    TParam con_id = param(*contrato_insert, "id_con"), con_loc = param(*contrato_insert, "id_loc_con"),
           con_uni = param(*contrato_insert, "id_uni_con"), con_processo = param(*contrato_insert, "processo_con"),
           con_ini = param(*contrato_insert, "dta_ini_con"), con_fim = param(*contrato_insert, "dta_fim_con"),
           con_quota = param(*contrato_insert, "quota_con"), con_saldo = param(*contrato_insert, "saldo_con");
    TParam cco_id = param(*concessao_insert, "id_cco"), cco_con = param(*concessao_insert, "id_con_cco"),
           cco_data = param(*concessao_insert, "dta_cco"), cco_valor = param(*concessao_insert, "valor_cco"),
           cco_competencia = param(*concessao_insert, "competencia_cco"),
           cco_origem = param(*concessao_insert, "origem_recurso_cco"),
           cco_tipo = param(*concessao_insert, "tipo_concessao_cco");
    TParam cci_cco = param(*item_insert, "id_cco_cci"), cci_tipo = param(*item_insert, "tipo_doc_cci"),
           cci_observacao = param(*item_insert, "observacao_cci"),
           cci_emissao = param(*item_insert, "doc_dta_emissao_cci"),
           cci_razao = param(*item_insert, "doc_razao_social_cci"),
           cci_valor = param(*item_insert, "doc_valor_total_cci"), cci_numero = param(*item_insert, "doc_numero_cci");

    const std::size_t total = contratos.RecordCount();
    std::int64_t id_con = 1;
    for (contratos.First(); !contratos.Eof(); contratos.Next(), ++id_con) {
        const std::size_t c = TDataSetUtils::IncArraySize(*contrato_insert, 1);
        contrato_insert->SetRowHelp(c, fmt::format("desktop contract {}", id_contrato.AsString()));
        con_id.SetAsInteger(c, id_con);
        con_loc.SetAsInteger(c, locais.IsEmpty() ? 0 : id_loc.AsLargeInt());
        con_uni.SetAsInteger(c, unidades.IsEmpty() ? 0 : id_uni.AsLargeInt());
        con_processo.SetAsString(c, processo.AsString());
        con_ini.SetAsDate(c, dt_inicio.AsDateTime());
        con_fim.SetAsDate(c, dt_fim.AsDateTime());
        con_quota.SetValue(c, Valor(quota));
        con_saldo.SetValue(c, Valor(saldo));

        for (concessoes.First(); !concessoes.Eof(); concessoes.Next()) {
            const std::int64_t id_cco = ids_concessao.Proximo();
            const std::size_t k = TDataSetUtils::IncArraySize(*concessao_insert, 1);
            concessao_insert->SetRowHelp(k, fmt::format("desktop concession {}", id_concessao.AsString()));
            cco_id.SetAsInteger(k, id_cco);
            cco_con.SetAsInteger(k, id_con);
            cco_data.SetAsDate(k, data.AsDateTime());
            cco_valor.SetValue(k, Valor(valor_concessao));
            cco_competencia.SetAsString(k, competencia.AsString());
            if (const int origem = OrigemRecurso(origem_recurso.AsString()); origem >= 0)
                cco_origem.SetAsInteger(k, origem);
            if (const int tipo = TipoConcessao(tipo_concessao.AsString()); tipo >= 0) cco_tipo.SetAsInteger(k, tipo);

            for (itens.First(); !itens.Eof(); itens.Next()) {
                const std::string numero = nota_fiscal.AsString();
                const TDocumento documento = Documento(numero, obs_nota.AsString());
                const std::size_t n = TDataSetUtils::IncArraySize(*item_insert, 1);
                item_insert->SetRowHelp(n, fmt::format("desktop item {}", id_item.AsString()));
                cci_cco.SetAsInteger(n, id_cco);
                cci_tipo.SetAsInteger(n, documento.tipo);
                cci_observacao.SetAsString(n, documento.observacao);
                cci_emissao.SetAsDate(n, data_nota.AsDateTime());
                cci_razao.SetAsString(n, empresa.AsString());
                cci_valor.SetValue(n, Valor(valor_item));
                cci_numero.SetAsString(n, numero);
            }
        }
        ReportarProgresso(static_cast<std::size_t>(id_con), total);
    }

    TDataSetUtils::ExecutarArrayDML(*contrato_insert, "");
    TDataSetUtils::ExecutarArrayDML(*concessao_insert, "");
    TDataSetUtils::ExecutarArrayDML(*item_insert, "");
    link_item.reset();
    link_concessao.reset();
    link_local.reset();
    link_unidade.reset();
    const std::uint64_t gravados = contrato_insert->RowsAffected();
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_contratos", "id_con", static_cast<std::int64_t>(gravados));
    return Convertidos("Contratos", gravados);
}

std::vector<TWebTarget> TContrato::WebTargets() const {
    return {{"qor_contratos",
             {"id_con", "id_loc_con", "id_uni_con", "processo_con", "dta_ini_con", "dta_fim_con", "quota_con",
              "saldo_con"}},
            {"qor_contr_concessao",
             {"id_cco", "id_con_cco", "dta_cco", "valor_cco", "competencia_cco", "origem_recurso_cco",
              "tipo_concessao_cco"}},
            {"qor_contr_conce_itens",
             {"id_cco_cci", "tipo_doc_cci", "observacao_cci", "doc_dta_emissao_cci", "doc_razao_social_cci",
              "doc_valor_total_cci", "doc_numero_cci"}}};
}

}  // namespace qor
