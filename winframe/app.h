#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "winframe/colour.h"
#include "winframe/resources.h"
#include "winframe/zstring.h"

class zApp;
class zAppFrame;
class zWindow;
struct AcceleratorTable;

/// A program's entry, called once with the application object.
using ProgramEntry = void (*)(zApp& app);

/// The application object: the joined command line, the display (opened
/// when the first frame needs it, so the program can set its name and
/// fallback resources first), the event loop and the quit request.
class zApp {
 public:
  zApp(int argc, char** argv);
  ~zApp();
  zApp(const zApp&) = delete;
  zApp& operator=(const zApp&) = delete;

  static zApp& instance();
  static bool exists();

  const zString& commandLine() const { return commandLine_; }

  /// X class and resource prefix; "zApp" unless the program sets another
  /// before the display opens.
  void setAppName(const char* name) { appName_ = name; }
  const zString& appName() const { return appName_; }
  /// NULL-terminated resource lines used when the user's resources say nothing.
  void setFallbackResources(const char* const* lines);

  /// Opens the display and the top-level shell. Without a display the
  /// process ends with status 1 and a message: nothing can be shown.
  void openDisplay();
  bool displayOpen() const { return display_ != nullptr; }
  Display* display();
  XtAppContext context();
  Widget topLevelShell();
  bool shellTaken() const { return shellTaken_; }
  void takeShell() { shellTaken_ = true; }

  int screenWidth();
  int screenHeight();
  int screenDpi();

  void runEventLoop();
  /// Ends runEventLoop once the current handler has returned.
  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  /// Accelerator keys from resource `id`: a matching key press in the main
  /// frame's window (outside modal loops) sends its command id to the main
  /// frame and goes no further, nor does the key's release. Returns false
  /// when there is no such table.
  bool loadAccelerators(unsigned id);
  /// Keys of another top-level window (a dialog's mnemonics): a key press
  /// in the window of `shell` goes to `handler` first, and no further (nor
  /// its release) when it answers true. A null handler removes the shell's.
  using ShellKeyHandler = std::function<bool(XKeyEvent& key)>;
  void setShellKeys(Widget shell, ShellKeyHandler handler);
  /// Modal loops count themselves in and out; accelerators rest meanwhile.
  void enterModal() { ++modal_; }
  void leaveModal() { --modal_; }
  bool inModal() const { return modal_ > 0; }

  zAppFrame* mainFrame() const { return mainFrame_; }
  /// The widget a dialog over `parent` (the main frame when null) is made
  /// under: that window's, or the application shell's when it has none.
  Widget dialogOwner(zWindow* parent);
  void setMainFrame(zAppFrame* f) { mainFrame_ = f; }

  // The framework's own X resources, under the application class.
  bool debugOn() const { return debugOn_; }
  bool useChildMDI() const { return useChildMDI_; }
  int incFontInDialogBy() const { return incFontInDialogBy_; }

  /// Pixel of a colour on the default colormap, allocated once per colour.
  unsigned long pixelFor(const zColor& c);

  /// A pseudo-random number for the default window placement.
  uint32_t nextRandom();

 private:
  void readOwnResources();
  void takeKeys();
  static Boolean dispatchKey(XEvent* e);
  static Boolean dispatchKeyRelease(XEvent* e);

  int argc_;
  std::vector<char*> argv_;
  zString commandLine_;
  zString appName_ = "zApp";
  std::vector<const char*> fallbacks_;
  XtAppContext context_ = nullptr;
  Display* display_ = nullptr;
  Widget shell_ = nullptr;
  bool shellTaken_ = false;
  bool quit_ = false;
  zAppFrame* mainFrame_ = nullptr;
  const AcceleratorTable* accelerators_ = nullptr;
  std::map<Widget, ShellKeyHandler> shellKeys_;
  XtEventDispatchProc keyDispatcher_ = nullptr;
  XtEventDispatchProc keyReleaseDispatcher_ = nullptr;
  // Keys whose press went to an accelerator or a shell's handler: their
  // release is theirs too. A menu bar that saw the release of Alt+S would
  // post its "Search" pull-down over the dialog the press opened.
  std::set<unsigned> takenKeycodes_;
  int modal_ = 0;
  bool debugOn_ = false;
  bool useChildMDI_ = false;
  int incFontInDialogBy_ = 0;
  std::map<uint32_t, unsigned long> pixels_;
  uint32_t randomState_;
};

/// Prints one line to the error stream when the resource debugOn is set.
void debugTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

/// The process entry: builds the application object, calls `entry`, deletes
/// the object (closing the display) and returns 0 for main to exit with.
int runApplication(int argc, char** argv, ProgramEntry entry, CompiledResourceLookup lookup);
