#include "data/identidade.h"

#include <algorithm>

#include <fmt/format.h>

#include "data/generator_factory.h"
#include "data/query.h"
#include "db/error.h"

namespace qor {
namespace {

// The larger of AMinimo and the table's highest key. Only keys from AMinimo
// up can be larger, so only they are read: through the key's index that is a
// few rows, where the highest key of the whole table would be a read of every
// row (the server's indexes run upward only).
std::int64_t Alvo(db::Connection& AConnection, const std::string& ATabela, const std::string& AColuna,
                  std::int64_t AMinimo) {
    TQuery query(AConnection);
    query.SetSQL(fmt::format("select cast(max({0}) as bigint) as maior from {1} where {0} >= :minimo", AColuna, ATabela));
    query.ParamByName("minimo").SetAsInteger(AMinimo);
    query.Open();
    const TField maior = query.FieldByName("maior");
    return maior.IsNull() ? AMinimo : std::max(maior.AsLargeInt(), AMinimo);
}

void Restart(db::Connection& AConnection, const std::string& ATabela, const std::string& AColuna,
             std::int64_t AValor) {
    AConnection.ExecSQL(fmt::format("alter table {} alter column {} restart with {}", ATabela, AColuna, AValor));
}

}  // namespace

std::int64_t TIdentidade::ReiniciarAposMaior(db::Connection& AConnection, const std::string& ATabela,
                                             const std::string& AColuna, std::int64_t AMinimo) {
    const std::int64_t alvo = Alvo(AConnection, ATabela, AColuna, AMinimo);
    auto gerador = TGenIdFactory::GetInstance(&AConnection)->FindByColumn(ATabela, AColuna);

    Restart(AConnection, ATabela, AColuna, alvo);
    std::int64_t atual = gerador->CurrentValue();
    // Servers that count "restart with N" as "the next value is N" leave
    // the generator one below: restart once more, one higher.
    if (atual == alvo - 1) {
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
