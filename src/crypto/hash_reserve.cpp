/*
 * Makes hashes of one password on a single low-priority thread, which pushes each hash into
 * FProntos under FLock. Retirar asks the thread to stop, marks the reserve as spent and takes the
 * ready hashes. From then on both the worker and Guardar drop whatever they would add. The jthread
 * member stops and joins on destruction.
 */
#include "crypto/hash_reserve.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "crypto/bcrypt.h"

namespace qor::crypto {

TReservaDeHashes::TReservaDeHashes(std::string APassword) : FSenha(std::move(APassword)) {}

void TReservaDeHashes::Produzir(std::size_t AQuantidade) {
    if (FThread.joinable()) throw std::logic_error("the reserve of hashes is already being made");
    if (AQuantidade == 0) return;
    FThread = std::jthread([this, AQuantidade](std::stop_token APare) { Trabalhar(APare, AQuantidade); });
}

void TReservaDeHashes::Trabalhar(std::stop_token APare, std::size_t AQuantidade) {
    // Only the time no other thread of the machine wants; failing that, as usual.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    for (std::size_t feitos = 0; feitos < AQuantidade && !APare.stop_requested(); ++feitos) {
        std::string hash;
        try {
            hash = TBCrypt::GenerateHash(FSenha);
        } catch (...) {
            return;
        }
        std::lock_guard guard(FLock);
        // A hash finished after Retirar is dropped, so no hash goes into the reserve after the
        // hand-out.
        if (FRetirada) return;
        FProntos.push_back(std::move(hash));
    }
}

void TReservaDeHashes::Guardar(std::string AHash) {
    std::lock_guard guard(FLock);
    if (!FRetirada) FProntos.push_back(std::move(AHash));
}

std::size_t TReservaDeHashes::Prontos() const {
    std::lock_guard guard(FLock);
    return FProntos.size();
}

std::vector<std::string> TReservaDeHashes::Retirar(std::size_t AQuantidade) {
    // The stop is requested before taking the lock, so the worker is not blocked on FLock while
    // asked to stop. It sees FRetirada or the stop at its next check.
    FThread.request_stop();
    std::lock_guard guard(FLock);
    FRetirada = true;
    std::vector<std::string> hashes = std::move(FProntos);
    FProntos.clear();
    // resize only shrinks here: asking for 10 with 4 ready returns 4.
    hashes.resize(std::min(hashes.size(), AQuantidade));
    return hashes;
}

}  // namespace qor::crypto
