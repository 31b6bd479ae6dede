// Persons: each desktop person against the web person the map names, and
// the flow person that web person points at.

#include "reconciliation/comparacao_linhas.h"
#include "text/string_utils.h"

namespace qor {
namespace {

// The nine income columns and the income type each becomes, in the order
// the web rows are compared.
constexpr std::pair<const char*, const char*> kRendas[] = {
    {"renda_emprego", "1"}, {"renda_extra", "2"},   {"renda_aposentadoria", "3"},
    {"renda_bpc", "5"},     {"renda_seguro", "6"},  {"renda_pensao", "7"},
    {"renda_outras", "10"}, {"renda_doacao", "10"}, {"renda_pensao_cuidador", "7"}};

// After the key, the columns are name; birth date, with NULL read as 1899-12-30; document; sex, as
// 1 for 'F' and 0 otherwise; family key; and a flag. The family key is "pessoa/<id>" when the
// person has no family. The flag is 'S' when the person has no family or the family row exists.
// The nine incomes follow, each NULL unless positive.
std::string PessoasDesktop() {
    std::string sql =
        "select p.id_pessoa, p.nome, cast(coalesce(p.data_nascimento, date '1899-12-30') as date), p.cpf, "
        "iif(p.sexo = 'F', 1, 0), iif(coalesce(p.id_familia, 0) = 0, 'pessoa/' || p.id_pessoa, cast(p.id_familia "
        "as varchar(20))), iif(coalesce(p.id_familia, 0) = 0 or exists (select 1 from familia f where f.id_familia = "
        "p.id_familia), 'S', 'N')";
    // The incomes are appended in kRendas order, so income k lands at d[6 + k].
    for (const auto& [coluna, tipo] : kRendas)
        sql += std::string(", iif(p.") + coluna + " > 0, cast(p." + coluna + " as numeric(15,2)), null)";
    return sql + " from pessoa p";
}

constexpr const char* kPessoasWeb =
    "select pes.id_pes, pes.nome_pes, cast(pfi.dtnasc_pfi as date), pes.documento_pes, pfi.sexo_pfi from qor_pessoa "
    "pes left join qor_pessoa_fisica pfi on pfi.id_pes_pfi = pes.id_pes";
// Rows are ordered by membership id, so a person's families keep the order in which the
// memberships were made.
constexpr const char* kMembrosWeb =
    "select fpe.id_pes_fpe, fpe.id_fam_fpe from qor_familia_pessoa fpe order by fpe.id_fpe";
constexpr const char* kRendasWeb =
    "select pre.id_pes_pre, pre.id_tre_pre, cast(pre.valor_pre as numeric(15,2)) from qor_pessoa_renda pre";

}  // namespace

TComparacaoLinhas CompararPessoas(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{"Pessoas (nome, nascimento, documento, sexo, família, rendas)", "pessoas", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TLinhasPorChave desktop = LerPorChave(provider.ConDesktop, PessoasDesktop());
    const TLinhasPorChave web = LerPorChave(provider.ConWeb, kPessoasWeb);
    const TLinhasPorChave membros = LerPorChave(provider.ConWeb, kMembrosWeb);
    const TLinhasPorChave rendas = LerPorChave(provider.ConWeb, kRendasWeb);
    const std::string_view e = entidade::kPessoa;
    // The desktop and web maps are keyed by the id's text, and only the first row of each key is
    // read.
    for (const auto& [id, linhas] : desktop) {
        const std::vector<std::string>& d = linhas.front();
        ++c.comparados;
        const auto idWeb = AContexto.mapa.Web(e, id);
        // Without a map entry, no web row is looked up and the person is one divergence.
        const auto linhaWeb = idWeb ? web.find(std::to_string(*idWeb)) : web.end();
        if (linhaWeb == web.end()) {
            c.Divergir(e, id, ChaveWeb(idWeb), "registro", "pessoa do desktop", "sem pessoa na web");
            continue;
        }
        const std::string chave = std::to_string(*idWeb);
        const std::vector<std::string>& w = linhaWeb->second.front();
        c.Comparar(e, id, chave, "nome", d[0], w[0]);
        c.Comparar(e, id, chave, "nascimento", d[1], w[1]);
        // The desktop document is reduced to digits, and the web one is compared as stored.
        c.Comparar(e, id, chave, "documento", Digitos(d[2]), w[2]);
        c.Comparar(e, id, chave, "sexo", d[3], w[3]);

        // The family the desktop gives the person (their own, when none).
        std::string familiaEsperada;
        // With 'N', the family id names no desktop family. The expected family stays empty, so any
        // web membership diverges.
        if (d[5] == "S") {
            const auto familia = AContexto.mapa.Web(entidade::kFamilia, d[4]);
            // An unconverted family becomes a message in the expected text, so the divergence
            // names it.
            familiaEsperada = familia ? std::to_string(*familia) : "família " + d[4] + " não convertida";
        }
        // All web families of the person are joined in order. A person in families 3 and 9 gives
        // "3; 9" and diverges from a single expected one.
        c.Comparar(e, id, chave, "família", familiaEsperada, JuntarOrdenados(Coluna(membros, chave)));

        std::vector<std::string> rendasDesktop, rendasWeb;
        // A BPC income of 600.00 gives "5:600.00". Two columns share type 10 and two share type 7,
        // so one type may appear twice.
        for (std::size_t k = 0; k < std::size(kRendas); ++k)
            if (!d[6 + k].empty()) rendasDesktop.push_back(std::string(kRendas[k].second) + ":" + d[6 + k]);
        // Web incomes are read as type and value in the same "type:value" form.
        if (const auto r = rendas.find(chave); r != rendas.end())
            for (const auto& renda : r->second) rendasWeb.push_back(renda[0] + ":" + renda[1]);
        c.Comparar(e, id, chave, "rendas", JuntarOrdenados(rendasDesktop), JuntarOrdenados(rendasWeb));
    }

    // A professional's person: name, and the taxpayer number or, when that
    // is blank, the company number.
    const TLinhasPorChave profissionais = LerPorChave(
        provider.ConDesktop, "select prf.id_profissional, prf.nome, prf.cpf, prf.cnpj from profissionais prf");
    // Professionals' persons are looked up in the same web person rows, under their own map
    // entity.
    const std::string_view ep = entidade::kPessoaProfissional;
    for (const auto& [id, linhas] : profissionais) {
        const std::vector<std::string>& d = linhas.front();
        ++c.comparados;
        std::string chave;
        const auto* linhaWeb = LinhaDoMapa(c, AContexto.mapa, ep, id, web, "profissional do desktop", chave);
        if (!linhaWeb) continue;
        const std::vector<std::string>& w = *linhaWeb;
        c.Comparar(ep, id, chave, "nome", d[0], w[0]);
        // A cpf that EmBranco calls blank falls back to the cnpj, and either is reduced to digits.
        c.Comparar(ep, id, chave, "documento", Digitos(TStringUtils::EmBranco(d[1]) ? d[2] : d[1]), w[2]);
    }
    return c;
}

TComparacaoLinhas CompararPessoasFluxo(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{"Pessoas do fluxo de documentos (vínculo, nome, nascimento; novas)", "pessoas_fluxo", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;
    const std::string_view e = entidade::kPessoaFluxo;
    const TLinhasPorChave vinculos =
        LerPorChave(provider.ConWeb, "select pes.id_pes, pes.id_pes_flx from qor_pessoa pes");
    const TLinhasPorChave fluxo =
        LerPorChave(provider.ConPapyrant,
                    "select pes.id_pes, upper(pes.nome_pes), cast(pfi.dtnasc_pfi as date) from doc_pessoa "
                    "pes left join doc_pessoa_fisica pfi on pfi.id_pes_pfi = pes.id_pes");
    const TLinhasPorChave desktop = LerPorChave(
        provider.ConDesktop, "select p.id_pessoa, upper(p.nome), cast(p.data_nascimento as date) from pessoa p");

    // Each map entry pairs a desktop origin text with the flow person id made for it.
    for (const auto& [origem, idFluxo] : mapa.Entradas(e)) {
        ++c.comparados;
        // The web person of the same desktop record.
        std::optional<std::int64_t> idPessoa;
        // The conversion's own origin is web person 1. "profissional/" is thirteen characters, so
        // the rest is the professional's id.
        if (origem == entidade::kOrigemConversao)
            idPessoa = 1;
        else if (origem.rfind("profissional/", 0) == 0)
            idPessoa = mapa.Web(entidade::kPessoaProfissional, origem.substr(13));
        else
            idPessoa = mapa.Web(entidade::kPessoa, origem);
        const auto vinculo = idPessoa ? vinculos.find(std::to_string(*idPessoa)) : vinculos.end();
        // The flow id from the map must equal the id_pes_flx of the web person, and an unknown web
        // person reads as "".
        c.Comparar(e, origem, std::to_string(idFluxo), "pessoa da web ligada", std::to_string(idFluxo),
                   vinculo == vinculos.end() ? "" : vinculo->second.front()[0]);
        const auto noFluxo = fluxo.find(std::to_string(idFluxo));
        if (noFluxo == fluxo.end()) {
            c.Divergir(e, origem, std::to_string(idFluxo), "registro", "pessoa do fluxo", "sem pessoa no fluxo");
            continue;
        }
        const auto pessoa = desktop.find(origem);
        // Professionals and the conversion have no desktop person row, so only the link and the
        // existence of the flow row are checked.
        if (pessoa == desktop.end()) continue;  // a professional's or the conversion's person
        c.Comparar(e, origem, std::to_string(idFluxo), "nome", pessoa->second.front()[0], noFluxo->second.front()[0]);
        // A missing birth date made a new flow person, with the zero date.
        const std::string nascimento = pessoa->second.front()[1];
        if (!nascimento.empty())
            c.Comparar(e, origem, std::to_string(idFluxo), "nascimento", nascimento, noFluxo->second.front()[1]);
    }

    // Every flow person from the first the run made on is one the run made;
    // a copy of one keeps its name and birth date.
    const auto assinatura = [&](std::int64_t AId) {
        // Any id missing from the flow rows gets the empty signature.
        const auto pessoa = fluxo.find(std::to_string(AId));
        return pessoa == fluxo.end() ? std::string() : pessoa->second.front()[0] + "|" + pessoa->second.front()[1];
    };
    std::unordered_map<std::string, const TMapaLido::TEntrada*> criadas;
    // try_emplace keeps the first created entry for a signature, so later duplicates never replace
    // it.
    for (const auto& nova : mapa.Entradas(entidade::kPessoaFluxoNova)) criadas.try_emplace(assinatura(nova.web), &nova);
    for (const std::int64_t id :
         ChavesDesdeAPrimeira(provider.ConPapyrant, mapa, entidade::kPessoaFluxoNova, "doc_pessoa", "id_pes")) {
        // Ids the map lists as created by the run are expected and are skipped.
        if (mapa.Desktop(entidade::kPessoaFluxoNova, id)) continue;
        // Any other flow person with the same name and birth date as a created one is reported as
        // a copy of it. With no such match, it is reported with an empty desktop key.
        const auto copia = criadas.find(assinatura(id));
        if (copia == criadas.end())
            c.Divergir(entidade::kPessoaFluxoNova, "", std::to_string(id), "registro", "",
                       "pessoa do fluxo que nenhuma pessoa convertida criou");
        else
            c.Divergir(entidade::kPessoaFluxoNova, copia->second->desktop, std::to_string(id), "registro",
                       "criada uma vez, a pessoa do fluxo " + std::to_string(copia->second->web),
                       "cópia sem origem no desktop");
    }
    return c;
}

}  // namespace qor
