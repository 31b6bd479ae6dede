#pragma once
// A block of identifiers reserved from a generator in one step and handed
// out from the highest down: the first row gets the highest id of the block.

#include <cstdint>
#include <string>

#include "db/connection.h"

namespace qor {

class TBlocoIds {
public:
    // Reserves ATamanho identifiers (0 reserves none) from the generator of
    // ATabela.AColuna on the connection.
    TBlocoIds(db::Connection& AConnection, const std::string& ATabela, const std::string& AColuna,
              std::int64_t ATamanho);
    // A block whose highest identifier is already known.
    TBlocoIds(std::int64_t AMaior, std::int64_t ATamanho) : FProximo(AMaior), FMenor(AMaior - ATamanho + 1) {}

    // The next identifier, counting down; raises when the block is used up.
    std::int64_t Proximo();
    std::int64_t Restantes() const { return FProximo - FMenor + 1; }
    // The lowest identifier of the block, for callers that count up from it
    // (the ids one-by-one reservations would have given, in the same order).
    std::int64_t Menor() const { return FMenor; }

private:
    std::int64_t FProximo;
    std::int64_t FMenor;
};

}  // namespace qor
