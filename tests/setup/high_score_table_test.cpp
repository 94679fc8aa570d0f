#include <gtest/gtest.h>

#include <string>

#include "graphics.h"
#include "setup/high_score_table.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using platform::HighScores;

// Ten rows as wide as rows come: twelve-letter names, five-digit scores and
// levels, and a speed other than 100 %.
HighScores widestTable() {
  HighScores scores;
  for (int16_t i = 0; i < 10; ++i)
    scores.push_back({int16_t(32000 - i), 400, 32767, 2026y / 12 / 19, "WWWWWWWWWWWW"});
  return scores;
}

struct Extent {
  int left = 640, top = 480, right = -1, bottom = -1;
  int lines = 0;  // runs of rows with something drawn, one a line of text
};

Extent drawnExtent() {
  Extent e;
  bool inLine = false;
  for (int y = 0; y < 480; ++y) {
    bool drawn = false;
    for (int x = 0; x < 640; ++x) {
      if (currentScreen().pixel(x, y) == 0) continue;
      drawn = true;
      e = {std::min(e.left, x), std::min(e.top, y), std::max(e.right, x), std::max(e.bottom, y), e.lines};
    }
    if (drawn && !inLine) ++e.lines;
    inLine = drawn;
  }
  return e;
}

// A line of text that met the screen's edge would have lost what is past it.
TEST(HighScoreTable, FitsBelowItsTopInsideTheScreen) {
  const HighScores none, one = {{4520, 100, 6, 2026y / 12 / 19, "Anna"}};
  const struct {
    const char* name;
    const HighScores& scores;
    int16_t top;
    int lines;
  } cases[] = {
      {"ten at the foot of the screen", widestTable(), 280, 11},
      {"ten higher up", widestTable(), 100, 11},
      {"one", one, 280, 2},
      {"none", none, 280, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startHeadless();
    platform::drawHighScores(c.scores, c.top);
    const Extent e = drawnExtent();
    EXPECT_EQ(e.lines, c.lines);
    EXPECT_EQ(e.top, c.top) << "nothing above its top, and its first line at it";
    EXPECT_GT(e.left, 0);
    EXPECT_LT(e.right, 639);
    EXPECT_LT(e.bottom, 479);
    EXPECT_NEAR((e.left + e.right) / 2.0, 319.5, 8) << "centred";
    if (HasFailure()) ADD_FAILURE() << "the screen is in " << saveScreen(testing::TempDir() + "zigwurm-table");
  }
}

}  // namespace
