#pragma once

// The decoded images of one help file, kept so that scrolling and
// repainting a page does not decode them again. Up to `capacity` entries,
// ordered from the head (used longest ago) to the tail (used or added
// last). When the cache is full, a new image replaces the entry at position
// `capacity` from the head, that is the tail: the entry used last. The
// entries that have sat longest at the head stay, so a page that cycles
// through more images than the cache holds keeps most of them.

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

  explicit ImageCache(Loader loader, int capacity = 10) : loader_(std::move(loader)), capacity_(capacity) {}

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
      auto victim = entries_.begin();
      std::advance(victim, capacity_ - 1);
      entries_.erase(victim);
    }
    entries_.push_back(Entry{std::move(bitmap), imageId});
    return entries_.back().bitmap.get();
  }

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
  };
  Loader loader_;
  int capacity_;
  std::list<Entry> entries_;
};
