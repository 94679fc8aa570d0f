// A game on the headless host, in a scratch directory of level files, with a
// fixed random seed: set up as a game starts, then stepped tick by tick.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arena.h"
#include "console.h"
#include "game.h"
#include "graphics.h"
#include "level_files.h"
#include "play.h"
#include "services/runtime.h"
#include "test_support.h"

struct Start {
  int column, row, heading;
};

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = &startHeadless();
    useSeed(20240607);
    game = GameState{};
  }

  // Players without a start given start at (10 + 10p, 10p), heading right.
  static void writeLevel(int16_t level, const std::string& grid, std::vector<Start> starts = {}) {
    std::string lines;
    for (int p = 1; p <= 4; ++p) {
      const Start s = p <= static_cast<int>(starts.size()) ? starts[p - 1]
                                                           : Start{10 + 10 * p, 10 * p, right};
      lines += numberLines({s.column, s.row, s.heading});
    }
    writeFile(levelFileName(level), grid + lines);
  }

  // As a game starts: level 1 and its start records, the worms set up, the
  // level screen drawn, food 1 placed.
  static void startGame(int16_t players) {
    game.playerCount = players;
    prepareGame();
    beginPlay();
  }

  // Puts food of the number at the block, in place of the food on show.
  static void putFood(int16_t number, int16_t column, int16_t row) {
    if (game.food.column != foodNowhere) eraseFood();
    game.food = Food{number, column, row};
    drawFood();
  }

  // A key typed now: the next handleKey reads it.
  void press(uint8_t code) { host->key(host->nowMicros(), code); }

  // Virtual microseconds that one tick takes.
  int64_t timedTick(bool* over = nullptr) {
    const int64_t before = host->nowMicros();
    const bool end = playTick();
    if (over) *over = end;
    return host->nowMicros() - before;
  }

  static int16_t cellColour(int16_t column, int16_t row) {
    const PixelPoint p = samplePixel(column, row);
    return readPixel(p.x, p.y);
  }

  platform::HeadlessHost* host = nullptr;
  ScratchDirectory dir;
};
