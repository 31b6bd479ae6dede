/*
 * Builds the index in two passes. The first pass hashes each row's key into an open-addressing
 * table whose slots point at groups, counting the rows per group and noting each row's group. The
 * second pass lays out each group's rows as one contiguous run in FRows. Lookups compare the
 * stored key text after the tag, so two keys with equal tags are still told apart. Find on an
 * index never built returns kNone.
 */
#include "data/key_index.h"

#include <cstring>
#include <limits>

#include "db/error.h"

namespace qor {
namespace {

constexpr std::uint32_t kLimit = std::numeric_limits<std::uint32_t>::max();

// Keeps only the high 32 bits, leaving the low half of a slot for group + 1; a tag mismatch
// rejects most other keys without reading their text.
std::uint64_t Tag(std::uint64_t hash) { return hash & 0xFFFFFFFF00000000ull; }

}  // namespace

std::uint64_t TKeyIndex::Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

std::string_view TKeyIndex::KeyText(const Group& group) const {
    if (group.key_length <= kInline) return {group.key, group.key_length};
    return {FKeys.data() + group.key_at, group.key_length};
}

bool TKeyIndex::Holds(std::uint32_t group, std::string_view key) const {
    return group < FGroups.size() && KeyText(FGroups[group]) == key;
}

std::size_t TKeyIndex::Probe(std::uint64_t hash, std::string_view key) const {
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = hash & mask;
    // This loop ends because the load stays at most one half, so an empty slot is always reached.
    for (; FSlots[i]; i = (i + 1) & mask)
        if (Tag(FSlots[i]) == Tag(hash) && Holds(static_cast<std::uint32_t>(FSlots[i]) - 1, key)) break;
    return i;
}

void TKeyIndex::AddGroup(std::string_view key) {
    Group group{};
    group.key_length = static_cast<std::uint32_t>(key.size());
    if (key.size() <= kInline) {
        std::memcpy(group.key, key.data(), key.size());
    } else {
        if (FKeys.size() + key.size() >= kLimit) throw db::UsageError("Índice em memória: chaves longas demais");
        group.key_at = static_cast<std::uint32_t>(FKeys.size());
        FKeys.append(key);
    }
    FGroups.push_back(group);
}

void TKeyIndex::Grow() {
    FSlots.assign(FSlots.size() * 2, 0);
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t g = 0; g < FGroups.size(); ++g) {
        const std::uint64_t hash = Hash(KeyText(FGroups[g]));
        std::size_t i = hash & mask;
        while (FSlots[i]) i = (i + 1) & mask;
        // Group g is stored as g + 1 so that 0 can mark an empty slot; keys are not compared here
        // because each group's key is distinct.
        FSlots[i] = Tag(hash) | (g + 1);
    }
}

void TKeyIndex::Build(std::size_t row_count, const KeyOf& key_of) {
    if (row_count >= kLimit) throw db::UsageError("Índice em memória: linhas demais para indexar");
    FRowCount = row_count;
    FGroups.clear();
    FKeys.clear();
    FSlots.assign(8, 0);

    // Collect the distinct keys, counting their rows; each row remembers
    // its group.
    std::vector<std::uint32_t> group_of(row_count, kNone);
    std::string key;
    for (std::size_t row = 0; row < row_count; ++row) {
        key.clear();
        if (!key_of(row, key)) continue;
        const std::uint64_t hash = Hash(key);
        const std::size_t slot = Probe(hash, key);
        if (!FSlots[slot]) {
            AddGroup(key);
            // After AddGroup, FGroups.size() is the new group's number plus one, which is the slot
            // encoding.
            FSlots[slot] = Tag(hash) | FGroups.size();
        }
        const auto group = static_cast<std::uint32_t>(FSlots[slot]) - 1;
        ++FGroups[group].count;
        group_of[row] = group;
        // Growing only after this row's slot and group are recorded keeps them valid; with 8
        // slots, the fifth distinct key (5 * 2 > 8) doubles the table to 16.
        if (FGroups.size() * 2 > FSlots.size()) Grow();
    }

    // Row lists back to back, by group; rows enter their list in stored order.
    std::uint32_t total = 0;
    for (Group& g : FGroups) {
        g.first = total;
        total += g.count;
    }
    FRows.assign(total, 0);
    std::vector<std::uint32_t> filled(FGroups.size(), 0);
    for (std::size_t row = 0; row < row_count; ++row) {
        const std::uint32_t g = group_of[row];
        if (g != kNone) FRows[FGroups[g].first + filled[g]++] = static_cast<std::uint32_t>(row);
    }
}

std::uint32_t TKeyIndex::Find(std::string_view key) const {
    if (FSlots.empty()) return kNone;
    const std::uint64_t slot = FSlots[Probe(Hash(key), key)];
    return slot ? static_cast<std::uint32_t>(slot) - 1 : kNone;
}

std::uint32_t TKeyIndex::FindNear(std::uint32_t previous, std::string_view key) const {
    if (previous != kNone) {
        if (Holds(previous, key)) return previous;
        // A previous + 1 past the last group fails the bound check in Holds instead of reading
        // outside FGroups.
        if (Holds(previous + 1, key)) return previous + 1;
    }
    return Find(key);
}

}  // namespace qor
