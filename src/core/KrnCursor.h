#pragma once
// The busy-cursor guard over a replaceable screen-cursor interface: the window installs one
// that sets the application's override cursor; without one, the cursor is only remembered.

#include "core/KrnIntf.h"

enum TCursor : int { crDefault = 0, crHourGlass = -11 };

class ICursorHost {
 public:
  virtual ~ICursorHost() = default;
  virtual TCursor GetCursor() = 0;
  virtual void SetCursor(TCursor cursor) = 0;
};

// Installs the host; nullptr returns to the built-in one.
void SetCursorHost(ICursorHost* host);
TCursor ScreenCursor();

void PushCursor(TCursor cursor);
void PopCursor();

// Holds an hourglass until guard is released; guards nest and restore in reverse order.
void BusyCursor(TIntf<IInterface>& guard);
TIntf<IInterface> BusyCursor();
