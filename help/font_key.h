#pragma once

#include <cstdint>
#include <string>

// Identifies a page font: face index (bits 0-7) | points << 8 (bits 8-15) |
// 0x10000 bold | 0x20000 italic | 0x40000 underline.
constexpr int32_t kFontKeyBold = 0x10000;
constexpr int32_t kFontKeyItalic = 0x20000;
constexpr int32_t kFontKeyUnderline = 0x40000;

constexpr int32_t kFontFlagItalic = 1;
constexpr int32_t kFontFlagUnderline = 2;

int32_t MakeFontKey(int32_t face, int32_t points, bool bold, bool italic, bool underline);
inline int32_t FontKeyFace(int32_t key) { return key & 0xFF; }
inline int32_t FontKeyPoints(int32_t key) { return (key >> 8) & 0xFF; }

// What a font is made from: the face name, its height in tenths of a point,
// weight (400 regular, 700 bold), pitch, family and style flags (1 italic,
// 2 underline).
struct FontRequest {
  std::string face;
  int32_t decipoints = 0;
  int32_t weight = 400;
  int32_t pitch = 0;
  int32_t family = 2;
  int32_t flags = 0;
};

bool operator==(const FontRequest& a, const FontRequest& b);

// The font of a key, given the name of its face.
FontRequest FontRequestForKey(int32_t key, const std::string& faceName);
