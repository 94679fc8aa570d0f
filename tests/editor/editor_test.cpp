#include <gtest/gtest.h>

#include <cstdio>

#include "arena.h"
#include "editor.h"
#include "editor_script.h"
#include "graphics.h"
#include "mouse.h"
#include "services/runtime.h"
#include "test_support.h"

namespace {

constexpr int blue = 1, cyan = 3, grey = 7, lightRed = 12, white = 15;

bool cursorVisible() { return platform::runtime().cursor.visible; }

// The smallest rectangle holding every pixel that is (or is not) of the colour.
struct Box {
  int x1 = 640, y1 = 480, x2 = -1, y2 = -1;
  bool operator==(const Box&) const = default;
};
Box boxOf(int colour, int x1, int y1, int x2, int y2, bool matching = true) {
  Box b;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if ((currentScreen().pixel(x, y) == colour) == matching)
        b = {std::min(b.x1, x), std::min(b.y1, y), std::max(b.x2, x), std::max(b.y2, y)};
  return b;
}
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x1 << ", " << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ")";
}

class Editor : public ::testing::Test {
 protected:
  ScratchDirectory directory;
};

TEST_F(Editor, StartScreenHasTheBorderPaletteBoxAndSwatch) {
  startEditor();
  EXPECT_EQ(currentScreen().palette()[0], platform::standardPalette[blue]);
  EXPECT_EQ(countColour(0, 32, 639, 479, cyan), 268 * 64);
  EXPECT_EQ(countColour(8, 40, 631, 471, 0), 78 * 54 * 64);
  // The box outline x 7..38, y 7..24, the swatch x 8..23, y 8..23, and the eraser beside it.
  EXPECT_EQ(countColour(0, 0, 639, 31, white), 2 * 32 + 2 * 16);
  EXPECT_EQ(countColour(7, 7, 38, 7, white) + countColour(7, 24, 38, 24, white), 64);
  EXPECT_EQ(countColour(7, 8, 7, 23, white) + countColour(38, 8, 38, 23, white), 32);
  EXPECT_EQ(countColour(8, 8, 23, 23, lightRed), 256);
  EXPECT_EQ(countColour(0, 0, 639, 31, lightRed), 256);
  EXPECT_EQ(countColour(24, 8, 37, 23, 0), 14 * 16);
  EXPECT_TRUE(cursorVisible());
  EXPECT_EQ(currentColour, 0);
  EXPECT_FALSE(exitRequest);
}

TEST_F(Editor, EveryPassDrawsTheIndicatorAndButtonsWithShadowedCaptions) {
  // Where the bitmap font puts the ink of the captions when drawn at (0, 0).
  startHeadless();
  setColour(white);
  drawText(0, 0, "Save");
  const Box saveInk = boxOf(white, 0, 0, 39, 7);
  clearScreen();
  drawText(0, 0, "Exit");
  const Box exitInk = boxOf(white, 0, 0, 39, 7);

  auto& host = startEditor();
  currentColour = lightRed;
  host.mouse(1'000, 38, 10, leftButton);  // a press that does nothing
  editorPass();
  EXPECT_EQ(countColour(620, 0, 639, 20, lightRed), 20 * 21);
  EXPECT_EQ(countColour(619, 0, 639, 21, lightRed), 20 * 21);
  struct Button {
    int x1, x2;
    Box ink;
    int captionX;
  };
  for (const Button& b : {Button{400, 450, saveInk, 409}, Button{470, 520, exitInk, 479}}) {
    SCOPED_TRACE(b.x1);
    // White top and left edges, then the caption; black shadow one pixel right and down.
    EXPECT_EQ(countColour(b.x1, 0, b.x2, 0, white), 51);
    EXPECT_EQ(countColour(b.x1, 1, b.x1, 30, white), 30);
    EXPECT_EQ(countColour(b.x2, 1, b.x2, 30, grey), 30);
    EXPECT_EQ(countColour(b.x1 + 1, 30, b.x2, 30, grey), 50);
    // The white caption hides part of its shadow, which shows at the right and bottom.
    const Box caption{b.ink.x1 + b.captionX, b.ink.y1 + 11, b.ink.x2 + b.captionX, b.ink.y2 + 11};
    EXPECT_EQ(boxOf(white, b.x1 + 1, 1, b.x2, 30), caption);
    EXPECT_EQ(boxOf(grey, b.x1 + 1, 1, b.x2, 30, false),
              (Box{caption.x1, caption.y1, caption.x2 + 1, caption.y2 + 1}));
    EXPECT_EQ(countColour(b.x1, 0, b.x2, 30, grey) + countColour(b.x1, 0, b.x2, 30, white) +
                  countColour(b.x1, 0, b.x2, 30, 0),
              51 * 31);
  }
  EXPECT_EQ(countColour(451, 0, 469, 31, 0), 19 * 32);
  EXPECT_TRUE(cursorVisible());
}

// What a press at one position does in one pass.
struct ClickCase {
  const char* name;
  int16_t x, y;
  uint8_t buttons;
  int colourAfter;        // the current colour after the pass; it is 5 before
  int paintedColumn = 0;  // the cell painted in colour 5, or 0 for none
  int paintedRow = 0;
  bool exits = false;
  bool saves = false;
};

TEST_F(Editor, ClickAreasAreTestedInOrderWithTheirExactBounds) {
  constexpr int sentinel = 5;  // a colour no pick gives, to see a pick and a paint
  const ClickCase cases[] = {
      {"palette: background inside the box", 37, 23, 1, 0},
      {"palette: the swatch", 15, 15, 1, lightRed},
      {"palette: the swatch, right button", 8, 8, 2, lightRed},
      {"palette: the white outline", 7, 7, 1, sentinel},
      {"palette: the strip's corner", 0, 0, 1, 0},
      {"palette: left of the box", 3, 20, 1, 0},
      {"right of the box", 38, 10, 1, sentinel},
      {"below the box", 20, 24, 1, sentinel},
      {"paint: first playfield cell", 8, 41, 1, sentinel, 2, 4},
      {"paint: last playfield cell", 631, 471, 1, sentinel, 79, 57},
      {"paint: right button", 100, 200, 2, sentinel, 13, 24},
      {"paint: x 7 is the border", 7, 100, 1, sentinel},
      {"paint: x 632 is the border", 632, 100, 1, sentinel},
      {"paint: y 40, the first playfield row", 100, 40, 1, sentinel},
      {"paint: y 472 is the border", 100, 472, 1, sentinel},
      {"exit: bottom-right corner", 520, 30, 1, sentinel, 0, 0, true},
      {"exit: top-left corner", 470, 0, 2, sentinel, 0, 0, true},
      {"exit: right of it", 521, 30, 1, sentinel},
      {"exit: below it", 470, 31, 1, sentinel},
      {"exit: left of it", 469, 0, 1, sentinel},
      {"save: bottom-right corner", 450, 30, 1, sentinel, 0, 0, false, true},
      {"save: top-left corner", 400, 0, 1, sentinel, 0, 0, false, true},
      {"save: right of it", 451, 0, 1, sentinel},
      {"save: below it", 425, 31, 1, sentinel},
      {"colour indicator", 630, 10, 1, sentinel},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("LEV.DAT");
    auto& host = startEditor();
    currentColour = sentinel;
    host.mouse(1'000, c.x, c.y, c.buttons);
    if (c.saves) {
      host.mouse(2'000, c.x, c.y, 0);
      answerSave(host, 10'000, {{0, 0, {upKey}}, {0, 0, {upKey}}, {0, 0, {upKey}}, {0, 0, {upKey}}});
    }
    editorPass();
    EXPECT_EQ(currentColour, c.colourAfter);
    EXPECT_EQ(exitRequest, c.exits);
    EXPECT_EQ(fileExists("LEV.DAT"), c.saves);
    if (c.paintedColumn != 0) {
      const int x = 8 * c.paintedColumn - 8, y = 8 * c.paintedRow + 8;
      EXPECT_EQ(countColour(x, y, x + 7, y + 7, sentinel), 64);
      EXPECT_EQ(countColour(0, 32, 639, 479, sentinel), 64);
    } else {
      EXPECT_EQ(countColour(0, 32, 639, 479, sentinel), 0);
    }
    EXPECT_TRUE(cursorVisible());
  }
}

TEST_F(Editor, HoldingTheButtonPaintsATrailAndColourZeroErases) {
  auto& host = startEditor();
  host.mouse(1'000, 15, 15, leftButton);  // pick 12
  host.mouse(2'000, 100, 100, leftButton);
  host.mouse(3'000, 108, 100, leftButton);
  host.mouse(4'000, 116, 103, leftButton);
  runPassesUntil(host, 5'000);
  EXPECT_EQ(currentColour, lightRed);
  EXPECT_EQ(countColour(96, 96, 119, 103, lightRed), 3 * 64);
  EXPECT_EQ(countColour(0, 32, 639, 479, lightRed), 3 * 64);

  host.mouse(10'000, 30, 10, leftButton);  // pick 0, the eraser
  host.mouse(11'000, 109, 101, leftButton);
  runPassesUntil(host, 12'000);
  EXPECT_EQ(currentColour, 0);
  EXPECT_EQ(countColour(0, 32, 639, 479, lightRed), 2 * 64);
  EXPECT_EQ(countColour(104, 96, 111, 103, 0), 64);
  // The indicator shows the eraser in colour 0, which the palette shows as blue.
  EXPECT_EQ(countColour(620, 0, 639, 20, 0), 20 * 21);
}

// Each press is released in the same poll that brings it.
TEST_F(Editor, QuickClicksPickAndPaint) {
  auto& host = startEditor();
  click(host, 100'000, 15, 15, 0);  // pick 12
  click(host, 300'000, 100, 100, 0);
  click(host, 500'000, 200, 200, 0);
  runPassesUntil(host, 700'000);
  EXPECT_EQ(currentColour, lightRed);
  EXPECT_EQ(countColour(96, 96, 103, 103, lightRed), 64);
  EXPECT_EQ(countColour(200, 200, 207, 207, lightRed), 64);

  // A fast hand: each click's press, release and the move away to another
  // row come in one poll. The clicked cells are painted, and nothing where
  // the pointer went.
  for (int16_t x = 100; x < 228; x += 16) {
    click(host, 1'000'000 + x * 1'000, x, 300, 0);
    host.mouse(1'000'000 + x * 1'000, x + 4, 420, 0);
  }
  runPassesUntil(host, 1'300'000);
  for (int16_t x = 100; x < 228; x += 16) EXPECT_EQ(countColour(x / 8 * 8, 296, x / 8 * 8 + 7, 303, lightRed), 64) << x;
  EXPECT_EQ(countColour(0, 304, 639, 479, lightRed), 0);
}

// Runs after mouseShutDown. A reset is the one call whose answer sets AX to 0xFFFF.
void reportEnd() {
  std::fprintf(stderr, "graphics %s, last driver call %s\n",
               platform::runtime().graphics.open ? "open" : "closed",
               mouseRegisters.ax == 0xFFFF ? "reset" : "not reset");
}

TEST_F(Editor, ExitEndsTheProgramAtTheEndOfThePassWithStatus0) {
  EXPECT_EXIT(
      {
        auto& host = startEditor(reportEnd);
        host.mouse(1'000, 15, 15, leftButton);
        host.mouse(2'000, 520, 30, leftButton);
        runEditor();
      },
      testing::ExitedWithCode(0), "^graphics closed, last driver call reset\n$");
}

}  // namespace
