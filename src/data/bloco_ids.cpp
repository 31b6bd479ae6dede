/*
 * Reserves identifiers by advancing a table column's generator by the block size in one call,
 * takes the value returned as the block's highest, and hands the ids out downward.
 */
#include "data/bloco_ids.h"

#include <limits>

#include <fmt/format.h>

#include "data/generator_factory.h"
#include "db/error.h"

namespace qor {
namespace {

// Negative sizes, or sizes too large for the generator's 32-bit step, raise a usage error.
std::int32_t Step(const std::string& ATabela, std::int64_t ATamanho) {
    if (ATamanho < 0 || ATamanho > std::numeric_limits<std::int32_t>::max())
        throw db::UsageError(fmt::format("Bloco de identificadores inválido para {}: {}", ATabela, ATamanho));
    return static_cast<std::int32_t>(ATamanho);
}

}  // namespace

TBlocoIds::TBlocoIds(db::Connection& AConnection, const std::string& ATabela, const std::string& AColuna,
                     std::int64_t ATamanho)
    : TBlocoIds(TGenIdFactory::GetInstance(&AConnection)
                    ->FindByColumn(ATabela, AColuna)
                    ->NextValue(Step(ATabela, ATamanho)),
                ATamanho) {}

std::int64_t TBlocoIds::Proximo() {
    if (FProximo < FMenor)
        throw db::UsageError(fmt::format("Bloco de identificadores esgotado (menor id {})", FMenor));
    // Highest 10 and size 3 return 10, 9, 8, then raise.
    return FProximo--;
}

}  // namespace qor
