// The cells of the playfield as the computer worms reckon with them, and sets
// of them. A set is a word for each column and a bit for each row, so that a
// word's shifts and its neighbours' words are a column's neighbours: a
// flood's step over the whole playfield is a few shifts and ors a column,
// which is what lets every worm search at every tick.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "arena.h"

namespace platform {

// A cell of the arena, columns 1 to 80 and rows 3 to 58.
struct Cell {
  int16_t column = 0, row = 0;
  bool operator==(const Cell&) const = default;
};

inline bool inPlayfield(Cell c) {
  return c.column >= firstPlayfieldColumn && c.column <= lastPlayfieldColumn && c.row >= firstPlayfieldRow &&
         c.row <= lastPlayfieldRow;
}

// The four directions in the game's numbering, 1 to 4.
inline constexpr Cell stepOf[5] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};

inline Cell moved(Cell c, int16_t direction) {
  return {int16_t(c.column + stepOf[direction].column), int16_t(c.row + stepOf[direction].row)};
}

inline int distance(Cell a, Cell b) { return std::abs(a.column - b.column) + std::abs(a.row - b.row); }

using Cells = std::array<uint64_t, lastColumn + 1>;
static_assert(lastRow < 64, "a column's rows are the bits of a word");

inline bool has(const Cells& cells, Cell c) { return inPlayfield(c) && (cells[size_t(c.column)] >> c.row & 1) != 0; }
inline void put(Cells& cells, Cell c) {
  if (inPlayfield(c)) cells[size_t(c.column)] |= uint64_t(1) << c.row;
}

}  // namespace platform
