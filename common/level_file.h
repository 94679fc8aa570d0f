// Level files: 4212 grid bytes (the playfield, row by row) and twelve number
// lines ending in CR LF (column, row and heading of players 1 to 4).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data_files.h"

enum Direction : int16_t { up = 1, right = 2, down = 3, left = 4 };

struct StartRecord {
  int16_t column = 0, row = 0, heading = 0;
};

using StartRecords = std::array<StartRecord, 5>;  // players 1..4; [0] unused

inline constexpr int levelGridBytes = 54 * 78;

// Whether nothing is there to read as LEV<level>.DAT, found as data_files.h says.
bool levelFileMissing(int16_t level);

// The walls of the level file named on the editor's command line, drawn on the
// arena as they were saved; nothing when none is named or it is not there yet.
// A file that cannot be read ends the program with its run-time error.
void drawNamedLevelWalls();

// Reads LEV<level>.DAT, found as data_files.h says, drawing its wall cells
// while it reads when drawWalls is set. Any failed file operation ends the
// program with its run-time error.
StartRecords readLevelFile(int16_t level, bool drawWalls);
