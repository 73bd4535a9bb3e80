// A small program on the framework layer for its X tests: a frame with a
// menu bar, accelerator keys, a button strip made of side layouts and a
// character-cell pane. It prints every command it receives on stdout.
#include <cstdio>
#include <memory>
#include <vector>

#include "tests/support/x11/icon_fixture.h"
#include "winframe/winframe.h"
#include "winframe/app.h"
#include "winframe/bitmap.h"
#include "winframe/char_cell_pane.h"
#include "winframe/dialog.h"
#include "winframe/display.h"
#include "winframe/file_selection.h"
#include "winframe/message_box.h"
#include "winframe/frame.h"
#include "winframe/menu_bar.h"
#include "winframe/push_button.h"
#include "winframe/resource_records.h"
#include "winframe/scroller.h"

namespace {

// Menu resource 2005 has three popups, each closed by an end-popup, and the list ends with
// kMenuEnd. Text after a tab shows the accelerator, and Back starts disabled.
const MenuTemplate kMenu[] = {
    {-1, "&File", kMenuPopup, 0},       {60, "&Open", kMenuItem, 0},
    {61, "E&xit", kMenuItem, 0},         {0, nullptr, kMenuEndPopup, 0},
    {-1, "&Move", kMenuPopup, 0},       {64, "&Back\tAlt+B", kMenuItem, kMenuDisabled},
    {65, "C&ontents\tAlt+C", kMenuItem, 0}, {0, nullptr, kMenuEndPopup, 0},
    {-1, "&Help", kMenuPopup, 0},       {110, "&About", kMenuItem, 0},
    {0, nullptr, kMenuEndPopup, 0},     {0, nullptr, kMenuEnd, 0},
};

// Accelerator resource 9006, which probeMain loads. The Alt+Shift+S entry comes before plain Alt+S
// so both send 66, and the other Alt letters send the commands handled in ProbeFrame::onCommand.
const AcceleratorTable kAccelerators[] = {
    {0, 66, "s", kAccelFromText, kAccelAlt | kAccelShift},
    {0, 66, "s", kAccelFromText, kAccelAlt},
    {0, 65, "c", kAccelFromText, kAccelAlt},
    {0, 67, "d", kAccelFromText, kAccelAlt},
    {0, 68, "i", kAccelFromText, kAccelAlt},
    {0, 69, "o", kAccelFromText, kAccelAlt},
    {0, 70, "t", kAccelFromText, kAccelAlt},
    {0, 0, nullptr, kAccelEnd, 0},
};

// Search dialog controls, ending with an all-zero row. runSearch looks up ids 40 and 22, and
// buttons 1 and 2 give the results printed for Go and Cancel.
const ControlTemplate kSearchControls[] = {
    {kCtlEdit, nullptr, 40, nullptr, 0x810000, 6, 45, 178, 12},
    {kCtlListBox, nullptr, 22, nullptr, 0xB10001, 6, 62, 178, 82},
    {kCtlButton, nullptr, 1, "&Go", 0x10001, 12, 149, 50, 14},
    {kCtlButton, nullptr, 2, "&Cancel", 0x10000, 126, 149, 50, 14},
    {kCtlStatic, nullptr, -1, "Type a word.", 0x2000C, 13, 4, 171, 13},
    {0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
};
// Dialog resource 2000, titled as the X test expects and laid out in 8-point Helv.
const DialogTemplate kSearch = {kSearchControls, 2000, 0x90C80080u, 32, 37, 188, 170,
                                "Probe search", "Helv", 8, -1, nullptr};

// Fallback resources for the Probe class: the fixed font and the grey that the menu-matching test
// renders text against, ending with a null.
const char* const kFallbacks[] = {"Probe*fontList: fixed", "Probe*background: #C0C0C0", nullptr};

// lookup returns pointers into these vectors, so they must outlive every zIcon and zCursor built
// from them.
const std::vector<uint8_t> kIcon = iconfixture::fileImage(kIconFileType);
const std::vector<uint8_t> kCursor = iconfixture::fileImage(kCursorFileType);

// Icon 300 and cursor 1234 resolve, but icon 301 returns null, which the X test expects to produce
// the framework's missing-icon message on stderr.
const void* lookup(unsigned id, int kind) {
  if (kind == kResIcon && id == 300) return kIcon.data();
  if (kind == kResCursor && id == 1234) return kCursor.data();
  if (kind == kResMenu && id == 2005) return kMenu;
  if (kind == kResAccelerators && id == 9006) return kAccelerators;
  if (kind == kResDialog && id == 2000) return &kSearch;
  return nullptr;
}

// Each line is flushed at once because the X test polls the output file while the probe is still
// running.
void say(const char* what, int id) {
  std::printf("%s %d\n", what, id);
  std::fflush(stdout);
}

// A strip along the top with two buttons side by side behind margins.
class Strip : public zPane {
 public:
  // The strip takes 29 pixels along its parent's top. Margins take 2 pixels above and 4 on the
  // left, and then the 80-by-24 buttons are placed left to right.
  explicit Strip(zWindow* parent) : zPane(parent, new zSideLayout(kSideTop, 29), 0) {
    setBackgroundColour(zColor(0xC0, 0xC0, 0xC0));
    addMargin(new zSideLayout(kSideTop, 2));
    addMargin(new zSideLayout(kSideLeft, 4));
    auto* a = new zPushButton(this, new zSideLayout(kSideLeft, 80, 24), 0, "&Alpha", 100);
    auto* b = new zPushButton(this, new zSideLayout(kSideLeft, 80, 24), 0, "&Beta", 101);
    a->setButtonColour(zColor(10, 200, 10));
    b->setButtonColour(zColor(10, 10, 200));
    a->show();
    b->show();
  }
  // Button clicks arrive here carrying the button id, so they print as strip 100 or strip 101.
  int onCommand(int id) override {
    say("strip", id);
    return 1;
  }
  // Draws along the strip's bottom row between lock and unlock, popping the pen before the display
  // is unlocked.
  int onPaint() override {
    zDisplay& d = display();
    d.lock();
    d.pushPen(zPen::stock(7));
    zRect r = rect();
    d.moveTo(0, r.height() - 1);
    d.lineTo(r.width(), r.height() - 1);
    d.popPen();
    d.unlock();
    return 1;
  }
};

// Reports the scroll bar's actions with the position they moved to.
class ProbeScroller : public zScroller {
 public:
  // A range of 0 to 10 with a page of 3, so page clicks print 4 and 7, and then 10 once the next
  // step is clamped.
  explicit ProbeScroller(zPane* pane) : zScroller(pane) {
    setRange(0, 10);
    setPageIncrement(3);
  }
  int onLine() override { return report("line"); }
  int onPage() override { return report("page"); }
  int onBottom() override { return report("bottom"); }

 private:
  // Recording the current position as the previous one means the next action reports only if the
  // position moves again, so a click at the maximum prints nothing.
  int report(const char* what) {
    say(what, position());
    setPreviousPosition(position());
    return 1;
  }
};

class ProbeFrame : public zAppFrame {
 public:
  // The style includes the maximise box, which the X test reads back from the Motif hints.
  ProbeFrame() : zAppFrame(nullptr, new zDefaultLayout, 0x00CF0000u, "winframe probe") {
    setMenuBar(new zMenuBar(this, 2005));
    // About is handled by this bound function and does not reach onCommand.
    bindCommand(110, [] {
      say("about", 110);
      return 1;
    });
    (new Strip(this))->show();
    // Fills whatever space the strip leaves.
    auto* pane = new zCharCellPane(this, new zSideLayout(kSideFill), 0x40A00000u, 25, 80);
    pane->printAt(1, 0, "probe");
    pane->show();
    scroller_ = std::make_unique<ProbeScroller>(pane);
    icon_ = std::make_unique<zIcon>(300);
    setIcon(icon_.get());
    cursor_ = std::make_unique<zCursor>(1234);
    // Resource 301 has no icon, so this only produces the framework's error message, and the
    // object is never used afterwards.
    missingIcon_ = std::make_unique<zIcon>(301);
    show(kShowNormal);
    pane->setCursor(cursor_.get());
  }
  int onCommand(int id) override {
    say("command", id);
    // Leaves the event loop, after which probeMain deletes the frame.
    if (id == 61) zApp::instance().requestQuit();
    if (id == 67) runSearch();
    if (id == 70) setTitle("winframe probe retitled");
    if (id == 68) {
      zMessageBox(this, "Page Not Found", "Message", 0);
      say("box", 0);
    }
    if (id == 69) {
      zString path;
      bool chosen = zFileSelection(this, "Select File", nullptr, "Probe Files (*.vlh)", "*.vlh", &path);
      std::printf("file %d %s\n", chosen ? 1 : 0, path.c_str());
      std::fflush(stdout);
    }
    return 1;
  }
  // Drops the scroller before the remaining members and the base class are torn down.
  ~ProbeFrame() override { scroller_.reset(); }

  // A modal dialog from the dialog resource; prints how it ended.
  void runSearch() {
    // Built from dialog resource 2000 through lookup, and runModal blocks until a button, a key or
    // a close ends it.
    zDialogFrame dialog(this, 2000);
    zListBox* list = dialog.listBox(22);
    list->add({"alpha", "beta", "gamma"});
    list->select(1);
    // A double click in the list ends the dialog with the same result as Go.
    list->setDoubleClickHandler([&] { dialog.endDialog(1); });
    int result = dialog.runModal();
    // The edit field and the list are read after runModal returns, while the dialog object is
    // still in scope.
    std::printf("dialog %d text=%s sel=%d\n", result, dialog.edit(40)->text().c_str(), list->selectedIndex());
    std::fflush(stdout);
  }

 private:
  std::unique_ptr<ProbeScroller> scroller_;
  std::unique_ptr<zIcon> icon_;
  std::unique_ptr<zIcon> missingIcon_;
  std::unique_ptr<zCursor> cursor_;
};

// Accelerators are loaded once the frame exists, and the frame is deleted only after the event
// loop returns.
void probeMain(zApp& app) {
  app.setAppName("Probe");
  app.setFallbackResources(kFallbacks);
  auto* frame = new ProbeFrame;
  app.loadAccelerators(9006);
  app.runEventLoop();
  delete frame;
}

}  // namespace

// Every resource id the probe uses resolves through the lookup callback passed here.
int main(int argc, char** argv) { return runApplication(argc, argv, probeMain, lookup); }
