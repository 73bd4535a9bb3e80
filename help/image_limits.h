#pragma once

// Every image dimension comes from a help file made outside the system. One
// limit holds for all decoders and for the X pixmaps made from them: each
// side 1 to 32767 pixels and at most 2^24 pixels in all, so that no header
// can make the viewer allocate more than a few tens of megabytes.

#include <cstdint>

constexpr std::int64_t kMaxImageSide = 32767;
constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 24;

inline bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}
