#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

// The viewer's growable array: touching index i grows it to
// max(slots + increment, i + 1) slots filled with copies of the default
// element; slots never go away. When the store cannot grow, or the index is
// negative, the access yields a scratch element reset from the default, so a
// write through a failed access is lost but can never change what later
// growth copies into new slots.
//
// Slots that were never touched hold the default and take no memory: only
// the slots up to the highest one touched are stored, so that a page of many
// lines, each with room for 30 segments, costs memory for the segments it
// has.
template <class T>
class GrowableArray {
 public:
  explicit GrowableArray(int32_t increment, const T& defaultElement = T())
      : increment_(increment < 1 ? 1 : increment), default_(defaultElement) {}

  // Copies hold the same slots and default; a scratch element is never
  // shared.
  GrowableArray(const GrowableArray& o)
      : store_(o.store_), slots_(o.slots_), increment_(o.increment_), default_(o.default_) {}
  GrowableArray& operator=(const GrowableArray& o) {
    if (this != &o) {
      store_ = o.store_;
      slots_ = o.slots_;
      increment_ = o.increment_;
      default_ = o.default_;
    }
    return *this;
  }
  GrowableArray(GrowableArray&&) noexcept = default;
  GrowableArray& operator=(GrowableArray&&) noexcept = default;

  T& At(int32_t i) {
    T* slot = TryAt(i);
    return slot ? *slot : Scratch();
  }

  // As At, but null when slot i cannot be stored, so that a caller that
  // counts what it stores never counts past the store.
  T* TryAt(int32_t i) {
    T* slot = Store(i);
    if (slot && i >= slots_) {
      int64_t grown = static_cast<int64_t>(slots_) + increment_;
      slots_ = static_cast<int32_t>(grown > i + int64_t{1} ? std::min<int64_t>(grown, INT32_MAX) : i + int64_t{1});
    }
    return slot;
  }

  // Access that never grows: null outside the slots.
  const T* Find(int32_t i) const {
    if (i < 0 || i >= slots_) return nullptr;
    if (static_cast<std::size_t>(i) < store_.size()) return &store_[static_cast<std::size_t>(i)];
    return &default_;  // an untouched slot
  }
  T* Find(int32_t i) {
    if (i < 0 || i >= slots_) return nullptr;
    return Store(i);
  }

  int32_t Slots() const { return slots_; }

 private:
  // The stored slot i, storing defaults up to it; null when it cannot be.
  T* Store(int32_t i) {
    if (i < 0) return nullptr;
    if (static_cast<std::size_t>(i) >= store_.size()) {
      try {
        store_.resize(static_cast<std::size_t>(i) + 1, default_);
      } catch (const std::bad_alloc&) {
        return nullptr;
      } catch (const std::length_error&) {
        return nullptr;
      }
    }
    assert(static_cast<std::size_t>(i) < store_.size());
    return &store_[static_cast<std::size_t>(i)];
  }

  // Made only when an access fails.
  T& Scratch() {
    if (!scratch_) {
      try {
        scratch_ = std::make_unique<T>(default_);
        return *scratch_;
      } catch (const std::bad_alloc&) {
        static T last;
        last = default_;
        return last;
      }
    }
    *scratch_ = default_;
    return *scratch_;
  }

  std::vector<T> store_;
  int32_t slots_ = 0;
  int32_t increment_;
  T default_;
  std::unique_ptr<T> scratch_;
};
