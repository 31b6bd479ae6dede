#pragma once
// After a run: what each entity counts on the desktop and on the web, every
// difference explained by the rule that made it, and the conditions every
// converted database must meet. Reads the databases; writes nothing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "data/provider_connection.h"
#include "reconciliation/comparacao_linhas.h"
#include "reconciliation/entidades_conciliacao.h"

namespace qor {

// One named reason why web and desktop counts differ: the rows it removed
// (sinal -1, records the run leaves out) or added (sinal +1, rows the run
// makes of its own).
struct TRegraConciliacao {
    std::string texto;
    std::int64_t quantidade = 0;
    int sinal = -1;
    // The desktop keys of the records it explains, for the rules that list
    // them (quantidade is then their number).
    std::vector<std::string> chaves;
};

struct TEntidadeConciliada {
    std::string nome;
    std::int64_t desktop = 0;
    std::int64_t web = 0;
    std::vector<TRegraConciliacao> regras;

    // The desktop count with every rule applied.
    std::int64_t Esperado() const;
    bool Explicada() const { return Esperado() == web; }
};

// The desktop side of an entity and one of its rules applied: one
// implementation for the reconciliation after a run and the diagnosis
// before it.
std::int64_t ContarNoDesktop(TContextoConciliacao& AContexto, const TEntidadeSpec& ASpec);
TRegraConciliacao AplicarRegra(TContextoConciliacao& AContexto, const TRegraEntidade& ARegra);

// A condition of a converted database; violacoes counts the rows breaking it.
struct TInvarianteConciliacao {
    std::string nome;
    std::int64_t violacoes = 0;
    std::string detalhe;  // what breaks it, when something does
};

struct TConciliacao {
    std::vector<TEntidadeConciliada> entidades;
    std::vector<TInvarianteConciliacao> invariantes;
    std::vector<TComparacaoLinhas> comparacoes;  // record by record, through the map
    // Seconds each part took (the map's reading, the counts, each
    // record-by-record check by its type, the conditions): where the time goes.
    std::vector<std::pair<std::string, double>> tempos;

    bool Aprovada() const;
    // The report as the operator reads it, ending with the verdict line.
    std::string Texto() const;
    // "todas as diferenças explicadas" or what is not.
    std::string Veredito() const;
};

// Reads the desktop, web, file-server and document-flow connections of the
// provider, which must be open, and the run's conversion map AMapa. With
// ALeitores above 1, the parts are read by as many readers at once, each
// reader past the first on connections of its own: they see what the
// databases committed, not the provider's open transactions.
TConciliacao Conciliar(TProviderConnection& AProvider, const std::filesystem::path& AMapa, std::size_t ALeitores = 1);
// The readers of a reconciliation after a run: one per core.
inline constexpr std::size_t kLeitoresConciliacao = 2;

}  // namespace qor
