#include <gtest/gtest.h>

#include "screen.h"

namespace {

using platform::IndexedScreen;
using platform::Rect;

constexpr FillPattern solid{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

std::vector<Rect> areas(IndexedScreen& s) { return s.takeChanges().areas; }

TEST(ScreenChanges, OnlyWhatReallyChangesIsShownAgain) {
  IndexedScreen s;
  EXPECT_TRUE(s.takeChanges().palette);  // a new screen shows its palette once
  EXPECT_FALSE(s.changed());

  s.fillRect(80, 88, 87, 95, solid, 11);  // one cell
  EXPECT_EQ(areas(s), (std::vector<Rect>{{80, 88, 87, 95}}));

  s.fillRect(80, 88, 87, 95, solid, 11);  // the same colour again
  EXPECT_FALSE(s.changed());

  // Two worms' cells far apart stay two small areas.
  s.fillRect(8, 40, 15, 47, solid, 12);
  s.fillRect(624, 464, 631, 471, solid, 13);
  EXPECT_EQ(areas(s), (std::vector<Rect>{{8, 40, 15, 47}, {624, 464, 631, 471}}));

  // A block of tiles is one area, and a pixel marks its whole tile.
  s.fillRect(100, 100, 139, 139, solid, 5);
  EXPECT_EQ(areas(s), (std::vector<Rect>{{96, 96, 143, 143}}));
  s.setPixel(639, 479, 1);
  EXPECT_EQ(areas(s), (std::vector<Rect>{{632, 472, 639, 479}}));

  s.clear();
  EXPECT_EQ(areas(s), (std::vector<Rect>{{0, 0, 639, 479}}));

  s.setPaletteEntry(0, {0, 0, 37});
  const IndexedScreen::Changes c = s.takeChanges();
  EXPECT_TRUE(c.palette);
  EXPECT_TRUE(c.areas.empty());
}

}  // namespace
