#pragma once

// Builds help files (*.vlh) for tests from a small description: topics with
// paragraphs, attributes and tags, keyword lists, name indexes, embedded
// images and raw directory entries. Every integer is written byte by byte,
// little-endian. Words the reader must not use carry a sentinel, and the
// offsets of all counts, lengths and offsets are recorded so that tests can
// corrupt each of them.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "help/help_records.h"

/// Little-endian u32 appended to `out`; overwritten at `at`.
inline void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void patchU32(std::string& data, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct VlhParagraph {
  std::string text;
  std::array<std::uint32_t, 8> attributes{};
  std::vector<TagRecord> tags;  // in file order
};

class VlhWriter {
 public:
  using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

  VlhWriter& addTopic(std::uint32_t id, const std::string& title, std::vector<VlhParagraph> paragraphs);
  VlhWriter& addKeywords(std::uint32_t id, Entries entries);
  VlhWriter& addNames(std::uint32_t id, Entries entries);
  VlhWriter& addImage(std::uint32_t id, const std::string& bytes);
  /// A directory entry with a literal offset (duplicates, unknown types,
  /// offsets past the end).
  VlhWriter& addRawEntry(std::uint32_t id, std::uint32_t offset, std::uint32_t type);

  /// Knobs of the header and layout.
  std::string magic = "LUMID10000";
  unsigned char version = 0x01;
  unsigned char flags = 0x00;
  bool directoryFirst = false;          // directory right after the header
  std::uint32_t unusedWord = 0xDEADBEEF;  // written where the reader must not look
  std::string unusedString = "unused";

  /// The file. `countFields` receives the offsets of every count, length
  /// and offset word in it.
  std::string build(std::vector<std::size_t>* countFields = nullptr) const;

 private:
  struct Record {
    std::uint32_t id;
    std::uint32_t type;
    std::string bytes;                // body; field offsets are relative to it
    std::vector<std::size_t> fields;  // count/length words within bytes
    bool raw;
    std::uint32_t rawOffset;
  };
  std::vector<Record> records_;
};


namespace vlh_detail {

inline void putString(std::string& out, std::vector<std::size_t>& fields, const std::string& s) {
  fields.push_back(out.size());
  putU32(out, static_cast<std::uint32_t>(s.size()));
  out += s;
}

}  // namespace vlh_detail

inline VlhWriter& VlhWriter::addTopic(std::uint32_t id, const std::string& title, std::vector<VlhParagraph> paragraphs) {
  Record r{id, kEntryTopic, {}, {}, false, 0};
  std::string& b = r.bytes;
  putU32(b, unusedWord);
  r.fields.push_back(b.size());
  putU32(b, static_cast<std::uint32_t>(paragraphs.size()));
  vlh_detail::putString(b, r.fields, title);
  putU32(b, unusedWord);
  vlh_detail::putString(b, r.fields, unusedString);
  putU32(b, unusedWord);
  for (const auto& p : paragraphs) {
    r.fields.push_back(b.size());
    putU32(b, static_cast<std::uint32_t>(p.text.size()));
    for (auto a : p.attributes) putU32(b, a);
    b += p.text;
    for (const auto& t : p.tags) {
      putU32(b, t.start);
      putU32(b, t.end);
      putU32(b, t.type);
      putU32(b, t.value);
    }
    putU32(b, kTagListEnd);
    putU32(b, unusedWord);
    putU32(b, unusedWord);
    putU32(b, unusedWord);
  }
  records_.push_back(std::move(r));
  return *this;
}

namespace vlh_detail {
inline void putIndex(std::string& b, std::vector<std::size_t>& fields, std::uint32_t unused,
                     const VlhWriter::Entries& entries) {
  putU32(b, unused);
  fields.push_back(b.size());
  putU32(b, static_cast<std::uint32_t>(entries.size()));
  for (const auto& e : entries) {
    vlh_detail::putString(b, fields, e.first);
    putU32(b, e.second);
  }
}

}  // namespace vlh_detail

inline VlhWriter& VlhWriter::addKeywords(std::uint32_t id, Entries entries) {
  Record r{id, kEntryKeywords, {}, {}, false, 0};
  vlh_detail::putIndex(r.bytes, r.fields, unusedWord, entries);
  records_.push_back(std::move(r));
  return *this;
}

inline VlhWriter& VlhWriter::addNames(std::uint32_t id, Entries entries) {
  Record r{id, kEntryNameIndex, {}, {}, false, 0};
  vlh_detail::putIndex(r.bytes, r.fields, unusedWord, entries);
  records_.push_back(std::move(r));
  return *this;
}

inline VlhWriter& VlhWriter::addImage(std::uint32_t id, const std::string& bytes) {
  Record r{id, kEntryImage, {}, {}, false, 0};
  putU32(r.bytes, unusedWord);
  putU32(r.bytes, unusedWord);
  r.bytes += bytes;
  records_.push_back(std::move(r));
  return *this;
}

inline VlhWriter& VlhWriter::addRawEntry(std::uint32_t id, std::uint32_t offset, std::uint32_t type) {
  records_.push_back(Record{id, type, {}, {}, true, offset});
  return *this;
}

inline std::string VlhWriter::build(std::vector<std::size_t>* countFields) const {
  std::vector<std::size_t> fields;
  std::string out = magic;
  out.push_back(static_cast<char>(version));
  out.push_back(static_cast<char>(flags));
  fields.push_back(out.size());
  putU32(out, 0);  // directory offset, patched below
  const std::size_t directorySize = 4 + 12 * records_.size();
  std::size_t directoryAt = 0;
  if (directoryFirst) {
    directoryAt = out.size();
    out.append(directorySize, '\0');
  }
  std::vector<std::uint32_t> offsets;
  for (const auto& r : records_) {
    if (r.raw) {
      offsets.push_back(r.rawOffset);
      continue;
    }
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    for (auto f : r.fields) fields.push_back(out.size() + f);
    out += r.bytes;
  }
  if (!directoryFirst) {
    directoryAt = out.size();
    out.append(directorySize, '\0');
  }
  patchU32(out, 12, static_cast<std::uint32_t>(directoryAt));
  fields.push_back(directoryAt);
  patchU32(out, directoryAt, static_cast<std::uint32_t>(records_.size()));
  for (std::size_t i = 0; i < records_.size(); ++i) {
    std::size_t at = directoryAt + 4 + 12 * i;
    patchU32(out, at, records_[i].id);
    patchU32(out, at + 4, offsets[i]);
    fields.push_back(at + 4);
    patchU32(out, at + 8, records_[i].type);
  }
  if (countFields) *countFields = fields;
  return out;
}
