#include <gtest/gtest.h>

#include "console.h"
#include "graphics.h"
#include "services/fonts.h"
#include "services/runtime.h"
#include "test_support.h"

namespace {

// Whether console cell (column, row) shows the glyph of ch in the colour, on
// background colour 0.
bool cellShows(int column, int row, char ch, int colour) {
  const uint8_t* glyph = platform::glyphs8x16[static_cast<uint8_t>(ch)];
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const int want = (glyph[y] & (0x80 >> x)) ? colour : 0;
      if (currentScreen().pixel((column - 1) * 8 + x, (row - 1) * 16 + y) != want) return false;
    }
  return true;
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override { startHeadless(); }
};

TEST_F(Console, CellsAreEightBySixteenPixelsFromTheTopLeft) {
  setConsoleColour(15);
  moveCursor(1, 15);
  consoleWriteLine("Version 1.0");
  EXPECT_TRUE(cellShows(1, 15, 'V', 15));
  EXPECT_TRUE(cellShows(11, 15, '0', 15));
  EXPECT_EQ(countColour(0, 224, 87, 239, 15), countColour(0, 0, 639, 479, 15));
  // The line end went to column 1 of the next row.
  consoleWrite("x");
  EXPECT_TRUE(cellShows(1, 16, 'x', 15));
  moveCursor(80, 24);
  setConsoleColour(12);
  consoleWrite("Z");
  EXPECT_TRUE(cellShows(80, 24, 'Z', 12));
  // The last cell of the window: the cursor wraps, and the window scrolls.
  moveCursor(80, 25);
  consoleWrite("Y");
  EXPECT_TRUE(cellShows(80, 24, 'Y', 12));
  EXPECT_TRUE(cellShows(80, 23, 'Z', 12));
}

TEST_F(Console, CellBackgroundIsPaintedAndGlyphInTheConsoleColour) {
  setFill(FillPattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 4);
  fillBar(0, 0, 639, 479);
  moveCursor(3, 2);
  setConsoleColour(14);
  consoleWrite("A");
  EXPECT_TRUE(cellShows(3, 2, 'A', 14));
  EXPECT_EQ(countColour(16, 16, 23, 31, 4), 0);
  EXPECT_EQ(readPixel(24, 16), 4);
}

TEST_F(Console, MoveCursorOutsideTheWindowIsIgnored) {
  moveCursor(5, 5);
  moveCursor(0, 3);
  moveCursor(81, 3);
  moveCursor(3, 26);
  moveCursor(3, 0);
  setConsoleColour(15);
  consoleWrite("q");
  EXPECT_TRUE(cellShows(5, 5, 'q', 15));
}

TEST_F(Console, NumbersInFewestDigits) {
  setConsoleColour(15);
  moveCursor(1, 1);
  consoleWrite(int32_t{-1});
  consoleWrite(int32_t{0});
  consoleWriteLine(int32_t{12});
  EXPECT_TRUE(cellShows(1, 1, '-', 15));
  EXPECT_TRUE(cellShows(2, 1, '1', 15));
  EXPECT_TRUE(cellShows(3, 1, '0', 15));
  EXPECT_TRUE(cellShows(4, 1, '1', 15));
  EXPECT_TRUE(cellShows(5, 1, '2', 15));
  EXPECT_TRUE(cellShows(6, 1, ' ', 15));
}

TEST_F(Console, LineEndOnRow25ScrollsTheConsoleWindowUp) {
  // A mark below the console window (y 400 and on) must not move.
  setFill(FillPattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 9);
  fillBar(0, 400, 639, 479);
  setConsoleColour(15);
  moveCursor(1, 24);
  consoleWriteLine("A");
  consoleWriteLine("B");  // on row 25; its line end scrolls
  EXPECT_TRUE(cellShows(1, 23, 'A', 15));
  EXPECT_TRUE(cellShows(1, 24, 'B', 15));
  EXPECT_TRUE(cellShows(1, 25, ' ', 15));
  consoleWrite("C");
  EXPECT_TRUE(cellShows(1, 25, 'C', 15));
  EXPECT_EQ(countColour(0, 400, 639, 479, 9), 640 * 80);
}

TEST_F(Console, WritingPastColumn80WrapsToTheNextRow) {
  setConsoleColour(15);
  moveCursor(79, 3);
  consoleWrite("abc");
  EXPECT_TRUE(cellShows(79, 3, 'a', 15));
  EXPECT_TRUE(cellShows(80, 3, 'b', 15));
  EXPECT_TRUE(cellShows(1, 4, 'c', 15));
}

TEST_F(Console, ClearLineEndErasesFromTheCursorToColumn80) {
  setFill(FillPattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 7);
  fillBar(0, 0, 639, 31);
  moveCursor(11, 1);
  setConsoleColour(0);
  clearLineEnd();
  EXPECT_EQ(countColour(80, 0, 639, 15, 0), 560 * 16);
  EXPECT_EQ(countColour(0, 0, 79, 15, 7), 80 * 16);
  EXPECT_EQ(countColour(0, 16, 639, 31, 7), 640 * 16);
}

TEST(ConsoleOnTerminal, WritesToStandardOutputBeforeAndAfterTheGraphicsScreen) {
  startHeadless(false);
  testing::internal::CaptureStdout();
  consoleWriteLine("credit");
  openGraphics(vgaDriver, vgaHighMode, "");
  useGraphicsConsole();
  consoleWriteLine("on screen");
  closeGraphics();
  consoleWrite(int32_t{42});
  consoleWriteLine();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "credit\n42\n");
}

}  // namespace
