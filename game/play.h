// The pieces of a game that playGame is built from, open to tests and
// benchmarks that step a game tick by tick.
#pragma once

#include <cstdint>
#include <limits>

#include "game.h"
#include "rules.h"

inline constexpr int16_t startLives = 4;

// Length 10, every body cell on the player's start cell, the start heading:
// how a worm starts a game, a level and each new life.
void putAtStart(int16_t player);

// Where the food is when the arena has no free place for it: a cell no head
// can be in, and the food tests ignore it.
inline constexpr int16_t foodNowhere = std::numeric_limits<int16_t>::min();

// A game up to its music: level 1, its start records, the worms set up, the
// level screen drawn.
void prepareGame();
// The start of playGame: no food eaten yet in this level, food 1 placed.
void beginPlay();
// One tick: every worm in play, the wait when nothing happened, one key, the
// end test. True when the game is over.
bool playTick();
