/*
 * Packs a face index, a point size and style bits into one integer key, and turns a key and a face
 * name into a font request.
 */
#include "help/font_key.h"

int32_t MakeFontKey(int32_t face, int32_t points, bool bold, bool italic, bool underline) {
  // Face and points are not masked, so values above 255 spill into the next fields. For example,
  // face 3, 10 pt, italic gives 0x3 | 0xA00 | 0x20000 = 0x20A03.
  int32_t key = face | (points << 8);
  if (bold) key |= kFontKeyBold;
  if (italic) key |= kFontKeyItalic;
  if (underline) key |= kFontKeyUnderline;
  return key;
}

bool operator==(const FontRequest& a, const FontRequest& b) {
  return a.face == b.face && a.decipoints == b.decipoints && a.weight == b.weight && a.pitch == b.pitch &&
         a.family == b.family && a.flags == b.flags;
}

FontRequest FontRequestForKey(int32_t key, const std::string& faceName) {
  FontRequest r;
  r.face = faceName;
  // Whole points become tenths: a 12-point key gives 120.
  r.decipoints = FontKeyPoints(key) * 10;
  r.weight = (key & kFontKeyBold) ? 700 : 400;
  r.pitch = 0;
  r.family = 2;
  r.flags = ((key & kFontKeyItalic) ? kFontFlagItalic : 0) | ((key & kFontKeyUnderline) ? kFontFlagUnderline : 0);
  return r;
}
