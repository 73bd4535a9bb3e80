/*
 * Serves reads and writes from one string through one position that both share, so a read after a
 * write needs a Seek back first. Writes past the end grow the string, and reads at or past the end
 * return 0. The reads and writes counters count only calls that moved bytes, so tests can check
 * how often a format used the stream.
 */
#pragma once

// A byte stream over bytes in memory, for feeding the image formats.

#include <algorithm>
#include <cstring>
#include <string>

#include "help/byte_stream.h"

class MemoryStream : public ByteStream {
 public:
  explicit MemoryStream(std::string data = {}) : data_(std::move(data)) {}
  int Read(void* buffer, int count) override {
    if (count <= 0 || pos_ >= data_.size()) return 0;
    std::size_t n = std::min(static_cast<std::size_t>(count), data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    reads_ += 1;
    return static_cast<int>(n);
  }
  int Write(const void* buffer, int count) override {
    if (count <= 0) return 0;
    if (pos_ + static_cast<std::size_t>(count) > data_.size()) data_.resize(pos_ + static_cast<std::size_t>(count));
    std::memcpy(&data_[pos_], buffer, static_cast<std::size_t>(count));
    pos_ += static_cast<std::size_t>(count);
    writes_ += 1;
    return count;
  }
  // Seeking past the end is allowed. A later Write there fills the gap with zero bytes through
  // resize, and a Read there returns 0.
  int Seek(long offset, int whence) override {
    long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<long>(pos_) : static_cast<long>(data_.size());
    if (base + offset < 0) return -1;
    pos_ = static_cast<std::size_t>(base + offset);
    return 0;
  }
  bool Ok() const override { return true; }

  const std::string& data() const { return data_; }
  std::size_t position() const { return pos_; }
  int reads() const { return reads_; }
  int writes() const { return writes_; }

 private:
  std::string data_;
  std::size_t pos_ = 0;
  int reads_ = 0;
  int writes_ = 0;
};
