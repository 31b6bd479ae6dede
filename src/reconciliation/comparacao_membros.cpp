// Families: each family's members with their reference flag and bond, and
// its unit, against the desktop family the map names.

#include <algorithm>

#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

// The web family bond of a desktop kinship code (NULL reads as 0).
std::string Vinculo(const std::string& AParentesco) {
    static constexpr int kVinculos[] = {21, 8, 1, 2, 5, 8, 20, 7, 3, 6, 10, 9, 11, 16, 12, 18, 17, 13, 22, 19, 19, 30};
    const long long parentesco = AParentesco.empty() ? 0 : std::stoll(AParentesco);
    return std::to_string(parentesco >= 1 && parentesco < static_cast<long long>(std::size(kVinculos))
                              ? kVinculos[parentesco]
                              : kVinculos[0]);
}

struct TMembro {
    std::int64_t pessoa;  // the web person
    std::string referencia;
    std::string vinculo;
};

// The members a desktop family's persons make: each with its flag and, when
// not the reference person, its bond. The finishing of the case records
// then makes the only member, or the first one of a family without a
// reference person, its reference person, without bond.
std::vector<TMembro> MembrosEsperados(const TMapaLido& AMapa, const std::vector<std::vector<std::string>>& APessoas) {
    std::vector<TMembro> membros;
    for (const auto& p : APessoas) {
        const auto pessoa = AMapa.Web(entidade::kPessoa, p[0]);
        if (!pessoa) continue;  // the persons' check reports it
        membros.push_back({*pessoa, p[1], p[1] == "S" ? "" : Vinculo(p[2])});
    }
    std::sort(membros.begin(), membros.end(), [](const auto& a, const auto& b) { return a.pessoa < b.pessoa; });
    const bool semReferencia =
        std::none_of(membros.begin(), membros.end(), [](const auto& m) { return m.referencia == "S"; });
    if (!membros.empty() && (membros.size() == 1 || semReferencia)) membros.front() = {membros.front().pessoa, "S", ""};
    return membros;
}

std::string Texto(const std::vector<TMembro>& AMembros) {
    std::vector<std::string> textos;
    for (const auto& m : AMembros)
        textos.push_back(std::to_string(m.pessoa) + " referência " + m.referencia + " vínculo " + m.vinculo);
    return JuntarOrdenados(textos);
}

}  // namespace

TComparacaoLinhas CompararFamilias(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{"Famílias (membros, pessoa de referência, vínculo, unidade)", "familias", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;
    const std::string_view e = entidade::kFamilia;
    const TLinhasPorChave pessoas = LerPorChave(
        provider.ConDesktop,
        "select p.id_familia, p.id_pessoa, coalesce(p.flag_responsavel, 'N'), p.id_parentesco from pessoa p where "
        "p.id_familia is not null and p.id_familia <> 0");
    const TLinhasPorChave unidades =
        LerPorChave(provider.ConDesktop, "select f.id_familia, f.id_unidade from familia f");
    const TLinhasPorChave membros =
        LerPorChave(provider.ConWeb,
                    "select fpe.id_fam_fpe, fpe.id_pes_fpe, fpe.referencia_fpe, fpe.id_fvi_fpe from "
                    "qor_familia_pessoa fpe");
    const TLinhasPorChave unidadesWeb =
        LerPorChave(provider.ConWeb, "select fun.id_fam_fun, fun.id_uni_fun from qor_familia_unidades fun");

    for (const auto& [origem, id] : mapa.Entradas(e)) {
        ++c.comparados;
        const std::string chave = std::to_string(id);
        std::vector<TMembro> achados;
        if (const auto doWeb = membros.find(chave); doWeb != membros.end())
            for (const auto& m : doWeb->second) achados.push_back({m[0].empty() ? 0 : std::stoll(m[0]), m[1], m[2]});

        // A person without a desktop family is the only member of their own.
        std::vector<TMembro> esperados;
        std::string unidade;
        if (origem.starts_with("pessoa/")) {
            if (const auto pessoa = mapa.Web(entidade::kPessoa, origem.substr(7)))
                esperados.push_back({*pessoa, "S", ""});
        } else {
            if (const auto daFamilia = pessoas.find(origem); daFamilia != pessoas.end())
                esperados = MembrosEsperados(mapa, daFamilia->second);
            if (const auto u = unidades.find(origem); u != unidades.end() && !u->second.front()[0].empty())
                unidade = ChaveWeb(mapa.Web(entidade::kUnidade, u->second.front()[0]));
        }
        c.Comparar(e, origem, chave, "membros", Texto(esperados), Texto(achados));
        c.Comparar(e, origem, chave, "unidade", unidade, JuntarOrdenados(Coluna(unidadesWeb, chave)));
    }
    return c;
}

}  // namespace qor
