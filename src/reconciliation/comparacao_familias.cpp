// Households: dwellings and case records against the desktop families the
// map names, and the rows the finishing scripts add only where the desktop
// left a gap.

#include <algorithm>

#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

// tipo_moradia_dom of the desktop id_situacao 0 to 7 (NULL reads as 0; any
// other value leaves it empty).
std::string Moradia(const std::string& ASituacao) {
    // Indexed by the desktop id_situacao: for example, situation 2 gives "1" and situation 6 gives
    // "2".
    static constexpr const char* kMoradias[] = {"0", "3", "1", "1", "0", "0", "2", "0"};
    if (ASituacao.empty()) return kMoradias[0];
    const int situacao = std::stoi(ASituacao);
    return situacao >= 0 && situacao < 8 ? kMoradias[situacao] : "";
}

// Turns web ids into one sorted text, used as the web key of a comparison that covers several
// dwellings.
std::string Lista(const std::vector<std::int64_t>& AChaves) {
    std::vector<std::string> textos;
    for (const std::int64_t chave : AChaves) textos.push_back(std::to_string(chave));
    return JuntarOrdenados(textos);
}

}  // namespace

// Runs three passes. The first compares desktop families' dwellings with those the map gives them.
// The second checks the plain dwellings of persons' own families. The third looks at web dwellings
// the map does not know.
TComparacaoLinhas CompararDomicilios(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{
        "Domicílios (situação de moradia, cadastro, endereço; os da finalização só para famílias "
        "sem domicílio)",
        "domicilios",
        0,
        {}};
    TProviderConnection& provider = AContexto.provider;
    const std::string_view e = entidade::kDomicilio;
    // Only dwellings of a family that exists and has at least one person are read. Rows are keyed
    // by family, so a family with two dwellings yields two rows under one key.
    const TLinhasPorChave desktop = LerPorChave(
        provider.ConDesktop,
        "select dom.id_familia, dom.id_situacao, cast(coalesce(dom.dt_cadastro, date '1899-12-30') as "
        "date) from domicilio dom where exists (select 1 from familia f where f.id_familia = dom.id_familia) "
        "and exists (select 1 from pessoa p where p.id_familia = dom.id_familia)");
    const TLinhasPorChave web =
        LerPorChave(provider.ConWeb,
                    "select dom.id_dom, dom.tipo_moradia_dom, cast(dom.datacadastro_dom as date), "
                    "iif(dom.id_enr_dom is null, 'sem endereço', 'com endereço'), dom.tipo_dom from qor_domicilio dom");
    const auto mapeados = Todas(AContexto.mapa, e);

    // Describes a web dwelling in the same shape as the expected texts. Without the date it reads,
    // for example, "moradia 1, sem endereço", and a dwelling missing from the web reads "ausente".
    const auto descrever = [&](std::int64_t AId, bool AComData) {
        const auto linha = web.find(std::to_string(AId));
        if (linha == web.end()) return std::string("ausente");
        const auto& w = linha->second.front();
        return "moradia " + w[0] + (AComData ? ", cadastro " + w[1] : "") + ", " + w[2];
    };
    for (const auto& [familia, domicilios] : desktop) {
        ++c.comparados;
        std::vector<std::string> esperados, achados;
        // Every desktop dwelling is expected on the web with an address.
        for (const auto& d : domicilios)
            esperados.push_back("moradia " + Moradia(d[0]) + ", cadastro " + d[1] + ", com endereço");
        const auto doMapa = mapeados.find(familia);
        // An unmapped family gets an empty id list, so the comparison lists its desktop dwellings
        // against nothing.
        const std::vector<std::int64_t> ids = doMapa == mapeados.end() ? std::vector<std::int64_t>{} : doMapa->second;
        for (const std::int64_t id : ids) achados.push_back(descrever(id, true));
        c.Comparar(e, familia, Lista(ids), "domicílios", JuntarOrdenados(esperados), JuntarOrdenados(achados));
    }
    // The own family of a person without one has a plain dwelling.
    for (const auto& [origem, ids] : mapeados) {
        // Only origins of the form "pessoa/<id>" are taken here, since those families have no
        // desktop dwelling rows to compare against.
        if (origem.rfind("pessoa/", 0) != 0) continue;
        ++c.comparados;
        for (const std::int64_t id : ids)
            c.Comparar(e, origem, std::to_string(id), "domicílio", "moradia 1, sem endereço", descrever(id, false));
    }

    // The finishing scripts give a dwelling only to a family that has none.
    const TLinhasPorChave vinculos =
        LerPorChave(provider.ConWeb, "select fdm.id_dom_fdm, fdm.id_fam_fdm from qor_familia_domicilio fdm");
    // A web dwelling with a map origin was already covered by the passes above.
    for (const auto& [id, linhas] : web) {
        if (AContexto.mapa.Desktop(e, std::stoll(id))) continue;
        const auto vinculo = vinculos.find(id);
        if (vinculo == vinculos.end()) {
            c.Divergir(e, "", id, "registro", "", "domicílio sem família nem origem no desktop");
            continue;
        }
        // The linked family is mapped back to its desktop key. A difference is reported only when
        // that family already had a desktop dwelling, so a dwelling added for a family without one
        // passes.
        const std::string* familia = AContexto.mapa.Desktop(entidade::kFamilia, std::stoll(vinculo->second.front()[0]));
        if (familia && desktop.contains(*familia))
            c.Divergir(e, *familia, id, "domicílio da finalização", "a família tinha domicílio no desktop",
                       descrever(std::stoll(id), false));
    }
    return c;
}

// Each mapped case record must belong to its origin's web family and be that family's only record.
// Unmapped web records are then checked: a person's record is reported only when that person's
// family already has one.
TComparacaoLinhas CompararProntuarios(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{
        "Prontuários (um por família; de pessoa só para quem não tem o da família)", "prontuarios", 0, {}};
    const TMapaLido& mapa = AContexto.mapa;
    const std::string_view e = entidade::kProntuario;
    const TLinhasPorChave web = LerPorChave(
        AContexto.provider.ConWeb, "select pro.id_pro, pro.id_fam_pro, pro.id_pes_pro from qor_prontuario pro");
    // Web case records are grouped by family. Records with no family, which are persons' own
    // records, are left out of the groups.
    std::unordered_map<std::string, std::vector<std::int64_t>> porFamilia;
    for (const auto& [id, linhas] : web)
        if (!linhas.front()[0].empty()) porFamilia[linhas.front()[0]].push_back(std::stoll(id));

    for (const auto& [origem, id] : mapa.Entradas(e)) {
        ++c.comparados;
        const auto familia = mapa.Web(entidade::kFamilia, origem);
        const auto linha = web.find(std::to_string(id));
        c.Comparar(e, origem, std::to_string(id), "família", ChaveWeb(familia),
                   linha == web.end() ? "ausente" : linha->second.front()[0]);
        if (familia) {
            const auto doWeb = porFamilia.find(std::to_string(*familia));
            // Expects this record's id alone, so a second record on the same family makes the
            // listed text differ.
            c.Comparar(e, origem, std::to_string(id), "prontuários da família", std::to_string(id),
                       doWeb == porFamilia.end() ? "" : Lista(doWeb->second));
        }
    }
    // A person's own case record, made by the finishing scripts, belongs to
    // a person the map gives no family: a professional's person.
    const TLinhasPorChave familias = LerPorChave(
        AContexto.provider.ConDesktop,
        "select p.id_pessoa, iif(coalesce(p.id_familia, 0) = 0, 'pessoa/' || p.id_pessoa, cast(p.id_familia as "
        "varchar(20))) from pessoa p");
    // Unmapped records with a family are always reported. Unmapped records without one are traced
    // to their person's desktop family.
    for (const auto& [id, linhas] : web) {
        if (mapa.Desktop(e, std::stoll(id))) continue;
        const auto& w = linhas.front();
        if (!w[0].empty()) {
            c.Divergir(e, "", id, "registro", "", "prontuário da família " + w[0] + " sem origem no desktop");
            continue;
        }
        // The desktop person gives either a family id or a "pessoa/<id>" origin. When the map
        // holds a case record for that origin, the person's own record duplicates it.
        const std::string* pessoa = w[1].empty() ? nullptr : mapa.Desktop(entidade::kPessoa, std::stoll(w[1]));
        const auto familia = pessoa ? familias.find(*pessoa) : familias.end();
        if (familia == familias.end()) continue;
        if (const auto daFamilia = mapa.Web(e, familia->second.front()[0]))
            c.Divergir(e, *pessoa, id, "prontuário de pessoa",
                       "a pessoa tem o prontuário " + std::to_string(*daFamilia) + " da sua família",
                       "prontuário da pessoa " + w[1]);
    }
    return c;
}

}  // namespace qor
