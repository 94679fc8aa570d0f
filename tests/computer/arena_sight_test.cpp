// A computer worm's sight of the screen the real game draws.
#include <optional>
#include <string>

#include "computer/arena_sight.h"
#include "game_fixture.h"

namespace {

using platform::Cell;

class ArenaSight : public GameTest {};

// The food is its digit's 2 x 2 block, wherever the game puts it; walls of
// the food's colour fill their cells, and are not taken for it even where
// they touch it on the left and above.
TEST_F(ArenaSight, SeesTheFoodsBlockAndNoWallOfItsColour) {
  const struct {
    const char* what;
    int16_t number, column, row;
    bool walledInFoodColour;
  } cases[] = {
      {"the playfield's top-left corner", 1, 2, 4, false},
      {"the last place food comes", 8, 77, 55, false},
      {"the middle", 4, 40, 30, false},
      {"walls of its colour on its left and above", 7, 30, 20, true},
      {"walls of its colour at the corner", 5, 3, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::string grid = levelGrid();
    if (c.walledInFoodColour)
      for (int16_t k = 0; k <= 2; ++k) {
        setGridCell(grid, c.column - 2 + k, c.row - 4, foodColour);
        setGridCell(grid, c.column - 2, c.row - 4 + k, foodColour);
      }
    writeLevel(1, grid, {{60, 50, right}});
    startGame(1);
    putFood(c.number, c.column, c.row);
    const platform::ArenaView arena = platform::viewArena(currentScreen());
    EXPECT_TRUE(arena.shown);
    ASSERT_TRUE(arena.food);
    EXPECT_EQ(*arena.food, (Cell{c.column, c.row}))
        << "seen at (" << arena.food->column << ", " << arena.food->row << ")";
  }
}

// Each digit's strokes differ: every one of them, as the game draws it, is
// seen as its block at the corners food comes to and in the middle.
TEST_F(ArenaSight, SeesEveryDigitsBlock) {
  const Cell places[] = {{2, 4}, {77, 4}, {2, 55}, {77, 55}, {40, 30}};
  for (int16_t number = 1; number <= 9; ++number)
    for (const Cell& place : places) {
      SCOPED_TRACE("food " + std::to_string(number) + " at (" + std::to_string(place.column) + ", " +
                   std::to_string(place.row) + ")");
      SetUp();
      writeLevel(1, levelGrid(), {{60, 50, right}});
      startGame(1);
      putFood(number, place.column, place.row);
      const platform::ArenaView arena = platform::viewArena(currentScreen());
      ASSERT_TRUE(arena.food);
      EXPECT_EQ(*arena.food, place) << "seen at (" << arena.food->column << ", " << arena.food->row << ")";
    }
}

TEST_F(ArenaSight, SeesNoArenaOnABlankScreenAndNoFoodWhenNoneIsOnShow) {
  clearScreen();
  EXPECT_FALSE(platform::viewArena(currentScreen()).shown);
  writeLevel(1, levelGrid(), {{60, 50, right}});
  startGame(1);
  eraseFood();
  const platform::ArenaView arena = platform::viewArena(currentScreen());
  EXPECT_TRUE(arena.shown);
  EXPECT_FALSE(arena.food);
}

}  // namespace
