#pragma once

// A page built from test paragraphs with fake fonts, a fake display and
// fake images (image 5 is 40 x 40), ready to lay out.

#include <string>
#include <vector>

#include "help/layout_page.h"
#include "tests/support/helppages/fake_page_display.h"
#include "tests/support/helppages/fake_page_fonts.h"
#include "tests/support/helppages/page_builder.h"

struct TestPage {
  FakeFontFactory fonts;
  StyleTables tables{&fonts};
  PageModel model{tables};
  PageBuilder builder;
  FakePageImages images;
  FakePageDisplay display;
  PageLayout layout{&model, &images};

  explicit TestPage(const std::vector<TestParagraph>& paragraphs) {
    images.sizes[5] = ImageSize{40, 40};
    builder.Build(model, paragraphs);
  }
};
