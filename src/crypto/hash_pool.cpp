/*
 * Fills a result vector of hashes with worker threads. Each worker takes the next free index from
 * a shared atomic counter. A mutex-guarded count of finished hashes and the first error are
 * reported to the calling thread through a condition variable, which it waits on in 200 ms slices
 * to call the progress callback. Setting the counter to AQuantidade makes every worker stop at its
 * next take.
 */
#include "crypto/hash_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "crypto/bcrypt.h"

namespace qor::crypto {

std::vector<std::string> GerarHashes(std::string_view APassword, std::size_t AQuantidade, unsigned AThreads,
                                     const std::function<void(std::size_t)>& AProgresso) {
    std::vector<std::string> hashes(AQuantidade);
    if (AQuantidade == 0) return hashes;
    const unsigned nucleos = AThreads ? AThreads : std::max(1u, std::thread::hardware_concurrency());
    // Never more threads than hashes: 3 hashes on 8 cores start 3 threads.
    const std::size_t threads = std::min<std::size_t>(nucleos, AQuantidade);

    std::atomic<std::size_t> proximo{0};
    std::mutex lock;
    std::condition_variable avancou;
    std::size_t feitos = 0;
    std::exception_ptr erro;
    const auto trabalhar = [&] {
        // The fetch-add gives each index to exactly one thread, and each thread writes only
        // hashes[i], so the slots need no lock.
        for (std::size_t i; (i = proximo++) < AQuantidade;) {
            std::exception_ptr falha;
            try {
                hashes[i] = TBCrypt::GenerateHash(APassword);
            } catch (...) {
                falha = std::current_exception();
                proximo = AQuantidade;  // the others stop at their next hash
            }
            {
                std::lock_guard guard(lock);
                if (falha && !erro) erro = falha;
                ++feitos;
            }
            avancou.notify_one();
        }
    };

    // Declared after the shared state that the workers capture by reference. If AProgresso throws,
    // unwinding destroys and joins these threads first, while that state still exists.
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(trabalhar);
    {
        std::unique_lock guard(lock);
        const auto terminou = [&] { return feitos == AQuantidade || erro; };
        for (bool fim = false; !fim;) {
            // wait_for returns the predicate's value even on timeout, so the loop ends as soon as
            // all hashes are done or an error is recorded. The callback still runs once on that
            // last pass.
            fim = avancou.wait_for(guard, std::chrono::milliseconds(200), terminou);
            if (AProgresso && !erro) {
                const std::size_t agora = feitos;
                guard.unlock();
                try {
                    AProgresso(agora);
                } catch (...) {
                    proximo = AQuantidade;  // a caller that gives up stops the pool at its next hash
                    throw;
                }
                guard.lock();
            }
        }
    }
    pool.clear();  // joins
    if (erro) std::rethrow_exception(erro);
    return hashes;
}

}  // namespace qor::crypto
