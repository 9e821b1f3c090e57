/*
 * Tests the busy-cursor guards. Each guard shows the hourglass while it lives, and the cursor
 * returns to the default only when the outermost guard is released, also when an exception unwinds
 * the scope. PopCursor on an empty stack does nothing, and SetCursorHost routes every change to
 * another host.
 */
#include "core/KrnCursor.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(BusyCursor, NestedGuardsRestoreInReverseOrder) {
  ASSERT_EQ(ScreenCursor(), crDefault);
  {
    TIntf<IInterface> outer;
    BusyCursor(outer);
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    {
      TIntf<IInterface> inner = BusyCursor();
      EXPECT_EQ(ScreenCursor(), crHourGlass);
    }
    EXPECT_EQ(ScreenCursor(), crHourGlass);
  }
  EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST(BusyCursor, RestoredWhenAnErrorLeavesTheScope) {
  try {
    TIntf<IInterface> guard = BusyCursor();
    throw std::runtime_error("fail");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST(BusyCursor, PopOnEmptyStackDoesNothingAndHostIsReplaceable) {
  struct Host : ICursorHost {
    TCursor c = crDefault;
    int sets = 0;
    TCursor GetCursor() override { return c; }
    void SetCursor(TCursor x) override { c = x, ++sets; }
  } host;
  SetCursorHost(&host);
  PopCursor();
  EXPECT_EQ(host.sets, 0);
  {
    TIntf<IInterface> g = BusyCursor();
    EXPECT_EQ(host.c, crHourGlass);
  }
  EXPECT_EQ(host.c, crDefault);
  // Two calls: the hourglass, then the restore. The PopCursor on the empty stack made none.
  EXPECT_EQ(host.sets, 2);
  // The local host goes out of scope at the end of the test, so it must not stay installed.
  SetCursorHost(nullptr);
}
