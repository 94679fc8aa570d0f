// Computer worms: a source of keys beside the keyboard, pads and replays. Each
// looks at the screen as a player would (the cells' colours read back as the
// game reads them, and the food's digit), decides where its worm goes, and
// types its player's own keys into the key queue. Its choices depend only on
// the screen, the tick and a hash of the run's seed with its player number,
// so the same seed plays the same game, and a recording, which holds the
// keys, replays without it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "services/keyboard.h"
#include "services/screen.h"
#include "settings/skill.h"

namespace platform {

// A cell of the arena, columns 1 to 80 and rows 3 to 58.
struct Cell {
  int16_t column = 0, row = 0;
  bool operator==(const Cell&) const = default;
};

// The arena as a player sees it at a tick.
struct ArenaView {
  static constexpr int columns = 81, rows = 59;
  std::array<uint8_t, columns * rows> colour{};  // at each cell's sample pixel
  std::optional<Cell> food;                      // the top-left cell of the digit's 2 x 2 block
  bool shown = false;                            // a game's arena is on the screen
  std::array<std::vector<Cell>, 4> wormCells;    // each player's colour, row by row

  uint8_t at(Cell c) const { return colour[size_t(c.row * columns + c.column)]; }
  static bool inPlayfield(Cell c) { return c.column >= 2 && c.column <= 79 && c.row >= 4 && c.row <= 57; }
  bool isFood(Cell c) const;
  // Nothing there to run into: free, or the food.
  bool open(Cell c) const { return inPlayfield(c) && (at(c) == 0 || isFood(c)); }
};

ArenaView viewArena(const IndexedScreen& screen);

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

// The move the computer makes for `worms[me]`: a direction (1 up, 2 right,
// 3 down, 4 left), never straight back. `worms` are the players' (four at
// most, those not seen included); `hash` chooses between equals and, at
// easy, the occasional mistake.
int16_t chooseMove(const ArenaView& arena, std::span<const WormSight> worms, size_t me, Skill skill, uint64_t hash,
                   uint32_t tick);

// For the runtime: the players the computer steers, reset for a new host.
void startComputerWorms(const std::array<Skill, 4>& skills);
// At each of the game's looks at the keyboard: every computer worm in play
// decides and, to turn, types its key.
void computerWormsLook(const IndexedScreen& screen, uint32_t seed, KeyQueue& keys);

}  // namespace platform
