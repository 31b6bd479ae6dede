// Neighbourhoods, streets and registry offices: every one the desktop
// holds has its web row, under the key the map records it by.

#include "reconciliation/comparacao_linhas.h"

namespace qor {
namespace {

struct TCadastro {
    std::string_view entidade;
    // Desktop: key, then what each row must carry; web: key, then the same.
    const char* desktop;
    const char* web;
};

// An office without municipality is the run's municipality's; one named by
// persons only has neither municipality nor holder. Rows as the service
// reads them (a holder NULL and one empty are two), a name only NULL or
// empty left out.
constexpr const char* kCartoriosDesktop =
    "select cartorio, coalesce(cast(cd_municipio as varchar(20)), '-'), titular from (select distinct cartorio, "
    "cd_municipio, titular from (select car.cartorio, car.cd_municipio, coalesce(car.titular, car.substituto) as "
    "titular from cartorio car union all select pes.nome_cartorio, cast(null as integer), cast(null as "
    "varchar(1)) from pessoa pes where pes.id_cartorio is null) nomes) cartorios where cartorio is not null";

}  // namespace

TComparacaoLinhas CompararCadastros(TContextoLinhas& AContexto) {
    TComparacaoLinhas c{"Bairros, logradouros e cartórios", "cadastros", 0, {}};
    TProviderConnection& provider = AContexto.provider;
    const TMapaLido& mapa = AContexto.mapa;
    const TCadastro cadastros[] = {
        {entidade::kBairro, "select distinct bai.descricao, bai.descricao from bairro bai",
         "select bai.id_bai, bai.descricao_bai from qor_bairro bai"},
        {entidade::kLogradouro,
         // One street per type id: two types of the same name give two.
         "select tipo || '/' || coalesce(descricao, ''), descricao, tipo from (select distinct lgr.id_tipo_logradouro, "
         "lgr.de_logradouro as descricao, tpl.de_tipo_logradouro as tipo from logradouro lgr join tipo_logradouro "
         "tpl on tpl.id_tipo_logradouro = lgr.id_tipo_logradouro) ruas",
         "select lgr.id_log, lgr.descricao_log, tlo.descricao_tlo from qor_logradouro lgr join qor_tipologradouro tlo "
         "on tlo.id_tlo = lgr.id_tlo_log"},
        {entidade::kCartorio, kCartoriosDesktop,
         "select car.id_car, car.id_mun_car, car.titular_car from qor_cartorios car"},
    };
    const std::string municipio = std::to_string(provider.Municipio());
    for (const TCadastro& cadastro : cadastros) {
        const TLinhasPorChave web = LerPorChave(provider.ConWeb, cadastro.web);
        const auto mapeados = Todas(mapa, cadastro.entidade);
        for (const auto& [origem, linhas] : LerPorChave(provider.ConDesktop, cadastro.desktop)) {
            if (cadastro.entidade == entidade::kCartorio && origem.empty()) continue;
            ++c.comparados;
            std::vector<std::string> esperados, achados, chaves;
            for (auto d : linhas) {
                if (cadastro.entidade == entidade::kCartorio && d[0] == "-") d[0] = municipio;
                std::string texto;
                for (const auto& valor : d) texto += "|" + valor;
                esperados.push_back(texto);
            }
            if (const auto m = mapeados.find(origem); m != mapeados.end())
                for (const std::int64_t id : m->second) {
                    chaves.push_back(std::to_string(id));
                    std::string texto;
                    if (const auto w = web.find(chaves.back()); w != web.end())
                        for (const auto& valor : w->second.front()) texto += "|" + valor;
                    achados.push_back(texto);
                }
            c.Comparar(cadastro.entidade, origem, JuntarOrdenados(chaves), "registro", JuntarOrdenados(esperados),
                       JuntarOrdenados(achados));
        }
    }
    return c;
}

}  // namespace qor
