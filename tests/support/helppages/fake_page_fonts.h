#pragma once

// A font factory without X: every font has fixed metrics derived from its
// request, and the factory counts what it made and what was destroyed.

#include <memory>
#include <vector>

#include "help/font_cache.h"

class FakeFontFactory;

class FakeFont : public PageFont {
 public:
  FakeFont(FakeFontFactory* owner, FontRequest request, TextMetrics metrics)
      : owner_(owner), request_(std::move(request)), metrics_(metrics) {}
  ~FakeFont() override;
  const FontRequest& request() const { return request_; }
  const TextMetrics& metrics() const { return metrics_; }
  // Width of one character: every character has the average width, except
  // 'i', which is a third of it (for text far narrower than the estimate).
  int CharWidth(char c) const {
    if (c == 'i') return metrics_.aveCharWidth / 3 > 0 ? metrics_.aveCharWidth / 3 : 1;
    return metrics_.aveCharWidth;
  }

 private:
  FakeFontFactory* owner_;
  FontRequest request_;
  TextMetrics metrics_;
};

class FakeFontFactory : public FontFactory {
 public:
  // 12 points: 7 px a character, ascent 11, descent 4 (height 15); other sizes
  // scale; bold adds a pixel of width.
  static TextMetrics MetricsFor(const FontRequest& r) {
    int points = r.decipoints / 10;
    TextMetrics m;
    m.aveCharWidth = (points * 7 + 6) / 12 + (r.weight >= 700 ? 1 : 0);
    m.maxCharWidth = m.aveCharWidth;
    m.ascent = (points * 11 + 6) / 12;
    m.descent = (points * 4 + 6) / 12;
    m.height = m.ascent + m.descent;
    return m;
  }

  std::unique_ptr<PageFont> CreateFont(const FontRequest& request) override {
    requests.push_back(request);
    ++created;
    TextMetrics m = MetricsFor(request);
    if (zeroWidth) m.aveCharWidth = 0;
    return std::make_unique<FakeFont>(this, request, m);
  }
  TextMetrics Metrics(const PageFont& font) override {
    ++measured;
    return static_cast<const FakeFont&>(font).metrics();
  }

  std::vector<FontRequest> requests;
  int created = 0;
  int destroyed = 0;
  int measured = 0;
  bool zeroWidth = false;
};

inline FakeFont::~FakeFont() { ++owner_->destroyed; }
