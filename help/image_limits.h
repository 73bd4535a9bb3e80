#pragma once

// Every image dimension comes from a help file made outside the system. One
// limit holds for all decoders and for the X pixmaps made from them: each
// side 1 to 32767 pixels and at most 2^24 pixels in all. A decoded image
// then takes at most 16 MiB (8 bits a pixel) in the viewer, which turns it
// into a pixmap a band of rows at a time (at most kImageBandBytes more);
// the X server holds the decoded images of one help file, at most
// kMaxCachedImagePixels pixels together (128 MiB at 32 bits a pixel),
// however many images its pages show.

#include <cstdint>

constexpr std::int64_t kMaxImageSide = 32767;
constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 24;
/// Two images of the largest size, or ten of 1,600 x 1,200.
constexpr std::int64_t kMaxCachedImagePixels = 2 * kMaxImagePixels;
/// The X image through which a bitmap goes to the X server, a band of rows
/// at a time.
constexpr long kImageBandBytes = 1L << 18;

inline bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}
