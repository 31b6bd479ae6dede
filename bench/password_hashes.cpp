// Cost-12 bcrypt hashes of the initial password, as the flow-users service
// makes them: on one thread, then on the pool (one thread per core). Prints
// hashes per second for each and, last, how many times faster the pool is.
//
//   password_hashes [count]   (default 24)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "crypto/hash_pool.h"

namespace {

double HashesPerSecond(std::size_t count, unsigned threads) {
    const auto start = std::chrono::steady_clock::now();
    const auto hashes = qor::crypto::GerarHashes("KUW@580", count, threads);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(hashes.size()) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 24;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double one = HashesPerSecond(count, 1);
    const double pool = HashesPerSecond(count, 0);
    std::printf("one thread: %.2f hashes/s\n", one);
    std::printf("pool (%u threads): %.2f hashes/s\n", cores, pool);
    std::printf("speed-up: %.2f (cores: %u)\n", pool / one, cores);
    return 0;
}
