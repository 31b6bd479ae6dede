/*
 * Holds the parts every conversion service shares: the throttled progress report, opening a query
 * with the run's day bound, and turning a module name into a display name. ReplaceAll supports
 * NomeDoModulo.
 */
#include "services/service.h"

namespace qor {
namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // matched again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

TServiceBase::TServiceBase(TProviderConnection& AProvider, std::string AModule)
    : FProvider(AProvider), FModulo(std::move(AModule)) {}

void TServiceBase::ReportarProgresso(std::size_t ADone, std::size_t ATotal) {
    if (!FProgresso) return;
    constexpr auto kIntervalo = std::chrono::milliseconds(200);
    const auto agora = std::chrono::steady_clock::now();
    // Reports are throttled to one per 200 ms, but a call with ADone equal to or past ATotal
    // always passes.
    if (ADone < ATotal && agora - FUltimoProgresso < kIntervalo) return;
    FUltimoProgresso = agora;
    FProgresso(ADone, ATotal);
}

TQuery& TServiceBase::AbrirNoDiaDaConversao(IDataSetFactory& AFabrica, const std::string& ASQL) {
    TQuery& query = AFabrica.NewQuery();
    query.SetSQL(ASQL);
    if (query.HasParam("dia_da_conversao")) query.ParamByName("dia_da_conversao").SetAsDate(FProvider.DiaDaConversao());
    query.Open();
    return query;
}

std::string TServiceBase::NomeDoModulo(const std::string& AModule) {
    std::string nome = AModule;
    // The prefix goes first so that its dot is not turned into a space.
    ReplaceAll(nome, "Services.", "");
    ReplaceAll(nome, ".", " ");
    return nome;
}

}  // namespace qor
