#include "help/gif_format.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "help/image_limits.h"
#include "help/image_trace.h"

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeSize = 12;
constexpr int kCodeMask[13] = {0, 0x1, 0x3, 0x7, 0xF, 0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};

int getByte(ByteStream& s) {
  std::uint8_t b;
  return s.Read(&b, 1) == 1 ? b : -1;
}

// Skips `n` bytes; the last byte skipped, or -1 when the stream ends.
int skipBytes(ByteStream& s, int n, bool trace = false) {
  int last = 0;
  for (int i = 0; i < n; ++i) {
    last = getByte(s);
    if (last < 0) return -1;
    if (trace) {
      char line[48];
      std::snprintf(line, sizeof line, "value[%d]=%x", i, last);
      ImageTrace(line);
    }
  }
  return last;
}

// Skips a chain of data sub-blocks whose first size byte is `n`: n bytes
// and the next size byte, and so on until a size of 0. False at the end of
// the stream.
bool skipSubBlocks(ByteStream& s, int n, bool traceFirst) {
  if (n == 0) return true;  // an empty chain: the size byte was its terminator
  int last = skipBytes(s, n + 1, traceFirst);
  while (last > 0) last = skipBytes(s, last + 1);
  return last == 0;
}

bool readColorTable(ByteStream& s, int entries, std::vector<PaletteColor>& table) {
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(entries) * 3);
  if (s.Read(raw.data(), static_cast<int>(raw.size())) != static_cast<int>(raw.size())) return false;
  table.clear();
  for (int i = 0; i < entries; ++i) table.emplace_back(raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]);
  return true;
}

// The decoder's state lives for one image: nothing is left from an earlier
// image's tables.
class LzwDecoder {
 public:
  LzwDecoder(ByteStream& s, zDibBitmap& bmp, int width, bool interlaced)
      : s_(s), bmp_(bmp), width_(width), interlaced_(interlaced) {}

  int Decode();

 private:
  int GetCode();
  int NextDataByte();
  void Put(int pixel);
  void OutLine(int count);

  ByteStream& s_;
  zDibBitmap& bmp_;
  int width_;
  bool interlaced_;
  int row_ = 0;
  std::vector<std::uint8_t> line_;
  int fill_ = 0;

  int codeSize_ = 0;
  int curSize_ = 0;
  int currentByte_ = 0;
  int bitsLeft_ = 0;
  int blockLeft_ = 0;
  int blockPos_ = 0;
  std::uint8_t block_[255];
  std::uint8_t suffix_[kMaxCodes] = {};
  std::uint16_t prefix_[kMaxCodes] = {};
  std::uint8_t stack_[kMaxCodes];
};

// The next byte of the data sub-blocks; -1 at the end of the stream or at a
// sub-block of size 0 (the end of the data).
int LzwDecoder::NextDataByte() {
  if (blockLeft_ == 0) {
    int size = getByte(s_);
    if (size <= 0) return -1;
    // The whole sub-block in one read: per-byte stream calls were half of
    // the decoding time.
    if (s_.Read(block_, size) != size) return -1;
    blockLeft_ = size;
    blockPos_ = 0;
  }
  --blockLeft_;
  return block_[blockPos_++];
}

int LzwDecoder::GetCode() {
  if (bitsLeft_ == 0) {
    int b = NextDataByte();
    if (b < 0) return b;
    currentByte_ = b;
    bitsLeft_ = 8;
  }
  int code = currentByte_ >> (8 - bitsLeft_);
  while (curSize_ > bitsLeft_) {
    int b = NextDataByte();
    if (b < 0) return b;
    currentByte_ = b;
    code |= b << bitsLeft_;
    bitsLeft_ += 8;
  }
  bitsLeft_ -= curSize_;
  return code & kCodeMask[curSize_];
}

void LzwDecoder::OutLine(int count) {
  int y = GifRowFor(row_, bmp_.Height(), interlaced_);
  if (y >= 0)
    for (int x = 0; x < count; ++x) bmp_.SetPixel(x, y, line_[static_cast<std::size_t>(x)]);
  ++row_;
}

void LzwDecoder::Put(int pixel) {
  assert(fill_ < width_);  // a full row is put out at once
  line_[static_cast<std::size_t>(fill_++)] = static_cast<std::uint8_t>(pixel);
  if (fill_ == width_) {
    OutLine(width_);
    fill_ = 0;
  }
}

int LzwDecoder::Decode() {
  int size = getByte(s_);
  if (size < 0) return kLzwNoCodeSize;
  if (size < 2 || size > 9) return kLzwBadCodeSize;
  if (width_ < 1 || width_ > 32767) return kLzwNoRowBuffer;
  codeSize_ = size;
  curSize_ = size + 1;
  int topSlot = 1 << curSize_;
  const int clear = 1 << size, end = clear + 1, firstFree = clear + 2;
  int slot = firstFree;
  int oc = 0, fc = 0;
  line_.assign(static_cast<std::size_t>(width_) + 1, 0);

  for (;;) {
    // Once every row is stored, the rest of the data could only be dropped:
    // it is not decoded (a few kilobytes of codes can stand for millions of
    // pixels).
    if (row_ >= bmp_.Height()) break;
    int c = GetCode();
    if (c == end) break;
    if (c < 0) return kLzwOk;  // the data ended: the rows so far stay
    if (c == clear) {
      curSize_ = size + 1;
      slot = firstFree;
      topSlot = 1 << curSize_;
      do c = GetCode();
      while (c == clear);
      if (c < 0) return kLzwOk;
      if (c == end) break;
      if (c >= slot) c = 0;
      oc = fc = c;
      Put(c);
      continue;
    }
    int code = c, sp = 0;
    if (code >= slot) {  // not yet defined: the previous string and its first character
      stack_[sp++] = static_cast<std::uint8_t>(fc);
      code = oc;
    }
    while (code >= firstFree) {
      // Codes come masked to at most kMaxCodeSize bits, and the table holds
      // only such codes.
      assert(code < kMaxCodes);
      if (sp >= kMaxCodes) return kLzwBadChain;
      stack_[sp++] = suffix_[code];
      code = prefix_[code];
    }
    if (sp >= kMaxCodes) return kLzwBadChain;
    stack_[sp++] = static_cast<std::uint8_t>(code);
    if (slot < topSlot) {
      assert(topSlot <= kMaxCodes);  // the code size stops at kMaxCodeSize
      fc = code;
      suffix_[slot] = static_cast<std::uint8_t>(code);
      prefix_[slot] = static_cast<std::uint16_t>(oc);
      ++slot;
      oc = c;
    }
    if (slot >= topSlot && curSize_ < kMaxCodeSize) {
      topSlot <<= 1;
      ++curSize_;
    }
    while (sp > 0) Put(stack_[--sp]);
  }
  if (fill_ > 0) OutLine(fill_);
  return kLzwOk;
}

}  // namespace

bool IsGifSignature(const std::uint8_t* b) {
  return b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8' && (b[4] == '7' || b[4] == '9') && b[5] == 'a';
}

int GifRowFor(int n, int height, bool interlaced) {
  if (n < 0 || n >= height) return -1;
  if (!interlaced) return n;
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    int rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (n < rows) return kStart[pass] + n * kStep[pass];
    n -= rows;
  }
  return -1;
}

int DecodeGifLzw(ByteStream& stream, zDibBitmap& bitmap, int width, bool interlaced) {
  auto decoder = std::make_unique<LzwDecoder>(stream, bitmap, width, interlaced);
  return decoder->Decode();
}

bool GifFormat::CanRead(ByteStream& stream, const char* pattern) {
  if (pattern != nullptr && std::strstr(Filter(), pattern) != nullptr) return true;
  std::uint8_t b[6];
  stream.Seek(0, SEEK_SET);
  return stream.Read(b, 6) == 6 && IsGifSignature(b);
}

namespace {

// What comes before the first image's data: the colour table in force and
// the image's size and interlacing.
struct GifHeaders {
  std::vector<PaletteColor> table;
  int width = 0;
  int height = 0;
  bool interlaced = false;
};

// Reads up to the first image's data; false when the headers already show
// that there is no image to decode. `trace` reports comment blocks.
bool ReadGifHeaders(ByteStream& stream, GifHeaders& h, bool trace) {
  stream.Seek(0, SEEK_SET);
  // Header and logical screen descriptor.
  std::uint8_t screen[13];
  if (stream.Read(screen, 13) != 13 || !IsGifSignature(screen)) return false;
  std::vector<PaletteColor> screenTable, localTable;
  bool haveScreen = false, haveLocal = false;
  if (screen[10] & 0x80) {
    if (!readColorTable(stream, 2 << (screen[10] & 7), screenTable)) return false;
    haveScreen = true;
  }
  // Extension blocks up to the image descriptor.
  int introducer = getByte(stream);
  while (introducer == 0x21) {
    int label = getByte(stream);
    if (label < 0) return false;
    int n = getByte(stream);
    if (n < 0) return false;
    if (label == 0xF9) {
      // Transparency, delay and disposal are not used.
      if (skipBytes(stream, n + 1) < 0) return false;
    } else if (label == 0xFE) {
      if (trace) {
        ImageTrace("comment extension block");
        char line[32];
        std::snprintf(line, sizeof line, "length=%x", n);
        ImageTrace(line);
      }
      if (!skipSubBlocks(stream, n, trace)) return false;
    } else {
      // Plain text, application and unknown labels alike: their
      // sub-blocks are skipped.
      if (!skipSubBlocks(stream, n, false)) return false;
    }
    introducer = getByte(stream);
  }
  if (introducer != 0x2C) return false;
  std::uint8_t desc[9];
  if (stream.Read(desc, 9) != 9) return false;
  h.width = desc[4] | desc[5] << 8;
  h.height = desc[6] | desc[7] << 8;
  h.interlaced = (desc[8] & 0x40) != 0;
  if (desc[8] & 0x80) {
    if (!readColorTable(stream, 2 << (desc[8] & 7), localTable)) return false;
    haveLocal = true;
  }
  if (!haveLocal && !haveScreen) return false;
  h.table = haveLocal ? std::move(localTable) : std::move(screenTable);
  return ImageSizeAllowed(h.width, h.height);
}

}  // namespace

bool GifFormat::ReadSize(ByteStream& stream, int& width, int& height) {
  GifHeaders h;
  if (!ReadGifHeaders(stream, h, false)) return false;
  width = h.width;
  height = h.height;
  return true;
}

std::unique_ptr<DibImage> GifFormat::Read(ByteStream& stream) {
  GifHeaders h;
  if (!ReadGifHeaders(stream, h, true)) return nullptr;
  const int width = h.width, height = h.height;
  const bool interlaced = h.interlaced;
  const std::vector<PaletteColor>* table = &h.table;
  auto image = std::make_unique<DibImage>(width, height, 8, 1, table->data(), static_cast<int>(table->size()));
  zDibBitmap* bmp = image->CurrentEntry();
  if (bmp == nullptr || !bmp->HasBits()) return nullptr;
  if (DecodeGifLzw(stream, *bmp, width, interlaced) != kLzwOk) return nullptr;
  return image;
}
