#include "winframe/icon_image.h"

namespace {

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

constexpr size_t kDirSize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kInfoSize = 40;
constexpr uint32_t kMaxResource = 1u << 20;
constexpr int32_t kMaxBitmapSide = 4096;  // of a bitmap resource

bool fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// Palette entries of the bitmap whose header is at `info`: none above 8
// bits per pixel; else the count the header gives, or all the depth allows
// when it gives 0 or too many.
uint32_t paletteColours(const uint8_t* info, int bpp) {
  if (bpp > 8) return 0;
  uint32_t colours = u32(info + 32);
  return colours == 0 || colours > (1u << bpp) ? 1u << bpp : colours;
}

// Why a bitmap of w x rows pixels at `bpp` bits per pixel is not one this
// layer reads, or null when it is: for icons and cursors (withMask) the rows
// count the mask's too.
const char* unreadable(int32_t w, int32_t rows, int bpp, bool withMask) {
  if (withMask ? (w <= 0 || w > 256 || rows <= 0 || rows > 512 || rows % 2 != 0)
               : (w <= 0 || w > kMaxBitmapSide || rows <= 0 || rows > kMaxBitmapSide))
    return "bad size";
  if (bpp != 1 && bpp != 4 && bpp != 8 && (withMask || bpp != 24)) return "unsupported bits per pixel";
  return nullptr;
}

}  // namespace

size_t iconResourceSize(const uint8_t* data, int type) {
  if (!data || u16(data) != 0 || u16(data + 2) != type || u16(data + 4) < 1) return 0;
  const uint8_t* e = data + kDirSize;
  uint32_t bytes = u32(e + 8);
  uint32_t offset = u32(e + 12);
  if (bytes > kMaxResource || offset > kMaxResource) return 0;
  return static_cast<size_t>(offset) + bytes;
}

namespace {

// Decodes the device-independent bitmap at `img` (header, palette, pixels,
// then for icons and cursors the transparency mask), not reading past `end`.
bool decodeDib(const uint8_t* img, const uint8_t* end, bool withMask, DecodedIcon* out, std::string* why) {
  if (end < img || static_cast<size_t>(end - img) < kInfoSize) return fail(why, "shorter than its header");
  if (u32(img) != kInfoSize) return fail(why, "unknown bitmap header");
  int32_t w = static_cast<int32_t>(u32(img + 4));
  int32_t rows = static_cast<int32_t>(u32(img + 8));
  int bpp = u16(img + 14);
  if (u32(img + 16) != 0) return fail(why, "compressed bitmap");
  if (const char* reason = unreadable(w, rows, bpp, withMask)) return fail(why, reason);
  int h = withMask ? rows / 2 : rows;
  const uint32_t colours = paletteColours(img, bpp);
  const uint8_t* palette = img + kInfoSize;
  size_t xorStride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  size_t andStride = withMask ? ((static_cast<size_t>(w) + 31) / 32) * 4 : 0;
  if (static_cast<size_t>(end - palette) < colours * 4) return fail(why, "pixels outside the data");
  const uint8_t* xorBits = palette + colours * 4;
  if (static_cast<size_t>(end - xorBits) / (xorStride + andStride) < static_cast<size_t>(h))
    return fail(why, "pixels outside the data");
  const uint8_t* andBits = xorBits + xorStride * h;

  out->width = w;
  out->height = h;
  out->rgb.assign(static_cast<size_t>(w) * h, 0);
  out->opaque.assign(static_cast<size_t>(w) * h, 1);
  for (int y = 0; y < h; ++y) {
    // Rows are stored bottom-up.
    const uint8_t* xr = xorBits + xorStride * (h - 1 - y);
    const uint8_t* ar = andBits + andStride * (h - 1 - y);
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      if (bpp == 24) {
        const uint8_t* c = xr + 3 * x;  // blue, green, red
        out->rgb[i] = (static_cast<uint32_t>(c[2]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[0];
        continue;
      }
      unsigned index;
      if (bpp == 8) index = xr[x];
      else if (bpp == 4) index = (xr[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
      else index = (xr[x / 8] >> (7 - x % 8)) & 1;
      if (index >= colours) index = 0;
      const uint8_t* c = palette + index * 4;  // blue, green, red, reserved
      out->rgb[i] = (static_cast<uint32_t>(c[2]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[0];
      if (withMask) out->opaque[i] = ((ar[x / 8] >> (7 - x % 8)) & 1) ? 0 : 1;
    }
  }
  return true;
}

}  // namespace

bool decodeIconImage(const uint8_t* data, size_t size, int type, DecodedIcon* out, std::string* why) {
  if (!data || size < kDirSize + kEntrySize) return fail(why, "shorter than its directory");
  if (u16(data) != 0 || u16(data + 2) != type) return fail(why, "not of the expected type");
  if (u16(data + 4) < 1) return fail(why, "no image");
  const uint8_t* e = data + kDirSize;
  uint32_t bytes = u32(e + 8);
  uint32_t offset = u32(e + 12);
  if (offset > size || bytes > size - offset || bytes < kInfoSize) return fail(why, "image outside the data");
  if (!decodeDib(data + offset, data + offset + bytes, true, out, why)) return false;
  out->hotX = type == kCursorFileType ? u16(e + 4) : 0;
  out->hotY = type == kCursorFileType ? u16(e + 6) : 0;
  return true;
}

size_t bitmapResourceSize(const uint8_t* data) {
  if (!data || u32(data) != kInfoSize) return 0;
  const int32_t w = static_cast<int32_t>(u32(data + 4));
  const int32_t h = static_cast<int32_t>(u32(data + 8));
  const int bpp = u16(data + 14);
  if (unreadable(w, h, bpp, false)) return 0;
  const uint32_t colours = paletteColours(data, bpp);
  return kInfoSize + colours * 4 + ((static_cast<size_t>(w) * bpp + 31) / 32) * 4 * static_cast<size_t>(h);
}

bool decodeBitmapResource(const uint8_t* data, size_t size, DecodedIcon* out, std::string* why) {
  if (!data) return fail(why, "no data");
  return decodeDib(data, data + size, false, out, why);
}
