#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inputs/computer_worms.h"

namespace {

using platform::ArenaView;
using platform::Cell;
using platform::Skill;
using platform::WormSight;

// A small arena drawn in text over the playfield's top-left corner, the rest
// of it walled: '#' a wall, '.' free, 'o' the worm's body (its colour), 'F'
// the food's top-left cell, 'x' another worm.
ArenaView arenaOf(const std::vector<std::string>& rows) {
  ArenaView arena;
  arena.shown = true;
  for (int16_t r = 3; r <= 58; ++r)
    for (int16_t c = 1; c <= 80; ++c) arena.colour[size_t(r * ArenaView::columns + c)] = 1;
  for (size_t j = 0; j < rows.size(); ++j)
    for (size_t i = 0; i < rows[j].size(); ++i) {
      const Cell cell{int16_t(2 + i), int16_t(4 + j)};
      uint8_t colour = 0;
      switch (rows[j][i]) {
        case '#': colour = 1; break;
        case 'o': colour = 11; break;
        case 'x': colour = 12; break;
        case 'F': arena.food = cell; break;
        default: break;
      }
      arena.colour[size_t(cell.row * ArenaView::columns + cell.column)] = colour;
    }
  return arena;
}

WormSight wormAt(Cell head, int16_t heading, std::vector<Cell> trail) {
  WormSight worm;
  worm.player = 1;
  worm.head = head;
  worm.heading = heading;
  worm.bound = Cell{int16_t(head.column + (heading == 2) - (heading == 4)),
                    int16_t(head.row + (heading == 3) - (heading == 1))};
  worm.trail.assign(trail.begin(), trail.end());
  worm.trail.push_back(head);
  worm.cells = int16_t(worm.trail.size());
  return worm;
}

// The head is drawn at (3, 5) going right, so it is bound for (4, 5), from
// where the computer chooses. Whatever the skill and the hash: never straight
// back, and never into a wall or a worm when an open cell is beside it.
TEST(ComputerWorms, NeverTurnsBackNorTakesAFatalMoveWhenASafeOneExists) {
  const struct {
    const char* what;
    std::vector<std::string> rows;
    std::vector<int16_t> safe;  // the moves that are not fatal
  } cases[] = {
      // columns from 2: the tail at (2, 5), the head at (3, 5), bound for (4, 5)
      {"a wall ahead, the way down open", {"#####", "oo.#.", ".....", "....."}, {3}},
      {"a wall ahead, the way up open", {"#...#", "oo.#.", "###..", "....."}, {1}},
      {"food behind and below", {"#####", "oo...", "##.##", "F...."}, {2, 3}},
      {"another worm below, up open", {"##.##", "oo.#.", "..x..", "....."}, {1}},
  };
  for (const auto& c : cases)
    for (const Skill skill : {Skill::easy, Skill::normal, Skill::hard})
      for (uint64_t hash = 0; hash < 200; ++hash) {
        const ArenaView arena = arenaOf(c.rows);
        const WormSight me = wormAt({3, 5}, 2, {{2, 5}});
        const int16_t move = platform::chooseMove(arena, {&me, 1}, 0, skill, hash, uint32_t(hash));
        EXPECT_NE(move, 4) << c.what << ", " << platform::skillName(skill) << ", hash " << hash;
        EXPECT_NE(std::find(c.safe.begin(), c.safe.end(), move), c.safe.end())
            << c.what << ", " << platform::skillName(skill) << ", hash " << hash << ": move " << move;
      }
}

}  // namespace
