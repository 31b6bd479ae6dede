// Benefits and their grants, projects and their participations: each
// programme and each grant or participation against its desktop record
// through the map.

#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

// Reconciles benefit programmes and projects record by record against the web, through the
// conversion map. Desktop benefit and project names are both checked against the one web programme
// table. Each desktop grant is then looked up through the map and compared field by field. Each
// desktop person-in-project group is compared as a sorted set of pipe-joined rows. Desktop keys
// are turned into web keys with mapa.Web before comparing, so an unmapped key shows up as a
// differing value and is not skipped. LerPorChave keys rows by their first column, so the
// remaining columns index from 0 in d and in the web row.
constexpr std::int64_t kProfissionalConversao = 1;

// A grant: programme, person, unit, date received, amount (the value, else
// the quantity) and professional (-1 for none).
constexpr const char* kConcessoesDesktop =
    "select bnp.id, bnp.id_beneficio, bnp.id_pessoa, bnp.id_unidade, coalesce(bnp.dt_recebeu, date '1899-12-30'), "
    "cast(coalesce(bnp.valor, bnp.quantidade, 0) as numeric(15,2)), coalesce(bnp.id_profissional, -1) from "
    "beneficio_pessoa bnp where exists (select 1 from beneficio bnf where bnf.id_beneficio = bnp.id_beneficio)";
// The left join still yields a grant that has no item, with null programme, amount and
// professional columns. After the key, the columns follow kCamposConcessao's order, which the loop
// reads by position.
constexpr const char* kConcessoesWeb =
    "select pbc.id_pbc, pbi.id_pbn_pbi, pbc.id_pes_pbc, pbc.id_uni_pbc, cast(pbc.data_pbc as date), "
    "pbi.valorouqtd_pbi, pbi.id_prf_pbi from qor_prograbene_concessao pbc left join qor_prograbene_conce_itens pbi on "
    "pbi.id_pbc_pbi = pbc.id_pbc";
// The order must match both the esperado array and the web query's columns, since field k pairs
// esperado[k] with web column k.
constexpr const char* kCamposConcessao[] = {"programa", "pessoa", "unidade", "data", "valor", "profissional"};

// A participation: person, waiting flag, status (5 once started), start,
// end and unit.
constexpr const char* kParticipacoesDesktop =
    "select pfp.id_projeto || '/' || pfp.id_pessoa, pfp.id_pessoa, coalesce(pfp.flag_espera, 'N'), "
    "iif(pfp.dt_inicio is null, 0, 5), pfp.dt_inicio, pfp.dt_fim, pfp.id_unidade from projeto_familia_pessoa pfp "
    "where exists (select 1 from projeto pjt where pjt.id_projeto = pfp.id_projeto)";
// The web key is id_pbp, while the desktop key is the composite "projeto/pessoa", so rows can only
// be paired through the map's participation entries. After the key, the web row has seven columns:
// programme, person, waiting, status, start, end and unit.
constexpr const char* kParticipacoesWeb =
    "select pbp.id_pbp, pbp.id_pbn_pbp, pbp.id_pes_pbp, pbp.espera_pbp, pbp.status_pbp, cast(pbp.dta_ini_pbp as "
    "date), cast(pbp.dta_fim_pbp as date), pbp.id_uni_pbp from qor_prograbene_pessoa pbp";

// Both benefits and projects are checked against this one programme table, so it is read once per
// comparison.
constexpr const char* kProgramasWeb = "select pbn.id_pbn, pbn.nome_pbn from qor_progra_beneficio pbn";

// An unmapped key becomes "0" rather than being left empty. For example, a person missing from the
// map is expected as "0".
std::string OuZero(const std::optional<std::int64_t>& AChave) { return std::to_string(AChave.value_or(0)); }

// Each programme's name against the desktop's.
void CompararNomes(TComparacaoLinhas& AComparacao, const TMapaLido& AMapa, std::string_view AEntidade,
                   const TLinhasPorChave& ADesktop, const TLinhasPorChave& AWeb) {
    // Every desktop id counts as compared, even when the map yields no web row. Only the first row
    // under a key is used.
    for (const auto& [id, linhas] : ADesktop) {
        ++AComparacao.comparados;
        std::string chave;
        // LinhaDoMapa fills chave with the web key. When it returns null, no field is compared for
        // this id.
        if (const auto* w = LinhaDoMapa(AComparacao, AMapa, AEntidade, id, AWeb, "programa do desktop", chave))
            AComparacao.Comparar(AEntidade, id, chave, "nome", linhas.front()[0], (*w)[0]);
    }
}

}  // namespace

TComparacaoLinhas CompararBeneficios(TContextoLinhas& AContexto) {
    // The type "beneficios" names the CSV that Texto points to when there are more divergences
    // than the report shows.
    TComparacaoLinhas c{
        "Benefícios e concessões (programa, pessoa, unidade, data, valor, profissional)", "beneficios", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;
    const TLinhasPorChave programas = LerPorChave(provider.ConWeb, kProgramasWeb);
    CompararNomes(c, mapa, entidade::kBeneficio,
                  LerPorChave(provider.ConDesktop, "select bnf.id_beneficio, bnf.descricao from beneficio bnf"),
                  programas);

    const std::string_view e = entidade::kConcessaoBeneficio;
    const TLinhasPorChave web = LerPorChave(provider.ConWeb, kConcessoesWeb);
    // The desktop query only returns grants whose benefit still exists.
    for (const auto& [id, linhas] : LerPorChave(provider.ConDesktop, kConcessoesDesktop)) {
        ++c.comparados;
        const auto& d = linhas.front();
        std::string chave;
        const auto* w = LinhaDoMapa(c, mapa, e, id, web, "concessão do desktop", chave);
        if (!w) continue;
        // A grant without professional is the conversion professional's.
        const auto profissional = d[5] == "-1" ? std::optional<std::int64_t>(kProfissionalConversao)
                                               : mapa.Web(entidade::kProfissional, d[5]);
        // Expected values follow kCamposConcessao's order. Date and amount are compared as the
        // text each query returns, so both sides must format them the same way. For example, d[5]
        // "-1" becomes ChaveWeb(1).
        const std::string esperado[] = {ChaveWeb(mapa.Web(entidade::kBeneficio, d[0])),
                                        OuZero(mapa.Web(entidade::kPessoa, d[1])),
                                        OuZero(mapa.Web(entidade::kUnidade, d[2])),
                                        d[3],
                                        d[4],
                                        ChaveWeb(profissional)};
        for (std::size_t k = 0; k < std::size(kCamposConcessao); ++k)
            c.Comparar(e, id, chave, kCamposConcessao[k], esperado[k], (*w)[k]);
    }
    return c;
}

TComparacaoLinhas CompararProjetos(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{"Projetos e participações (pessoa, espera, situação, início, fim, unidade)", "projetos", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;
    CompararNomes(c, mapa, entidade::kProjeto,
                  LerPorChave(provider.ConDesktop, "select pjt.id_projeto, pjt.projeto from projeto pjt"),
                  LerPorChave(provider.ConWeb, kProgramasWeb));

    // A person's participations in one project, compared as a set.
    const std::string_view e = entidade::kParticipacao;
    const TLinhasPorChave web = LerPorChave(provider.ConWeb, kParticipacoesWeb);
    // Todas returns, for each desktop participation key, the web ids the map gave it.
    const auto mapeadas = Todas(mapa, e);
    // Each key groups every desktop row for one project and person pair.
    for (const auto& [origem, linhas] : LerPorChave(provider.ConDesktop, kParticipacoesDesktop)) {
        ++c.comparados;
        // The project id is the text before '/'. For example, "12/345" looks up project "12".
        const std::string projeto = ChaveWeb(mapa.Web(entidade::kProjeto, origem.substr(0, origem.find('/'))));
        std::vector<std::string> esperadas, achadas, chaves;
        // Each desktop row becomes project|person|waiting|status|start|end|unit, the same seven
        // fields as a web row.
        for (const auto& d : linhas)
            esperadas.push_back(projeto + "|" + OuZero(mapa.Web(entidade::kPessoa, d[0])) + "|" + d[1] + "|" + d[2] +
                                "|" + d[3] + "|" + d[4] + "|" + ChaveWeb(mapa.Web(entidade::kUnidade, d[5])));
        // With no map entry, chaves and achadas stay empty, so the comparison shows the expected
        // rows against an empty set.
        if (const auto m = mapeadas.find(origem); m != mapeadas.end())
            for (const std::int64_t id : m->second) {
                chaves.push_back(std::to_string(id));
                // A mapped id missing on the web still lands in chaves but adds nothing to
                // achadas, so the sets differ.
                const auto w = web.find(chaves.back());
                if (w == web.end()) continue;
                std::string texto;
                // Joins every web column with "|" in query order, matching the layout of the
                // expected strings.
                for (const auto& valor : w->second.front()) texto += (texto.empty() ? "" : "|") + valor;
                achadas.push_back(std::move(texto));
            }
        // Sorting both sides makes the comparison independent of row order.
        c.Comparar(e, origem, JuntarOrdenados(chaves), "participações", JuntarOrdenados(esperadas),
                   JuntarOrdenados(achadas));
    }
    return c;
}

}  // namespace qor
