/*
 * Holds a fixed-size font cache, with its metrics in a parallel array, behind the indexes of page
 * runs. The arrays are created by the first acquire or any ensure and are freed when the last
 * holder releases. Fonts come from a replaceable factory. With no factory, a glyphless stub
 * factory is used, and a null font from any factory becomes a stub font, so filled slots never
 * hold null. Metrics of newly cached fonts stay zero until MeasureFonts runs. DefaultFont falls
 * back to a stock font owned by the tables while entry 0 is absent.
 */
#include "help/font_cache.h"

#include <cassert>

const char kDefaultFace[] = "Times New Roman";

namespace {

// Used until the program installs a real factory: fonts without glyphs.
class StubFont : public PageFont {};

class StubFontFactory : public FontFactory {
 public:
  std::unique_ptr<PageFont> CreateFont(const FontRequest&) override { return std::make_unique<StubFont>(); }
  TextMetrics Metrics(const PageFont&) override { return TextMetrics{}; }
};

StubFontFactory& Stub() {
  static StubFontFactory stub;
  return stub;
}

}  // namespace

// A null factory means the stub, so factory_ is never null.
StyleTables::StyleTables(FontFactory* factory) : factory_(factory ? factory : &Stub()) {}

StyleTables::~StyleTables() = default;

bool StyleTables::SetFontFactory(FontFactory* factory) {
  // Cached fonts belong to the old factory, which alone can measure them.
  if (FontCount() != 0) return false;
  // The stock font belongs to the old factory. DefaultFont rebuilds it, with its metrics, from the
  // new factory on its next call.
  stockFont_.reset();
  factory_ = factory ? factory : &Stub();
  return true;
}

FontFactory& StyleTables::Factory() { return *factory_; }

std::unique_ptr<PageFont> StyleTables::MakeFont(const FontRequest& request) {
  std::unique_ptr<PageFont> font = factory_->CreateFont(request);
  // This keeps every slot below fontCount_ non-null even if a factory breaks the never-null rule.
  if (!font) font = std::make_unique<StubFont>();
  return font;
}

void StyleTables::CreateArrays() {
  // The arrays are created only when missing, so repeated Ensure calls keep cached fonts. The
  // count resets only together with a fresh cache.
  if (!cache_) {
    cache_ = std::make_unique<std::array<Entry, kFontCacheSize>>();
    fontCount_ = 0;
  }
  if (!metrics_) metrics_ = std::make_unique<std::array<TextMetrics, kFontCacheSize>>();
}

void StyleTables::AcquireStyleTables() {
  // Only the first holder creates the arrays. Every later acquire just counts, and the last
  // release frees them.
  if (holders_ == 0) CreateArrays();
  ++holders_;
}

void StyleTables::EnsureStyleTables() { CreateArrays(); }

void StyleTables::ReleaseStyleTables() {
  // A release without an acquire is a caller's fault; it must not push the
  // count below zero and free tables another holder still uses later.
  if (holders_ <= 0) return;
  if (--holders_ == 0) {
    cache_.reset();
    metrics_.reset();
    fontCount_ = 0;
  }
}

int32_t StyleTables::FontIndexForKey(int32_t key) {
  EnsureStyleTables();
  for (int32_t i = 0; i < fontCount_; ++i) {
    if ((*cache_)[i].key == key) return i;
  }
  // When the cache is full, the low 16 bits (face and points) are matched, ignoring style. For
  // example, key 0x10C01 (face 1, 12 pt, bold) returns the first cached font of face 1 at 12
  // points, or else font 0.
  if (fontCount_ >= kFontCacheSize) {
    for (int32_t i = 0; i < fontCount_; ++i) {
      if (((*cache_)[i].key & 0xFFFF) == (key & 0xFFFF)) return i;
    }
    return 0;
  }
  Entry& e = (*cache_)[fontCount_];
  // The face name is looked up from the key's face index. The slot's metrics stay zero until
  // MeasureFonts.
  e.font = MakeFont(FontRequestForKey(key, FaceName(FontKeyFace(key))));
  e.key = key;
  return fontCount_++;
}

void StyleTables::SeedDefaultFont() {
  EnsureStyleTables();
  // Only an empty cache is seeded, so font 0 is the 12-point default face unless another key was
  // cached first.
  if (fontCount_ != 0) return;
  int32_t key = MakeFontKey(FaceIndex(kDefaultFace), 12, false, false, false);
  Entry& e = (*cache_)[0];
  e.font = MakeFont(FontRequestForKey(key, kDefaultFace));
  e.key = key;
  fontCount_ = 1;
}

void StyleTables::MeasureFonts() {
  if (!cache_ || !metrics_) return;
  for (int32_t i = 0; i < fontCount_; ++i) {
    assert((*cache_)[i].font);  // every slot below the count was filled by MakeFont
    (*metrics_)[i] = factory_->Metrics(*(*cache_)[i].font);
  }
}

const PageFont* StyleTables::Font(int32_t i) const {
  // Indexes at or beyond fontCount_ are unfilled slots and are reported as absent.
  if (!cache_ || i < 0 || i >= fontCount_) return nullptr;
  return (*cache_)[i].font.get();
}

int32_t StyleTables::Key(int32_t i) const {
  if (!cache_ || i < 0 || i >= fontCount_) return -1;
  return (*cache_)[i].key;
}

const TextMetrics* StyleTables::Metrics(int32_t i) const {
  if (!cache_ || !metrics_ || i < 0 || i >= fontCount_) return nullptr;
  return &(*metrics_)[i];
}

const PageFont* StyleTables::DefaultFont() {
  if (const PageFont* f = Font(0)) return f;
  if (!stockFont_) {
    // The key's face bits are 0 here, so the face comes only from the request's name, not from the
    // name table.
    stockFont_ = MakeFont(FontRequestForKey(MakeFontKey(0, 12, false, false, false), kDefaultFace));
    stockMetrics_ = factory_->Metrics(*stockFont_);
  }
  return stockFont_.get();
}

const TextMetrics& StyleTables::DefaultMetrics() {
  if (const TextMetrics* m = Metrics(0)) return *m;
  // This is called for its effect: when entry 0 is absent, it builds the stock font and fills
  // stockMetrics_.
  DefaultFont();
  return stockMetrics_;
}

const PageFont* StyleTables::FontOrDefault(int32_t i) {
  if (const PageFont* f = Font(i)) return f;
  return DefaultFont();
}

const TextMetrics& StyleTables::MetricsOrDefault(int32_t i) {
  if (const TextMetrics* m = Metrics(i)) return *m;
  return DefaultMetrics();
}

// A function-local static is built on first call with the stub factory and is shared by the whole
// program.
StyleTables& ProgramStyleTables() {
  static StyleTables tables;
  return tables;
}
