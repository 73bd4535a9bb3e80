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
    if (static_cast<int>(entries_.size()) >= capacity_ && !entries_.empty()) {
      total_ -= entries_.front().cost;
      entries_.pop_front();
    }
    const std::int64_t cost = cost_ ? cost_(*bitmap) : 0;
    MakeRoom(cost);
    total_ += cost;
    entries_.push_back(Entry{std::move(bitmap), imageId, cost});
    // An entry makes way before each new one.
    assert(static_cast<int>(entries_.size()) <= std::max(capacity_, 1));
    return entries_.back().bitmap.get();
  }

  /// Drops entries, from the head, until one more of `cost` fits the
  /// budget. A loader calls it before it makes a costly bitmap, so that the
  /// old entries are gone before the new one exists.
  void MakeRoom(std::int64_t cost) {
    if (budget_ <= 0) return;
    while (!entries_.empty() && total_ + cost > budget_) {
      total_ -= entries_.front().cost;
      entries_.pop_front();
    }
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
};
