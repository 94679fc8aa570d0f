// What a computer worm knows: only what a player sees. The arena is read back
// from the screen at each cell's sample pixel, as the game reads it, and the
// food from its digit; the worms are followed from look to look by their
// colours, for the screen does not say which cell is a head, nor how long a
// worm will grow.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "computer/cells.h"
#include "rules.h"
#include "services/screen.h"

namespace platform {

// The arena as a player sees it at a tick. Of the border only whether it is
// on show is read: where it is, it walls the playfield in.
struct ArenaView {
  static constexpr int columns = lastPlayfieldColumn - firstPlayfieldColumn + 1;
  static constexpr int rows = lastPlayfieldRow - firstPlayfieldRow + 1;
  std::array<uint8_t, columns * rows> colour{};  // at each playfield cell's sample pixel, row by row
  std::optional<Cell> food;                      // the top-left cell of the digit's 2 x 2 block
  bool shown = false;                            // a game's arena is on the screen
  std::array<std::vector<Cell>, 4> wormCells;    // each player's colour, row by row

  static size_t indexOf(Cell c) {
    return size_t((c.row - firstPlayfieldRow) * columns + c.column - firstPlayfieldColumn);
  }
  // Outside the playfield, the border's.
  uint8_t at(Cell c) const { return inPlayfield(c) ? colour[indexOf(c)] : borderColour; }
  bool isFood(Cell c) const;
  // Nothing there to run into: free, or the food.
  bool open(Cell c) const { return inPlayfield(c) && (at(c) == 0 || isFood(c)); }
};

ArenaView viewArena(const IndexedScreen& screen);

inline bool isWormColour(uint8_t colour) {
  return colour >= wormColour(1) && colour <= wormColour(4);
}

inline std::array<Cell, 4> foodBlock(Cell f) {
  return {f, Cell{int16_t(f.column + 1), f.row}, Cell{f.column, int16_t(f.row + 1)},
          Cell{int16_t(f.column + 1), int16_t(f.row + 1)}};
}

// What a player knows of one worm from the screens so far: where its head was
// drawn, the cell it is bound for (the head moves one cell a tick before it is
// drawn), which way it goes from there (0 while unknown), and the heads
// before, newest last.
struct WormSight {
  int16_t player = 0;
  std::optional<Cell> head, bound;
  int16_t heading = 0;
  std::deque<Cell> trail;
  int16_t cells = 0;  // of its colour on the screen
  std::vector<Cell> previous;  // those cells, at the last look
  // Its length in the game: a tail that has still to grow stays where it is.
  int16_t length = 0;

  // `steeredHere`: its turns are this player's own, known as they are typed;
  // another's next move is guessed from its last. `foodBefore`, the food at
  // the last look, tells when it ate.
  void see(const std::vector<Cell>& cellsSeen, bool steeredHere, std::optional<Cell> foodBefore);
  // The cell its head is already bound for, drawn at the next tick.
  std::optional<Cell> committed() const;
};

}  // namespace platform
