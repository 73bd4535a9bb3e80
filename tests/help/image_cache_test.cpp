#include "help/image_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

// A stand-in bitmap that knows its id and counts how many are alive.
struct FakeBitmap {
  explicit FakeBitmap(int id, int& alive) : id(id), alive(alive) { ++alive; }
  ~FakeBitmap() { --alive; }
  int id;
  int& alive;
};

struct Loads {
  std::map<int, int> count;
  int alive = 0;
  ImageCache<FakeBitmap>::Loader loader() {
    return [this](std::int32_t id) {
      ++count[id];
      return std::make_unique<FakeBitmap>(id, alive);
    };
  }
};

TEST(ImageCache, FillsThenReplacesTheEntryUsedLongestAgo) {
  Loads loads;
  {
    ImageCache<FakeBitmap> cache(loads.loader(), 10);
    for (int id = 1; id <= 11; ++id) EXPECT_EQ(cache.CachedImage(id)->id, id);
    // The eleventh image replaced the first, the one used longest ago.
    EXPECT_EQ(cache.Ids(), (std::vector<std::int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(loads.alive, 10);

    // A hit moves the entry to the tail without loading again...
    EXPECT_EQ(cache.CachedImage(2)->id, 2);
    EXPECT_EQ(loads.count[2], 1);
    EXPECT_EQ(cache.Ids(), (std::vector<std::int32_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 2}));
    // ...so the next new image replaces the one after it.
    EXPECT_EQ(cache.CachedImage(12)->id, 12);
    EXPECT_EQ(cache.Ids(), (std::vector<std::int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 2, 12}));
    EXPECT_TRUE(cache.Holds(2));
    EXPECT_FALSE(cache.Holds(3));
    EXPECT_EQ(cache.CachedImage(3)->id, 3);
    EXPECT_EQ(loads.count[3], 2);
    EXPECT_EQ(loads.count[2], 1);
    EXPECT_EQ(cache.Count(), 10);
    EXPECT_EQ(loads.alive, 10);
  }
  EXPECT_EQ(loads.alive, 0);  // the cache deletes every bitmap it holds
}

TEST(ImageCache, CachesWhatTheLoaderGivesAndNothingElse) {
  int calls = 0;
  ImageCache<int> cache([&](std::int32_t id) -> std::unique_ptr<int> {
    ++calls;
    return id < 0 ? nullptr : std::make_unique<int>(id * 2);
  });
  EXPECT_EQ(*cache.CachedImage(4), 8);
  EXPECT_EQ(*cache.CachedImage(4), 8);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(cache.CachedImage(-1), nullptr);
  EXPECT_EQ(cache.Count(), 1);
}

// Costly bitmaps (an X server holds them): the entries never cost more than
// the budget together; room is made from the head, as for the count.
TEST(ImageCache, EntriesStayWithinTheBudget) {
  const std::map<int, std::int64_t> costOf = {{1, 40}, {2, 40}, {3, 40}, {4, 30}, {5, 100}, {6, 5}};
  Loads loads;
  std::int64_t peak = 0;  // the largest cost alive at once, the new bitmap included
  std::int64_t alive = 0;
  std::unique_ptr<ImageCache<FakeBitmap>> cache;
  cache = std::make_unique<ImageCache<FakeBitmap>>(
      [&](std::int32_t id) {
        cache->MakeRoom(costOf.at(id));  // before the bitmap exists
        alive = cache->Total() + costOf.at(id);
        peak = std::max(peak, alive);
        return loads.loader()(id);
      },
      10, [&](const FakeBitmap& b) { return costOf.at(b.id); }, 100);
  struct Step {
    int id;
    std::vector<std::int32_t> ids;  // head to tail afterwards
    std::int64_t total;
  } steps[] = {
      {1, {1}, 40},    {2, {1, 2}, 80}, {3, {2, 3}, 80},  // 1, the head, made room for 3
      {2, {3, 2}, 80},                                      // a hit
      {4, {2, 4}, 70},                                      // 3, now the head, made room
      {5, {5}, 100},                                        // as costly as the budget: alone
      {6, {6}, 5},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(cache->CachedImage(s.id)->id, s.id);
    EXPECT_EQ(cache->Ids(), s.ids) << "after " << s.id;
    EXPECT_EQ(cache->Total(), s.total) << "after " << s.id;
    EXPECT_EQ(loads.alive, static_cast<int>(s.ids.size()));
  }
  EXPECT_LE(peak, 100);
  EXPECT_EQ(loads.count[2], 1);
}

}  // namespace
