// Contracts and their concessions and items, and places: each against its
// desktop record through the map.

#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

// A date the desktop left empty is written as the zero date.
constexpr const char* kContratosDesktop =
    "select con.id_contrato, con.id_entidade, con.id_unidade, con.processo, coalesce(con.dt_inicio, date "
    "'1899-12-30'), coalesce(con.dt_fim, date '1899-12-30'), coalesce(con.quota, 0), coalesce(con.saldo, 0) from "
    "contrato con";
// Web contract columns follow the desktop select in the same order (place, unit, process, start,
// end, quota, balance), so column k of each side's row holds the same field and the loops below
// can compare them by index.
constexpr const char* kContratosWeb =
    "select con.id_con, con.id_loc_con, con.id_uni_con, con.processo_con, con.dta_ini_con, con.dta_fim_con, "
    "con.quota_con, con.saldo_con from qor_contratos con";
// Field names for the columns from index 2 on: "processo" pairs d[2] with v[2], and so on up to
// "saldo", which pairs d[6] with v[6]. Reordering either select or this list shifts every pair.
constexpr const char* kCamposContrato[] = {"processo", "início", "fim", "cota", "saldo"};

// The exists clause leaves out concessions whose contract is no longer in the desktop, so they are
// neither counted nor compared.
constexpr const char* kConcessoesDesktop =
    "select cco.id_concessao, cco.id_contrato, coalesce(cco.data, date '1899-12-30'), coalesce(cco.valor, 0), "
    "cco.competencia from concessao cco where exists (select 1 from contrato con where con.id_contrato = "
    "cco.id_contrato)";
// Columns in the order of kCamposConcessao: contract, date, value, competence. The desktop row's
// contract column is swapped for its web key before the two are compared.
constexpr const char* kConcessoesWeb =
    "select cco.id_cco, cco.id_con_cco, cco.dta_cco, cco.valor_cco, cco.competencia_cco from qor_contr_concessao cco";
constexpr const char* kCamposConcessao[] = {"contrato", "data", "valor", "competência"};

// Items: date, company, amount and number.
constexpr const char* kItensDesktop =
    "select itn.id_concessao, coalesce(itn.data_nota, date '1899-12-30') || '|' || coalesce(itn.empresa, '') || "
    "'|' || coalesce(itn.valor, 0) || '|' || coalesce(itn.nota_fiscal, '') from itens itn";
// Each web item is one text, joined with '|' in the same field order as kItensDesktop, so a
// desktop item and a web item match as whole strings. Web items are keyed by web concession id,
// desktop items by desktop concession id.
constexpr const char* kItensWeb =
    "select cci.id_cco_cci, cci.doc_dta_emissao_cci || '|' || coalesce(cci.doc_razao_social_cci, '') || '|' || "
    "cci.doc_valor_total_cci || '|' || coalesce(cci.doc_numero_cci, '') from qor_contr_conce_itens cci";

// The web key of a desktop record the contract points at; 0 for none.
std::string ChaveOuZero(const TMapaLido& AMapa, std::string_view AEntidade, const std::string& ADesktop) {
    // For example, a desktop id mapped to web 340 gives "340", and an unmapped or empty one gives
    // "0".
    return std::to_string(AMapa.Web(AEntidade, ADesktop).value_or(0));
}

}  // namespace

// Runs two passes: contracts, then concessions with their items. Each desktop row adds one to
// comparados. When LinhaDoMapa yields no web row, the record is skipped, and otherwise it fills
// chave with the web key used by every later comparison.
TComparacaoLinhas CompararContratos(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{"Contratos, concessões e itens (local, unidade, processo, datas, valores)", "contratos", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;

    const TLinhasPorChave contratos = LerPorChave(provider.ConDesktop, kContratosDesktop);
    const TLinhasPorChave contratosWeb = LerPorChave(provider.ConWeb, kContratosWeb);
    // The entity is reassigned before the concession pass, so each comparison is filed under the
    // entity being checked.
    std::string_view e = entidade::kContrato;
    for (const auto& [id, linhas] : contratos) {
        ++c.comparados;
        const auto& d = linhas.front();
        std::string chave;
        const auto* w = LinhaDoMapa(c, mapa, e, id, contratosWeb, "contrato do desktop", chave);
        if (!w) continue;
        const auto& v = *w;
        // Place and unit are desktop references, so they are compared as web keys, with 0 standing
        // for a reference the map does not hold.
        c.Comparar(e, id, chave, "local", ChaveOuZero(mapa, entidade::kLocal, d[0]), v[0]);
        c.Comparar(e, id, chave, "unidade", ChaveOuZero(mapa, entidade::kUnidade, d[1]), v[1]);
        for (std::size_t k = 0; k < std::size(kCamposContrato); ++k)
            c.Comparar(e, id, chave, kCamposContrato[k], d[2 + k], v[2 + k]);
    }

    const TLinhasPorChave concessoes = LerPorChave(provider.ConDesktop, kConcessoesDesktop);
    const TLinhasPorChave concessoesWeb = LerPorChave(provider.ConWeb, kConcessoesWeb);
    // Items are read once for all concessions and looked up per concession below.
    const TLinhasPorChave itens = LerPorChave(provider.ConDesktop, kItensDesktop);
    const TLinhasPorChave itensWeb = LerPorChave(provider.ConWeb, kItensWeb);
    e = entidade::kConcessaoContrato;
    for (const auto& [id, linhas] : concessoes) {
        ++c.comparados;
        // The row is copied rather than referenced because its contract column is overwritten with
        // the web contract key.
        auto d = linhas.front();
        d[0] = ChaveWeb(mapa.Web(entidade::kContrato, d[0]));
        std::string chave;
        const auto* w = LinhaDoMapa(c, mapa, e, id, concessoesWeb, "concessão do desktop", chave);
        if (!w) continue;
        for (std::size_t k = 0; k < std::size(kCamposConcessao); ++k)
            c.Comparar(e, id, chave, kCamposConcessao[k], d[k], (*w)[k]);
        // Item sets are compared as sorted joined texts, so the order of rows on either side does
        // not matter. Desktop items are looked up by the desktop concession id, and web items by
        // the web key.
        c.Comparar(e, id, chave, "itens", JuntarOrdenados(Coluna(itens, id)), JuntarOrdenados(Coluna(itensWeb, chave)));
    }
    return c;
}

// Driven by the map's entries rather than the desktop rows. Each entry adds one to comparados,
// even when the desktop entity or the web place is missing.
TComparacaoLinhas CompararLocais(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{"Locais (nome, telefone)", "locais", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const std::string_view e = entidade::kLocal;
    const TLinhasPorChave desktop =
        LerPorChave(provider.ConDesktop, "select ent.id_entidade, ent.nome, ent.fone from entidade ent");
    const TLinhasPorChave web = LerPorChave(provider.ConWeb, "select loc.id_loc, loc.nome_loc from qor_locais loc");
    const TLinhasPorChave telefones =
        LerPorChave(provider.ConWeb, "select lco.id_loc_lco, lco.contato_lco from qor_locais_contato lco");
    // An entity with two responsible persons is two places.
    for (const auto& [id, idWeb] : AContexto.mapa.Entradas(e)) {
        ++c.comparados;
        const std::string chave = std::to_string(idWeb);
        const auto d = desktop.find(id);
        const auto w = web.find(chave);
        // A missing desktop entity gives an empty expected text, and a missing web place names
        // that side as the one lacking.
        if (d == desktop.end() || w == web.end()) {
            c.Divergir(e, id, chave, "registro", d == desktop.end() ? "" : "entidade do desktop",
                       w == web.end() ? "sem local na web" : "local sem entidade no desktop");
            continue;
        }
        c.Comparar(e, id, chave, "nome", d->second.front()[0], w->second.front()[0]);
        // A phone text without digits still gives its (empty) contact.
        const std::string& fone = d->second.front()[1];
        // The desktop phone becomes "tel " plus its digits, and each web contact gets the same
        // prefix before the contacts are joined sorted. An empty desktop phone expects an empty
        // text rather than a bare "tel ".
        c.Comparar(e, id, chave, "telefone", fone.empty() ? "" : "tel " + Digitos(fone), JuntarOrdenados([&] {
                       std::vector<std::string> t;
                       for (const auto& numero : Coluna(telefones, chave)) t.push_back("tel " + numero);
                       return t;
                   }()));
    }
    return c;
}

}  // namespace qor
