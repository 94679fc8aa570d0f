#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "computer/computer_worms.h"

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
  arena.colour.fill(1);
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
      arena.colour[ArenaView::indexOf(cell)] = colour;
    }
  return arena;
}

WormSight wormAt(Cell head, int16_t heading, std::vector<Cell> trail, int16_t player = 1) {
  WormSight worm;
  worm.player = player;
  worm.head = head;
  worm.heading = heading;
  worm.bound = Cell{int16_t(head.column + (heading == 2) - (heading == 4)),
                    int16_t(head.row + (heading == 3) - (heading == 1))};
  worm.trail.assign(trail.begin(), trail.end());
  worm.trail.push_back(head);
  worm.cells = int16_t(worm.trail.size());
  worm.length = int16_t(worm.cells + 1);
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

// Player 1 is bound for (4, 5), between a pocket of two cells above and a
// cell on the right whose only way on is through player 2's tail at (6, 5).
// That tail leaves in time, unless player 2 is bound for the food and grows:
// then its tail stays, and the way right is the smaller trap.
TEST(ComputerWorms, AHardWormCountsOnATailLeavingOnlyWhenItWill) {
  const struct {
    const char* what;
    bool otherEats;
    int16_t move;
  } cases[] = {
      {"the other worm goes on, its tail with it", false, 2},
      {"the other worm eats and grows, its tail staying", true, 1},
  };
  for (const auto& c : cases) {
    ArenaView arena = arenaOf({"#..#......",  //
                               "oo..x.....",  //
                               "####x.....",  //
                               "####x.....",  //
                               "####x.....",  //
                               "####......",  //
                               "####......",  //
                               "####......"});
    if (c.otherEats) arena.food = Cell{6, 9};
    const std::vector<WormSight> worms = {wormAt({3, 5}, 2, {{2, 5}}), wormAt({6, 8}, 3, {{6, 5}, {6, 6}, {6, 7}}, 2)};
    for (uint64_t hash = 0; hash < 20; ++hash)
      EXPECT_EQ(platform::chooseMove(arena, worms, 0, Skill::hard, hash, 0), c.move) << c.what << ", hash " << hash;
  }
}

// Player 1 is bound for (10, 10) going right, in the open; another head is
// bound for a cell nearby, and the food lies where the shortest way passes
// next to it. A hard worm never moves to where that head may be at the same
// time.
TEST(ComputerWorms, AHardWormKeepsOutOfTheReachOfAnotherHead) {
  const struct {
    Cell otherHead;
    int16_t otherHeading;
    Cell food;
  } cases[] = {
      {{13, 10}, 4, {11, 12}},  // bound for (12, 10), head on
      {{11, 8}, 3, {12, 11}},   // bound for (11, 9), from above
      {{11, 12}, 1, {12, 8}},   // bound for (11, 11), from below
      {{8, 9}, 2, {10, 6}},     // bound for (9, 9), from behind
  };
  for (const auto& c : cases) {
    ArenaView arena = arenaOf(std::vector<std::string>(20, std::string(30, '.')));
    arena.food = c.food;
    arena.colour[ArenaView::indexOf(c.otherHead)] = 12;
    arena.colour[ArenaView::indexOf({9, 10})] = 11;
    const std::vector<WormSight> worms = {wormAt({9, 10}, 2, {}), wormAt(c.otherHead, c.otherHeading, {}, 2)};
    const Cell bound = *worms[1].committed();
    for (uint64_t hash = 0; hash < 20; ++hash) {
      const int16_t move = platform::chooseMove(arena, worms, 0, Skill::hard, hash, 0);
      const Cell next{int16_t(10 + (move == 2) - (move == 4)), int16_t(10 + (move == 3) - (move == 1))};
      EXPECT_GT(std::abs(next.column - bound.column) + std::abs(next.row - bound.row), 1)
          << "another head bound for (" << bound.column << ", " << bound.row << "), hash " << hash << ": move " << move;
    }
  }
}

// Player 1 is bound for (4, 5) going right, the food straight ahead in a
// pocket; the only other way is down the corridor to the open. Grown by the
// food, the worm needs more room than a pocket of five cells: that it must
// not enter, one opened on its far side it takes.
TEST(ComputerWorms, ANormalOrHardWormEatsInAPocketOnlyWhereItsGrownLengthHasRoom) {
  const struct {
    const char* what;
    char farSide;  // the pocket's far wall at (8, 5) and (8, 6)
    std::vector<int16_t> moves;
  } cases[] = {
      {"a pocket of five cells", '#', {3}},
      {"the pocket opened on its far side", '.', {2}},
  };
  for (const auto& c : cases)
    for (const Skill skill : {Skill::normal, Skill::hard}) {
      std::vector<std::string> rows = {"############",  //
                                       "oo..F.#.....",  //
                                       "##.#..#.....",  //
                                       "##.######...",  //
                                       "##..........",  //
                                       "##..........",  //
                                       "##..........",  //
                                       "##.........."};
      rows[1][6] = rows[2][6] = c.farSide;
      const ArenaView arena = arenaOf(rows);
      const WormSight me = wormAt({3, 5}, 2, {{2, 5}});
      for (uint64_t hash = 0; hash < 20; ++hash) {
        const int16_t move = platform::chooseMove(arena, {&me, 1}, 0, skill, hash, 0);
        EXPECT_NE(std::find(c.moves.begin(), c.moves.end(), move), c.moves.end())
            << c.what << ", " << platform::skillName(skill) << ", hash " << hash << ": move " << move;
      }
    }
}

// Player 1 is bound for the food at (10, 10), in the open, and eats at the
// next tick: then it makes for the middle, down and right, unless another
// head may reach the cell it goes to within two moves. Heads that meet must
// both turn, and a tick takes one key.
TEST(ComputerWorms, AHardWormEatingKeepsClearOfWhereAnotherHeadMayBeTwoMovesOn) {
  const struct {
    const char* what;
    Cell otherBound;  // going left
    std::vector<int16_t> moves;
  } cases[] = {
      {"another head two moves from right and from down", {12, 11}, {1}},
      {"another head three moves from them", {13, 11}, {2, 3}},
  };
  for (const auto& c : cases) {
    ArenaView arena = arenaOf(std::vector<std::string>(20, std::string(30, '.')));
    arena.food = Cell{10, 10};
    const Cell otherHead{int16_t(c.otherBound.column + 1), c.otherBound.row};
    const Cell otherTail{int16_t(c.otherBound.column + 2), c.otherBound.row};
    arena.colour[ArenaView::indexOf(otherHead)] = arena.colour[ArenaView::indexOf(otherTail)] = 12;
    arena.colour[ArenaView::indexOf({9, 10})] = arena.colour[ArenaView::indexOf({8, 10})] = 11;
    const std::vector<WormSight> worms = {wormAt({9, 10}, 2, {{8, 10}}), wormAt(otherHead, 4, {otherTail}, 2)};
    for (uint64_t hash = 0; hash < 20; ++hash) {
      const int16_t move = platform::chooseMove(arena, worms, 0, Skill::hard, hash, 0);
      EXPECT_NE(std::find(c.moves.begin(), c.moves.end(), move), c.moves.end())
          << c.what << ", hash " << hash << ": move " << move;
    }
  }
}

// What a player sees of a worm from look to look: its head, the way it goes,
// and its length, which grows by seven when its head comes to where the food
// was, and starts again at ten when the worm is put back at its start.
TEST(ComputerWorms, ASightFollowsTheHeadAndReckonsTheLength) {
  const struct {
    std::vector<Cell> cells;
    std::optional<Cell> foodBefore;
    Cell head;
    int16_t heading, length;
  } looks[] = {
      {{{10, 10}}, std::nullopt, {10, 10}, 0, 10},
      {{{10, 10}, {11, 10}}, std::nullopt, {11, 10}, 2, 10},
      {{{10, 10}, {11, 10}, {11, 11}}, Cell{11, 11}, {11, 11}, 3, 17},
      {{{10, 10}, {11, 10}, {11, 11}, {11, 12}}, Cell{30, 30}, {11, 12}, 3, 17},
      {{{40, 20}}, std::nullopt, {40, 20}, 0, 10},
  };
  WormSight sight;
  for (const auto& look : looks) {
    sight.see(look.cells, false, look.foodBefore);
    ASSERT_TRUE(sight.head);
    EXPECT_EQ(*sight.head, look.head);
    EXPECT_EQ(sight.heading, look.heading) << "head at (" << look.head.column << ", " << look.head.row << ")";
    EXPECT_EQ(sight.length, look.length) << "head at (" << look.head.column << ", " << look.head.row << ")";
  }
}

}  // namespace
