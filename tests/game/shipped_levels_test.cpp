/*
 * Loads the levels that come with the game into a headless screen and judges their walls by
 * reading pixels back. Both tests walk the levels from 1 up to the first number with no file, copy
 * each one into a scratch folder and let readLevelFile draw it. One compares the result with the
 * text the level is made from, the other checks the cells ahead of the starts. The closing count
 * catches a gap among the first eight levels, which would otherwise just end the loop early.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "arena.h"
#include "graphics.h"
#include "level_file.h"
#include "level_files.h"
#include "test_support.h"

namespace {

using Cell = std::pair<int, int>;

// The start cell and the cells a worm runs through before anyone can react.
std::set<Cell> firstCells(const StartRecord& start) {
  static constexpr int ahead = 15;
  // Indexed by heading: 0 stands still, 1 goes up, 2 right, 3 down, 4 left. A start at (20, 10)
  // with heading 2 gives the sixteen cells (20, 10) to (35, 10). The caller asserts a heading of 1
  // to 4 first, since a larger one would read past the table.
  static constexpr int steps[5][2] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  std::set<Cell> cells;
  for (int i = 0; i <= ahead; ++i)
    cells.insert({start.column + i * steps[start.heading][0], start.row + i * steps[start.heading][1]});
  return cells;
}

// tools/levelmake/levels/levN.txt: comment lines, 54 rows of '.' and '#', then
// "column row heading" for each player.
struct LevelSource {
  std::vector<std::string> grid;
  std::vector<StartRecord> starts;
};

// The first 54 lines that do not begin with a semicolon become rows, later ones become starts. A
// file that cannot be opened gives an empty source, which the caller's size checks reject.
LevelSource readSource(int16_t level) {
  std::ifstream in(std::string(SHIPPED_DATA_DIR "/../tools/levelmake/levels/lev") + std::to_string(level) + ".txt");
  LevelSource source;
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(';')) continue;
    if (source.grid.size() < 54) {
      source.grid.push_back(line);
      continue;
    }
    std::istringstream fields(line);
    StartRecord start;
    fields >> start.column >> start.row >> start.heading;
    source.starts.push_back(start);
  }
  return source;
}

TEST(ShippedLevels, AreMadeFromTheirSources) {
  ScratchDirectory dir;
  int levels = 0;
  for (int16_t level = 1; std::filesystem::exists(std::string(SHIPPED_DATA_DIR "/") + levelFileName(level)); ++level) {
    SCOPED_TRACE(levelFileName(level));
    ++levels;
    std::filesystem::copy_file(std::string(SHIPPED_DATA_DIR "/") + levelFileName(level), levelFileName(level));
    startHeadless();
    const StartRecords starts = readLevelFile(level, true);
    const LevelSource source = readSource(level);
    ASSERT_EQ(source.grid.size(), 54u);
    ASSERT_EQ(source.starts.size(), 4u);
    for (int16_t j = 1; j <= 54; ++j)
      for (int16_t k = 1; k <= 78; ++k) {
        // The first cell of the file, k = 1 and j = 1, is screen cell (2, 4).
        const PixelPoint sample = samplePixel(int16_t(k + 1), int16_t(j + 3));
        ASSERT_EQ(readPixel(sample.x, sample.y), source.grid[j - 1][k - 1] == '#' ? 12 : 0) << k << "," << j;
      }
    for (int p = 1; p <= 4; ++p) {
      EXPECT_EQ(starts[p].column, source.starts[p - 1].column) << p;
      EXPECT_EQ(starts[p].row, source.starts[p - 1].row) << p;
      EXPECT_EQ(starts[p].heading, source.starts[p - 1].heading) << p;
    }
  }
  EXPECT_GE(levels, 8);
}

TEST(ShippedLevels, EveryStartHasRoomAheadThatNoOtherWormCrosses) {
  ScratchDirectory dir;
  int levels = 0;
  for (int16_t level = 1; std::filesystem::exists(std::string(SHIPPED_DATA_DIR "/") + levelFileName(level)); ++level) {
    SCOPED_TRACE(levelFileName(level));
    ++levels;
    std::filesystem::copy_file(std::string(SHIPPED_DATA_DIR "/") + levelFileName(level), levelFileName(level));
    startHeadless();
    const StartRecords starts = readLevelFile(level, true);

    // Walls in the editor's colour, and only inside the playfield.
    const int walls = countColour(8, 40, 631, 471, 12);
    // Walls counted inside the playfield and black counted everywhere add up to the full screen
    // only if no other colour appears and no wall lies outside.
    EXPECT_EQ(walls + countColour(0, 0, 639, 479, 0), 640 * 480);

    // Shared by all four players, so inserting a cell that an earlier worm runs through fails.
    std::set<Cell> taken;
    for (int p = 1; p <= 4; ++p) {
      SCOPED_TRACE("player " + std::to_string(p));
      ASSERT_GE(starts[p].heading, 1);
      ASSERT_LE(starts[p].heading, 4);
      for (const auto& [column, row] : firstCells(starts[p])) {
        ASSERT_TRUE(column >= 2 && column <= 79 && row >= 4 && row <= 57) << column << "," << row;
        const PixelPoint sample = samplePixel(int16_t(column), int16_t(row));
        EXPECT_EQ(readPixel(sample.x, sample.y), 0) << "wall at " << column << "," << row;
        EXPECT_TRUE(taken.insert({column, row}).second) << "two worms at " << column << "," << row;
      }
    }
  }
  EXPECT_GE(levels, 8);
}

}  // namespace
