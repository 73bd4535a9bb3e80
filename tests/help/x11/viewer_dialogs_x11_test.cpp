// lumid's modal dialogs under Xvfb, opened standalone from the menu bar
// by its mnemonics (xdotool): the About box (Help, About) and the file
// selection (File, Open).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "help/resources.h"
#include "tests/support/help_viewer/viewer_fixture.h"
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

class DialogsX11 : public StandaloneX11 {
 protected:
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

  // Modal: the menu's keys rest while it is up; OK closes it.
  const int topics = CountLines(trace(), "lumid: topic 5");
  key(about, "alt+n");
  clickAt(about, lines[3].x + 4, lines[3].y + 4);
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return !client_.viewable(about); })) << trace();
  key(w, "alt+n");
  EXPECT_TRUE(shows(w, kSendingColour)) << trace();
  EXPECT_EQ(CountLines(trace(), "lumid: topic 5"), topics + 1);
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
      runCommand("cp " + dir_.file("failed.png") + " " + dir_.file("open.png") + " /tmp/v2a_dbg/");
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
