#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "help/color_list.h"
#include "help/font_key.h"
#include "help/font_names.h"

// Text metrics of a font on a display. External leading is always 0 on X.
struct TextMetrics {
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t internalLeading = 0;
  int32_t externalLeading = 0;
  int32_t aveCharWidth = 0;
  int32_t maxCharWidth = 0;
};

// A loaded font. What it holds is the factory's business.
class PageFont {
 public:
  virtual ~PageFont() = default;
};

// Makes fonts and reads their metrics. The X one loads core fonts; tests use
// fakes with fixed metrics. CreateFont must never return null.
class FontFactory {
 public:
  virtual ~FontFactory() = default;
  virtual std::unique_ptr<PageFont> CreateFont(const FontRequest& request) = 0;
  virtual TextMetrics Metrics(const PageFont& font) = 0;
};

constexpr int32_t kFontCacheSize = 100;
extern const char kDefaultFace[];  // "Times New Roman"

// The program-wide tables behind the indexes of the page model's runs: face
// names, colours, the font cache and its metrics. Names and colours live as
// long as the tables; the font cache and metrics live while a page model
// holds them (AcquireStyleTables / ReleaseStyleTables).
class StyleTables {
 public:
  explicit StyleTables(FontFactory* factory = nullptr);
  ~StyleTables();
  StyleTables(const StyleTables&) = delete;
  StyleTables& operator=(const StyleTables&) = delete;

  // Replaces the font factory; refused (false) while fonts are cached.
  bool SetFontFactory(FontFactory* factory);
  FontFactory& Factory();

  int32_t FaceIndex(const std::string& name) { return names_.FaceIndex(name); }
  std::string FaceName(int32_t index) const { return names_.FaceName(index); }
  int32_t ColorIndex(const RgbColor& color) { return colors_.ColorIndex(color); }
  RgbColor Color(int32_t index) const { return colors_.Entry(index); }
  int32_t ColorCount() const { return colors_.count(); }

  void AcquireStyleTables();
  void EnsureStyleTables();
  void ReleaseStyleTables();
  int32_t Holders() const { return holders_; }
  bool HasFontCache() const { return cache_ != nullptr; }

  // Index of the cached font with `key`, creating it when it is new. With all
  // entries in use, a new key is not stored: it gets the first font of the
  // same face and size, else font 0.
  int32_t FontIndexForKey(int32_t key);
  void SeedDefaultFont();
  // Takes the metrics of every cached font again.
  void MeasureFonts();

  int32_t FontCount() const { return cache_ ? fontCount_ : 0; }
  // Entry i's font and key; null and -1 outside [0, FontCount()).
  const PageFont* Font(int32_t i) const;
  int32_t Key(int32_t i) const;
  const TextMetrics* Metrics(int32_t i) const;

  // Font 0, or while the cache holds no font a stock default font owned by
  // the tables, so that no user ever gets a missing font.
  const PageFont* DefaultFont();
  const TextMetrics& DefaultMetrics();
  // A font of `i` that always exists: entry i or the default font.
  const PageFont* FontOrDefault(int32_t i);
  const TextMetrics& MetricsOrDefault(int32_t i);

 private:
  struct Entry {
    std::unique_ptr<PageFont> font;
    int32_t key = -1;
  };
  std::unique_ptr<PageFont> MakeFont(const FontRequest& request);
  void CreateArrays();

  FontFactory* factory_;
  FontNameTable names_;
  ColorList colors_;
  std::unique_ptr<std::array<Entry, kFontCacheSize>> cache_;
  std::unique_ptr<std::array<TextMetrics, kFontCacheSize>> metrics_;
  int32_t fontCount_ = 0;
  int32_t holders_ = 0;
  std::unique_ptr<PageFont> stockFont_;
  TextMetrics stockMetrics_;
};

// The tables of this program.
StyleTables& ProgramStyleTables();
