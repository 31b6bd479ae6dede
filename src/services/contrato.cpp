/*
 * Converts desktop contracts, their concessions and each concession's expense items into three web
 * tables in one pass. Master-detail links keep the concession, item, unit and location queries on
 * the rows that belong to the current contract or concession, so each nested loop sees only the
 * children of the row above it. Contract ids are numbered here and concession ids are drawn from a
 * reserved block, while item rows carry their concession's id. All three batches are filled first
 * and executed afterwards: contracts, then concessions, then items. The static helpers turn
 * free-text origins, concession types and document numbers into codes.
 */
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
#include "services/colunas_alvo.h"
#include "services/count_message.h"
#include "text/texto_unicode.h"

namespace qor {
namespace {

// The order by id_contrato fixes the numbering: the n-th contract read becomes web id n, so
// changing the order changes every contract's id.
constexpr const char* kContratos =
    R"(select con.id_contrato, con.id_entidade, con.dt_inicio, con.dt_fim, con.saldo, con.quota, con.processo, con.id_unidade from contrato con order by con.id_contrato)";
// Within a contract the concessions are visited in this order, which decides which id of the block
// each one draws.
constexpr const char* kConcessoes =
    R"(select cco.id_concessao, cco.id_contrato, cco.data, cco.origem_recurso, cco.valor, cco.competencia, cco.tipo_concessao from concessao cco order by cco.id_contrato, cco.id_concessao)";
constexpr const char* kItens =
    R"(select itn.id_item, itn.id_concessao, itn.nota_fiscal, itn.data_nota, itn.obs_nota, itn.empresa, itn.valor from itens itn order by itn.id_concessao, itn.id_item)";
// id_cnv holds the desktop entity id that the locations link matches against each contract's
// id_entidade.
constexpr const char* kLocais = R"(select loc.id_loc, loc.nome_loc, loc.tipo_loc, loc.id_cnv from qor_locais loc)";

// The position in each table is the stored code, e.g. a text that upper-cases to MUNICIPAL gives
// 2. Entries must already be upper case, or they can never match.
constexpr std::array<std::string_view, 4> kOrigens = {"FEDERAL", "ESTADUAL", "MUNICIPAL", "RECURSO PRÓPRIO"};
constexpr std::array<std::string_view, 3> kTiposConcessao = {"AUXILIO", "SUBVENÇÃO", "CONTRIBUIÇÃO"};

constexpr int kNotaFiscal = 0, kRecibo = 1, kGuia = 2, kOutro = 3;

template <std::size_t N>
int Codigo(const std::array<std::string_view, N>& ATabela, const std::string& ATexto) {
    // Only an exact match of the whole upper-cased text counts: surrounding spaces or any other
    // spelling give -1.
    const std::string texto = text::MaiusculasLocale(ATexto);
    const auto it = std::find(ATabela.begin(), ATabela.end(), texto);
    return it == ATabela.end() ? -1 : static_cast<int>(it - ATabela.begin());
}

// An invoice number is all digits and not all zeros, however long.
bool NumeroDeNota(const std::string& ATexto) {
    // For example "00120" is a number, while "0000", "12-3" and an empty text are not.
    return !ATexto.empty() && std::all_of(ATexto.begin(), ATexto.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           ATexto.find_first_not_of('0') != std::string::npos;
}

// Money is copied exactly as the desktop holds it; NULL is written as 0.
Value Valor(const TField& AField) { return AField.IsNull() ? Value::Int(0) : AField.GetValue(); }

// Member order must follow the columns of kAlvo, because Parametros binds them by position; the
// same holds for the two structs below.
struct TColunasContrato {
    static constexpr TColunasAlvo kAlvo{
        "qor_contratos",
        {"id_con", "id_loc_con", "id_uni_con", "processo_con", "dta_ini_con", "dta_fim_con", "quota_con", "saldo_con"}};
    TParam id, local, unidade, processo, inicio, fim, quota, saldo;
};

struct TColunasConcessao {
    static constexpr TColunasAlvo kAlvo{"qor_contr_concessao",
                                        {"id_cco", "id_con_cco", "dta_cco", "valor_cco", "competencia_cco",
                                         "origem_recurso_cco", "tipo_concessao_cco"}};
    TParam id, contrato, data, valor, competencia, origem, tipo;
};

struct TColunasItem {
    static constexpr TColunasAlvo kAlvo{"qor_contr_conce_itens",
                                        {"id_cco_cci", "tipo_doc_cci", "observacao_cci", "doc_dta_emissao_cci",
                                         "doc_razao_social_cci", "doc_valor_total_cci", "doc_numero_cci"}};
    TParam concessao, tipo, observacao, emissao, razao_social, valor, numero;
};

}  // namespace

TContrato::TContrato(TProviderConnection& AProvider) : TServiceBase(AProvider, "Services.Contrato") {}

int TContrato::OrigemRecurso(const std::string& ATexto) { return Codigo(kOrigens, ATexto); }
int TContrato::TipoConcessao(const std::string& ATexto) { return Codigo(kTiposConcessao, ATexto); }

// A valid invoice number is typed as an invoice and keeps the observation unchanged. Any other
// text is classified by substrings of its upper-cased form and is put in front of the observation
// with a CRLF, so it is not lost. For example "RECIBO 15" gives 1, and "RECIBO GPS" gives 2
// because the form test runs after the receipt test. An empty text gives 3.
TContrato::TDocumento TContrato::Documento(const std::string& ANotaFiscal, const std::string& AObservacao) {
    if (NumeroDeNota(ANotaFiscal)) return {kNotaFiscal, AObservacao};
    const std::string texto = text::MaiusculasLocale(ANotaFiscal);
    const auto contem = [&](std::string_view palavra) { return texto.find(palavra) != std::string::npos; };
    int tipo = kOutro;
    // This is a plain substring test: any text containing REC, such as RECEITA, counts as a
    // receipt.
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
    auto contrato_insert = NovoInsert(*web, "qor_contratos", false);
    auto concessao_insert = NovoInsert(*web, "qor_contr_concessao", false);
    auto item_insert = NovoInsert(*web, "qor_contr_conce_itens", true);

    TQuery& concessoes = desktop->OpenQuery(kConcessoes);
    TQuery& itens = desktop->OpenQuery(kItens);
    TQuery& unidades = TConsultasWeb::AbrirUnidades(*web);
    TQuery& locais = web->OpenQuery(kLocais);

    // One block for every desktop concession, also those of contracts that
    // no longer exist: their ids stay unused.
    TBlocoIds ids_concessao(FProvider.ConWeb, "qor_contr_concessao", "id_cco",
                            static_cast<std::int64_t>(concessoes.RecordCount()));

    // Each link keeps its detail query on the rows matching the current master row. A contract
    // with no matching unit or location leaves that query empty, hence the IsEmpty tests that
    // write 0.
    auto link_unidade = CreateMasterDetail(contratos, unidades, "id_unidade", TConsultasWeb::kChaveUnidade);
    auto link_local = CreateMasterDetail(contratos, locais, "id_entidade", "id_cnv");
    auto link_concessao = CreateMasterDetail(contratos, concessoes, "id_contrato", "");
    auto link_item = CreateMasterDetail(concessoes, itens, "id_concessao", "");

    const TField id_contrato = contratos.FieldByName("id_contrato"), processo = contratos.FieldByName("processo"),
                 dt_inicio = contratos.FieldByName("dt_inicio"), dt_fim = contratos.FieldByName("dt_fim"),
                 quota = contratos.FieldByName("quota"), saldo = contratos.FieldByName("saldo"),
                 id_loc = locais.FieldByName("id_loc"), id_uni = unidades.FieldByName("id_uni");
    const TField id_concessao = concessoes.FieldByName("id_concessao"), data = concessoes.FieldByName("data"),
                 valor_concessao = concessoes.FieldByName("valor"), competencia = concessoes.FieldByName("competencia"),
                 origem_recurso = concessoes.FieldByName("origem_recurso"),
                 tipo_concessao = concessoes.FieldByName("tipo_concessao");
    const TField id_item = itens.FieldByName("id_item"), nota_fiscal = itens.FieldByName("nota_fiscal"),
                 data_nota = itens.FieldByName("data_nota"), obs_nota = itens.FieldByName("obs_nota"),
                 empresa = itens.FieldByName("empresa"), valor_item = itens.FieldByName("valor");

    auto con = Parametros<TColunasContrato>(*contrato_insert);
    auto cco = Parametros<TColunasConcessao>(*concessao_insert);
    auto cci = Parametros<TColunasItem>(*item_insert);

    const std::size_t total = contratos.RecordCount();
    // Advanced in the for header together with Next, so it is both the current contract's web id
    // and the number of contracts handled, which the progress report uses.
    std::int64_t id_con = 1;
    for (contratos.First(); !contratos.Eof(); contratos.Next(), ++id_con) {
        const std::size_t c = TDataSetUtils::IncArraySize(*contrato_insert, 1);
        contrato_insert->SetRowHelp(c, fmt::format("desktop contract {}", id_contrato.AsString()));
        con.id.SetAsInteger(c, id_con);
        // Keyed by the desktop id as text, so the desktop contract resolves to this web id through
        // the shared map.
        Mapa().Registrar(entidade::kContrato, id_contrato.AsString(), id_con);
        con.local.SetAsInteger(c, locais.IsEmpty() ? 0 : id_loc.AsLargeInt());
        con.unidade.SetAsInteger(c, unidades.IsEmpty() ? 0 : id_uni.AsLargeInt());
        con.processo.SetAsString(c, processo.AsString());
        con.inicio.SetAsDate(c, dt_inicio.AsDateTime());
        con.fim.SetAsDate(c, dt_fim.AsDateTime());
        con.quota.SetValue(c, Valor(quota));
        con.saldo.SetValue(c, Valor(saldo));

        for (concessoes.First(); !concessoes.Eof(); concessoes.Next()) {
            // Drawn before the row is filled because the items below use it as their concession
            // key.
            const std::int64_t id_cco = ids_concessao.Proximo();
            const std::size_t k = TDataSetUtils::IncArraySize(*concessao_insert, 1);
            concessao_insert->SetRowHelp(k, fmt::format("desktop concession {}", id_concessao.AsString()));
            cco.id.SetAsInteger(k, id_cco);
            Mapa().Registrar(entidade::kConcessaoContrato, id_concessao.AsString(), id_cco);
            cco.contrato.SetAsInteger(k, id_con);
            cco.data.SetAsDate(k, data.AsDateTime());
            cco.valor.SetValue(k, Valor(valor_concessao));
            cco.competencia.SetAsString(k, competencia.AsString());
            // An origin or type outside the code tables writes nothing to its column for this row.
            if (const int origem = OrigemRecurso(origem_recurso.AsString()); origem >= 0)
                cco.origem.SetAsInteger(k, origem);
            if (const int tipo = TipoConcessao(tipo_concessao.AsString()); tipo >= 0) cco.tipo.SetAsInteger(k, tipo);

            for (itens.First(); !itens.Eof(); itens.Next()) {
                const std::string numero = nota_fiscal.AsString();
                const TDocumento documento = Documento(numero, obs_nota.AsString());
                const std::size_t n = TDataSetUtils::IncArraySize(*item_insert, 1);
                item_insert->SetRowHelp(n, fmt::format("desktop item {}", id_item.AsString()));
                cci.concessao.SetAsInteger(n, id_cco);
                cci.tipo.SetAsInteger(n, documento.tipo);
                cci.observacao.SetAsString(n, documento.observacao);
                cci.emissao.SetAsDate(n, data_nota.AsDateTime());
                cci.razao_social.SetAsString(n, empresa.AsString());
                cci.valor.SetValue(n, Valor(valor_item));
                // The raw number is stored even when Documento did not treat it as an invoice; in
                // that case it also begins the observation.
                cci.numero.SetAsString(n, numero);
            }
        }
        ReportarProgresso(static_cast<std::size_t>(id_con), total);
    }

    // Executed parent first: concession rows carry contract ids and item rows carry concession
    // ids.
    TDataSetUtils::ExecutarArrayDML(*contrato_insert, "");
    TDataSetUtils::ExecutarArrayDML(*concessao_insert, "");
    TDataSetUtils::ExecutarArrayDML(*item_insert, "");
    // The links are dropped only after the batches have run, in reverse order of creation.
    link_item.reset();
    link_concessao.reset();
    link_local.reset();
    link_unidade.reset();
    const std::uint64_t gravados = contrato_insert->RowsAffected();
    // Contract ids were written explicitly, so the identity of id_con is restarted using the
    // number of rows written.
    TIdentidade::ReiniciarAposMaior(FProvider.ConWeb, "qor_contratos", "id_con", static_cast<std::int64_t>(gravados));
    return Convertidos("Contratos", gravados);
}

// These are the same three column lists the batches were bound from, in the order they are
// written.
std::vector<TWebTarget> TContrato::WebTargets() const {
    return {Alvo<TColunasContrato>(), Alvo<TColunasConcessao>(), Alvo<TColunasItem>()};
}

}  // namespace qor
