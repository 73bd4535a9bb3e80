// lumid's dialogs under Xvfb, opened standalone from the menu bar by its
// mnemonics (xdotool) or an accelerator: the About box (Help, About), the
// file selection (File, Open) and the Search dialog (Alt+S).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "help/x11/resources.h"
#include "tests/support/help_viewer/viewer_fixture.h"
#include "tests/support/help_viewer/viewer_panes.h"
#include "winframe/icon_image.h"
#include "winframe/resources.h"

namespace {

constexpr uint32_t kGrey = 0xC0C0C0;

// Icon resource 103 as the About box should show it: transparent pixels
// show the dialog's grey.
RgbImage AboutIcon() {
  RgbImage out;
  auto* data = static_cast<const uint8_t*>(lookupResource(kResIdAboutIcon, kResIcon));
  DecodedIcon icon;
  std::string why;
  if (!data || !decodeIconImage(data, iconResourceSize(data, kIconFileType), kIconFileType, &icon, &why)) return out;
  out.width = icon.width;
  out.height = icon.height;
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x) out.pixels.push_back(icon.shown(x, y) ? icon.at(x, y) : kGrey);
  return out;
}

// The X fonts that a request for the helvetica family, regular upright,
// can give: the listed ones, and by pixel size (the server may scale);
// first the sizes near the About box's 14 points.
std::vector<std::string> HelveticaFonts(Display* d) {
  auto bySize = [](int px) { return "-*-helvetica-medium-r-normal--" + std::to_string(px) + "-*-*-*-*-*-iso8859-1"; };
  std::vector<std::string> out{bySize(14), bySize(15)};
  int n = 0;
  char** names = XListFonts(d, "-*-helvetica-medium-r-normal--*-*-*-*-*-*-iso8859-1", 200, &n);
  if (names) {
    out.insert(out.end(), names, names + n);
    XFreeFontNames(names);
  }
  for (int px = 8; px <= 30; ++px) out.push_back(bySize(px));
  return out;
}

// The rows of `img` from `top` up to `bottom` (exclusive).
RgbImage Rows(const RgbImage& img, int top, int bottom) {
  RgbImage out;
  out.width = img.width;
  for (int y = top; y < bottom && y < img.height; ++y, ++out.height)
    out.pixels.insert(out.pixels.end(), img.pixels.begin() + static_cast<long>(y) * img.width,
                      img.pixels.begin() + static_cast<long>(y + 1) * img.width);
  return out;
}

// A dialog's pixels per dialog unit, from its size in pixels and in units.
struct DialogScale {
  double x = 0, y = 0;
  int px(int units) const { return static_cast<int>(units * x + 0.5); }
  int py(int units) const { return static_cast<int>(units * y + 0.5); }
};

class DialogsX11 : public StandaloneX11 {
 protected:
  /// Where `text` stands in `shot`, black on grey in one of the helvetica
  /// fonts, looking only at the rows above the baseline (a mnemonic is
  /// underlined below it).
  bool findLabel(const RgbImage& shot, const std::string& text, int* x, int* y) {
    for (const std::string& f : HelveticaFonts(x_.display())) {
      XFontStruct* fs = XLoadQueryFont(x_.display(), f.c_str());
      if (!fs) continue;
      const int ascent = fs->ascent;
      XFreeFont(x_.display(), fs);
      if (X11Client::findImage(shot, Rows(x_.renderTextIn(f.c_str(), text, 0x000000, kGrey), 0, ascent), x, y))
        return true;
    }
    return false;
  }
  /// Where `text` stands in `shot`, black on grey in one of the helvetica
  /// fonts (the dialogs' face "Helv"); the font is kept for later looks.
  bool findText(const RgbImage& shot, const std::string& text, int* x, int* y) {
    std::vector<std::string> fonts = font_.empty() ? HelveticaFonts(x_.display()) : std::vector<std::string>{font_};
    for (const std::string& f : fonts)
      if (X11Client::findImage(shot, x_.renderTextIn(f.c_str(), text, 0x000000, kGrey), x, y)) {
        font_ = f;
        return true;
      }
    return false;
  }
  /// A menu label as the menus draw it, without the rows below the
  /// baseline, where the mnemonic's underline is.
  RgbImage menuLabel(const std::string& text) {
    RgbImage img = x_.renderTextIn(kMenuFont, text, 0x000000, kGrey);
    return Rows(img, 0, img.height - kMenuFontDescent);
  }
  /// Clicks `item` in the pulldown of menu bar entry `menu` of frame `w`.
  bool clickMenu(Window w, const std::string& menu, const std::string& item) {
    int x = 0, y = 0;
    const RgbImage menuText = menuLabel(menu);
    if (!X11Client::findImage(x_.capture(w), menuText, &x, &y)) return false;
    clickAt(w, x + 2, y + 4);
    const RgbImage itemText = menuLabel(item);
    if (!HelpServerClient::waitFor([&] { return X11Client::findImage(x_.capture(x_.root()), itemText, &x, &y); }))
      return false;
    return runCommand("xdotool mousemove " + std::to_string(x + 2) + " " + std::to_string(y + 4) + " click 1") == 0;
  }
  // The font of every Motif widget by the fallback resources.
  static constexpr const char* kMenuFont = "-adobe-courier-bold-o-normal--17-120-100-100-m-100-iso8859-1";
  static constexpr int kMenuFontDescent = 4;
  std::string font_;
};

TEST_F(DialogsX11, AboutBoxFromTheHelpMenu) {
  Window w = startStandalone();
  ASSERT_NE(w, 0u) << trace();
  ASSERT_TRUE(clickMenu(w, "Help", "About")) << trace();
  Window about = x_.waitForTransient(w, 10000);
  ASSERT_NE(about, 0u) << trace();
  EXPECT_EQ(client_.title(about), "");
  // A dialog frame without caption: a border, no title bar, no functions.
  std::vector<long> hints = x_.cardinalProperty(about, "_MOTIF_WM_HINTS");
  ASSERT_GE(hints.size(), 3u);
  EXPECT_EQ(hints[0] & 3, 3);  // functions and decorations (and the modal input mode)
  EXPECT_EQ(hints[1], 0);
  EXPECT_EQ(hints[2], 2);

  const RgbImage icon = AboutIcon();
  ASSERT_EQ(icon.width, 32);
  RgbImage shot;
  int iconX = -1, iconY = -1;
  ASSERT_TRUE(HelpServerClient::waitFor([&] {
    shot = x_.capture(about);
    return X11Client::findImage(shot, icon, &iconX, &iconY);
  })) << "no icon in the About box";
  const WinGeometry g = x_.geometry(about);
  EXPECT_EQ(screenshot(about, "about.png"), std::to_string(g.width) + "x" + std::to_string(g.height));
  // The icon stands at (8, 8) dialog units, left of the texts, which are
  // centred across the box.
  EXPECT_GT(iconX, 0);
  EXPECT_GT(iconY, 0);
  struct Line {
    const char* text;
    int x = -1, y = -1;
  } lines[] = {{" Vostrel Tessary "}, {"  Version 1.0  "}, {"All rights reserved."}, {"OK"}};
  for (Line& l : lines) EXPECT_TRUE(findText(shot, l.text, &l.x, &l.y)) << l.text << " (font " << font_ << ")";
  EXPECT_LT(lines[0].y, lines[1].y);
  EXPECT_LT(lines[1].y, lines[2].y);
  EXPECT_LT(lines[2].y, lines[3].y);
  EXPECT_GT(lines[0].x, iconX + 32);
  const int firstWidth = x_.renderTextIn(font_.c_str(), lines[0].text, 0, kGrey).width;
  EXPECT_NEAR(lines[0].x + firstWidth / 2, g.width / 2, 2);
  // At (20, 20) of its 160 x 80 dialog units from the frame's corner.
  const WinGeometry frame = x_.geometry(w);
  const DialogScale scale{g.width / 160.0, g.height / 80.0};
  EXPECT_NEAR(g.x - frame.x, scale.px(20), 1);
  EXPECT_NEAR(g.y - frame.y, scale.py(20), 1);

  // Modal: the menu's keys rest while it is up; OK closes it.
  const int topics = CountLines(trace(), "lumid: topic 5");
  key(about, "alt+n");
  clickAt(about, lines[3].x + 4, lines[3].y + 4);
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return !client_.viewable(about); })) << trace();
  key(w, "alt+n");
  EXPECT_TRUE(shows(w, kSendingColour)) << trace();
  EXPECT_EQ(CountLines(trace(), "lumid: topic 5"), topics + 1);

  // Escape and Return close it too, although it has neither a cancel nor
  // a default button.
  for (const char* k : {"Escape", "Return"}) {
    ASSERT_TRUE(clickMenu(w, "Help", "About")) << k;
    Window box = x_.waitForTransient(w, 10000);
    ASSERT_NE(box, 0u) << k;
    key(box, k);
    EXPECT_TRUE(HelpServerClient::waitFor([&] { return !client_.viewable(box); })) << k << "\n" << trace();
  }
  client_.closeLikeWindowManager(w);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

// Alt+S as a keyboard sends it, a key-down and a key-up apart, without a
// window manager (the same under twm: viewer_wm_x11_test.cpp).
TEST_F(DialogsX11, AltSHeldOpensSearchAndNoMenu) {
  Window w = startStandalone();
  ASSERT_NE(w, 0u) << trace();
  searchByHeldAltS(w);
  client_.closeLikeWindowManager(w);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

// The Search dialog at the place and with the control sizes of its
// template (188 x 170 dialog units at (32, 37) from the frame), its button
// labels legible, before and after typing narrows the list.
TEST_F(DialogsX11, SearchDialogKeepsItsTemplate) {
  Window w = startStandalone();
  ASSERT_NE(w, 0u) << trace();
  Window search = openSearch(w);
  ASSERT_NE(search, 0u) << trace();
  ASSERT_TRUE(traced("lumid: search 3")) << trace();
  const WinGeometry g = x_.geometry(search);
  const DialogScale scale{g.width / 188.0, g.height / 170.0};
  const WinGeometry frame = x_.geometry(w);
  EXPECT_NEAR(g.x - frame.x, scale.px(32), 1);
  EXPECT_NEAR(g.y - frame.y, scale.py(37), 1);

  // Each control by its template: x, y, width, height in dialog units.
  struct Control {
    const char* what;
    int x, y, width, height;
    const char* label;
  } controls[] = {
      {"edit line", 6, 45, 178, 12, nullptr},  {"list", 6, 62, 178, 82, nullptr},
      {"Go", 12, 149, 50, 14, "Go"},           {"Show All", 69, 149, 50, 14, "Show All"},
      {"Cancel", 126, 149, 50, 14, "Cancel"},
  };
  for (const char* typed : {"", "fax"}) {
    if (*typed) {
      type(search, typed);
      ASSERT_TRUE(traced("lumid: search 2")) << trace();
    }
    std::vector<PaneGeometry> board = viewer_panes_detail::ViewableChildren(x_.display(), search);
    ASSERT_EQ(board.size(), 1u);
    std::vector<PaneGeometry> kids;
    ASSERT_TRUE(HelpServerClient::waitFor([&] {
      kids = viewer_panes_detail::ViewableChildren(x_.display(), board[0].window);
      return kids.size() == 8;  // five controls and three lines of text
    })) << kids.size();
    const RgbImage shot = x_.capture(search);
    for (const Control& c : controls) {
      auto at = std::find_if(kids.begin(), kids.end(), [&](const PaneGeometry& k) {
        return std::abs(k.x - scale.px(c.x)) <= 1 && std::abs(k.y - scale.py(c.y)) <= 1;
      });
      ASSERT_NE(at, kids.end()) << c.what << " after typing '" << typed << "'";
      EXPECT_NEAR(at->width, scale.px(c.width), 1) << c.what << " after typing '" << typed << "'";
      EXPECT_NEAR(at->height, scale.py(c.height), 1) << c.what << " after typing '" << typed << "'";
      if (c.label) {
        // Whole inside its button (the board is at the dialog's corner).
        RgbImage button;
        button.width = at->width;
        for (int y = at->y; y < at->y + at->height; ++y, ++button.height)
          for (int x = at->x; x < at->x + at->width; ++x) button.pixels.push_back(shot.at(x, y));
        int x = 0, y = 0;
        EXPECT_TRUE(findLabel(button, c.label, &x, &y)) << c.label << " after typing '" << typed << "'";
      }
    }
  }
  key(search, "Escape");
  EXPECT_TRUE(client_.waitForNothing("Search"));
  client_.closeLikeWindowManager(w);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

// File, Open: the file selection lists the help files of the viewer's
// directory; a chosen help file replaces the one shown, while a cancel or
// a file that is no help file keeps it.
TEST_F(DialogsX11, FileOpenChoosesAnotherHelpFile) {
  const std::string other = dir_.write("other.vlh", OtherHelpFile());
  const std::string notes = dir_.write("notes.txt", "not a help file\n");
  Window w = startStandalone();
  ASSERT_NE(w, 0u) << trace();

  struct Case {
    std::string path;  // typed into the selection; empty: cancel
    std::string title;
    uint32_t colour;
  } cases[] = {
      {"", "Guide Contents", kContentsColour},
      {notes, "Guide Contents", kContentsColour},
      {dir_.file("missing.vlh"), "Guide Contents", kContentsColour},
      {other, "Other Contents", kOtherColour},
  };
  bool looked = false;
  for (const Case& c : cases) {
    ASSERT_TRUE(clickMenu(w, "File", "Open")) << c.path;
    Window fsb = 0;
    ASSERT_TRUE(HelpServerClient::waitFor([&] { return (fsb = client_.findWindow("Select File")) != 0; })) << trace();
    if (!looked) {
      looked = true;
      EXPECT_NE(screenshot(fsb, "open.png"), "");
      RgbImage shot;
      int x, y;
      EXPECT_TRUE(HelpServerClient::waitFor([&] {
        shot = x_.capture(fsb);
        return X11Client::findImage(shot, menuLabel("Vostrel Help Files (*.vlh)"), &x, &y);
      }));
      // Only the *.vlh files, black on the list's white.
      auto listed = [&](const std::string& name) {
        // Without the top and bottom rows, where the list draws its location
        // cursor, and the first columns, where the slanted letter before leans in.
        RgbImage text = Rows(x_.renderTextIn(kMenuFont, name, 0x000000, 0xFFFFFF), 2, 15);
        RgbImage cut;
        cut.width = text.width - 4;
        cut.height = text.height;
        for (int y = 0; y < text.height; ++y)
          for (int x = 4; x < text.width; ++x) cut.pixels.push_back(text.at(x, y));
        return X11Client::findImage(shot, cut, &x, &y);
      };
      EXPECT_TRUE(listed("uide.vlh"));
      EXPECT_TRUE(listed("ther.vlh"));
      EXPECT_FALSE(listed("otes.txt"));
    }
    if (c.path.empty()) {
      key(fsb, "Escape");
    } else {
      key(fsb, "ctrl+slash");  // select the whole selection text, which typing replaces
      type(fsb, c.path);
      key(fsb, "Return");
    }
    EXPECT_TRUE(client_.waitForNothing("Select File")) << c.path;
    EXPECT_TRUE(traced("lumid: chosen " + (c.path.empty() ? std::string("nothing") : c.path))) << trace();
    Window shown = 0;
    if (!HelpServerClient::waitFor([&] { return (shown = client_.findWindow(c.title)) != 0; })) {
      screenshot(x_.root(), "failed.png");
      FAIL() << c.path << "\n" << trace();
    }
    EXPECT_EQ(shown, w);
    if (c.colour == kContentsColour) {
      // The guide still answers: Next goes to its second topic.
      key(w, "alt+n");
      EXPECT_TRUE(shows(w, kSendingColour)) << c.path << "\n" << trace();
      key(w, "alt+c");
    }
    EXPECT_TRUE(shows(w, c.colour)) << c.path;
  }
  // The new file starts a new history: Back is off again.
  EXPECT_EQ(CountLines(trace(), "lumid: attached, topic 3"), 1);
  EXPECT_EQ(CountLines(trace(), "lumid: back off"), 2) << trace();
  client_.closeLikeWindowManager(w);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

}  // namespace
