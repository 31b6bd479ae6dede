#include <gtest/gtest.h>

#include <set>
#include <string>

#include "crypto/bcrypt.h"
#include "crypto/hash_pool.h"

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

}  // namespace
}  // namespace qor::crypto
