/*
 * Keeps a stack of screen cursors over the installed host. PushCursor saves the host's current
 * cursor and sets a new one; PopCursor restores the last saved one and does nothing on an empty
 * stack. BusyCursor returns a guard object that pushes an hourglass when made and pops it when
 * released.
 */
#include "core/KrnCursor.h"

#include <vector>

#include "core/KrnApp.h"
#include "core/KrnInterfacedObject.h"

namespace {

class TPlainCursorHost : public ICursorHost {
 public:
  TCursor GetCursor() override { return cursor_; }
  void SetCursor(TCursor cursor) override { cursor_ = cursor; }

 private:
  TCursor cursor_ = crDefault;
};

TPlainCursorHost gPlainHost;
ICursorHost* gHost = &gPlainHost;
std::vector<TCursor> gStack;

// A thread without a screen shows no cursor: the thread that waits for its work shows one.
class TAutoCursor : public TKrnInterfacedObject {
 public:
  // shown_ is fixed at construction, so the destructor pops only what the constructor pushed.
  explicit TAutoCursor(TCursor cursor) : shown_(!ThreadHasNoScreen()) {
    if (shown_) PushCursor(cursor);
  }
  ~TAutoCursor() noexcept(false) override {
    if (shown_) PopCursor();
  }

 private:
  bool shown_;
};

}  // namespace

void SetCursorHost(ICursorHost* host) {
  gHost = host ? host : &gPlainHost;
}
TCursor ScreenCursor() {
  return gHost->GetCursor();
}

void PushCursor(TCursor cursor) {
  gStack.push_back(gHost->GetCursor());
  gHost->SetCursor(cursor);
}

void PopCursor() {
  if (gStack.empty()) return;
  TCursor top = gStack.back();
  gStack.pop_back();
  gHost->SetCursor(top);
}

void BusyCursor(TIntf<IInterface>& guard) {
  guard = BusyCursor();
}

TIntf<IInterface> BusyCursor() {
  return KrnNewIntf<IInterface, TAutoCursor>(crHourGlass);
}
