#include <algorithm>
#include <utility>

#include "arena.h"
#include "console.h"
#include "game.h"
#include "graphics.h"
#include "level_file.h"
#include "play.h"

namespace {

// The largest multiple of ten an int16_t holds: scores stop there, not wrap.
constexpr int16_t highestScore = 32760;

// Set when food 9 is eaten on the last level: the game ends after this tick.
bool levelsRanOut = false;

bool inPlay(int16_t player) { return game.worms[player].lives > 0; }

int16_t sampledColour(int16_t column, int16_t row) {
  const PixelPoint p = samplePixel(column, row);
  return readPixel(p.x, p.y);
}

bool foodHit(const Worm& w, int16_t columnOffset, int16_t rowOffset) {
  const Food& f = game.food;
  return f.column != foodNowhere && w.column[1] == f.column + columnOffset &&
         w.row[1] == f.row + rowOffset;
}

void eat(int16_t player) {
  Worm& w = game.worms[player];
  w.score = static_cast<int16_t>(std::min(w.score + game.food.number * 10, int{highestScore}));
  eraseFood();
  placeFood();
  drawStatusNumbers();
  growWorm(player);
}

// Returns whether the worm lost a life or ate.
bool wormStep(int16_t player) {
  Worm& w = game.worms[player];
  bool event = false;
  if (w.column[1] <= firstColumn || w.column[1] >= lastColumn || w.row[1] <= firstRow ||
      w.row[1] >= lastRow) {
    loseLife(player);
    event = true;
  }
  // Each test sees the food where the tests before it left it.
  for (const auto& [columnOffset, rowOffset] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
    if (foodHit(w, columnOffset, rowOffset)) {
      eat(player);
      event = true;
    }
  }
  if (game.food.number >= 10) nextLevel();
  // The head cell is not drawn yet: this reads whatever it ran into.
  if (sampledColour(w.column[1], w.row[1]) != 0) {
    loseLife(player);
    event = true;
  }
  // Only a worm's tail is erased; anything else there stays.
  if (sampledColour(w.column[w.length], w.row[w.length]) >= firstWormColour)
    drawCell(w.column[w.length], w.row[w.length], 0);
  if (w.lives > 0)
    for (int16_t j = 1; j < w.length; ++j) drawCell(w.column[j], w.row[j], wormColour(player));
  for (int16_t j = w.length; j >= 2; --j) {
    w.column[j] = w.column[j - 1];
    w.row[j] = w.row[j - 1];
  }
  switch (w.heading) {
    case up: --w.row[1]; break;
    case right: ++w.column[1]; break;
    case down: ++w.row[1]; break;
    case left: --w.column[1]; break;
    default: break;
  }
  return event;
}

}  // namespace

void prepareGame() {
  game.level = 1;
  game.starts = readLevelFile(1, false);
  setUpGame();
  drawLevelScreen();
}

void beginPlay() {
  levelsRanOut = false;
  game.food.number = 0;
  placeFood();
}

bool playTick() {
  beginTick();
  bool event = false;
  for (int16_t p = 1; p <= game.playerCount; ++p)
    if (inPlay(p)) event = wormStep(p) || event;
  if (!event) waitTick(game.tickDelay);
  bool end = handleKey();
  bool allOut = true;
  for (int16_t p = 1; p <= game.playerCount; ++p) allOut = allOut && !inPlay(p);
  return end || allOut || levelsRanOut;
}

void playGame() {
  beginPlay();
  while (!playTick()) {
  }
  showFinalScores();
}

void loseLife(int16_t player) {
  Worm& w = game.worms[player];
  --w.lives;
  // Cell 1 keeps what the head ran into.
  for (int16_t j = 2; j <= w.length; ++j) drawCell(w.column[j], w.row[j], 0);
  putAtStart(player);
  drawStatusNumbers();
}

void growWorm(int16_t player) {
  Worm& w = game.worms[player];
  const int16_t oldLength = w.length;
  if (w.length <= longestToGrow) w.length += growth;
  // The new cells pile up on the tail and come apart as the worm moves on.
  for (int16_t j = oldLength + 1; j <= w.length; ++j) {
    w.column[j] = w.column[oldLength];
    w.row[j] = w.row[oldLength];
  }
}

void nextLevel() {
  // Running out of levels ends the game rather than the program. The invisible
  // food 10 goes too: no later worm of this tick may score 100 or more for it.
  if (levelFileMissing(game.level + 1)) {
    levelsRanOut = true;
    game.food.column = game.food.row = foodNowhere;
    return;
  }
  ++game.level;
  drawLevelScreen();
  for (int16_t p = 1; p <= game.playerCount; ++p) {
    Worm& w = game.worms[p];
    putAtStart(p);
    if (w.lives <= 0) w.score = 0;
    w.lives = startLives;
  }
  drawStatusNumbers();
  game.food.number = 0;
  placeFood();
}
