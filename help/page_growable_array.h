#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

// The viewer's growable array: touching index i grows the store to
// max(slots + increment, i + 1) slots filled with copies of the default
// element; slots never go away. When the store cannot grow, or the index is
// negative, the access yields a scratch element reset from the default, so a
// write through a failed access is lost but can never change what later
// growth copies into new slots.
template <class T>
class GrowableArray {
 public:
  explicit GrowableArray(int32_t increment, const T& defaultElement = T())
      : increment_(increment < 1 ? 1 : increment), default_(defaultElement) {}

  // Copies hold the same slots and default; a scratch element is never
  // shared.
  GrowableArray(const GrowableArray& o) : store_(o.store_), increment_(o.increment_), default_(o.default_) {}
  GrowableArray& operator=(const GrowableArray& o) {
    if (this != &o) {
      store_ = o.store_;
      increment_ = o.increment_;
      default_ = o.default_;
    }
    return *this;
  }
  GrowableArray(GrowableArray&&) noexcept = default;
  GrowableArray& operator=(GrowableArray&&) noexcept = default;

  T& At(int32_t i) {
    if (i < 0) return Scratch();
    if (static_cast<std::size_t>(i) >= store_.size()) {
      std::size_t grown = store_.size() + static_cast<std::size_t>(increment_);
      std::size_t wanted = static_cast<std::size_t>(i) + 1;
      try {
        store_.resize(grown > wanted ? grown : wanted, default_);
      } catch (const std::bad_alloc&) {
        return Scratch();
      } catch (const std::length_error&) {
        return Scratch();
      }
    }
    return store_[static_cast<std::size_t>(i)];
  }

  // Read access that never grows: null outside the slots.
  const T* Find(int32_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= store_.size()) return nullptr;
    return &store_[static_cast<std::size_t>(i)];
  }
  T* Find(int32_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= store_.size()) return nullptr;
    return &store_[static_cast<std::size_t>(i)];
  }

  int32_t Slots() const { return static_cast<int32_t>(store_.size()); }
  int32_t Increment() const { return increment_; }
  const T& DefaultElement() const { return default_; }

 private:
  // Made only when an access fails, which keeps arrays that never fail
  // (one per laid-out line) small.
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
  int32_t increment_;
  T default_;
  std::unique_ptr<T> scratch_;
};
