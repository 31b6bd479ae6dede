// The monthly report's follow-ups: one per family and unit where the
// desktop has the family in PAIF at a reference centre (started before the
// run's day, not waiting) or in PAEFI at a specialised centre, dated by its
// earliest participation; each is an attendance at the unit and a row of
// the family's case record at that unit.

#include <algorithm>

#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

// The unit's type compares as the desktop's SQL does: trailing blanks do
// not count. A participation without start counts only when the family
// has no dated one; with none, the zero date.
constexpr const char* kAcompanhamentosDesktop =
    "select acp.id_familia || '/' || acp.id_unidade, acp.id_familia, acp.id_unidade, coalesce(min(acp.dt_inicio), "
    "date '1899-12-30') from (select p.id_familia, pfp.id_unidade, pfp.dt_inicio from pessoa p join "
    "projeto_familia_pessoa pfp on pfp.id_pessoa = p.id_pessoa join projeto pr on pr.id_projeto = pfp.id_projeto "
    "join unidade uni on uni.id_unidade = pfp.id_unidade where (pr.tipo_suas = 1 and uni.tipo = 'CRAS' and exists "
    "(select 1 from familia f where f.id_familia = p.id_familia) and pfp.dt_inicio < cast(:dia_da_conversao as "
    "date) and pfp.flag_espera is null) or (pr.tipo_suas = 2 and uni.tipo = 'CREAS' and p.id_familia is not "
    "null)) acp where acp.id_familia <> 0 group by acp.id_familia, acp.id_unidade";
constexpr const char* kAtendimentosWeb =
    "select ate.id_ate, ate.id_uni_ate, cast(ate.data_ate as date) from qor_atendimentos ate where ate.id_ate >= "
    ":primeiro";
constexpr const char* kRegistrosWeb =
    "select pun.id_pro_pun, pun.id_uni_pun || '|' || cast(pun.dta_inicio_pun as date) from qor_prontuario_unidades "
    "pun";

}  // namespace

TComparacaoLinhas CompararAcompanhamentos(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{
        "Acompanhamentos do RMA (família, unidade, data; registro no prontuário)", "acompanhamentos", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;
    const std::string_view e = entidade::kAtendimentoRma;
    const TLinhasPorChave desktop =
        LerPorChave(provider.ConDesktop, kAcompanhamentosDesktop, {db::Value::Date(provider.DiaDaConversao())});
    std::int64_t primeiro = 0;
    for (const auto& entrada : mapa.Entradas(e)) primeiro = primeiro ? std::min(primeiro, entrada.web) : entrada.web;
    const TLinhasPorChave atendimentos =
        primeiro ? LerPorChave(provider.ConWeb, kAtendimentosWeb, {db::Value::Int(primeiro)}) : TLinhasPorChave{};
    const TLinhasPorChave registros = LerPorChave(provider.ConWeb, kRegistrosWeb);

    // What each family's case record should hold, by case record.
    std::unordered_map<std::string, std::vector<std::string>> porProntuario;
    for (const auto& [origem, linhas] : desktop) {
        const auto& d = linhas.front();
        const auto unidade = mapa.Web(entidade::kUnidade, d[1]);
        const auto prontuario = mapa.Web(entidade::kProntuario, d[0]);
        // A family without case record or a unit not converted has none.
        if (!unidade || !prontuario) continue;
        ++c.comparados;
        porProntuario[std::to_string(*prontuario)].push_back(std::to_string(*unidade) + "|" + d[2]);
        std::string chave;
        const auto* w = LinhaDoMapa(c, mapa, e, origem, atendimentos, "família em acompanhamento", chave);
        if (!w) continue;
        c.Comparar(e, origem, chave, "unidade", std::to_string(*unidade), (*w)[0]);
        c.Comparar(e, origem, chave, "data", d[2], (*w)[1]);
    }
    for (const auto& [origem, id] : mapa.Entradas(e))
        if (!desktop.contains(origem))
            c.Divergir(e, origem, std::to_string(id), "registro", "", "acompanhamento sem participação no desktop");
    for (const auto& [origem, prontuario] : mapa.Entradas(entidade::kProntuario)) {
        const auto esperados = porProntuario.find(std::to_string(prontuario));
        c.Comparar(entidade::kProntuario, origem, std::to_string(prontuario), "acompanhamentos",
                   esperados == porProntuario.end() ? "" : JuntarOrdenados(esperados->second),
                   JuntarOrdenados(Coluna(registros, std::to_string(prontuario))));
    }
    return c;
}

}  // namespace qor
