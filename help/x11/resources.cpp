/*
 * Serves the viewer's built-in resources by id and kind: the menu, the accelerator table, the
 * search and About dialog templates, the button and caption strings, and an icon and a cursor. The
 * icon and cursor are drawn pixel by pixel into byte arrays in the ICO and CUR file formats on
 * first request and kept for the rest of the process. lookupResource returns null for any id or
 * kind it does not know. FallbackResources is a null-terminated list of X resource strings giving
 * widget colours and the font list.
 */
#include "help/x11/resources.h"

#include <array>
#include <cstdint>

#include "winframe/resources.h"

namespace {

// Each popup entry opens a submenu that runs to the next kMenuEndPopup, and the table ends with
// kMenuEnd. Back starts disabled and is switched by the frame once there is history; the text
// after a tab shows the accelerator key.
const MenuTemplate kMenu2005[] = {
    {-1, "&File", kMenuPopup, 0},
    {kCmdOpen, "&Open", kMenuItem, 0},
    {kCmdExit, "&Exit", kMenuItem, 0},
    {0, nullptr, kMenuEndPopup, 0},
    {-1, "&Move", kMenuPopup, 0},
    {kCmdPreviousPage, "&Previous Page\tAlt+P", kMenuItem, 0},
    {kCmdNextPage, "&Next Page\tAlt+N", kMenuItem, 0},
    {kCmdBack, "&Back\tAlt+B", kMenuItem, kMenuDisabled},
    {kCmdContents, "C&ontents\tAlt+C", kMenuItem, 0},
    {0, nullptr, kMenuEndPopup, 0},
    {-1, "&Search", kMenuPopup, 0},
    {kCmdFindTopic, "&Find Topic\tAlt+S", kMenuItem, 0},
    {0, nullptr, kMenuEndPopup, 0},
    {-1, "&Help", kMenuPopup, 0},
    {kCmdAbout, "&About", kMenuItem, 0},
    {0, nullptr, kMenuEndPopup, 0},
    {0, nullptr, kMenuEnd, 0},
};

constexpr int32_t kAltShift = kAccelAlt | kAccelShift;
// Each command is bound twice, with Alt and with Alt plus Shift, so the letter works whether or
// not Shift is held; the last row ends the table.
const AcceleratorTable kAccel9006[] = {
    {0, kCmdFindTopic, "s", kAccelFromText, kAltShift}, {0, kCmdFindTopic, "s", kAccelFromText, kAccelAlt},
    {0, kCmdPreviousPage, "p", kAccelFromText, kAltShift}, {0, kCmdPreviousPage, "p", kAccelFromText, kAccelAlt},
    {0, kCmdNextPage, "n", kAccelFromText, kAltShift},  {0, kCmdNextPage, "n", kAccelFromText, kAccelAlt},
    {0, kCmdBack, "b", kAccelFromText, kAltShift},      {0, kCmdBack, "b", kAccelFromText, kAccelAlt},
    {0, kCmdContents, "c", kAccelFromText, kAltShift},  {0, kCmdContents, "c", kAccelFromText, kAccelAlt},
    {0, 0, nullptr, kAccelEnd, 0},
};

// The all-zero row ends the control list.
const ControlTemplate kSearchControls[] = {
    {kCtlEdit, nullptr, 40, nullptr, 0x810000, 6, 45, 178, 12},
    {kCtlListBox, nullptr, 22, nullptr, 0xB10001, 6, 62, 178, 82},
    {kCtlButton, nullptr, 1, "&Go", 0x10001, 12, 149, 50, 14},
    {kCtlButton, nullptr, 23, "Show &All", 0x10000, 69, 149, 50, 14},
    {kCtlButton, nullptr, 2, "&Cancel", 0x10000, 126, 149, 50, 14},
    {kCtlStatic, nullptr, -1, "Type a word or series of words in the edit line.", 0x3000C, 13, 4, 171, 13},
    {kCtlStatic, nullptr, -1, "Then select a topic from the list box.", 0x2000C, 13, 16, 171, 13},
    {kCtlStatic, nullptr, -1, "Then choose Go.", 0x5002000C, 13, 29, 171, 13},
    {0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
};
const DialogTemplate kSearchDialog = {kSearchControls, 2000, 0x90C80080, 32, 37, 188, 170,
                                      "Search", "Helv", 8, -1, nullptr};

const ControlTemplate kAboutControls[] = {
    {kCtlStatic, nullptr, -1, " Vostrel Tessary ", 0x20001, 0, 12, 160, 8},
    {kCtlStatic, nullptr, -1, "  Version 1.0  ", 0x20001, 0, 24, 160, 8},
    {kCtlStatic, nullptr, -1, "All rights reserved.", 0x20001, 0, 48, 170, 8},
    {kCtlButton, nullptr, 1, "OK", 0x20000, 60, 64, 46, 14},
    {kCtlStatic, nullptr, -1, "#103", 0x50000003, 8, 8, 18, 18},
    {0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
};
const DialogTemplate kAboutBox = {kAboutControls, 100, 0x80400000, 20, 20, 160, 80,
                                  nullptr, "Helv", 14, -1, nullptr};

// Little-endian writes, as the ICO and CUR formats store their numbers: put16 with 0x1234 writes
// 0x34 then 0x12.
void put16(uint8_t* p, unsigned v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}

// The file header, its one directory entry and the bitmap info header of a
// 32 x 32 image (the info header's height counts the image and its mask).
void putHeaders(uint8_t* d, unsigned type, unsigned colours, unsigned word1, unsigned word2, uint32_t bytes,
                unsigned bpp) {
  // Bytes 0 and 1 stay zero from the array's value initialization; type 1 marks an icon, 2 a
  // cursor, and the count is one image.
  put16(d + 2, type);
  put16(d + 4, 1);
  d[6] = 32;
  d[7] = 32;
  d[8] = static_cast<uint8_t>(colours);
  put16(d + 10, word1);  // planes for an icon, hot spot x for a cursor
  put16(d + 12, word2);  // bits per pixel for an icon, hot spot y for a cursor
  // Size and offset of the image that follows the 22 bytes of file header and directory entry.
  put32(d + 14, bytes - 22);
  put32(d + 18, 22);
  uint8_t* h = d + 22;
  put32(h, 40);
  put32(h + 4, 32);
  // Twice the width of 32, as the info header counts the colour image and the mask together.
  put32(h + 8, 64);
  put16(h + 12, 1);
  put16(h + 14, bpp);
  // Image size is what remains after headers and palette: 4 << bpp is the palette's size, 64 bytes
  // for 16 colours at 4 bits, 8 bytes for 2 colours at 1 bit.
  put32(h + 20, bytes - 22 - 40 - (4u << bpp));
}

// The frame icon: a page with lines of text in colours, on a transparent
// background (mask set outside the page).
std::array<uint8_t, kIconImageSize> makeIcon() {
  std::array<uint8_t, kIconImageSize> d{};
  putHeaders(d.data(), 1, 16, 1, 4, kIconImageSize, 4);
  static const uint8_t kPalette[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                          {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                          {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                          {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  // The palette starts after the 22-byte file header and the 40-byte info header, each entry
  // stored as blue, green, red and a zero byte.
  uint8_t* pal = d.data() + 62;
  for (int i = 0; i < 16; ++i) {
    pal[4 * i] = kPalette[i][2];
    pal[4 * i + 1] = kPalette[i][1];
    pal[4 * i + 2] = kPalette[i][0];
  }
  // At 4 bits per pixel a 32-pixel row takes 16 bytes, so the colour rows fill 512 bytes; the mask
  // follows at 1 bit per pixel, 4 bytes a row.
  uint8_t* xorBits = pal + 64;
  uint8_t* andBits = xorBits + 512;
  for (int row = 0; row < 32; ++row) {  // rows from the bottom
    int y = 31 - row;
    for (int x = 0; x < 32; ++x) {
      // The page covers x 4 to 27 and y 2 to 29; border pixels take palette entry 0, the text
      // lines entry 12 and the rest entry 15.
      bool page = x >= 4 && x < 28 && y >= 2 && y < 30;
      int colour = 0;
      if (page) {
        bool border = x == 4 || x == 27 || y == 2 || y == 29;
        // y % 4 == 2 between 6 and 25 gives five lines, at y 6, 10, 14, 18 and 22, each from x 8
        // to 23.
        bool text = y >= 6 && y < 26 && y % 4 == 2 && x >= 8 && x < 24;
        colour = border ? 0 : text ? 12 : 15;
      } else {
        // A set mask bit makes the pixel transparent; the colour bits stay 0 there.
        andBits[row * 4 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      // Even x goes into the high nibble and odd x into the low one.
      xorBits[row * 16 + x / 2] |= static_cast<uint8_t>(x % 2 ? colour : colour << 4);
    }
  }
  return d;
}

// The link cursor: a hand-like arrow with its hot spot at (0, 0), black
// with a white outline.
std::array<uint8_t, kCursorImageSize> makeCursor() {
  std::array<uint8_t, kCursorImageSize> d{};
  putHeaders(d.data(), 2, 2, 0, 0, kCursorImageSize, 1);
  uint8_t* pal = d.data() + 62;
  // Entry 0 stays zero, so inside pixels without an edge are black.
  pal[4] = pal[5] = pal[6] = 0xFF;  // entry 1 white
  // At 1 bit per pixel both the colour rows and the mask take 4 bytes a row, 128 bytes each.
  uint8_t* xorBits = pal + 8;
  uint8_t* andBits = xorBits + 128;
  for (int row = 0; row < 32; ++row) {
    int y = 31 - row;
    for (int x = 0; x < 32; ++x) {
      // A triangle from (0, 0) to (0, 20) and (14, 14), with a tail.
      bool inside = (y < 20 && x <= y * 14 / 20 && x <= (20 - y) * 14 / 6 + 0) ||
                    (y >= 12 && y < 24 && x >= 6 + (y - 12) / 3 && x < 9 + (y - 12) / 3);
      // White outline on the left column, the top row and the slanted side.
      bool edge = inside && (x == 0 || y == 0 || x == y * 14 / 20);
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
      if (!inside) andBits[row * 4 + x / 8] |= bit;            // transparent
      else if (edge) xorBits[row * 4 + x / 8] |= bit;          // white outline
    }
  }
  return d;
}

const uint8_t* iconImage() {
  // Built on the first call only; the static array keeps the returned pointer valid for the rest
  // of the process.
  static const std::array<uint8_t, kIconImageSize> icon = makeIcon();
  return icon.data();
}
const uint8_t* cursorImage() {
  static const std::array<uint8_t, kCursorImageSize> cursor = makeCursor();
  return cursor.data();
}

}  // namespace

const void* lookupResource(unsigned id, int kind) {
  switch (kind) {
    case kResCursor:
      return id == kResIdLinkCursor ? cursorImage() : nullptr;
    case kResIcon:
      // The frame and the About box share one icon image.
      return id == kResIdFrameIcon || id == kResIdAboutIcon ? iconImage() : nullptr;
    case kResMenu:
      return id == kResIdMenu ? kMenu2005 : nullptr;
    case kResDialog:
      if (id == kResIdSearchDialog) return &kSearchDialog;
      return id == kResIdAboutBox ? &kAboutBox : nullptr;
    case kResString:
      switch (id) {
        case kStringPrev: return "&Prev";
        case kStringNext: return "&Next";
        case kStringBack: return "&Back";
        case kStringContents: return "&Contents";
        case kStringSearch: return "&Search";
        case kStringCaption: return "&Vostrel";
        default: return nullptr;
      }
    case kResAccelerators:
      return id == kResIdAccelerators ? kAccel9006 : nullptr;
    default:
      return nullptr;
  }
}

// Expands to two strings, the background and the foreground setting for one widget path.
#define VL_COLOURS(prefix, bg, fg) "Lumid*" prefix "background: " bg, "Lumid*" prefix "foreground: " fg
// Where several paths match one widget, the X resource manager's precedence picks the most
// specific; the text entry given only a green background keeps its foreground from a broader
// match.
const char* const FallbackResources[] = {
    "Lumid*fontList: -adobe-courier-bold-o-normal--17-120-100-100-m-100-iso8859-1",
    VL_COLOURS("", "#C0C0C0", "black"),
    VL_COLOURS("XmText*", "white", "black"),
    VL_COLOURS("XmDrawingArea*", "white", "black"),
    VL_COLOURS("XmDrawingArea*XmFileSelectionBox*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmFileSelectionDialog*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmFrame*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmLabel*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmLabelGadget*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmMessageBox*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmPushButton*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmPushButtonGadget*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmRadioBox*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmScrollBar*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmScrolledList*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmScrolledText*", "white", "black"),
    VL_COLOURS("XmDrawingArea*XmToggleButton*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*MDIDialogFrame*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmBulletinBoard*", "#C0C0C0", "black"),
    VL_COLOURS("XmDrawingArea*XmBulletinBoard*XmPushButton.", "#C0C0C0", "black"),
    "Lumid*XmDrawingArea*XmBulletinBoard*XmText.background: green",
    VL_COLOURS("XmDrawingArea*XmBulletinBoard*XmScrolledWindow*XmText.", "white", "black"),
    VL_COLOURS("MDIClientArea*DrawingArea*MDIFrame.", "#C0C0C0", "black"),
    VL_COLOURS("XmBulletinBoard*XmBulletinBoard*XmText.", "white", "black"),
    VL_COLOURS("XmBulletinBoard*XmBulletinBoard*XmScrolledWindow*XmText.", "white", "black"),
    VL_COLOURS("XmBulletinBoard*XmList*", "white", "black"),
    VL_COLOURS("XmFileSelectionBox.", "#C0C0C0", "black"),
    VL_COLOURS("XmFileSelectionBox.XmTextField.", "white", "black"),
    VL_COLOURS("XmFileSelectionBox*XmList.", "white", "black"),
    nullptr,
};
#undef VL_COLOURS
