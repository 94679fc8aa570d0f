/*
 * Tests how a game's state is set up and how food is placed, drawn and erased. Most tests write a
 * level file, draw its screen and then call one game function on the global game, checking its
 * fields and the screen's pixels. The screen matters as input too: placeFood has to find a free
 * block among the walls drawn there, so the level must be drawn first.
 */
#include "game_fixture.h"

namespace {

class State : public GameTest {};

TEST_F(State, SetUpGameResetsOnlyThePlayersInTheGame) {
  writeLevel(1, levelGrid(), {{20, 10, right}, {30, 20, down}});
  game.worms[3].lives = -1;
  game.worms[3].score = 70;
  game.worms[1].score = 990;
  game.worms[1].length = 66;
  game.playerCount = 2;
  // Passing false reads the starts without drawing the walls, which the black screen at the end
  // depends on.
  game.starts = readLevelFile(1, false);
  setUpGame();
  EXPECT_EQ(game.tickDelay, 20);
  for (int16_t p = 1; p <= 2; ++p) {
    const Worm& w = game.worms[p];
    EXPECT_EQ(w.length, 10);
    EXPECT_EQ(w.score, 0);
    EXPECT_EQ(w.lives, 4);
    EXPECT_EQ(w.heading, game.starts[p].heading);
    // The whole body begins stacked on the start cell.
    for (int16_t j = 1; j <= 10; ++j) {
      EXPECT_EQ(w.column[j], game.starts[p].column);
      EXPECT_EQ(w.row[j], game.starts[p].row);
    }
  }
  EXPECT_EQ(game.worms[3].lives, -1);
  EXPECT_EQ(game.worms[3].score, 70);
  EXPECT_EQ(countColour(0, 0, 639, 479, 0), 640 * 480);  // nothing drawn
}

// Every other cell of the playfield a wall, at random: few free blocks.
std::string scatteredWalls() {
  std::string grid = levelGrid();
  uint32_t bits = 12345;
  for (char& cell : grid) {
    // Unsigned arithmetic wraps, and the fixed seed gives the same walls on every run. Bit 16
    // decides because the lowest bit of this sequence merely alternates between 0 and 1.
    bits = bits * 1103515245 + 12345;
    cell = (bits >> 16) & 1 ? 5 : 0;
  }
  return grid;
}

TEST_F(State, FoodGoesOnlyOnFreeBlocksInsideThePlayfield) {
  writeLevel(1, scatteredWalls());
  game.level = 1;
  drawLevelScreen();
  game.food.number = 10;  // food from 10 on is not drawn, so the screen stays as it is
  for (int i = 0; i < 300; ++i) {
    placeFood();
    const Food& f = game.food;
    ASSERT_EQ(f.number, 11 + i);
    ASSERT_GE(f.column, 2);
    // Food covers two by two cells from its top-left one, so column 77 reaches 78 and row 55
    // reaches 56.
    ASSERT_LE(f.column, 77);
    ASSERT_GE(f.row, 4);
    ASSERT_LE(f.row, 55);
    for (const auto& [dc, dr] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
      ASSERT_EQ(cellColour(f.column + dc, f.row + dr), 0) << f.column << "," << f.row;
  }
}

struct PlaceCase {
  const char* name;
  // Screen cells to clear in an arena otherwise full of walls.
  std::vector<std::pair<int, int>> freeCells;
  int16_t column, row;  // foodNowhere: no place
};

TEST_F(State, AFullArenaIsSearchedToTheEndAndNeverHangs) {
  const PlaceCase cases[] = {
      {"the last place", {{77, 55}, {78, 55}, {77, 56}, {78, 56}}, 77, 55},
      {"the first place", {{2, 4}, {3, 4}, {2, 5}, {3, 5}}, 2, 4},
      {"a block in column 78 is no place", {{78, 20}, {79, 20}, {78, 21}, {79, 21}}, foodNowhere,
       foodNowhere},
      {"no block at all", {}, foodNowhere, foodNowhere},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is set up once per test, so each case renews it by hand to start from food
    // number 0 and a fresh screen.
    SetUp();
    std::string grid = levelGrid(4);
    // Grid positions count from 1 at screen cell (2, 4), hence the offsets of 1 and 3.
    for (const auto& [column, row] : c.freeCells) setGridCell(grid, column - 1, row - 3, 0);
    writeLevel(1, grid);
    game.level = 1;
    drawLevelScreen();
    placeFood();
    // The number advances even when no place is found.
    EXPECT_EQ(game.food.number, 1);
    EXPECT_EQ(game.food.column, c.column);
    EXPECT_EQ(game.food.row, c.row);
  }
}

TEST_F(State, TheFoodDigitIsDrawnTwiceSizeAtItsBlock) {
  writeLevel(1, levelGrid());
  game.level = 1;
  drawLevelScreen();
  for (int16_t n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    game.food = Food{n, static_cast<int16_t>(3 * n), static_cast<int16_t>(5 + n)};
    drawFood();
    EXPECT_TRUE(showsText(8 * game.food.column - 8, 8 * game.food.row + 8,
                          std::to_string(n), 15, 2));
    // Equal counts mean that no white lies outside the block. Digit 9 is at column 27, row 14, so
    // its block spans x 208 to 223 and y 120 to 135.
    EXPECT_EQ(countColour(0, 0, 639, 479, 15),
              countColour(8 * game.food.column - 8, 8 * game.food.row + 8,
                          8 * game.food.column + 7, 8 * game.food.row + 23, 15));
    eraseFood();
    EXPECT_EQ(countColour(0, 0, 639, 479, 15), 0);
  }
  game.food = Food{10, 20, 20};
  drawFood();
  EXPECT_EQ(countColour(0, 0, 639, 479, 15), 0);
}

TEST_F(State, EraseFoodClearsItsFourCells) {
  writeLevel(1, levelGrid());
  game.level = 1;
  drawLevelScreen();
  // The painted patch is one cell wider than the food on every side, so an erase that clears more
  // than four cells leaves fewer than the 768 pixels expected below.
  for (int16_t c = 19; c <= 22; ++c)
    for (int16_t r = 29; r <= 32; ++r) drawCell(c, r, 7);
  game.food = Food{3, 20, 30};
  eraseFood();
  EXPECT_EQ(countColour(152, 304, 167, 319, 0), 256);
  EXPECT_EQ(countColour(0, 32, 639, 479, 7), 12 * 64);
}

}  // namespace
