/*
 * Draws level screens from generated files and the shipped first level, then checks them pixel by
 * pixel. Most tests write a level file, let drawLevelScreen read and draw it, and compare cells,
 * colour counts or status text with worked-out values. Cells are 8 pixels square and the level
 * area starts at y 32, below the status bar. The status numbers come from the global game state,
 * so a test sets scores and lives before it draws.
 */
#include <filesystem>

#include "console.h"
#include "game_fixture.h"

namespace {

class LevelScreen : public GameTest {
 protected:
  void drawLevel(const std::string& grid) {
    writeLevel(1, grid);
    game.level = 1;
    drawLevelScreen();
  }
};

TEST_F(LevelScreen, BorderFrameAndPlayfield) {
  drawLevel(levelGrid());
  for (int16_t c = 1; c <= 80; ++c)
    for (int16_t r = 3; r <= 58; ++r) {
      const bool border = c == 1 || c == 80 || r == 3 || r == 58;
      ASSERT_EQ(cellColour(c, r), border ? 2 : 0) << c << "," << r;
    }
  // The frame: a band three pixels wide over the inner edge of the border.
  EXPECT_EQ(countColour(0, 32, 639, 479, 3), 630 * 438 - 624 * 432);
  // The frame spans x 5 to 634 and y 37 to 474, 630 by 438 pixels. Each strip is counted at full
  // length, so the 3 by 3 corners belong to two strips: the four add up to 6408, which is 36 more
  // than the 6372 pixels of the whole frame.
  EXPECT_EQ(countColour(5, 37, 7, 474, 3), 3 * 438);
  EXPECT_EQ(countColour(632, 37, 634, 474, 3), 3 * 438);
  EXPECT_EQ(countColour(5, 37, 634, 39, 3), 630 * 3);
  EXPECT_EQ(countColour(5, 472, 634, 474, 3), 630 * 3);
  EXPECT_EQ(countColour(0, 32, 639, 479, 2), 640 * 448 - 630 * 438);
  EXPECT_EQ(countColour(8, 40, 631, 471, 0), 624 * 432);
  const auto& palette = platform::runtime().screen.palette();
  EXPECT_EQ(palette[2], (platform::Rgb6{0, 63, 63}));
  EXPECT_EQ(palette[3], (platform::Rgb6{0, 57, 57}));
}

TEST_F(LevelScreen, StatusBarForAllFourPlayers) {
  // One player is in the game, yet all four boxes are drawn, and the other three show zeros.
  game.playerCount = 1;
  game.worms[1] = Worm{};
  game.worms[1].score = 120;
  game.worms[1].lives = 4;
  drawLevel(levelGrid());
  for (int16_t p = 1; p <= 4; ++p) {
    SCOPED_TRACE(p);
    const int x0 = 8 + 160 * (p - 1);
    const int colour = 10 + p;
    EXPECT_TRUE(showsText(x0, 0, "P" + std::to_string(p) + ". Score:", colour));
    EXPECT_TRUE(showsText(x0 + 32, 8, "Lives:", colour));
    EXPECT_TRUE(showsText(x0 + 96, 0, p == 1 ? "120" : "0", colour));
    EXPECT_TRUE(showsText(x0 + 96, 8, p == 1 ? "4" : "0", colour));
    // Between the labels and the numbers, and right of the box, nothing.
    EXPECT_EQ(countColour(x0 + 80, 0, x0 + 95, 16, 0), 16 * 17);
  }
  EXPECT_EQ(countColour(0, 16, 639, 31, 0), 640 * 16);
}

TEST_F(LevelScreen, NumbersAreRedrawnInTheirClearingBoxes) {
  drawLevel(levelGrid());
  game.worms[2].lives = -1;
  game.worms[3].score = 12340;
  drawStatusNumbers();
  EXPECT_TRUE(showsText(264, 8, "-1", 12));
  EXPECT_TRUE(showsText(424, 0, "12340", 13));
  // The box covers four characters and the fifth's first pixel column: the
  // rest of a fifth character stays.
  setFill(solidFill, 9);
  // The bar reaches past the clearing box on purpose. The box is 33 pixels wide, x 424 to 456, so
  // the redraw leaves 14 columns of colour 9, x 457 to 470, over 17 rows.
  fillBar(424, 0, 470, 16);
  game.worms[3].score = 0;
  drawStatusNumbers();
  EXPECT_TRUE(showsText(424, 0, "0", 13));
  EXPECT_EQ(countColour(424, 0, 456, 16, 9), 0);
  EXPECT_EQ(countColour(457, 0, 470, 16, 9), 14 * 17);
}

TEST_F(LevelScreen, WallsComeFromTheLevelsFileAndTheCursorGoesHome) {
  std::string grid = levelGrid();
  setGridCell(grid, 1, 1, 12);
  setGridCell(grid, 78, 54, 2);  // looks like the border
  writeLevel(1, grid, {{30, 40, down}});
  // Moves the cursor away first, so that finding it at 1, 1 proves the drawing put it there.
  moveCursor(10, 10);
  game.level = 1;
  drawLevelScreen();
  // Grid cell (k, j) lands on screen cell (k + 1, j + 3), past the border and the status rows: (1,
  // 1) becomes (2, 4) and (78, 54) becomes (79, 57).
  EXPECT_EQ(cellColour(2, 4), 12);
  EXPECT_EQ(cellColour(79, 57), 2);
  EXPECT_EQ(game.starts[1].column, 30);
  EXPECT_EQ(game.starts[1].heading, down);
  EXPECT_EQ(platform::runtime().console.column, 1);
  EXPECT_EQ(platform::runtime().console.row, 1);
}

TEST_F(LevelScreen, TheShippedFirstLevel) {
  const std::filesystem::path level = std::filesystem::path(SHIPPED_DATA_DIR) / "LEV1.DAT";
  if (!std::filesystem::exists(level)) GTEST_SKIP() << "no shipped LEV1.DAT";
  std::filesystem::copy_file(level, "LEV1.DAT");
  startGame(4);
  for (int t = 0; t < 12; ++t) playTick();
  // Counting starts at y 32 because the status bar uses the players' colours too and would pass
  // the check without a worm.
  for (int16_t p = 1; p <= 4; ++p) EXPECT_GT(countColour(0, 32, 639, 479, 10 + p), 0) << p;
  if (HasFailure()) ADD_FAILURE() << "the screen is in " << saveScreen(testing::TempDir() + "zigwurm-level-screen");
}

}  // namespace
