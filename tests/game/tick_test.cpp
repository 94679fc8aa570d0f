#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "environment.h"
#include "game_fixture.h"

namespace {

class Tick : public GameTest {};

// Where food is out of every test's way.
constexpr int16_t farColumn = 70, farRow = 50;

TEST_F(Tick, AWormShowsAllButItsTailCellAfterEachTick) {
  writeLevel(1, levelGrid(), {{20, 20, right}});
  startGame(1);
  putFood(1, farColumn, farRow);
  for (int t = 0; t < 12; ++t) playTick();
  // The head is at (32, 20), not drawn yet; the nine cells behind it are, and
  // the cell the tail has just left is free.
  EXPECT_EQ(game.worms[1].column[1], 32);
  for (int16_t c = 23; c <= 31; ++c) EXPECT_EQ(cellColour(c, 20), 11) << c;
  EXPECT_EQ(cellColour(32, 20), 0);
  EXPECT_EQ(cellColour(22, 20), 0);
  EXPECT_EQ(countColour(0, 32, 639, 479, 11), 9 * 64);
}

// A worm of length 17 going round a 16-cell loop meets its own tail cell just
// as the tail is about to leave it: the tail is erased only after the head test.
TEST_F(Tick, AWormRunningIntoTheCellItsTailIsLeavingDies) {
  for (const int16_t length : {17, 10}) {
    SCOPED_TRACE(length);
    SetUp();
    writeLevel(1, levelGrid(), {{20, 20, right}});
    startGame(1);
    putFood(1, farColumn, farRow);
    if (length == 17) growWorm(1);
    const std::pair<int, uint8_t> turns[] = {{3, 'S'}, {7, 'A'}, {11, 'W'}};
    for (int t = 0; t < 16; ++t) {
      for (const auto& [tick, key] : turns)
        if (t == tick) press(key);
      playTick();
    }
    ASSERT_EQ(game.worms[1].lives, 4);
    ASSERT_EQ(game.worms[1].column[1], 20);
    ASSERT_EQ(game.worms[1].row[1], 20);
    playTick();
    EXPECT_EQ(game.worms[1].lives, length == 17 ? 3 : 4);
  }
}

struct MeetingCase {
  const char* name;
  std::vector<Start> starts;
  int ticks;
  int16_t lives1, lives2;
};

TEST_F(Tick, TheLowerNumberedWormMovesFirst) {
  const MeetingCase cases[] = {
      // Player 1 runs right along row 20; player 2 comes up column 11 into the
      // cell that player 1's tail leaves in the same tick, erased just before.
      {"tail of a lower number frees its cell", {{10, 20, right}, {11, 30, up}}, 11, 4, 4},
      {"tail of a higher number is still there", {{11, 30, up}, {10, 20, right}}, 11, 3, 4},
      {"two heads, player 1 from the left", {{10, 20, right}, {15, 25, up}}, 6, 4, 3},
      {"two heads, player 1 from below", {{15, 25, up}, {10, 20, right}}, 6, 4, 3},
  };
  for (const MeetingCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    writeLevel(1, levelGrid(), c.starts);
    startGame(2);
    putFood(1, farColumn, farRow);
    for (int t = 0; t < c.ticks; ++t) playTick();
    EXPECT_EQ(game.worms[1].lives, c.lives1);
    EXPECT_EQ(game.worms[2].lives, c.lives2);
  }
}

// A grown worm runs into a wall with lives to spare: its body goes but for the
// head's cell, which keeps the wall; it starts again at length 10 from its start.
TEST_F(Tick, ALostLifeThatIsNotTheLastRestartsTheWormAtItsStart) {
  std::string grid = levelGrid();
  setGridCell(grid, 40 - 1, 20 - 3, 9);  // a wall on cell (40, 20)
  writeLevel(1, grid, {{20, 20, right}});
  startGame(1);
  putFood(1, 22, 20);
  for (int t = 0; t < 3; ++t) playTick();
  ASSERT_EQ(game.worms[1].length, 17);
  putFood(2, farColumn, farRow);
  int ticks = 3;
  while (game.worms[1].lives == 4 && ticks < 40) {
    playTick();
    ++ticks;
  }
  const Worm& w = game.worms[1];
  ASSERT_EQ(w.lives, 3);
  EXPECT_EQ(ticks, 21);  // the head entered (40, 20) at the end of tick 20
  EXPECT_EQ(cellColour(40, 20), 9);
  EXPECT_EQ(countColour(0, 32, 639, 479, 11), 64);  // only the start cell is drawn
  EXPECT_EQ(cellColour(20, 20), 11);
  EXPECT_EQ(w.length, 10);
  EXPECT_EQ(w.heading, right);
  EXPECT_EQ(w.column[1], 21);
  for (int16_t j = 2; j <= 10; ++j) EXPECT_EQ(w.column[j], 20) << j;
  for (int16_t j = 1; j <= 10; ++j) EXPECT_EQ(w.row[j], 20) << j;
  EXPECT_TRUE(showsText(104, 8, "3", 11));
  EXPECT_TRUE(showsText(104, 0, "10", 11));  // the score stays

  playTick();
  EXPECT_EQ(countColour(0, 32, 639, 479, 11), 2 * 64);
  EXPECT_EQ(cellColour(21, 20), 11);
}

TEST_F(Tick, TheLastLifeVanishesAtOnce) {
  for (const int16_t players : {1, 2}) {
    SCOPED_TRACE(players);
    SetUp();
    writeLevel(1, levelGrid(), {{20, 10, up}, {20, 30, right}});
    startGame(players);
    putFood(1, farColumn, farRow);
    game.worms[1].lives = 1;
    bool over = false;
    for (int t = 0; t < 7; ++t) ASSERT_FALSE(playTick());
    EXPECT_GT(countColour(0, 32, 639, 479, 11), 0);
    // The head is on the border cell (20, 3) and leaves the playfield.
    timedTick(&over);
    EXPECT_EQ(game.worms[1].lives, 0);
    EXPECT_EQ(countColour(0, 32, 639, 479, 11), 0);
    EXPECT_EQ(cellColour(20, 3), 2);
    EXPECT_TRUE(showsText(104, 8, "0", 11));
    EXPECT_EQ(over, players == 1);
    if (players == 2) {
      // It stays out: not moved, not drawn.
      const int16_t column = game.worms[1].column[1], row = game.worms[1].row[1];
      playTick();
      EXPECT_EQ(game.worms[1].column[1], column);
      EXPECT_EQ(game.worms[1].row[1], row);
      EXPECT_EQ(countColour(0, 32, 639, 479, 11), 0);
    }
  }
}

TEST_F(Tick, LeavingTheArenaOnTheLastLifeOntoABlockedStartLosesTwoLives) {
  std::string grid = levelGrid();
  setGridCell(grid, 20 - 1, 10 - 3, 9);  // a wall on the start cell (20, 10)
  writeLevel(1, grid, {{20, 10, up}});
  startGame(1);
  putFood(1, farColumn, farRow);
  // A worm going up whose head has just entered the border cell (25, 3).
  Worm& w = game.worms[1];
  for (int16_t j = 1; j <= 10; ++j) {
    w.column[j] = 25;
    w.row[j] = static_cast<int16_t>(2 + j);
    if (j > 1) drawCell(25, w.row[j], 11);
  }
  w.lives = 1;
  bool over = false;
  timedTick(&over);
  EXPECT_EQ(w.lives, -1);
  EXPECT_TRUE(over);
  EXPECT_EQ(cellColour(20, 10), 0);  // the second loss erased the wall
  EXPECT_EQ(cellColour(25, 3), 2);
  EXPECT_EQ(countColour(0, 32, 639, 479, 11), 0);
  EXPECT_TRUE(showsText(104, 8, "-1", 11));
}

TEST_F(Tick, EatingScoresGrowsAndPlacesTheNextFood) {
  writeLevel(1, levelGrid(), {{20, 20, right}});
  startGame(1);
  putFood(3, 21, 19);  // the head enters (21, 20), the block's bottom-left cell
  playTick();
  EXPECT_EQ(game.worms[1].score, 0);
  playTick();
  EXPECT_EQ(game.worms[1].score, 30);
  EXPECT_EQ(game.worms[1].length, 17);
  EXPECT_EQ(game.food.number, 4);
  EXPECT_TRUE(showsText(104, 0, "30", 11));
  // The new cells sit on the old tail cell.
  for (int16_t j = 10; j <= 17; ++j) EXPECT_EQ(game.worms[1].column[j], 20) << j;
}

TEST_F(Tick, GrowingStopsAt66) {
  writeLevel(1, levelGrid());
  startGame(1);
  const int16_t lengths[] = {17, 24, 31, 38, 45, 52, 59, 66, 66};
  for (const int16_t expected : lengths) {
    growWorm(1);
    EXPECT_EQ(game.worms[1].length, expected);
  }
}

TEST_F(Tick, ScoresStopAt32760) {
  writeLevel(1, levelGrid(), {{20, 20, right}});
  startGame(1);
  game.worms[1].score = 32720;
  putFood(5, 20, 19);  // the head is in the block's bottom-left cell
  playTick();
  EXPECT_EQ(game.worms[1].score, 32760);
  putFood(1, game.worms[1].column[1], game.worms[1].row[1]);
  playTick();
  EXPECT_EQ(game.worms[1].score, 32760);
}

// Level 1 is walls but for cells (77, 30) and (77, 31); food 9 lies on the
// walls at (78, 30) where player 1 starts. Once it is eaten and erased, the
// only free block is (77, 30): food 10 goes there undrawn, and the next food
// test of the same step hits it too.
TEST_F(Tick, Food9ChangesTheLevelWithinTheTick) {
  std::string level1 = levelGrid(1);
  setGridCell(level1, 77 - 1, 30 - 3, 0);
  setGridCell(level1, 77 - 1, 31 - 3, 0);
  writeLevel(1, level1, {{78, 30, left}, {40, 40, up}});
  std::string level2 = levelGrid();
  setGridCell(level2, 50 - 1, 50 - 3, 6);
  writeLevel(2, level2, {{20, 10, right}, {20, 20, down}});
  startGame(2);
  EXPECT_EQ(game.food.column, foodNowhere);  // no free block for food 1
  putFood(9, 78, 30);
  game.worms[2].lives = 0;  // player 2 is out
  game.worms[2].score = 50;

  const int64_t took = timedTick();
  EXPECT_LT(took, 1000);  // something happened: no wait
  EXPECT_EQ(game.level, 2);
  EXPECT_EQ(game.worms[1].score, 190);  // 90, and 100 for the undrawn food 10
  EXPECT_EQ(game.worms[1].lives, 4);
  EXPECT_EQ(game.worms[1].length, 10);
  EXPECT_EQ(game.worms[2].score, 0);  // back in play, from 0
  EXPECT_EQ(game.worms[2].lives, 4);
  EXPECT_EQ(game.food.number, 1);
  EXPECT_TRUE(showsText(104, 0, "190", 11));
  EXPECT_TRUE(showsText(264, 0, "0", 12));
  EXPECT_TRUE(showsText(264, 8, "4", 12));
  // Level 2's screen, and both worms took this tick's turn from its starts.
  EXPECT_EQ(cellColour(50, 50), 6);
  EXPECT_EQ(cellColour(77, 30), 0);
  EXPECT_EQ(cellColour(20, 10), 11);
  EXPECT_EQ(cellColour(20, 20), 12);
  EXPECT_EQ(game.worms[1].column[1], 21);
  EXPECT_EQ(game.worms[2].row[1], 21);
}

TEST_F(Tick, RunningOutOfLevelsEndsTheGameAfterTheTick) {
  writeLevel(1, levelGrid(), {{20, 20, right}, {20, 30, right}});
  startGame(2);
  putFood(9, 21, 20);
  playTick();
  bool over = false;
  timedTick(&over);
  EXPECT_TRUE(over);
  EXPECT_EQ(game.level, 1);
  EXPECT_EQ(game.worms[1].score, 90);
  // Player 2 still took its turn.
  EXPECT_EQ(game.worms[2].column[1], 22);
  EXPECT_EQ(cellColour(21, 30), 12);
}

// Level 1 in the current folder, level 2 in the player's, level 3 in a system
// folder, level 4 nowhere: each wall cell shows which level is on, and the game
// ends after level 3 as it does after the last level in the current folder.
TEST_F(Tick, LevelsComeFromWhicheverFolderHoldsThem) {
  const std::string here = std::filesystem::current_path();
  ScopedEnvironment environment;
  environment.set("XDG_DATA_HOME", here + "/user");
  environment.set("XDG_DATA_DIRS", here + "/system");
  const std::string folderOf[] = {"", ".", "user/zigwurm", "system/zigwurm"};
  for (int16_t level = 1; level <= 3; ++level) {
    std::string grid = levelGrid();
    setGridCell(grid, 60, 40 + level, 5);
    writeLevel(level, grid, {{20, 20, right}});
    std::filesystem::create_directories(folderOf[level]);
    std::filesystem::rename(levelFileName(level), folderOf[level] + "/" + levelFileName(level));
  }
  startGame(1);
  for (int16_t level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(game.level, level);
    for (int16_t wall = 1; wall <= 3; ++wall) EXPECT_EQ(cellColour(61, 43 + wall), wall == level ? 5 : 0);
    putFood(9, 21, 20);
    playTick();
    bool over = false;
    timedTick(&over);
    EXPECT_EQ(over, level == 3);
  }
  EXPECT_EQ(game.level, 3);
}

// Walls everywhere but the block of cells (40, 30) to (41, 31), the only place
// for food, where worms 1 and 2 stand still (heading 0): food 10 comes back on
// the block under worm 2, which would eat it next.
TEST_F(Tick, OnceTheLevelsHaveRunOutTheInvisibleFoodIsEatenByNoOne) {
  std::string grid = levelGrid(6);
  for (const auto& [k, j] : {std::pair{39, 27}, {40, 27}, {39, 28}, {40, 28}}) setGridCell(grid, k, j, 0);
  writeLevel(1, grid, {{40, 30, 0}, {41, 30, 0}});
  startGame(2);
  putFood(9, 40, 30);
  bool over = false;
  timedTick(&over);
  EXPECT_TRUE(over);
  EXPECT_EQ(game.worms[1].score, 90);
  EXPECT_EQ(game.worms[2].score, 0);
}

TEST_F(Tick, ANextLevelFileThatCannotBeReadIsARuntimeError) {
  writeLevel(1, levelGrid(), {{20, 20, right}});
  ASSERT_EQ(::mkdir(levelFileName(2).c_str(), 0755), 0);
  startGame(1);
  putFood(9, 21, 20);
  playTick();
  EXPECT_EXIT(playTick(), testing::ExitedWithCode(5), "^Runtime error 005 at 0001:0010\\.\n$");
}

TEST_F(Tick, OnlyQuietTicksWait20Ms) {
  writeLevel(1, levelGrid(), {{20, 20, right}, {40, 6, up}});
  startGame(2);
  putFood(1, 21, 20);
  EXPECT_EQ(game.tickDelay, 20);
  const int64_t quiet = timedTick();
  EXPECT_GE(quiet, 20'000);
  EXPECT_LT(quiet, 20'100);
  EXPECT_LT(timedTick(), 1000);  // player 1 eats
  EXPECT_GE(timedTick(), 20'000);
  EXPECT_LT(timedTick(), 1000);  // player 2 leaves the playfield
}

TEST_F(Tick, EveryPlayerCountStepsOnlyItsPlayers) {
  for (const int16_t players : {1, 2, 3, 4}) {
    SCOPED_TRACE(players);
    SetUp();
    writeLevel(1, levelGrid());
    startGame(players);
    putFood(1, farColumn, farRow);
    for (int16_t p = 1; p <= 4; ++p) game.worms[p].lives = p <= players ? 1 : 3;
    for (int t = 0; t < 3; ++t) playTick();
    for (int16_t p = 1; p <= 4; ++p) {
      EXPECT_EQ(countColour(0, 32, 639, 479, 10 + p) > 0, p <= players) << p;
    }
    // Out players above the count do not keep the game going.
    for (int16_t p = 1; p <= players; ++p) game.worms[p].lives = 0;
    EXPECT_TRUE(playTick());
  }
}

TEST_F(Tick, AGameWithoutFoodGoesOn) {
  std::string grid = levelGrid(1);
  for (int16_t c = 10; c <= 40; ++c) setGridCell(grid, c - 1, 20 - 3, 0);
  writeLevel(1, grid, {{10, 20, right}});
  startGame(1);
  ASSERT_EQ(game.food.column, foodNowhere);
  for (int t = 0; t < 25; ++t) ASSERT_FALSE(playTick());
  EXPECT_EQ(game.worms[1].lives, 4);
  EXPECT_EQ(game.worms[1].score, 0);
  EXPECT_EQ(game.food.number, 1);
}

}  // namespace
