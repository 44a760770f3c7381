/*
 * Checks StoreCache through a counting fake: CacheOf builds a StoreCache of FakeStore whose opener
 * counts every open in an Opens record and throws while Fail is set, so each test can tell how
 * often Get really opened a store. The three tests cover a file location giving one shared store
 * per location and channel, a PostgreSQL location handing out a fixed number of stores in turn,
 * and a failed open leaving nothing cached.
 */
#include "StoreCache.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

using namespace znp;
using report::StoreCache;
using storage::DatabaseLocation;

namespace {

struct FakeStore {
    explicit FakeStore(DatabaseLocation where) : Where(std::move(where)) {}
    DatabaseLocation Where;
};

struct Opens {
    int Count = 0;
    bool Fail = false;
};

// The opener captures opens by reference, so the Opens record must outlive the returned cache;
// postgresStores is how many stores the cache may keep for a PostgreSQL location.
StoreCache<FakeStore> CacheOf(std::size_t postgresStores, Opens& opens) {
    return StoreCache<FakeStore>(postgresStores, [&opens](const DatabaseLocation& where) {
        ++opens.Count;
        if (opens.Fail) throw std::runtime_error("cannot open " + where.Location);
        return std::make_shared<FakeStore>(where);
    });
}

const DatabaseLocation kFile{"/inst/kvtr42.db", "kv_jobs"};
const DatabaseLocation kOtherFile{"/other/kvtr42.db", "kv_jobs"};
const DatabaseLocation kPostgres{"postgresql://db/kv", "kv_jobs"};

TEST(StoreCache, OneStorePerFileOpenedOnceAndReopenedWhenTheLocationChanges) {
    Opens opens;
    auto cache = CacheOf(8, opens);
    const auto first = cache.Get(kFile);
    EXPECT_EQ(cache.Get(kFile), first) << "a file has one writer: every caller shares the store";
    EXPECT_EQ(opens.Count, 1);

    const auto other = cache.Get(kOtherFile);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->Where.Location, kOtherFile.Location);
    EXPECT_NE(cache.Get({kOtherFile.Location, "another_channel"}), other) << "the channel is part of the location";
    // Three opens: one for kFile, one for kOtherFile and one for kOtherFile under another channel,
    // since repeated Gets of kFile reused the first store.
    EXPECT_EQ(opens.Count, 3);
}

TEST(StoreCache, PostgresHandsOutItsStoresInTurn) {
    Opens opens;
    auto cache = CacheOf(3, opens);
    std::set<FakeStore*> seen;
    FakeStore* firstRound[3] = {};
    // Each of the first three Gets must return a new store (three distinct pointers), and the next
    // three must return them again in the same order without a further open.
    for (int i = 0; i < 3; ++i) seen.insert(firstRound[i] = cache.Get(kPostgres).get());
    EXPECT_EQ(seen.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.Get(kPostgres).get(), firstRound[i]) << "round " << i;
    EXPECT_EQ(opens.Count, 3);

    Opens single;
    auto one = CacheOf(1, single);
    EXPECT_EQ(one.Get(kPostgres), one.Get(kPostgres)) << "a cache of one store keeps one for PostgreSQL too";
}

TEST(StoreCache, AStoreThatFailsToOpenIsTriedAgain) {
    Opens opens;
    opens.Fail = true;
    auto cache = CacheOf(1, opens);
    EXPECT_THROW(cache.Get(kFile), std::runtime_error);
    opens.Fail = false;
    const auto store = cache.Get(kFile);
    ASSERT_TRUE(store);
    EXPECT_EQ(cache.Get(kFile), store);
    EXPECT_EQ(opens.Count, 2);
}

}  // namespace
