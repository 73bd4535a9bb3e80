#pragma once

#include <cstddef>
#include <vector>

/// A growable array that extends on access: reading or writing index i
/// first grows the array (in steps of `growBy` elements, each a copy of the
/// default element) until i fits. It never shrinks.
template <typename T>
class zGrowArray {
 public:
  explicit zGrowArray(size_t growBy = 1, const T& defaultElement = T())
      : growBy_(growBy ? growBy : 1), default_(defaultElement) {}

  T& operator[](size_t i) {
    if (i >= items_.size()) {
      size_t want = ((i + 1 + growBy_ - 1) / growBy_) * growBy_;
      items_.resize(want, default_);
    }
    return items_[i];
  }
  /// The allocated size (a multiple of the growth step), not a count of use.
  size_t capacity() const { return items_.size(); }
  const T* data() const { return items_.data(); }

 private:
  size_t growBy_;
  T default_;
  std::vector<T> items_;
};
