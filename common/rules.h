// The few rules of the game that the platform must know too: its computer
// worms read the screen as a player would and reckon a worm's length as the
// game does, and its key sources end a run at the code the game ends a game
// at. Held once here, so that the game and the platform cannot drift apart.
#pragma once

#include <cstdint>

// A worm's length at the start of a game, a level and each new life.
inline constexpr int16_t startLength = 10;
// Eating adds this much to a worm no longer than longestToGrow.
inline constexpr int16_t growth = 7, longestToGrow = 63;

// The border ring of the game's arena, and the food's digit.
inline constexpr uint8_t borderColour = 2, foodColour = 15;
// Player p's worm, status-bar labels and final-score lines: 11 to 14. The
// game erases a tail only where it reads a worm's colour.
inline constexpr int16_t firstWormColour = 11;
inline constexpr int16_t wormColour(int16_t player) { return firstWormColour + player - 1; }

// Escape: the key that leaves a game, and the title.
inline constexpr uint8_t escapeCode = 27;
