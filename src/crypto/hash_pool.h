#pragma once
// Many bcrypt hashes of one password at once, on every core. A cost-12 hash
// takes a fraction of a second of one core, so a thousand users would keep a
// single thread busy for minutes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::crypto {

// AQuantidade hashes of APassword (TBCrypt::GenerateHash: version "2b", cost
// 12, a fresh salt each), made by AThreads threads (0: one per core). Slot i
// of the result is the hash of row i. AProgresso, when given, is called on
// the caller's thread with the number of hashes done, a few times a second
// and once at the end; an error it raises stops the threads after their
// current hash and is raised once they have. The first error of any hash is
// raised once every thread has stopped.
std::vector<std::string> GerarHashes(std::string_view APassword, std::size_t AQuantidade, unsigned AThreads = 0,
                                     const std::function<void(std::size_t)>& AProgresso = {});

}  // namespace qor::crypto
