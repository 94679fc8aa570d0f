// The arena: the screen seen as 8 x 8 cells. Cell (column, row) covers pixels
// x 8c-8 .. 8c-1 and y 8r+8 .. 8r+15; the arena is columns 1..80, rows 3..58,
// its outer ring the border, the rest the playfield. Everything in the arena is
// found again by reading one pixel of its cell: nothing keeps a map of it.
#pragma once

#include <cstdint>

#include "graphics.h"

inline constexpr FillPattern solidFill{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline constexpr int16_t firstColumn = 1, lastColumn = 80;
inline constexpr int16_t firstRow = 3, lastRow = 58;
// The playfield, inside the border.
inline constexpr int16_t firstPlayfieldColumn = firstColumn + 1, lastPlayfieldColumn = lastColumn - 1;
inline constexpr int16_t firstPlayfieldRow = firstRow + 1, lastPlayfieldRow = lastRow - 1;

inline constexpr int16_t cellSize = 8;  // pixels, either way
inline constexpr int cellLeft(int16_t column) { return cellSize * column - cellSize; }
inline constexpr int cellTop(int16_t row) { return cellSize * row + cellSize; }
// The cell a pixel lies in.
inline constexpr int16_t columnOfPixel(int x) { return static_cast<int16_t>(x / cellSize + 1); }
inline constexpr int16_t rowOfPixel(int y) { return static_cast<int16_t>((y - cellSize) / cellSize); }

// The level grid of a level file is the playfield: grid (k, j), k 1..78 and
// j 1..54, is cell (k + 1, j + 3).
inline constexpr int16_t gridColumns = 78, gridRows = 54;
inline constexpr int16_t cellColumnOfGrid(int16_t k) { return k + 1; }
inline constexpr int16_t cellRowOfGrid(int16_t j) { return j + 3; }

struct PixelPoint {
  int16_t x, y;
};

// The pixel the game reads to learn what is in a cell: 4 right, 4 down.
inline constexpr PixelPoint samplePixel(int16_t column, int16_t row) {
  return {static_cast<int16_t>(8 * column - 4), static_cast<int16_t>(8 * row + 12)};
}
// The pixel the editor reads when it saves a cell: 1 right, 2 down.
inline constexpr PixelPoint saveSamplePixel(int16_t column, int16_t row) {
  return {static_cast<int16_t>(8 * column - 7), static_cast<int16_t>(8 * row + 10)};
}

// Fills the cell with the colour (a colour above 15 is refused by the fill, and
// the cell takes the last fill colour accepted). Leaves the fill in that colour.
void drawCell(int16_t column, int16_t row, int16_t colour);
// The border ring, rows first then columns; the corners are filled twice.
void drawBorder(int16_t colour);
