/*
 * Puts worms on their start cells and the food on a free block, all in the one global game. The
 * screen is the only map of what is taken, so the level and its worms must be drawn before food is
 * placed. Placing raises the food's number, tries random blocks, then scans them all, and draws
 * the number where it landed. The start records and the player count must be set before the worms
 * are.
 */
#include <string>

#include "arena.h"
#include "console.h"
#include "game.h"
#include "graphics.h"
#include "play.h"

GameState game{};

namespace {

constexpr int16_t foodColumns = 76, foodRows = 52;  // top-left cells 2..77, 4..55
constexpr int16_t firstFoodColumn = 2, firstFoodRow = 4;
// Random tries before a full scan: a free arena almost always succeeds in the
// first few, so the bound only matters for an arena that is nearly full.
constexpr int randomAttempts = 10000;

bool cellFree(int16_t column, int16_t row) {
  const PixelPoint p = samplePixel(column, row);
  return readPixel(p.x, p.y) == 0;
}

// Only the screen counts: a cell is free when its sample pixel is colour 0.
bool blockFree(int16_t column, int16_t row) {
  const bool topLeft = cellFree(column, row);
  const bool topRight = cellFree(column + 1, row);
  const bool bottomLeft = cellFree(column, row + 1);
  const bool bottomRight = cellFree(column + 1, row + 1);
  return topLeft && topRight && bottomLeft && bottomRight;
}

bool tryPlace(int16_t column, int16_t row) {
  if (!blockFree(column, row)) return false;
  game.food.column = column;
  game.food.row = row;
  return true;
}

bool placeAtRandom() {
  for (int attempt = 0; attempt < randomAttempts; ++attempt) {
    const int16_t column = firstFoodColumn + randomBelow(foodColumns);
    const int16_t row = firstFoodRow + randomBelow(foodRows);
    if (tryPlace(column, row)) return true;
  }
  return false;
}

bool placeByScan() {
  constexpr int places = foodColumns * foodRows;
  const int start = randomBelow(places);
  for (int i = 0; i < places; ++i) {
    // Wrapping visits each of the 3952 places once from a random start, so a nearly full arena
    // does not favour its top left. Place 77 is column 3, row 5.
    const int place = (start + i) % places;
    if (tryPlace(firstFoodColumn + place % foodColumns, firstFoodRow + place / foodColumns))
      return true;
  }
  return false;
}

}  // namespace

// Score and lives are left alone, since loseLife comes through here in mid-game.
void putAtStart(int16_t player) {
  Worm& w = game.worms[player];
  const StartRecord& start = game.starts[player];
  w.length = startLength;
  for (int16_t j = 1; j <= startLength; ++j) {
    w.column[j] = start.column;
    w.row[j] = start.row;
  }
  w.heading = start.heading;
}

void setUpGame() {
  game.tickDelay = 20;
  for (int16_t p = 1; p <= game.playerCount; ++p) {
    putAtStart(p);
    game.worms[p].score = 0;
    game.worms[p].lives = startLives;
  }
}

// The number goes up first, so a caller sets it to 0 to get food 1.
void placeFood() {
  ++game.food.number;
  if (placeAtRandom() || placeByScan()) {
    drawFood();
    return;
  }
  game.food.column = foodNowhere;
  game.food.row = foodNowhere;
}

void drawFood() {
  setFont(bitmapFont, 2);
  setColour(foodColour);
  // Food 10 has a place but is not drawn; wormStep sees the number and goes to the next level.
  // Column 2, row 4 draws at x 8, y 40.
  if (game.food.number < 10)
    drawText(8 * game.food.column - 8, 8 * game.food.row + 8, std::to_string(game.food.number));
}

// Call this before placeFood, which overwrites the position it clears.
void eraseFood() {
  const Food& f = game.food;
  drawCell(f.column, f.row, 0);
  drawCell(f.column + 1, f.row, 0);
  drawCell(f.column, f.row + 1, 0);
  drawCell(f.column + 1, f.row + 1, 0);
}
