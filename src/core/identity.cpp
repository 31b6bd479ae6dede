/*
 * Restarts a table's identity column so its generator stands at the larger of the column's highest
 * key and a given minimum. It then reads the generator back, allowing for servers that read
 * "restart with N" one lower, and raises an error if the value still differs.
 */
#include "core/identity.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/generator_factory.h"
#include "core/query.h"
#include "db/error.h"

namespace qor {
namespace {

std::int64_t HighestKey(db::Connection& AConnection, const std::string& ATabela, const std::string& AColuna) {
    TQuery query(AConnection);
    query.Open(fmt::format("select cast(coalesce(max({}), 0) as bigint) as maior from {}", AColuna, ATabela));
    return query.FieldByName("maior").AsLargeInt();
}

void Restart(db::Connection& AConnection, const std::string& ATabela, const std::string& AColuna,
             std::int64_t AValor) {
    AConnection.ExecSQL(fmt::format("alter table {} alter column {} restart with {}", ATabela, AColuna, AValor));
}

}  // namespace

std::int64_t TIdentidade::ReiniciarAposMaior(db::Connection& AConnection, const std::string& ATabela,
                                             const std::string& AColuna, std::int64_t AMinimo) {
    // With a highest key of 40 and AMinimo 100, alvo is 100. An empty table reads as 0 through
    // coalesce, so alvo becomes AMinimo.
    const std::int64_t alvo = std::max(HighestKey(AConnection, ATabela, AColuna), AMinimo);
    auto gerador = TGenIdFactory::GetInstance(&AConnection)->FindByColumn(ATabela, AColuna);

    Restart(AConnection, ATabela, AColuna, alvo);
    std::int64_t atual = gerador->CurrentValue();
    // Servers that count "restart with N" as "the next value is N" leave
    // the generator one below: restart once more, one higher.
    if (atual == alvo - 1) {
        // With alvo 100, a server that reports 99 after the first restart gets "restart with 101",
        // which by the same reading leaves it at 100.
        Restart(AConnection, ATabela, AColuna, alvo + 1);
        atual = gerador->CurrentValue();
    }
    if (atual != alvo)
        throw db::UsageError(fmt::format(
            "A identidade de {}.{} não ficou em {} após o reinício (ficou em {}): o próximo registro colidiria",
            ATabela, AColuna, alvo, atual));
    return atual;
}

}  // namespace qor
