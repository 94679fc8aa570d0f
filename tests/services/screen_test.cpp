#include <gtest/gtest.h>

#include <vector>

#include "services/screen.h"

namespace {

using platform::IndexedScreen;
using platform::Rect;
using platform::screenWidth;

constexpr FillPattern solid{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr FillPattern halftone{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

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

  // A row copied in, clipped at the left, shows only the tile it changed.
  std::vector<uint8_t> row(screenWidth + 20, 0);
  row[20 + 300] = 7;
  s.setRow(10, -20, screenWidth - 1, row.data());
  EXPECT_EQ(s.pixel(300, 10), 7);
  EXPECT_EQ(areas(s), (std::vector<Rect>{{296, 8, 303, 15}}));
  s.setRow(10, -20, screenWidth - 1, row.data());
  EXPECT_FALSE(s.changed());

  s.setPaletteEntry(0, {0, 0, 37});
  const IndexedScreen::Changes c = s.takeChanges();
  EXPECT_TRUE(c.palette);
  EXPECT_TRUE(c.areas.empty());
}

// What may draw into the cell at (80, 88)-(87, 95) between the game's fills
// of it, on a screen made by startingScreen.
const struct Drawing {
  const char* name;
  void (*draw)(IndexedScreen&);
} drawings[] = {
    {"a pixel", [](IndexedScreen& s) { s.setPixel(84, 90, 3); }},
    {"a line", [](IndexedScreen& s) { s.line(70, 92, 100, 92, 3); }},
    {"a fill of part of it", [](IndexedScreen& s) { s.fillRect(76, 84, 81, 89, solid, 3); }},
    {"a patterned fill", [](IndexedScreen& s) { s.fillRect(80, 88, 87, 95, halftone, 5); }},
    {"a fill of its row of cells", [](IndexedScreen& s) { s.fillRect(0, 88, 639, 95, solid, 3); }},
    {"the screen cleared", [](IndexedScreen& s) { s.clear(); }},
    {"a row copied in", [](IndexedScreen& s) { s.setRow(90, 70, 100, std::vector<uint8_t>(31, 3).data()); }},
    {"the console scrolled", [](IndexedScreen& s) { s.scrollUp(0, 479, 16, 0); }},
};

void startingScreen(IndexedScreen& s) {
  s.fillRect(0, 96, 639, 111, solid, 3);  // what the scroll brings up
  s.fillRect(80, 88, 87, 95, solid, 5);
}

// The game redraws every cell of every worm each tick, mostly in the colour
// the cell has. Whatever else drew into such a cell in between, a fill of it
// must still paint it whole and show it again.
TEST(ScreenChanges, AFillAfterAnyOtherDrawingPaintsTheWholeCell) {
  for (const Drawing& c : drawings) {
    SCOPED_TRACE(c.name);
    IndexedScreen s;
    startingScreen(s);
    s.takeChanges();
    c.draw(s);
    s.takeChanges();
    s.fillRect(80, 88, 87, 95, solid, 5);
    EXPECT_EQ(areas(s), (std::vector<Rect>{{80, 88, 87, 95}}));
    for (int y = 88; y <= 95; ++y)
      for (int x = 80; x <= 87; ++x) ASSERT_EQ(s.pixel(x, y), 5) << x << ", " << y;
  }
}

// The computer worms read a tile the screen knows to be of one colour without
// reading its pixels: whatever was drawn, every pixel of such a tile has that
// colour, and a cell filled whole is known again.
TEST(ScreenTiles, OfOneColourOnlyWhereEveryPixelIs) {
  const auto expectTrue = [](const IndexedScreen& s) {
    for (int ty = 0; ty < IndexedScreen::tileRows; ++ty)
      for (int tx = 0; tx < IndexedScreen::tileColumns; ++tx) {
        const uint8_t colour = s.tileColours(ty)[size_t(tx)];
        if (colour == IndexedScreen::mixedTile) continue;
        for (int y = ty * IndexedScreen::tileSize; y < (ty + 1) * IndexedScreen::tileSize; ++y)
          for (int x = tx * IndexedScreen::tileSize; x < (tx + 1) * IndexedScreen::tileSize; ++x)
            ASSERT_EQ(s.pixel(x, y), colour) << "tile (" << tx << ", " << ty << ") at " << x << ", " << y;
      }
  };
  for (const Drawing& c : drawings) {
    SCOPED_TRACE(c.name);
    IndexedScreen s;
    startingScreen(s);
    EXPECT_EQ(s.tileColours(11)[10], 5);
    c.draw(s);
    expectTrue(s);
    s.fillRect(80, 88, 87, 95, solid, 5);
    EXPECT_EQ(s.tileColours(11)[10], 5);
    expectTrue(s);
  }
}

}  // namespace
