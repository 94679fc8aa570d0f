// Words over the picture: the window shows them, the screen the game reads
// never holds them, and once they go the window shows the screen again.
#include <gtest/gtest.h>

#include "arena.h"
#include "graphics.h"
#include "services/overlay.h"
#include "services/runtime.h"
#include "test_support.h"

namespace {

using platform::Overlay;
using platform::runtime;

constexpr int16_t boxTop = 200;
const Overlay words{{{"waiting for the host", 15, 1}}, boxTop};

// A pixel inside the box, away from its frame and text.
constexpr int insideX = 320, insideY = boxTop + 3;

int differingPixels(const platform::IndexedScreen& a, const platform::IndexedScreen& b) {
  int n = 0;
  for (int y = 0; y < platform::screenHeight; ++y)
    for (int x = 0; x < platform::screenWidth; ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

void fillScreen(uint8_t colour) {
  setFill(solidFill, colour);
  fillBar(0, 0, 639, 479);
}

TEST(Overlay, IsShownOverThePictureAndNeverDrawnIntoTheScreen) {
  auto& host = startHeadless();
  openGraphics(vgaDriver, vgaHighMode, "");
  fillScreen(4);
  platform::presentNow();
  platform::showOverlay(words);
  platform::presentNow();
  const platform::IndexedScreen shown = host.shown();
  const platform::Rect box = runtime().overlaid.box();
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(shown.pixel(box.x1, box.y1), 15) << "the frame";
  EXPECT_EQ(shown.pixel(insideX, box.y1 + 3), 0) << "the box";
  EXPECT_EQ(readPixel(int16_t(insideX), int16_t(box.y1 + 3)), 4) << "the screen the game reads";
  EXPECT_EQ(shown.pixel(0, 0), 4);

  // What the game draws meanwhile shows around the box, not in it.
  setColour(2);
  drawLine(0, int16_t(box.y1 + 3), 639, int16_t(box.y1 + 3));
  platform::presentNow();
  EXPECT_EQ(host.shown().pixel(0, box.y1 + 3), 2);
  EXPECT_EQ(host.shown().pixel(insideX, box.y1 + 3), 0);

  // Gone: the window shows the screen as it is, the line under the box too.
  platform::clearOverlay();
  platform::presentNow();
  EXPECT_EQ(differingPixels(host.shown(), runtime().screen), 0);
  EXPECT_EQ(host.shown().pixel(insideX, box.y1 + 3), 2);
  // And from then on the screen itself.
  fillScreen(5);
  platform::presentNow();
  EXPECT_EQ(differingPixels(host.shown(), runtime().screen), 0);
}

TEST(Overlay, NewWordsReplaceTheOldBoxWhole) {
  auto& host = startHeadless();
  openGraphics(vgaDriver, vgaHighMode, "");
  fillScreen(4);
  platform::showOverlay({{{"a long line of words over the picture", 15, 2}}, boxTop});
  platform::presentNow();
  const platform::Rect wide = runtime().overlaid.box();
  platform::showOverlay({{{"short", 15, 1}}, boxTop});
  platform::presentNow();
  const platform::Rect narrow = runtime().overlaid.box();
  ASSERT_LT(narrow.x2 - narrow.x1, wide.x2 - wide.x1);
  EXPECT_EQ(host.shown().pixel(wide.x1 + 1, wide.y1 + 1), 4) << "where only the old box was";
  EXPECT_EQ(host.shown().pixel(narrow.x1, narrow.y1), 15);
}

// A palette change of the game recolours the picture under the box too.
TEST(Overlay, FollowsThePalette) {
  auto& host = startHeadless();
  openGraphics(vgaDriver, vgaHighMode, "");
  platform::showOverlay(words);
  platform::presentNow();
  setPaletteRgb(2, 0, 255, 255);
  platform::presentNow();
  EXPECT_EQ(host.shown().palette()[2], runtime().screen.palette()[2]);
}

}  // namespace
