#pragma once
// Record by record: each converted record, found through the conversion
// map, against its desktop source, each side read by statements of its own;
// and the web rows no record of the map explains. What differs is a
// divergence, named by entity, both keys, field and both values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/mapa_conversao.h"
#include "data/provider_connection.h"
#include "db/value.h"
#include "reconciliation/mapa_lido.h"

namespace qor {

struct TDivergencia {
    std::string entidade;
    std::string chaveDesktop;  // empty for a web row with no desktop source
    std::string chaveWeb;      // empty for a desktop record with no web row
    std::string campo;
    std::string valorDesktop;
    std::string valorWeb;
};

// One check: what it compares, how many records it compared, and what it
// found different.
struct TComparacaoLinhas {
    std::string nome;  // as the report shows it
    std::string tipo;  // a short name, for its file of divergences
    std::int64_t comparados = 0;
    std::vector<TDivergencia> divergencias;

    void Divergir(std::string_view AEntidade, std::string ADesktop, std::string AWeb, std::string_view ACampo,
                  std::string AValorDesktop, std::string AValorWeb);
    // A divergence when the two values differ.
    void Comparar(std::string_view AEntidade, const std::string& ADesktop, const std::string& AWeb,
                  std::string_view ACampo, const std::string& AValorDesktop, const std::string& AValorWeb);
};

struct TContextoLinhas {
    TProviderConnection& provider;
    const TMapaLido& mapa;
};

// Every row of ASql, each value as text (NULL as the empty text), grouped by
// the first column's text; within a key, rows keep the statement's order.
using TLinhasPorChave = std::unordered_map<std::string, std::vector<std::vector<std::string>>>;
TLinhasPorChave LerPorChave(db::Connection& AConnection, const std::string& ASql,
                            const std::vector<db::Value>& AParams = {});

// The web row the map gives the desktop record ADesktop of AEntidade, its
// key into AChave; none, and a divergence saying what (AOrigem) has no web
// row, when the map or AWeb has none.
const std::vector<std::string>* LinhaDoMapa(TComparacaoLinhas& AComparacao, const TMapaLido& AMapa,
                                            std::string_view AEntidade, const std::string& ADesktop,
                                            const TLinhasPorChave& AWeb, std::string_view AOrigem, std::string& AChave);
// The web key as the report writes it; "" for none.
std::string ChaveWeb(const std::optional<std::int64_t>& AChave);
// A column of the rows of one key, in their order; empty when the key has none.
std::vector<std::string> Coluna(const TLinhasPorChave& ALinhas, const std::string& AChave, std::size_t AColuna = 0);
// The keys of ATabela.AChave from the lowest the map gives AEntidade on:
// the rows the run made there, and any made since. Empty when the map has none.
std::vector<std::int64_t> ChavesDesdeAPrimeira(db::Connection& AConnection, const TMapaLido& AMapa,
                                               std::string_view AEntidade, const std::string& ATabela,
                                               const std::string& AChave);
// Every web key of each desktop key of AEntidade, in the map's order.
std::unordered_map<std::string, std::vector<std::int64_t>> Todas(const TMapaLido& AMapa, std::string_view AEntidade);
// A set of values as one text, sorted, so that two sets compare as texts.
std::string JuntarOrdenados(std::vector<std::string> AItens);
// Only the ASCII digits of a text, in their order.
std::string Digitos(const std::string& ATexto);

// The checks, each reading what it needs.
TComparacaoLinhas CompararPessoas(TContextoLinhas& AContexto);
TComparacaoLinhas CompararPessoasDetalhes(TContextoLinhas& AContexto);
TComparacaoLinhas CompararFamilias(TContextoLinhas& AContexto);
TComparacaoLinhas CompararEnderecosDomicilios(TContextoLinhas& AContexto);
TComparacaoLinhas CompararCadastros(TContextoLinhas& AContexto);
TComparacaoLinhas CompararLocais(TContextoLinhas& AContexto);
TComparacaoLinhas CompararContratos(TContextoLinhas& AContexto);
TComparacaoLinhas CompararBeneficios(TContextoLinhas& AContexto);
TComparacaoLinhas CompararProjetos(TContextoLinhas& AContexto);
TComparacaoLinhas CompararEncontros(TContextoLinhas& AContexto);
TComparacaoLinhas CompararAcompanhamentos(TContextoLinhas& AContexto);
TComparacaoLinhas CompararDomicilios(TContextoLinhas& AContexto);
TComparacaoLinhas CompararProntuarios(TContextoLinhas& AContexto);
TComparacaoLinhas CompararAtendimentos(TContextoLinhas& AContexto);
TComparacaoLinhas CompararAgendamentos(TContextoLinhas& AContexto);
TComparacaoLinhas CompararPessoasFluxo(TContextoLinhas& AContexto);
TComparacaoLinhas CompararUsuarios(TContextoLinhas& AContexto);
// What the files' check finds of the files every database holds: those
// whose stored hash or size is not that of their stored content.
struct TArquivosServidor {
    std::int64_t divergentes = 0;
    std::string primeiro;  // the lowest of them
    std::int64_t primeiroCodigo = 0;
};
TComparacaoLinhas CompararArquivos(TContextoLinhas& AContexto, TArquivosServidor& AServidor);
TComparacaoLinhas RegistrosSemOrigem(TContextoLinhas& AContexto);

}  // namespace qor
