#include "help/bmp_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "help/image_limits.h"

namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool readExactly(ByteStream& s, void* buf, int n) { return s.Read(buf, n) == n; }

bool ReadInfoHeader(ByteStream& stream, BmpInfoHeader& h) {
  std::uint8_t b[40];
  if (!readExactly(stream, b, 4)) return false;
  h.size = le32(b);
  if (h.size != 40) return false;  // the 12-byte and the later, longer forms
  if (!readExactly(stream, b + 4, 36)) return false;
  h.width = static_cast<std::int32_t>(le32(b + 4));
  h.height = static_cast<std::int32_t>(le32(b + 8));
  h.planes = le16(b + 12);
  h.bitCount = le16(b + 14);
  h.compression = le32(b + 16);
  h.sizeImage = le32(b + 20);
  h.xPelsPerMeter = static_cast<std::int32_t>(le32(b + 24));
  h.yPelsPerMeter = static_cast<std::int32_t>(le32(b + 28));
  h.colorsUsed = le32(b + 32);
  h.colorsImportant = le32(b + 36);
  return true;
}

// Undelivered bytes of a raw row count as 0; decoding stops at the end of
// the data (the rest of the bitmap is already 0).
bool ReadRawPixels(ByteStream& stream, zDibBitmap& bmp) {
  const int w = bmp.Width(), bpp = bmp.BitsPerPixel();
  const int dataBytes = (w * bpp + 7) / 8;
  const int rowBytes = (dataBytes + 3) / 4 * 4;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
  for (int y = bmp.Height() - 1; y >= 0; --y) {
    int got = stream.Read(row.data(), rowBytes);
    if (got < 0) got = 0;
    std::fill(row.begin() + got, row.end(), 0);
    for (int x = 0; x < w; ++x) {
      int v;
      if (bpp == 1)
        v = (row[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
      else if (bpp == 4)
        v = x % 2 == 0 ? row[static_cast<std::size_t>(x / 2)] >> 4 : row[static_cast<std::size_t>(x / 2)] & 0xF;
      else
        v = row[static_cast<std::size_t>(x)];
      bmp.SetPixel(x, y, v);
    }
    if (got < rowBytes) break;
  }
  return true;
}

}  // namespace

BmpPlan PlanBmp(const BmpInfoHeader& h) {
  BmpPlan plan;
  switch (h.bitCount) {
    case 1:
      plan.colorEntries = 2;  // colours used does not count at 1 bit
      plan.coding = BmpPlan::kRaw;
      break;
    case 4:
      plan.colorEntries = h.colorsUsed ? h.colorsUsed : 16;
      plan.coding = h.compression == 0 ? BmpPlan::kRaw : BmpPlan::kRle4;
      break;
    case 8:
      plan.colorEntries = h.colorsUsed ? h.colorsUsed : 256;
      if (h.compression == 1) {
        plan.coding = BmpPlan::kRle8;
      } else if (h.compression == 2) {
        plan.message = "Unsupported compression: 8 bit RLE4\n";
        return plan;
      } else {
        plan.coding = BmpPlan::kRaw;
      }
      break;
    case 24:
      plan.message = "Unsupported bits per pixel\n";
      return plan;
    default:
      plan.message = "Unsupported color table type, num=%d\n";
      plan.messageNumber = h.bitCount;
      return plan;
  }
  // Top-down files (negative height), empty and oversized images are not
  // decoded; neither is a colour table that cannot be a real one.
  if (!ImageSizeAllowed(h.width, h.height) || plan.colorEntries > kMaxBmpColorEntries) plan.coding = BmpPlan::kRejected;
  return plan;
}

namespace {

// The file header (its fields are not used) and the info header.
bool ReadBmpHeaders(ByteStream& stream, BmpInfoHeader& header) {
  std::uint8_t fileHeader[14];
  return readExactly(stream, fileHeader, 14) && ReadInfoHeader(stream, header);
}

}  // namespace

bool BmpFormat::ReadSize(ByteStream& stream, int& width, int& height) {
  BmpInfoHeader header;
  if (!ReadBmpHeaders(stream, header) || PlanBmp(header).coding == BmpPlan::kRejected) return false;
  width = header.width;
  height = header.height;
  return true;
}

std::unique_ptr<DibImage> BmpFormat::Read(ByteStream& stream) {
  BmpInfoHeader header;
  if (!ReadBmpHeaders(stream, header)) return nullptr;
  BmpPlan plan = PlanBmp(header);
  if (plan.message) std::fprintf(stderr, plan.message, plan.messageNumber);
  if (plan.coding == BmpPlan::kRejected) return nullptr;

  // The pixel data follows the colour table, whatever the file header's
  // pixel data offset says.
  std::vector<std::uint8_t> quads(static_cast<std::size_t>(plan.colorEntries) * 4);
  if (!readExactly(stream, quads.data(), static_cast<int>(quads.size()))) return nullptr;
  std::vector<PaletteColor> colors;
  for (std::size_t i = 0; i < plan.colorEntries && i < 256; ++i)
    colors.emplace_back(quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]);

  auto image = std::make_unique<DibImage>(header.width, header.height, header.bitCount, header.planes, colors.data(),
                                          static_cast<int>(colors.size()));
  zDibBitmap* bmp = image->CurrentEntry();
  if (bmp == nullptr || !bmp->HasBits()) return nullptr;
  if (plan.coding == BmpPlan::kRaw)
    ReadRawPixels(stream, *bmp);
  else
    DecodeBmpRle(stream, *bmp, plan.coding == BmpPlan::kRle4);
  return image;
}

void DecodeBmpRle(ByteStream& stream, zDibBitmap& bmp, bool rle4) {
  // As ImageMagick reads these files (and writes them, coding a row's
  // padding as pixels): the pixels lie in one line from the bottom row's
  // left end, so a run goes on across rows; an end of line goes to the
  // start of the row after the one where the line began, however far its
  // runs went on; a delta moves along and up from there. Decoding ends
  // when the position reaches the end of the pixels.
  const std::int64_t w = bmp.Width(), h = bmp.Height(), end = w * h;
  std::int64_t line = 0, col = 0;  // position = line * w + col
  auto at = [&] { return line * w + col; };
  auto put = [&](int value) {
    const std::int64_t p = at();
    bmp.SetPixel(static_cast<int>(p % w), static_cast<int>(h - 1 - p / w), value);
    ++col;
  };
  std::uint8_t pair[2];
  while (at() < end) {
    if (!readExactly(stream, pair, 2)) return;
    const int count = pair[0], value = pair[1];
    if (count > 0) {
      for (int i = 0; i < count && at() < end; ++i) put(rle4 ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
    } else if (value == 0) {  // end of line
      ++line;
      col = 0;
    } else if (value == 1) {  // end of bitmap: the rest stays 0
      return;
    } else if (value == 2) {  // delta: the pixels passed stay as they are
      std::uint8_t d[2];
      if (!readExactly(stream, d, 2)) return;
      col += d[0];
      line += d[1];
    } else {  // absolute run of `value` pixels
      const int bytes = rle4 ? (value + 1) / 2 : value;
      std::uint8_t data[256];
      if (!readExactly(stream, data, bytes)) return;
      for (int i = 0; i < value && at() < end; ++i)
        put(rle4 ? (i % 2 == 0 ? data[i / 2] >> 4 : data[i / 2] & 0xF) : data[i]);
      if (bytes % 2 == 1 && !readExactly(stream, data, 1)) return;
    }
  }
}

bool BmpFormat::CanRead(ByteStream& stream, const char* pattern) {
  if (pattern != nullptr && std::strstr(Filter(), pattern) != nullptr) return true;
  std::uint8_t b[16] = {};
  stream.Seek(0, SEEK_SET);
  stream.Read(b, 16);
  return b[0] == 'B' && b[1] == 'M';
}

int BmpFormat::Write(ByteStream& stream, ImageBase& image, int) {
  const zDibBitmap* bmp = image.CurrentEntry();
  if (bmp == nullptr || !bmp->HasBits()) return 0;
  const int bpp = bmp->BitsPerPixel();
  if (bpp != 1 && bpp != 4 && bpp != 8) return 0;
  std::vector<std::uint8_t> block = bmp->BuildInfoHeader();
  const std::uint32_t offset = 54 + 4 * (1u << bpp);
  WriteByte(stream, 'B');
  WriteByte(stream, 'M');
  WriteU32(stream, offset + le32(block.data() + 20));
  WriteU16(stream, 0);
  WriteU16(stream, 0);
  WriteU32(stream, offset);
  // The info header, field by field.
  WriteU32(stream, le32(block.data()));
  WriteU32(stream, le32(block.data() + 4));
  WriteU32(stream, le32(block.data() + 8));
  WriteU16(stream, le16(block.data() + 12));
  WriteU16(stream, le16(block.data() + 14));
  for (int at = 16; at < 40; at += 4) WriteU32(stream, le32(block.data() + at));
  stream.Write(block.data() + 40, static_cast<int>(block.size() - 40));
  const int w = bmp->Width();
  const int dataBytes = (w * bpp + 7) / 8;
  std::vector<std::uint8_t> row(static_cast<std::size_t>((dataBytes + 3) / 4 * 4));
  for (int y = bmp->Height() - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < w; ++x) {
      int v = bmp->GetPixel(x, y);
      if (bpp == 1)
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(v << (7 - x % 8));
      else if (bpp == 4)
        row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 == 0 ? v << 4 : v);
      else
        row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v);
    }
    stream.Write(row.data(), static_cast<int>(row.size()));
  }
  return 1;
}

bool ReadIconDirHeader(ByteStream& stream, IconDirHeader& h, int expectedType) {
  std::uint8_t b[6];
  if (!readExactly(stream, b, 6)) return false;
  h.reserved = le16(b);
  h.type = le16(b + 2);
  h.count = le16(b + 4);
  return h.type == expectedType;
}

void WriteIconDirHeader(ByteStream& stream, const IconDirHeader& h) {
  WriteU16(stream, h.reserved);
  WriteU16(stream, h.type);
  WriteU16(stream, h.count);
}

bool ReadIconDirEntry(ByteStream& stream, IconDirEntry& e) {
  std::uint8_t b[16];
  if (!readExactly(stream, b, 16)) return false;
  e.width = b[0];
  e.height = b[1];
  e.colorCount = b[2];
  e.reserved = b[3];
  e.planes = le16(b + 4);
  e.bitCount = le16(b + 6);
  e.bytesInResource = le32(b + 8);
  e.imageOffset = le32(b + 12);
  return true;
}

void WriteIconDirEntry(ByteStream& stream, const IconDirEntry& e) {
  WriteByte(stream, e.width);
  WriteByte(stream, e.height);
  WriteByte(stream, e.colorCount);
  WriteByte(stream, e.reserved);
  WriteU16(stream, e.planes);
  WriteU16(stream, e.bitCount);
  WriteU32(stream, e.bytesInResource);
  WriteU32(stream, e.imageOffset);
}
