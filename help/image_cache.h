#pragma once

// The decoded images of one help file, kept so that scrolling and
// repainting a page does not decode them again. Up to `capacity` entries,
// ordered from the head (used longest ago) to the tail (used or added
// last). When the cache is full, a new image replaces the entry at the
// head: the one used longest ago.
//
// The cache can also be given a budget: a cost for each bitmap (for X
// pixmaps, their pixels) and a total that the entries never exceed. To make
// room, entries go in the same order, from the head.
//
// Entries the caller marks as kept (the images on screen) are never dropped
// to make room: a new image that does not fit beside them is not loaded.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

template <class Bitmap>
class ImageCache {
 public:
  /// Makes the bitmap of an image id (the caller's stand-in for an image
  /// that cannot be read included).
  using Loader = std::function<std::unique_ptr<Bitmap>(std::int32_t imageId)>;

  /// The cost of a bitmap held in the cache.
  using Cost = std::function<std::int64_t(const Bitmap&)>;

  explicit ImageCache(Loader loader, int capacity = 10, Cost cost = nullptr, std::int64_t budget = 0)
      : loader_(std::move(loader)), capacity_(capacity), cost_(std::move(cost)), budget_(budget) {}

  /// The bitmap of `imageId`, owned by the cache: valid until the next call
  /// or the cache's end. nullptr only when the loader gives nothing.
  Bitmap* CachedImage(std::int32_t imageId) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->id == imageId) {
        entries_.splice(entries_.end(), entries_, it);
        return entries_.back().bitmap.get();
      }
    std::unique_ptr<Bitmap> bitmap = loader_(imageId);
    if (!bitmap) return nullptr;
    const std::int64_t cost = cost_ ? cost_(*bitmap) : 0;
    DropUntil([&] { return static_cast<int>(entries_.size()) < capacity_ && (budget_ <= 0 || total_ + cost <= budget_); });
    // The list node before the count: memory that runs out here leaves the
    // total as it was.
    entries_.push_back(Entry{std::move(bitmap), imageId, cost});
    total_ += cost;
    // An entry makes way before each new one, unless all that is held is kept.
    assert(static_cast<int>(entries_.size()) <= std::max(capacity_, 1) || kept_);
    return entries_.back().bitmap.get();
  }

  /// Drops entries, from the head, until one more of `cost` fits the
  /// budget. A loader calls it before it makes a costly bitmap, so that the
  /// old entries are gone before the new one exists.
  void MakeRoom(std::int64_t cost) {
    if (budget_ <= 0) return;
    DropUntil([&] { return total_ + cost <= budget_; });
  }

  /// Marks the entries that making room leaves alone; null keeps none.
  void Keep(std::function<bool(std::int32_t imageId)> kept) { kept_ = std::move(kept); }

  /// Whether one more entry of `cost` fits beside the kept entries, within
  /// the count and the budget.
  bool Fits(std::int64_t cost) const {
    int count = 0;
    std::int64_t total = 0;
    for (const auto& e : entries_)
      if (kept_ && kept_(e.id)) {
        ++count;
        total += e.cost;
      }
    return count < std::max(capacity_, 1) && (budget_ <= 0 || total + cost <= budget_);
  }

  /// Whether `imageId` is held, without using it.
  bool Holds(std::int32_t imageId) const {
    for (const auto& e : entries_)
      if (e.id == imageId) return true;
    return false;
  }

  /// The summed cost of the entries.
  std::int64_t Total() const { return total_; }

  int Count() const { return static_cast<int>(entries_.size()); }
  /// The cached ids from head to tail.
  std::vector<std::int32_t> Ids() const {
    std::vector<std::int32_t> ids;
    for (const auto& e : entries_) ids.push_back(e.id);
    return ids;
  }

 private:
  // Drops the entries that are not kept, from the head, until `enough`.
  template <class Enough>
  void DropUntil(Enough enough) {
    for (auto it = entries_.begin(); it != entries_.end() && !enough();) {
      if (kept_ && kept_(it->id)) {
        ++it;
        continue;
      }
      total_ -= it->cost;
      it = entries_.erase(it);
    }
  }

  struct Entry {
    std::unique_ptr<Bitmap> bitmap;
    std::int32_t id;
    std::int64_t cost;
  };
  Loader loader_;
  int capacity_;
  Cost cost_;
  std::int64_t budget_;
  std::int64_t total_ = 0;
  std::list<Entry> entries_;
  std::function<bool(std::int32_t)> kept_;
};
