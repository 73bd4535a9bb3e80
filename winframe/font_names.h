#pragma once

#include <string>
#include <vector>

// Choosing X fonts for the framework's font requests: plain text work on
// face names and XLFD names, tested without a display.

/// The X font family for a face name: "Times New Roman" times, "Arial" and
/// "Helv" helvetica, "Courier New" courier; "Modern" and any other face get
/// courier, a fixed-pitch face that every X server with the standard fonts
/// carries.
std::string xFamilyForFace(const std::string& face);

/// An XLFD pattern for family, pixel size (0 for any), weight and slant
/// ("r", "i" or "o").
std::string xlfdPattern(const std::string& family, int pixelSize, bool bold, const char* slant);

/// The pixel size field of an XLFD name, or -1.
int xlfdPixelSize(const std::string& name);

/// Of the given XLFD names, the one whose pixel size is nearest to `pixels`
/// (the smaller on a tie); empty when none has a size.
std::string nearestXlfd(const std::vector<std::string>& names, int pixels);

/// Average character width: the font's AVERAGE_WIDTH property (tenths of a
/// pixel) when it has one (>0), else the mean of the given widths of its
/// printable characters, else `fallback`.
int averageCharWidth(long averageWidthProperty, const std::vector<int>& printableWidths, int fallback);
