/*
 * Checks the cursor stack: SaveCursor pushes the cursor's position and shape as a heap record and
 * returns the new depth, RestoreCursor pops the newest record back onto the screen and returns the
 * depth left, and RestoreFirstCursor brings back the oldest record and empties the stack.
 * HideCursor moves the cursor out of the way in between, and the tests also cover an empty stack
 * and a heap with room for two records.
 */
#include "ui/cursor.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace ravex::ui {
namespace {

using platform::Memory;
using testing::UiFixture;

// BIOS video function 01h (AH = 1) sets the cursor shape from CX.
void SetShape(UiFixture& f, uint16_t shape) {
  platform::Regs r;
  r.ax = 0x0100;
  r.cx = shape;
  f.machine().video().Int10(r);
}

// The BIOS keeps the current shape in its data area, so reading it there shows what restore wrote.
uint16_t Shape(UiFixture& f) {
  return f.machine().memory().BdaWord(Memory::kBdaCursorShape);
}

TEST(CursorTest, HideThenRestoreBringsBackPositionAndShape) {
  UiFixture f;
  // SetCursor takes a 1-based column and row: (12, 7) lands at column 11, row 6.
  SetCursor(f.ui, 12, 7);
  SetShape(f, 0x0D0E);
  EXPECT_EQ(SaveCursor(f.ui), 1);
  HideCursor(f.ui);
  // Changing the shape after saving makes restore prove it puts back 0x0D0E.
  SetShape(f, 0x2000);
  EXPECT_EQ(f.machine().video().CursorRow(), kHiddenCursorRow - 1);
  EXPECT_FALSE(f.machine().video().CursorVisible());
  EXPECT_EQ(RestoreCursor(f.ui), 0);
  EXPECT_EQ(f.machine().video().CursorColumn(), 11);
  EXPECT_EQ(f.machine().video().CursorRow(), 6);
  EXPECT_EQ(Shape(f), 0x0D0E);
  EXPECT_TRUE(f.machine().video().CursorVisible());
}

TEST(CursorTest, StackOrderAndTheFirstState) {
  UiFixture f;
  const int16_t positions[][2] = {{1, 1}, {40, 12}, {80, 25}};
  for (int i = 0; i < 3; ++i) {
    SetCursor(f.ui, positions[i][0], positions[i][1]);
    // Shapes 0x0007, 0x0107 and 0x0207 tell the three records apart.
    SetShape(f, static_cast<uint16_t>(0x0100 * i + 7));
    EXPECT_EQ(SaveCursor(f.ui), i + 1);
  }
  HideCursor(f.ui);
  EXPECT_EQ(RestoreCursor(f.ui), 2);  // the newest comes back first
  // Column 80 of the third save is column 79 on screen.
  EXPECT_EQ(f.machine().video().CursorColumn(), 79);
  EXPECT_EQ(Shape(f), 0x0207);
  EXPECT_EQ(SaveCursor(f.ui), 3);
  HideCursor(f.ui);
  // Restores the oldest record, (1, 1) at row and column 0 with shape 0x0007, and empties the
  // stack.
  EXPECT_EQ(RestoreFirstCursor(f.ui), 0);
  EXPECT_EQ(f.machine().video().CursorColumn(), 0);
  EXPECT_EQ(f.machine().video().CursorRow(), 0);
  EXPECT_EQ(Shape(f), 0x0007);
  EXPECT_EQ(RestoreCursor(f.ui), kCursorNothingSaved);
  EXPECT_EQ(RestoreFirstCursor(f.ui), kCursorNothingSaved);
}

TEST(CursorTest, NothingToRestoreChangesNothing) {
  UiFixture f;
  SetCursor(f.ui, 3, 4);
  EXPECT_EQ(RestoreCursor(f.ui), kCursorNothingSaved);
  EXPECT_EQ(RestoreFirstCursor(f.ui), kCursorNothingSaved);
  EXPECT_EQ(f.machine().video().CursorColumn(), 2);
  EXPECT_EQ(f.machine().video().CursorRow(), 3);
}

TEST(CursorTest, SaveFailsWithoutHeapAndGivesItBack) {
  UiFixture f;
  const uint64_t start = f.machine().heap().InUse();
  // Room for two records only.
  f.LimitHeap(2 * kCursorRecordBytes);
  EXPECT_EQ(SaveCursor(f.ui), 1);
  EXPECT_EQ(SaveCursor(f.ui), 2);
  EXPECT_EQ(SaveCursor(f.ui), kCursorNoMemory);
  // Popping frees a record, so the next save fits again, and RestoreFirstCursor hands back every
  // record.
  EXPECT_EQ(RestoreCursor(f.ui), 1);
  EXPECT_EQ(SaveCursor(f.ui), 2);
  EXPECT_EQ(RestoreFirstCursor(f.ui), 0);
  EXPECT_EQ(f.machine().heap().InUse(), start);
}

}  // namespace
}  // namespace ravex::ui
