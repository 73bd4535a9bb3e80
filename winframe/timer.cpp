/*
 * Repeats a callback on the application's Xt event loop by re-arming a one-shot Xt timeout at each
 * firing, before the callback runs, so the callback may stop it.
 */
#include "winframe/timer.h"

#include "winframe/app.h"

zTimer::zTimer(unsigned long intervalMs, std::function<void()> callback)
    : interval_(intervalMs), callback_(std::move(callback)) {
  arm();
}

zTimer::~zTimer() { stop(); }

void zTimer::stop() {
  if (id_) XtRemoveTimeOut(id_);
  id_ = 0;
}

void zTimer::arm() { id_ = XtAppAddTimeOut(zApp::instance().context(), interval_, fire, this); }

void zTimer::fire(XtPointer self, XtIntervalId*) {
  auto* t = static_cast<zTimer*>(self);
  t->arm();
  t->callback_();
}
