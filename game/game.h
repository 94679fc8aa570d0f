// The game: one global state and the procedures that work on it.
// Players are numbered 1..4 and body cells 1..100; index 0 of each array is unused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level_file.h"

inline constexpr int16_t maxPlayers = 4;
inline constexpr int16_t maxCells = 100;

struct Worm {
  int16_t column[maxCells + 1];  // cell 1 is the head, cell `length` the tail
  int16_t row[maxCells + 1];
  int16_t length;
  int16_t heading;  // a Direction
  int16_t lives;
  int16_t score;
};

struct Food {
  int16_t number;  // 1..9 on show; 0 before the first of a level; 10+ after the 9th
  int16_t column;  // top-left cell of its 2 x 2 block
  int16_t row;
};

struct GameState {
  Worm worms[maxPlayers + 1];
  int16_t level;
  int16_t playerCount;
  StartRecords starts;
  int16_t tickDelay;
  Food food;
};

// Zero when the program starts; kept from one game to the next.
extern GameState game;

// Start-up and title.
extern bool quitRequested;
extern int16_t musicDevice;
extern std::string moduleName;
extern int16_t mixRate, slideOption, endMode;
void zigwurmMain();   // the whole program after the platform has started
int16_t showTitle();  // 1..4, or 0 after Escape (quitRequested set)

// State and food.
void setUpGame();
void placeFood();
void drawFood();
void eraseFood();

// Status bar and level screen.
void drawLevelScreen();
void drawStatusNumbers();

// Game loop.
void playGame();
void loseLife(int16_t player);
void growWorm(int16_t player);
void nextLevel();

// Keys and final scores.
bool handleKey();  // true on Escape
void showFinalScores();
std::vector<int16_t> finalScores();  // what the final scores show, player 1 first
int16_t finalLevel();                // the level the game ended on

// Game sequence.
void runGames();
