/*
 * Builds the help frame's button strip and sends its clicks to the HelpFrame given as parent. The
 * constructor creates the five buttons from one table, each laid out from the left with a size and
 * font chosen from the screen width. Back stays disabled until EnableBackButton turns it on, and
 * the buttons are shown only once all of them exist. Clicks and focus then hand control back to
 * the frame.
 */
#include "help/x11/button_bar.h"

#include "help/button_bar_layout.h"
#include "help/x11/help_frame.h"
#include "help/x11/resources.h"
#include "winframe/app.h"
#include "winframe/display.h"
#include "winframe/resources.h"

ButtonBar::ButtonBar(HelpFrame* parent, zLayout* layout, uint32_t style)
    : zPane(parent, layout, style), frame_(parent) {
  zApp& app = zApp::instance();
  const ButtonBarSizes sizes = ButtonBarSizesFor(app.screenWidth());
  // A zero font height from the size table leaves the buttons on their default font.
  if (sizes.fontHeight != 0) font_ = std::make_unique<zFont>("Helv", 0, sizes.fontHeight, 400);
  setBackgroundColour(zColor(0xC0, 0xC0, 0xC0));
  display().setBackColour(zColor(0xC0, 0xC0, 0xC0));
  display().setTextColour(zColor(0, 0, 0));
  addMargin(new zSideLayout(kSideTop, kButtonBarTopMargin));
  addMargin(new zSideLayout(kSideLeft, kButtonBarLeftMargin));
  struct NewButton {
    zPushButton** button;
    unsigned label;
    int id;
  } newButtons[] = {{&contentsButton_, kStringContents, kButtonContents},
                    {&backButton_, kStringBack, kButtonBack},
                    {&searchButton_, kStringSearch, kButtonSearch},
                    {&prevButton_, kStringPrev, kButtonPrev},
                    {&nextButton_, kStringNext, kButtonNext}};
  for (const NewButton& s : newButtons) {
    zString label = loadStringResource(s.label);
    *s.button = new zPushButton(this, new zSideLayout(kSideLeft, sizes.buttonWidth, sizes.buttonHeight), 0,
                                label.c_str(), s.id);
    if (font_) (*s.button)->setFont(font_.get());
  }
  backButton_->enable(false);
  for (const NewButton& s : newButtons) (*s.button)->show(kShowNormal);
}

ButtonBar::~ButtonBar() {
  // The buttons are child windows: they go with the pane, before the font.
  destroyChildren();
}

void ButtonBar::EnableBackButton(bool on) {
  backEnabled_ = on;
  backButton_->enable(on);
  debugTrace("lumid: back %s", on ? "on" : "off");
}

int ButtonBar::onCommand(int id) {
  HelpFrame* frame = frame_;
  switch (id) {
    case kButtonContents: frame->ShowContents(); break;
    case kButtonBack: frame->GoBack(); break;
    case kButtonPrev: frame->GoPrevious(); break;
    case kButtonNext: frame->GoNext(); break;
    // Search returns 0 without deferring focus to the frame, unlike the other buttons; unknown ids
    // also return 0.
    case kButtonSearch: frame->OpenSearchDialog(); return 0;
    default: return 0;
  }
  frame->deferFocus();
  return 1;
}

int ButtonBar::onFocus(int code) {
  // Focus that arrives at the bar is handed to the frame through deferFocus.
  if (code == kFocusIn) frame_->deferFocus();
  return 1;
}

int ButtonBar::onPaint() {
  zDisplay& d = display();
  d.lock();
  d.pushPen(zPen::stock(7));
  const int w = clientWidth(), h = clientHeight();
  // Draws one line along the bottom pixel row as the bar's lower edge, with the pen pushed before
  // and popped after.
  d.moveTo(0, h - 1);
  d.lineTo(w, h - 1);
  d.popPen();
  d.unlock();
  return 1;
}
