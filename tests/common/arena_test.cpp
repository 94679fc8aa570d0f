/*
 * Draws cells and the border on a headless screen and reads the pixels back, to pin down how cells
 * map to pixels. Cell (c, r) starts at pixel (8(c - 1), 8(r + 1)), so row 3, the top border,
 * starts at y 32 with a strip of 32 pixels above it.
 */
#include <gtest/gtest.h>

#include "arena.h"
#include "graphics.h"
#include "test_support.h"

namespace {

class Arena : public ::testing::Test {
 protected:
  void SetUp() override { startHeadless(); }
};

struct CellCase {
  int16_t column, row;
  int x1, y1, x2, y2;
};

TEST_F(Arena, DrawCellFillsExactlyItsEightByEightPixels) {
  const CellCase cases[] = {
      {1, 3, 0, 32, 7, 39},         // top-left border cell
      {80, 58, 632, 472, 639, 479}, // bottom-right border cell
      {2, 0, 8, 8, 15, 15},         // in the strip above the arena
      {2, 4, 8, 40, 15, 47},        // first playfield cell
      {1, -1, 0, 0, 7, 7},          // the screen's first cell
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell (" << c.column << ", " << c.row << ")");
    // The whole-screen count needs a screen without colour 9; the cell of the case before would
    // make it 128.
    startHeadless();
    drawCell(c.column, c.row, 9);
    EXPECT_EQ(countColour(c.x1, c.y1, c.x2, c.y2, 9), 64);
    EXPECT_EQ(countColour(0, 0, 639, 479, 9), 64);
  }
}

TEST_F(Arena, CellsOffTheScreenAreClipped) {
  drawCell(0, 10, 9);
  drawCell(81, 10, 9);
  drawCell(5, 59, 9);
  EXPECT_EQ(countColour(0, 0, 639, 479, 9), 0);
}

// A refused colour is not skipped: its cell is filled with the last accepted one, so 26 after 12
// paints 12. Colour 0 counts as accepted; if it did not, 16 would paint 12 and the last pixel
// would not read 0.
TEST_F(Arena, RefusedColourTakesTheLastAcceptedFill) {
  drawCell(10, 10, 12);
  drawCell(11, 10, 26);
  EXPECT_EQ(countColour(80, 88, 87, 95, 12), 64);
  drawCell(12, 10, 0);
  drawCell(13, 10, 16);
  const PixelPoint p = samplePixel(13, 10);
  EXPECT_EQ(readPixel(p.x, p.y), 0);
}

TEST_F(Arena, BorderSamplesTheColourAndLeavesThePlayfieldFree) {
  drawBorder(2);
  int border = 0;
  for (int16_t c = 1; c <= 80; ++c) {
    for (int16_t r = 3; r <= 58; ++r) {
      const bool onBorder = c == 1 || c == 80 || r == 3 || r == 58;
      const PixelPoint p = samplePixel(c, r);
      ASSERT_EQ(readPixel(p.x, p.y), onBorder ? 2 : 0) << c << "," << r;
      border += onBorder;
    }
  }
  // Two rows of 80 cells and two columns of 56, less the four corners counted twice: 160 + 112 - 4
  // = 268.
  EXPECT_EQ(border, 268);
  EXPECT_EQ(countColour(0, 32, 639, 479, 2), 268 * 64);
  EXPECT_EQ(countColour(0, 0, 639, 31, 2), 0);
}

// Cell (2, 4) starts at (8, 40): samplePixel adds (4, 4) to that, saveSamplePixel only (1, 2).
// Grid place (k, j) is cell (k + 1, j + 3).
TEST_F(Arena, SamplePixelsLieInsideTheirCell) {
  EXPECT_EQ(samplePixel(2, 4).x, 12);
  EXPECT_EQ(samplePixel(2, 4).y, 44);
  EXPECT_EQ(saveSamplePixel(2, 4).x, 9);
  EXPECT_EQ(saveSamplePixel(2, 4).y, 42);
  // grid (k, j) is read back at (8k + 1, 8j + 34)
  for (int16_t k : {1, 40, 78}) {
    for (int16_t j : {1, 27, 54}) {
      const PixelPoint p = saveSamplePixel(cellColumnOfGrid(k), cellRowOfGrid(j));
      EXPECT_EQ(p.x, 8 * k + 1);
      EXPECT_EQ(p.y, 8 * j + 34);
      drawCell(cellColumnOfGrid(k), cellRowOfGrid(j), 7);
      EXPECT_EQ(readPixel(p.x, p.y), 7);
    }
  }
}

}  // namespace
