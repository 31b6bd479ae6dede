#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "crypto/bcrypt.h"
#include "crypto/hash_pool.h"
#include "crypto/hash_reserve.h"

namespace qor::crypto {
namespace {

TEST(HashPool, EverySlotAFreshHashOfThePassword) {
    std::vector<std::size_t> progress;
    const auto hashes = GerarHashes("KUW@580", 5, 3, [&](std::size_t done) { progress.push_back(done); });
    ASSERT_EQ(hashes.size(), 5u);
    for (const auto& hash : hashes) {
        EXPECT_EQ(hash.substr(0, 7), "$2b$12$");
        EXPECT_TRUE(TBCrypt::CompareHash("KUW@580", hash));
    }
    EXPECT_EQ(std::set<std::string>(hashes.begin(), hashes.end()).size(), 5u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 5u);
}

TEST(HashPool, NothingToHash) {
    bool called = false;
    EXPECT_TRUE(GerarHashes("x", 0, 0, [&](std::size_t) { called = true; }).empty());
    EXPECT_FALSE(called);
}

TEST(HashReserve, HandsOutTheHashesMadeAheadEachOnce) {
    TReservaDeHashes reserve("KUW@580");
    reserve.Produzir(1);
    // The background thread runs on time nothing else wants: wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (reserve.Prontos() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(reserve.Prontos(), 1u);
    reserve.Guardar("made elsewhere");
    reserve.Guardar("one too many");

    const auto hashes = reserve.Retirar(2);
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[0].substr(0, 7), "$2b$12$");
    EXPECT_TRUE(TBCrypt::CompareHash("KUW@580", hashes[0]));
    EXPECT_EQ(hashes[1], "made elsewhere");
    // Spent: what was left is dropped and nothing more is kept.
    reserve.Guardar("late");
    EXPECT_EQ(reserve.Prontos(), 0u);
    EXPECT_TRUE(reserve.Retirar(5).empty());
}

TEST(HashReserve, DestroyedWhileHashingStopsAfterTheHashUnderWay) {
    const auto start = std::chrono::steady_clock::now();
    {
        TReservaDeHashes reserve("KUW@580");
        reserve.Produzir(1000);  // minutes of one core
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A fraction of a second for the hash under way; generous for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace qor::crypto
