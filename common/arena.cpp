/*
 * Paints single arena cells, and builds the border ring out of them.
 */
#include "arena.h"

void drawCell(int16_t column, int16_t row, int16_t colour) {
  setFill(solidFill, colour);
  // The far corner is filled too, hence the - 1: cell (1, 3) covers x 0..7, y 32..39.
  fillBar(cellLeft(column), cellTop(row), cellLeft(column) + cellSize - 1, cellTop(row) + cellSize - 1);
}

void drawBorder(int16_t colour) {
  for (int16_t i = firstColumn; i <= lastColumn; ++i) {
    drawCell(i, firstRow, colour);
    drawCell(i, lastRow, colour);
  }
  for (int16_t i = firstRow; i <= lastRow; ++i) {
    drawCell(firstColumn, i, colour);
    drawCell(lastColumn, i, colour);
  }
}
