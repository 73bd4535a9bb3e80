#pragma once

// Test helpers for fax data files: a builder of files from page data, a
// walker that splits a file back into pages, and a bit writer for
// hand-made code streams.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/fax_header.h"

struct FaxPagePlan {
  std::string data;
  int pageNum = -1;  // -1: numbered 1, 2, ... (0, 1, ... with cover)
  std::int8_t resolution = 1;
  std::uint8_t flags = 0;
  long dataLen = -1;  // -1: the data's size
  std::uint8_t reservedFill = 0;  // written into every reserved byte
};

inline tFaxHdr makeFaxHdr(const FaxPagePlan& p, int numPages, int pageNum) {
  tFaxHdr h;
  for (auto& b : h.raw) b = p.reservedFill;
  h.set_signature();
  h.set_num_pages(static_cast<std::int16_t>(numPages));
  h.set_page_num(static_cast<std::int16_t>(p.pageNum >= 0 ? p.pageNum : pageNum));
  h.set_resolution(p.resolution);
  h.set_is_binary(0);
  h.set_data_len(static_cast<std::uint32_t>(p.dataLen >= 0 ? p.dataLen : static_cast<long>(p.data.size())));
  h.set_flags(p.flags);
  return h;
}

/// A whole file: each page's header and data; num_pages in every header
/// is `numPages` (-1: the number of pages given).
inline std::string buildFaxFile(const std::vector<FaxPagePlan>& pages, int numPages = -1, bool cover = false) {
  std::string out;
  int n = numPages >= 0 ? numPages : static_cast<int>(pages.size());
  int number = cover ? 0 : 1;
  for (const FaxPagePlan& p : pages) {
    tFaxHdr h = makeFaxHdr(p, n, number++);
    out.append(reinterpret_cast<const char*>(h.raw.data()), kFaxHdrSize);
    out += p.data;
  }
  return out;
}

struct FaxPageView {
  tFaxHdr hdr;
  std::string data;
};

/// Splits a file into pages by its headers; a short last page keeps what
/// is there.
inline std::vector<FaxPageView> splitFaxFile(const std::string& file) {
  std::vector<FaxPageView> pages;
  std::size_t at = 0;
  while (at + kFaxHdrSize <= file.size()) {
    FaxPageView v;
    std::memcpy(v.hdr.raw.data(), file.data() + at, kFaxHdrSize);
    at += kFaxHdrSize;
    std::size_t n = v.hdr.data_len();
    if (n > file.size() - at) n = file.size() - at;
    v.data = file.substr(at, n);
    at += n;
    pages.push_back(v);
  }
  return pages;
}

/// Copies of `file` with one header field of one header set to an odd
/// value: 0, -1, the largest value, or a length past the end of the file.
/// `headers` are the offsets of the headers to change.
inline std::vector<std::string> oddHeaderVariants(const std::string& file, const std::vector<std::size_t>& headers) {
  struct Field {
    std::size_t at, size;
    std::uint32_t value;
  };
  const Field fields[] = {{24, 2, 0},          {24, 2, 0xFFFF}, {24, 2, 0x7FFF},
                          {26, 2, 0},          {26, 2, 0xFFFF}, {29, 1, 0xFF},
                          {56, 4, 0},          {56, 4, 0xFFFFFFFF},
                          {56, 4, static_cast<std::uint32_t>(file.size() + 1000)}};
  std::vector<std::string> out;
  for (const Field& f : fields)
    for (std::size_t h : headers) {
      std::string v = file;
      for (std::size_t i = 0; i < f.size; ++i) v[h + f.at + i] = static_cast<char>(f.value >> (8 * i));
      out.push_back(v);
    }
  return out;
}

/// Packs code bits least significant bit first, the order page data is
/// stored in; unused bits of the last byte are 0.
class BitWriter {
 public:
  /// Appends bits given as a string of '0' and '1' (blanks ignored).
  BitWriter& bits(const std::string& s) {
    for (char c : s) {
      if (c != '0' && c != '1') continue;
      if (used_ % 8 == 0) bytes_.push_back('\0');
      if (c == '1') bytes_.back() = static_cast<char>(bytes_.back() | (1 << (used_ % 8)));
      ++used_;
    }
    return *this;
  }
  BitWriter& zeros(int n) { return bits(std::string(static_cast<std::size_t>(n), '0')); }
  const std::string& bytes() const { return bytes_; }
  std::size_t bitCount() const { return used_; }

 private:
  std::string bytes_;
  std::size_t used_ = 0;
};
