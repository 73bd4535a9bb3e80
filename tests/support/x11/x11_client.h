#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

// Test-side X client: looks at and drives another process's windows.

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
  /// Outside the image (or of a missed capture): kNoPixel, which matches no colour.
  static constexpr uint32_t kNoPixel = 0xFF000000u;
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return kNoPixel;
    return pixels[static_cast<size_t>(y) * width + x];
  }
};

struct WinGeometry {
  int x = 0, y = 0;  // relative to the root
  int width = 0, height = 0;
};

struct ColourBox {
  bool found = false;
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
};

/// The pixels of `img` as RGB; destroys `img`. Images of pixmaps, which
/// carry no colour masks, are read with the screen's visual. Null gives an
/// empty image.
RgbImage rgbImageFrom(Display* dpy, XImage* img);

/// The contents of a window or pixmap as RGB; an empty image when the
/// drawable is gone or refuses GetImage (a window being resized or
/// remapped can, for a moment).
RgbImage captureDrawable(Display* dpy, Drawable d);

/// Makes errors about windows of another process that have gone non-fatal
/// for this whole test program (Xlib's default handler would end it).
void toleratePeerWindowErrors();

/// Sends WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager's close does.
void sendDeleteWindow(Display* dpy, Window w);

/// The number of pixels of exactly `rgb`.
int countColour(const RgbImage& img, uint32_t rgb);

class X11Client {
 public:
  /// Connects to $DISPLAY. Installs a process-wide X error handler under
  /// which a request about a window that has gone fails without ending
  /// the test.
  X11Client();
  ~X11Client();
  X11Client(const X11Client&) = delete;
  X11Client& operator=(const X11Client&) = delete;

  bool connected() const { return dpy_ != nullptr; }
  Display* display() const { return dpy_; }

  /// The top-level window whose WM_NAME is `name`, waiting up to
  /// `timeoutMs` for it to be mapped; 0 when none appears.
  Window waitForWindow(const std::string& name, int timeoutMs);
  /// True once no window named `name` is left (or timeout).
  bool waitForNoWindow(const std::string& name, int timeoutMs);

  std::vector<std::string> stringListProperty(Window w, const char* property);
  std::vector<long> cardinalProperty(Window w, const char* property);
  WinGeometry geometry(Window w);

  /// The contents of a window or pixmap as RGB.
  RgbImage capture(Drawable w) { return captureDrawable(dpy_, w); }
  /// The bounding box of the pixels of exactly `rgb`.
  static ColourBox findColour(const RgbImage& img, uint32_t rgb);

  /// Sends WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager's close does.
  void sendDeleteWindow(Window w);

  /// The window with the keyboard focus (0 for none).
  Window focus();
  /// Whether the focus is in `w` or a window inside it.
  bool focusWithin(Window w);
  /// A viewable top-level window whose WM_TRANSIENT_FOR is `owner` (a
  /// dialog of it), waiting up to `timeoutMs`; 0 when none appears.
  Window waitForTransient(Window owner, int timeoutMs);

  /// `text` drawn with XDrawImageString in `font`, black on white, the
  /// baseline at the font's ascent; cell height = ascent + descent.
  RgbImage renderText(const char* font, const std::string& text, int* cellHeight = nullptr);
  /// The same in the given colours (0xRRGGBB).
  RgbImage renderTextIn(const char* font, const std::string& text, uint32_t fg, uint32_t bg);
  /// The root window (the whole screen).
  Window root() const { return DefaultRootWindow(dpy_); }
  /// Where `needle` lies in `hay` (first match, top to bottom), or false.
  static bool findImage(const RgbImage& hay, const RgbImage& needle, int* x, int* y);
  /// Whether `needle` matches `hay` at (x, y).
  static bool matchesAt(const RgbImage& hay, const RgbImage& needle, int x, int y);

 private:
  Window findByName(Window root, const std::string& name);
  unsigned long pixelOf(uint32_t rgb);

  Display* dpy_ = nullptr;
};
