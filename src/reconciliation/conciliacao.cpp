/*
 * Builds the post-run reconciliation from three kinds of parts. First, per-entity desktop and web
 * counts with the rules that explain their differences. Second, conditions the converted databases
 * must meet. Third, the record-by-record comparisons run through the map. Conciliar turns every
 * part except the file-integrity condition into a job for LerEmParalelo, and each job writes only
 * its own pre-sized slot of the result. The file-integrity condition needs the TArquivosServidor
 * that the files comparison fills, so it runs after all readers finish. Aprovada, Veredito and
 * Texto then read the finished result.
 */
#include "reconciliation/conciliacao.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <utility>

#include "data/web_catalog.h"
#include "db/named_params.h"
#include "db/statement.h"
#include "reconciliation/entidades_conciliacao.h"
#include "reconciliation/leitores_paralelos.h"
#include "reconciliation/mapa_lido.h"
#include "run/carriers.h"

namespace qor {
namespace {

// Takes the first column of the first row. The at calls throw when the statement returns no row.
std::int64_t Contar(db::Connection& AConnection, const std::string& ASql) {
    return db::Select(AConnection, db::ParseNamedParams(ASql), {}).rows.at(0).at(0).AsInt64();
}

// A rule's statement that lists the desktop keys it explains begins so.
constexpr std::string_view kListaDeChaves = "select chave ";

// Returns column 0 of every row as text, one desktop key per row.
std::vector<std::string> Chaves(db::Connection& AConnection, const std::string& ASql) {
    const db::ColumnSet rs = db::SelectColumns(AConnection, db::ParseNamedParams(ASql), {});
    std::vector<std::string> chaves;
    chaves.reserve(rs.rows);
    for (std::size_t r = 0; r < rs.rows; ++r) chaves.push_back(rs.columns[0].Get(r).AsString());
    return chaves;
}

// The fallback after the switch covers values outside the three enumerators and yields the desktop
// connection.
db::Connection& Base(TProviderConnection& AProvider, TBaseConciliacao ABase) {
    switch (ABase) {
        case TBaseConciliacao::Desktop:
            return AProvider.ConDesktop;
        case TBaseConciliacao::Fotos:
            return AProvider.ConFotos;
        case TBaseConciliacao::Web:
            return AProvider.ConWeb;
    }
    return AProvider.ConDesktop;
}

// Rules that explain zero rows are dropped. This leaves Esperado unchanged, since sinal times 0
// adds nothing, and keeps the report short.
TEntidadeConciliada ConciliarEntidade(TContextoConciliacao& AContexto, const TEntidadeSpec& ASpec) {
    TEntidadeConciliada entidade;
    entidade.nome = ASpec.nome;
    entidade.desktop = ContarNoDesktop(AContexto, ASpec);
    // A spec may supply its own web counter; otherwise its web SQL is counted.
    entidade.web = ASpec.contarWeb ? ASpec.contarWeb(AContexto) : Contar(AContexto.provider.ConWeb, ASpec.web);
    for (const auto& regra : ASpec.regras) {
        TRegraConciliacao aplicada = AplicarRegra(AContexto, regra);
        if (aplicada.quantidade != 0) entidade.regras.push_back(std::move(aplicada));
    }
    return entidade;
}

// Joins the items with ", ". An empty list gives an empty string.
std::string Juntar(const std::vector<std::string>& AItens) {
    std::string text;
    for (const auto& item : AItens) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The temporary columns a finished run drops, and the existing ones it empties.
TInvarianteConciliacao SemCarregadores(db::Connection& AWeb) {
    TInvarianteConciliacao inv{"nenhuma coluna temporária de conversão sobrou", 0, {}};
    std::vector<std::string> sobras;
    // Only carriers marked droppedAtEnd count; the columns in kEsvaziadas are checked separately
    // below.
    for (const auto& carrier : LeftoverCarriers(TWebCatalog::Read(AWeb)))
        if (carrier.droppedAtEnd) sobras.push_back(carrier.Name());
    // These columns exist in the web schema, and a finished run must leave every value in them
    // null.
    constexpr std::pair<const char*, const char*> kEsvaziadas[] = {{"qor_unidades", "sigla_uni"},
                                                                   {"qor_domicilio", "inscriimobiliaria_dom"},
                                                                   {"qor_profissional", "matricula_prf"}};
    for (const auto& [tabela, coluna] : kEsvaziadas) {
        const std::int64_t n =
            Contar(AWeb, std::string("select count(*) from ") + tabela + " where " + coluna + " is not null");
        // Each table adds at most one entry, giving its count of filled rows.
        if (n)
            sobras.push_back(std::string(tabela) + "." + coluna + " preenchida em " + std::to_string(n) +
                             " registro(s)");
    }
    inv.violacoes = static_cast<std::int64_t>(sobras.size());
    inv.detalhe = Juntar(sobras);
    return inv;
}

TInvarianteConciliacao PessoasComFonetica(db::Connection& AWeb) {
    TInvarianteConciliacao inv{"toda pessoa convertida tem texto e códigos fonéticos", 0, {}};
    // Persons less those with text and codes: the code table has no index on
    // its person, so a per-person subquery would scan it once per person.
    inv.violacoes = Contar(AWeb,
                           "select (select count(*) from qor_pessoa where id_pes <> 1) - (select count(*) from "
                           "(select distinct fon.id_pes_fon from qor_pessoa_fonetico fon join qor_pessoa pes on "
                           "pes.id_pes = fon.id_pes_fon where pes.id_pes <> 1 and "
                           "coalesce(pes.nome_fonetico_pes, '') <> '')) from rdb$database");
    // Detail is set only on violation, so Texto prints no suffix when the condition holds.
    if (inv.violacoes) inv.detalhe = std::to_string(inv.violacoes) + " pessoa(s) sem texto ou sem códigos fonéticos";
    return inv;
}

TInvarianteConciliacao MembrosValidos(db::Connection& AWeb) {
    TInvarianteConciliacao inv{"todo membro de família aponta para uma pessoa e uma família existentes", 0, {}};
    // A member counts once even when both its person and its family are missing.
    inv.violacoes = Contar(AWeb,
                           "select count(*) from qor_familia_pessoa fpe where not exists (select 1 from "
                           "qor_pessoa pes where pes.id_pes = fpe.id_pes_fpe) or not exists (select 1 from "
                           "qor_familia fam where fam.id_fam = fpe.id_fam_fpe)");
    if (inv.violacoes) inv.detalhe = std::to_string(inv.violacoes) + " membro(s) sem pessoa ou sem família";
    return inv;
}

// Every file sits in an existing folder, and holds the content its stored
// hash and size describe (found by the files' record-by-record check).
TInvarianteConciliacao ArquivosIntegros(db::Connection& AFileServer, const TArquivosServidor& AServidor) {
    TInvarianteConciliacao inv{"todo arquivo está numa pasta existente e tem o tamanho e o MD5 do seu conteúdo", 0, {}};
    const std::int64_t semPasta =
        Contar(AFileServer,
               "select count(*) from gr_arquivos arq where not exists (select 1 from gr_pastas pas "
               "where pas.cod_pas = arq.cod_pas_arq)");
    // Sums rows without a folder and files whose content differs, so one file failing both checks
    // counts twice.
    inv.violacoes = semPasta + AServidor.divergentes;
    std::vector<std::string> partes;
    if (semPasta) partes.push_back(std::to_string(semPasta) + " arquivo(s) sem pasta");
    if (AServidor.divergentes)
        partes.push_back(std::to_string(AServidor.divergentes) +
                         " arquivo(s) com tamanho ou MD5 diferente do conteúdo (o primeiro: " + AServidor.primeiro +
                         ")");
    inv.detalhe = Juntar(partes);
    return inv;
}

// Catalogue names as the rest of the system writes them.
std::string Minusculas(std::string AText) {
    // Casting to unsigned char keeps tolower defined for bytes above 127.
    std::transform(AText.begin(), AText.end(), AText.begin(), [](unsigned char c) { return std::tolower(c); });
    return AText;
}

// Firebird's rdb$ catalog columns are fixed-width and come back space-padded, so trailing spaces
// are removed before the names are quoted.
std::string Aparado(std::string AText) {
    while (!AText.empty() && AText.back() == ' ') AText.pop_back();
    return AText;
}

// Each identity column, and each named sequence, stands at or past the
// highest key of its table: the next row the web system inserts gets a key
// no converted row holds.
void IdentidadesAcimaDasChaves(db::Connection& AConnection, const std::string& ABase,
                               const std::vector<std::array<std::string, 3>>& ASequencias,
                               std::vector<std::string>& AAbaixo) {
    // A local copy, so the named sequences and those found in the catalog are checked in one loop.
    std::vector<std::array<std::string, 3>> sequencias = ASequencias;
    const auto identidades =
        db::Select(AConnection,
                   db::ParseNamedParams(
                       "select rf.rdb$relation_name, rf.rdb$field_name, rf.rdb$generator_name from "
                       "rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                       "where rf.rdb$generator_name is not null and coalesce(r.rdb$system_flag, 0) = 0"),
                   {});
    for (const auto& row : identidades.rows)
        sequencias.push_back({Aparado(row[0].AsString()), Aparado(row[1].AsString()), Aparado(row[2].AsString())});
    for (const auto& [tabela, coluna, gerador] : sequencias) {
        // gen_id with step 0 reads the current value without advancing it.
        const std::int64_t atual = Contar(AConnection, "select gen_id(\"" + gerador + "\", 0) from rdb$database");
        // Only keys past the sequence are read: the key's index finds none
        // at once, where a max() would read the whole table.
        const auto maior = db::Select(AConnection,
                                      db::ParseNamedParams("select max(\"" + coluna + "\") from \"" + tabela +
                                                           "\" where \"" + coluna + "\" > " + std::to_string(atual)),
                                      {})
                               .rows.at(0)
                               .at(0);
        // Null means no key exceeds the sequence. Otherwise, for example, atual 100 and key 120
        // report "próximo 101, maior chave 120".
        if (maior.IsNull()) continue;
        AAbaixo.push_back(ABase + " " + Minusculas(tabela) + "." + Minusculas(coluna) + " (próximo " +
                          std::to_string(atual + 1) + ", maior chave " + std::to_string(maior.AsInt64()) + ")");
    }
}

TInvarianteConciliacao IdentidadesLivres(TProviderConnection& AProvider) {
    TInvarianteConciliacao inv{"as identidades estão acima das maiores chaves", 0, {}};
    std::vector<std::string> abaixo;
    IdentidadesAcimaDasChaves(AProvider.ConWeb, "web", {}, abaixo);
    // The file server's tables use named generators, not identity columns, so they are listed
    // here.
    IdentidadesAcimaDasChaves(
        AProvider.ConFileServer, "servidor de arquivos",
        {{"GR_ARQUIVOS", "COD_ARQ", "GEN_GR_ARQUIVOS"}, {"GR_PASTAS", "COD_PAS", "GEN_GR_PASTAS"}}, abaixo);
    IdentidadesAcimaDasChaves(AProvider.ConPapyrant, "fluxo de documentos", {}, abaixo);
    inv.violacoes = static_cast<std::int64_t>(abaixo.size());
    inv.detalhe = Juntar(abaixo);
    return inv;
}

std::string Numero(std::int64_t AValor) { return std::to_string(AValor); }

// The divergences each check shows in the report; the record keeps them all.
constexpr std::size_t kDivergenciasNoTexto = 10;

// An empty key prints as "-", as for the new users RegistrosSemOrigem-style entries that have no
// desktop side.
std::string TextoDivergencia(const TDivergencia& ADivergencia) {
    return ADivergencia.entidade + " desktop " + (ADivergencia.chaveDesktop.empty() ? "-" : ADivergencia.chaveDesktop) +
           ", web " + (ADivergencia.chaveWeb.empty() ? "-" : ADivergencia.chaveWeb) + ", " + ADivergencia.campo +
           ": desktop \"" + ADivergencia.valorDesktop + "\", web \"" + ADivergencia.valorWeb + "\"";
}

// The record-by-record checks after the files', in the report's order.
using TComparar = TComparacaoLinhas (*)(TContextoLinhas&);
// Index k of this array fills comparacoes[k + 1], because slot 0 is the files comparison.
constexpr TComparar kComparacoes[] = {
    &CompararPessoas,      &CompararPessoasDetalhes, &CompararPessoasFluxo,        &CompararUsuarios,
    &CompararFamilias,     &CompararDomicilios,      &CompararEnderecosDomicilios, &CompararProntuarios,
    &CompararAtendimentos, &CompararEncontros,       &CompararAgendamentos,        &CompararAcompanhamentos,
    &CompararCadastros,    &CompararLocais,          &CompararContratos,           &CompararBeneficios,
    &CompararProjetos,     &RegistrosSemOrigem};
// The checks that read the most, handed out first so that the readers end
// close together.
constexpr TComparar kLongas[] = {&CompararAtendimentos, &CompararPessoas, &CompararPessoasFluxo, &RegistrosSemOrigem};

}  // namespace

// For example, desktop 100 with rules -1×5 and +1×2 expects 97 on the web.
std::int64_t TEntidadeConciliada::Esperado() const {
    std::int64_t esperado = desktop;
    for (const auto& regra : regras) esperado += regra.sinal * regra.quantidade;
    return esperado;
}

// Approval needs every count explained, no condition violated and no record-by-record divergence.
bool TConciliacao::Aprovada() const {
    return std::all_of(entidades.begin(), entidades.end(), [](const auto& e) { return e.Explicada(); }) &&
           std::all_of(invariantes.begin(), invariantes.end(), [](const auto& i) { return i.violacoes == 0; }) &&
           std::all_of(comparacoes.begin(), comparacoes.end(), [](const auto& c) { return c.divergencias.empty(); });
}

// Lists the failures per kind in a fixed order, joined by "; ".
std::string TConciliacao::Veredito() const {
    std::vector<std::string> falhas;
    for (const auto& e : entidades)
        if (!e.Explicada()) falhas.push_back(e.nome);
    std::vector<std::string> violadas;
    for (const auto& i : invariantes)
        if (i.violacoes) violadas.push_back(i.nome);
    std::vector<std::string> divergentes;
    for (const auto& c : comparacoes)
        if (!c.divergencias.empty()) divergentes.push_back(c.nome);
    if (falhas.empty() && violadas.empty() && divergentes.empty()) return "Veredito: todas as diferenças explicadas";
    std::vector<std::string> partes;
    if (!falhas.empty()) partes.push_back("diferenças não explicadas em " + Juntar(falhas));
    if (!violadas.empty()) partes.push_back("condições violadas: " + Juntar(violadas));
    if (!divergentes.empty()) partes.push_back("divergências registro a registro em " + Juntar(divergentes));
    std::string text = "Veredito: ";
    for (std::size_t i = 0; i < partes.size(); ++i) text += (i ? "; " : "") + partes[i];
    return text;
}

std::string TConciliacao::Texto() const {
    std::string text = "Conciliação (desktop -> web)\n";
    for (const auto& e : entidades) {
        text += std::string(e.Explicada() ? "[ok]    " : "[FALHA] ") + e.nome + ": desktop " + Numero(e.desktop) +
                ", web " + Numero(e.web) + "\n";
        for (const auto& r : e.regras)
            text +=
                std::string("          ") + (r.sinal < 0 ? "- " : "+ ") + r.texto + ": " + Numero(r.quantidade) + "\n";
        // Shows the difference still unexplained: the web count minus the expected count.
        if (!e.Explicada())
            text += "          diferença sem explicação: " + Numero(e.web - e.Esperado()) + " (esperado " +
                    Numero(e.Esperado()) + ")\n";
    }
    text += "Condições da base convertida\n";
    for (const auto& i : invariantes)
        text += std::string(i.violacoes ? "[FALHA] " : "[ok]    ") + i.nome +
                (i.detalhe.empty() ? "" : ": " + i.detalhe) + "\n";
    text += "Registro a registro (desktop -> web pelo mapa da conversão)\n";
    for (const auto& c : comparacoes) {
        text += std::string(c.divergencias.empty() ? "[ok]    " : "[FALHA] ") + c.nome + ": " + Numero(c.comparados) +
                " registro(s) comparado(s)" +
                (c.divergencias.empty()
                     ? ""
                     : ", " + Numero(static_cast<std::int64_t>(c.divergencias.size())) + " divergência(s)") +
                "\n";
        // Only the first kDivergenciasNoTexto entries are printed; the rest are referred to the
        // type's CSV.
        for (std::size_t i = 0; i < std::min<std::size_t>(c.divergencias.size(), kDivergenciasNoTexto); ++i)
            text += "          " + TextoDivergencia(c.divergencias[i]) + "\n";
        if (c.divergencias.size() > kDivergenciasNoTexto)
            text += "          ... as demais em divergencias-" + c.tipo + ".csv\n";
    }
    return text + Veredito() + "\n";
}

// A spec's own desktop counter takes precedence over counting its SQL on its chosen base.
std::int64_t ContarNoDesktop(TContextoConciliacao& AContexto, const TEntidadeSpec& ASpec) {
    return ASpec.contarDesktop ? ASpec.contarDesktop(AContexto)
                               : Contar(Base(AContexto.provider, ASpec.baseDesktop), ASpec.desktop);
}

// A rule is applied one of three ways: its own counter, a key list, or a count statement. A
// key-list rule "select chave id from t" runs as "select id from t", and its count is the number
// of keys returned.
TRegraConciliacao AplicarRegra(TContextoConciliacao& AContexto, const TRegraEntidade& ARegra) {
    TRegraConciliacao aplicada{ARegra.texto, 0, ARegra.sinal, {}};
    if (ARegra.contar) {
        aplicada.quantidade = ARegra.contar(AContexto);
    } else if (const std::string_view sql = ARegra.sql; sql.starts_with(kListaDeChaves)) {
        aplicada.chaves =
            Chaves(Base(AContexto.provider, ARegra.base), "select " + std::string(sql.substr(kListaDeChaves.size())));
        aplicada.quantidade = static_cast<std::int64_t>(aplicada.chaves.size());
    } else {
        aplicada.quantidade = Contar(Base(AContexto.provider, ARegra.base), ARegra.sql);
    }
    return aplicada;
}

TConciliacao Conciliar(TProviderConnection& AProvider, const std::filesystem::path& AMapa, std::size_t ALeitores) {
    using Relogio = std::chrono::steady_clock;
    const auto desde = [](Relogio::time_point AInicio) {
        return std::chrono::duration<double>(Relogio::now() - AInicio).count();
    };
    TConciliacao conciliacao;
    const auto inicio = Relogio::now();
    // The map is read once, before the jobs start, and every job shares it read-only.
    const TMapaLido mapa(AMapa);
    conciliacao.tempos.emplace_back("mapa", desde(inicio));

    // Each part is a job: each entity's count, each record-by-record check,
    // the conditions but the files' one (which needs the files' check). A
    // reader takes the next job until none is left, on connections of its
    // own and with its own counting context; each job writes its own place
    // of the result, so the report keeps the order below whichever reader
    // made it.
    const auto& specs = EntidadesConciliadas();
    // The result vectors are pre-sized so each job assigns only its own index and needs no
    // locking.
    conciliacao.entidades.resize(specs.size());
    // The extra slot at the front holds the files comparison.
    conciliacao.comparacoes.resize(std::size(kComparacoes) + 1);
    TArquivosServidor servidor;
    std::vector<TTrabalhoLeitura> trabalhos;
    // The files comparison is queued first, and it also fills servidor for ArquivosIntegros.
    trabalhos.emplace_back([&](TContextoConciliacao& AContexto) {
        TContextoLinhas linhas{AContexto.provider, mapa};
        return (conciliacao.comparacoes.front() = CompararArquivos(linhas, servidor)).tipo;
    });
    // The first pass queues the long checks and the second queues the rest. Each check still
    // writes slot k + 1, so the report order is unaffected.
    for (const bool longas : {true, false})
        for (std::size_t k = 0; k < std::size(kComparacoes); ++k)
            if ((std::find(std::begin(kLongas), std::end(kLongas), kComparacoes[k]) != std::end(kLongas)) == longas)
                trabalhos.emplace_back([&, k](TContextoConciliacao& AContexto) {
                    TContextoLinhas linhas{AContexto.provider, mapa};
                    return (conciliacao.comparacoes[k + 1] = kComparacoes[k](linhas)).tipo;
                });
    for (std::size_t k = 0; k < specs.size(); ++k)
        trabalhos.emplace_back([&, k](TContextoConciliacao& AContexto) {
            return "contagem: " + (conciliacao.entidades[k] = ConciliarEntidade(AContexto, specs[k])).nome;
        });
    // Four conditions are queued together; the files condition is added after the readers finish.
    std::vector<TInvarianteConciliacao> condicoes(4);
    trabalhos.emplace_back([&](TContextoConciliacao& AContexto) {
        TProviderConnection& conexoes = AContexto.provider;
        condicoes[0] = SemCarregadores(conexoes.ConWeb);
        condicoes[1] = PessoasComFonetica(conexoes.ConWeb);
        condicoes[2] = MembrosValidos(conexoes.ConWeb);
        condicoes[3] = IdentidadesLivres(conexoes);
        return std::string("condições");
    });

    // Returns each job's label with its time, appended after the map's.
    const auto feitos = LerEmParalelo(AProvider, mapa, ALeitores, trabalhos);
    conciliacao.tempos.insert(conciliacao.tempos.end(), feitos.begin(), feitos.end());

    // Inserting at index 3 gives the report order: carriers, phonetics, members, files,
    // identities. This must come after LerEmParalelo, because servidor is only filled then.
    condicoes.insert(condicoes.begin() + 3, ArquivosIntegros(AProvider.ConFileServer, servidor));
    conciliacao.invariantes = std::move(condicoes);
    return conciliacao;
}

}  // namespace qor
