#pragma once
// What the reconciliation's counts across two databases read, read once per
// reconciliation: no statement joins two databases, so one side's keys are
// loaded into a hash set and the other side is read against it.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

#include "data/provider_connection.h"
#include "reconciliation/mapa_lido.h"

namespace qor {

using TIdsConciliacao = std::unordered_set<std::int64_t>;

// The files the web's owners reach through their folders (a folder counts
// for its owner only when it is registered for that kind of owner).
struct TArquivosWeb {
    std::int64_t anexosPessoas = 0;  // in the persons' folders, profile photos left out
    std::int64_t fotosPessoas = 0;   // the files the persons' profile photos point at
    std::int64_t anexosFamilias = 0;
    std::int64_t anexosAtendimentosIndividuais = 0;  // attendances and visits
    std::int64_t fotosAtendimentosColetivos = 0;
};

class TContextoConciliacao {
public:
    TContextoConciliacao(TProviderConnection& AProvider, const TMapaLido& AMapa) : provider(AProvider), mapa(AMapa) {}

    TProviderConnection& provider;
    const TMapaLido& mapa;

    const TIdsConciliacao& PessoasDesktop();
    // Desktop attachments whose content the photos database holds.
    const TIdsConciliacao& AnexosComConteudo();
    const TArquivosWeb& ArquivosWeb();

    // Of the attachment ids ASql reads from the desktop, those whose content
    // the photos database lacks.
    std::int64_t AnexosSemConteudo(const char* ASql);

private:
    std::optional<TIdsConciliacao> FPessoasDesktop;
    std::optional<TIdsConciliacao> FAnexosComConteudo;
    std::optional<TArquivosWeb> FArquivosWeb;
};

// The first column of every row ASql reads, as a set.
TIdsConciliacao IdsConciliacao(db::Connection& AConnection, const std::string& ASql);

}  // namespace qor
