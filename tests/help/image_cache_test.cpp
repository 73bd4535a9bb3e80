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

// Kept entries (the images on screen) never make room: a new entry goes in
// only beside them, within the count and the budget.
TEST(ImageCache, KeptEntriesStay) {
  const std::map<int, std::int64_t> costOf = {{1, 40}, {2, 40}, {3, 40}, {4, 10}, {5, 20}};
  Loads loads;
  ImageCache<FakeBitmap> cache(loads.loader(), 3, [&](const FakeBitmap& b) { return costOf.at(b.id); }, 100);
  struct Step {
    std::vector<std::int32_t> kept;
    int id;
    bool fits;                      // before it is asked for
    std::vector<std::int32_t> ids;  // head to tail afterwards
  } steps[] = {
      {{}, 1, true, {1}},
      {{1}, 2, true, {1, 2}},
      {{1, 2}, 3, false, {1, 2}},  // no room beside 1 and 2
      {{2}, 3, true, {2, 3}},      // 1, not kept, made room
      {{2, 3}, 4, true, {2, 3, 4}},
      {{2, 3, 4}, 5, false, {2, 3, 4}},  // the count is full of kept entries
      {{3}, 5, true, {3, 4, 5}},         // 2 made room for the count; 4 stays, within the budget
  };
  for (const Step& s : steps) {
    cache.Keep([&](std::int32_t id) { return std::find(s.kept.begin(), s.kept.end(), id) != s.kept.end(); });
    EXPECT_EQ(cache.Fits(costOf.at(s.id)), s.fits) << "step for " << s.id;
    if (s.fits) {
      EXPECT_EQ(cache.CachedImage(s.id)->id, s.id);
    }
    EXPECT_EQ(cache.Ids(), s.ids) << "after " << s.id;
    EXPECT_LE(cache.Total(), 100);
  }
  cache.Keep(nullptr);
  EXPECT_TRUE(cache.Fits(100));
}

}  // namespace
