/*
 * Decides whether the last run on the configured web database can go on, and from which service.
 * VerificarRetomada runs its checks in a fixed order and returns at the first refusal. The record
 * must exist and must not have succeeded or stopped in preparation, and the chain of attempts it
 * continues must be complete. The configuration must match the record, limbo must be settled and
 * the carrier columns present. Converted tables must hold the rows the committed services left,
 * committed services must be the first ones of the list, and the seeded demand must exist. Only
 * then is the TRetomada handed back.
 */
#include "run/retomada.h"

#include <algorithm>
#include <map>

#include "data/web_catalog.h"
#include "run/blank_check.h"
#include "run/carriers.h"
#include "run/conversion_scripts.h"
#include "run/resolucao_limbo.h"
#include "run/web_targets.h"

namespace qor {
namespace {

// The closing advice for refusals that only a restore of the blank database can undo.
constexpr const char* kRestaurar =
    "restaure a base do QOR Web em branco a partir da sua cópia de segurança e inicie a conversão novamente";

std::string Juntar(const std::vector<std::string>& AItens, const char* ASeparador = ", ") {
    std::string texto;
    for (const auto& item : AItens) texto += (texto.empty() ? "" : ASeparador) + item;
    return texto;
}

// "a conversão iniciada em 2026-12-13 05:30:00 (conversao-20261213-053000)"
std::string ConversaoIniciada(const TEstadoConversao& AEstado) {
    // The first 19 characters of the ISO time keep the date and time to the second, as in the
    // example above.
    return "a conversão iniciada em " + AEstado.cabecalho.inicio.ToIso().substr(0, 19) + " (" +
           AEstado.pasta.filename().string() + ")";
}

// Why the run recorded in AEstado is not one to continue; none when it is.
std::optional<std::string> RecusaPeloResultado(const TEstadoConversao& AEstado) {
    if (AEstado.resultado == "sucesso") return ConversaoIniciada(AEstado) + " terminou: não há o que retomar.";
    // A run with a result at stage "preparacao" converted nothing, so it is sent back to recover
    // and run. A run with no result, or with any other stage, falls through as one to continue.
    if (AEstado.resultado && AEstado.etapa == "preparacao")
        return ConversaoIniciada(AEstado) +
               " parou na preparação, antes de converter qualquer registro: execute \"qor-conversor recover --config "
               "<arquivo>\" e inicie a conversão novamente com \"qor-conversor run\".";
    return std::nullopt;
}

// The services each attempt committed, from the first attempt on, with the
// first attempt's header; a refusal when a record of the chain is missing.
std::optional<std::string> LerTentativas(const std::filesystem::path& ARegistros, TRetomada& ARetomada,
                                         std::vector<TServicoConfirmado>& AConfirmados) {
    std::vector<TEstadoConversao> tentativas{ARetomada.anterior};
    // Each record's continua names the folder of the attempt it continues. So C continuing B
    // continuing A gives [C, B, A], and the loop stops at A, whose continua is empty.
    while (!tentativas.back().cabecalho.continua.empty()) {
        const std::string continua = tentativas.back().cabecalho.continua;
        auto estado = LerEstadoConversao(ARegistros / continua);
        if (!estado)
            return "o registro " + continua + ", que " + ConversaoIniciada(tentativas.back()) +
                   " continua, não está em " + ARegistros.string() +
                   ": rode \"qor-conversor resume\" na pasta que guarda os registros de todas as tentativas.";
        tentativas.push_back(std::move(*estado));
    }
    ARetomada.primeira = tentativas.back().cabecalho;
    // The first attempt's header also gets the name of its own folder.
    ARetomada.primeira.primeira = tentativas.back().pasta.filename().string();
    // Walked in reverse so that the committed services come in run order, first attempt first.
    for (auto tentativa = tentativas.rbegin(); tentativa != tentativas.rend(); ++tentativa)
        for (const auto& servico : tentativa->confirmados) AConfirmados.push_back(servico);
    return std::nullopt;
}

// The databases and the municipality the configuration names against the
// record's; empty when they are the same.
std::vector<std::string> Diferencas(TProviderConnection& AProvider, const TEstadoConversao& AEstado) {
    std::vector<std::string> diferencas;
    for (const db::Connection* conexao : std::as_const(AProvider).Conexoes()) {
        // A missing Database parameter compares as "". The comparison is by text only, so the same
        // database spelled another way counts as a difference.
        const std::string configurada = conexao->Params().Get("Database").value_or("");
        const std::string registrada = AEstado.Base(conexao->Role());
        if (configurada != registrada)
            diferencas.push_back("base " + conexao->Role() + ": o registro diz " + registrada +
                                 ", a configuração diz " + configurada);
    }
    if (AProvider.Municipio() != AEstado.cabecalho.municipio)
        diferencas.push_back("município: o registro diz " + std::to_string(AEstado.cabecalho.municipio) +
                             ", a configuração diz " + std::to_string(AProvider.Municipio()));
    return diferencas;
}

// The carriers the preparation adds that the web database lacks.
std::vector<std::string> CarregadoresAusentes(db::Connection& AWeb) {
    const TWebCatalog catalogo = TWebCatalog::Read(AWeb);
    std::vector<std::string> ausentes;
    for (const auto& carrier : TemporaryCarriers())
        if (!catalogo.HasColumn(carrier.table, carrier.column)) ausentes.push_back(carrier.Name());
    return ausentes;
}

// Each table the run fills whose rows differ from those the last committed
// service that fills it left there (none where no committed service does).
std::vector<std::string> TabelasAlteradas(TProviderConnection& AProvider, const std::vector<TServiceFactory>& AServices,
                                          const std::vector<TServicoConfirmado>& AConfirmados) {
    // Later services overwrite earlier ones, so each table expects the count of the last committed
    // service that filled it. If A left 10 rows in T and then B left 25, T must hold 25.
    std::map<std::string, std::pair<std::uint64_t, std::string>> esperadas;  // rows, service
    for (const auto& servico : AConfirmados)
        for (const auto& tabela : servico.linhas) esperadas[tabela.table] = {tabela.rows, servico.nome};
    const TWebCatalog catalogo = TWebCatalog::Read(AProvider.ConWeb);
    std::vector<std::string> alteradas;
    for (const auto& tabela : ConvertedRowTables(RunWebTargets(AProvider, AServices))) {
        // Tables absent from the web database are skipped, not reported.
        if (!catalogo.HasTable(tabela)) continue;
        const std::uint64_t linhas = CountRows(AProvider.ConWeb, tabela);
        const auto esperada = esperadas.find(tabela);
        // A table that no committed service fills must be empty.
        if (esperada == esperadas.end()) {
            if (linhas != 0)
                alteradas.push_back(tabela + " tem " + std::to_string(linhas) +
                                    " registro(s), e nenhum serviço confirmado grava nela");
        } else if (linhas != esperada->second.first) {
            alteradas.push_back(tabela + " tem " + std::to_string(linhas) + " registro(s), e o serviço " +
                                esperada->second.second + " a deixou com " + std::to_string(esperada->second.first));
        }
    }
    return alteradas;
}

// Where the run list goes on: the first service no attempt committed, once
// the committed ones are exactly the services before it; false when they
// are not.
bool PrimeiroServico(TProviderConnection& AProvider, const std::vector<TServiceFactory>& AServices,
                     TRetomada& ARetomada) {
    std::vector<std::string> nomes;
    // Each factory is called only to learn its service's name; the object is dropped right after.
    for (TServiceFactory criar : AServices) nomes.push_back(criar(AProvider)->GetNome());
    const auto& confirmados = ARetomada.confirmados;
    // The committed names must equal the first N names in order. With services [A,B,C], committed
    // [A,B] gives primeiro 2 and proximo "C", while [B] or [A,C] is refused.
    if (confirmados.size() > nomes.size() || !std::equal(confirmados.begin(), confirmados.end(), nomes.begin()))
        return false;
    ARetomada.primeiro = confirmados.size();
    // When every service committed, proximo stays empty, and TextoRetomavel then says only the
    // finishing scripts remain.
    if (ARetomada.primeiro < nomes.size()) ARetomada.proximo = nomes[ARetomada.primeiro];
    return true;
}

}  // namespace

std::string TextoRetomavel(const TRetomada& ARetomada) {
    // substr(2) drops the leading "a ", so the text reads "A conversão iniciada em ...".
    return "A " + ConversaoIniciada(ARetomada.anterior).substr(2) + " parou e pode ser retomada" +
           (ARetomada.proximo.empty() ? std::string(" (faltam os scripts de finalização)")
                                      : " a partir do serviço " + ARetomada.proximo) +
           ": corrija o que a fez parar e execute \"qor-conversor resume --config <arquivo>\". Para abandoná-la, "
           "execute \"qor-conversor recover --config <arquivo>\" e restaure a base do QOR Web em branco a partir da "
           "sua cópia de segurança.";
}

TVerificacaoRetomada VerificarRetomada(TProviderConnection& AProvider, const std::vector<TServiceFactory>& AServices,
                                       const std::filesystem::path& ARegistros) {
    TVerificacaoRetomada verificacao;
    // Each refusal returns the verification as it stands, so limbo text already set stays with it.
    const auto recusar = [&](const std::string& AMotivo) {
        verificacao.recusa = "A conversão não pode ser retomada: " + AMotivo;
        return verificacao;
    };
    const std::string web = AProvider.ConWeb.Params().Get("Database").value_or("");
    // The last run is looked up under the web database name exactly as configured.
    auto anterior = UltimaConversao(ARegistros, web);
    if (!anterior)
        return recusar("nenhum registro de conversão da base web " + web + " foi encontrado em " + ARegistros.string() +
                       ". Rode \"qor-conversor resume\" na pasta em que a conversão foi rodada (a que tem as pastas "
                       "conversao-<início>).");
    if (const auto recusa = RecusaPeloResultado(*anterior)) return recusar(*recusa);

    // The fields beyond the previous state are filled by the steps below: primeira by
    // LerTentativas, confirmados after the table check, primeiro and proximo by PrimeiroServico,
    // and demanda at the end.
    TRetomada retomada{std::move(*anterior), {}, {}, 0, {}, 0};
    std::vector<TServicoConfirmado> confirmados;
    if (const auto recusa = LerTentativas(ARegistros, retomada, confirmados)) return recusar(*recusa);
    if (const auto diferencas = Diferencas(AProvider, retomada.anterior); !diferencas.empty())
        return recusar("a configuração não é a da conversão que ela continuaria (" +
                       retomada.anterior.pasta.filename().string() + "): " + Juntar(diferencas, "; ") +
                       ". Use a configuração daquela conversão, com as mesmas cinco bases e o mesmo município.");

    // Parts left prepared would hold rows the counts below cannot see.
    const auto conexoes = AProvider.Conexoes();
    const TResolucaoLimbo limbo = ResolverLimbo({conexoes.begin(), conexoes.end()}, ARegistros);
    // The limbo text is kept even when the check goes on to refuse, so the operator sees what was
    // settled.
    verificacao.limbo = limbo.Texto();
    if (!limbo.Resolvida())
        return recusar(
            "há transações em limbo desta conversão que não puderam ser resolvidas (acima). Resolva-as "
            "e tente de novo.");

    if (const auto ausentes = CarregadoresAusentes(AProvider.ConWeb); !ausentes.empty())
        return recusar("faltam na base web colunas temporárias que a preparação acrescentou: " + Juntar(ausentes) +
                       ". Elas levam os códigos do desktop aos serviços seguintes e só são removidas quando a "
                       "conversão é abandonada (\"qor-conversor recover\"): " +
                       kRestaurar + ".");
    if (const auto alteradas = TabelasAlteradas(AProvider, AServices, confirmados); !alteradas.empty())
        return recusar("a base do QOR Web não está como " + ConversaoIniciada(retomada.anterior) +
                       " a deixou: " + Juntar(alteradas, "; ") +
                       ". Um serviço confirmado não roda de novo: desfaça essas alterações, ou " + kRestaurar + ".");
    // The names are copied only once the tables show those services' rows are still there.
    for (const auto& servico : confirmados) retomada.confirmados.push_back(servico.nome);
    if (!PrimeiroServico(AProvider, AServices, retomada))
        return recusar("os serviços confirmados (" + Juntar(retomada.confirmados) +
                       ") não são os primeiros da lista de serviços desta versão do conversor: retome com a versão "
                       "que fez a conversão.");
    // A missing demand refuses the resumption; a found one is kept in the TRetomada that is
    // returned.
    const auto demanda = DemandaSemeada(AProvider.ConWeb);
    if (!demanda)
        return recusar("a demanda \"Encaminhamento\" que a preparação gravou não está na base web: " +
                       std::string(kRestaurar) + ".");
    retomada.demanda = *demanda;
    verificacao.retomada = std::move(retomada);
    return verificacao;
}

}  // namespace qor
