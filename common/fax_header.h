#pragma once

// The 64-byte page header in front of every page of a fax data file.
// All integers are little-endian; fields are read and written at fixed
// offsets so reserved bytes pass through untouched.
//
// Page data bit order: with FH_REVERSED clear the code stream starts at the
// least significant bit of each byte (LSB-first). With FH_REVERSED set each
// byte was bit-reversed (MSB-first) and, when the page was quoted, each data
// byte 0x10 is stored twice. data_len counts the bytes as stored, doubled
// bytes included.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr std::size_t kFaxHdrSize = 64;
inline constexpr char kFaxSignature[] = "Dravimont Systems Inc.";  // 22 characters, NUL-padded to 24
inline constexpr std::size_t kFaxSignatureField = 24;

inline constexpr std::uint8_t FH_PRINTED = 0x02;
inline constexpr std::uint8_t FH_REVERSED = 0x10;

inline constexpr std::uint8_t kFaxDle = 0x10;  // data link escape, doubled when quoting

struct tFaxHdr {
  std::array<std::uint8_t, kFaxHdrSize> raw{};

  // Offsets of the fields inside `raw`.
  static constexpr std::size_t kNumPagesAt = 24;
  static constexpr std::size_t kPageNumAt = 26;
  static constexpr std::size_t kResolutionAt = 29;
  static constexpr std::size_t kIsBinaryAt = 32;
  static constexpr std::size_t kDataLenAt = 56;
  static constexpr std::size_t kFlagsAt = 60;

  std::int16_t num_pages() const { return getI16(kNumPagesAt); }
  std::int16_t page_num() const { return getI16(kPageNumAt); }
  std::int8_t resolution() const { return static_cast<std::int8_t>(raw[kResolutionAt]); }
  std::int16_t is_binary() const { return getI16(kIsBinaryAt); }
  std::uint32_t data_len() const;
  std::uint8_t flags() const { return raw[kFlagsAt]; }

  void set_num_pages(std::int16_t v) { setI16(kNumPagesAt, v); }
  void set_page_num(std::int16_t v) { setI16(kPageNumAt, v); }
  void set_resolution(std::int8_t v) { raw[kResolutionAt] = static_cast<std::uint8_t>(v); }
  void set_is_binary(std::int16_t v) { setI16(kIsBinaryAt, v); }
  void set_data_len(std::uint32_t v);
  void set_flags(std::uint8_t v) { raw[kFlagsAt] = v; }

  /// Writes the signature text and its NUL padding into the first 24 bytes.
  void set_signature();
  /// All 24 signature bytes equal the text and its two NULs (the rewriter's test).
  bool signatureExact() const;
  /// The first 23 bytes are the text and a NUL (the sender's test).
  bool signatureText() const;

 private:
  std::int16_t getI16(std::size_t at) const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(raw[at] | (raw[at + 1] << 8)));
  }
  void setI16(std::size_t at, std::int16_t v) {
    raw[at] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xff);
    raw[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
  }
};
static_assert(sizeof(tFaxHdr) == kFaxHdrSize, "tFaxHdr must be exactly 64 bytes");

/// Reads a whole header from `fd` at its current offset. A partial header
/// (end of file inside it) or a read error gives false: the document ends.
/// errno then tells which: 0 at the end of the file, else why the read failed.
bool readFaxHdr(int fd, tFaxHdr& hdr);
/// The same from a stream; ferror/feof tell the end from a failure.
bool readFaxHdr(std::FILE* f, tFaxHdr& hdr);

/// Writes all 64 bytes at offset `off` (pwrite). False on any short write.
bool writeFaxHdrAt(int fd, long long off, const tFaxHdr& hdr);

/// Byte with its bit order reversed (bit 0 <-> bit 7).
std::uint8_t reverseBits(std::uint8_t b);
/// The 256-entry table behind reverseBits, for tight loops.
const std::array<std::uint8_t, 256>& bitReverseTable();

/// Doubles every `dle` byte of buf[0..len) in place, working from the end.
/// `buf` must have room for 2*len bytes. Returns the new length.
std::size_t doubleDleInPlace(std::uint8_t* buf, std::size_t len, std::uint8_t dle = kFaxDle);
