// The indexed 640 x 480 screen: colour numbers plus a 16-entry VGA palette.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics.h"

namespace platform {

inline constexpr int screenWidth = 640;
inline constexpr int screenHeight = 480;

// One palette entry as the VGA DAC holds it: 6 bits per component.
struct Rgb6 {
  uint8_t red, green, blue;
  bool operator==(const Rgb6&) const = default;
};

// A DAC component as today's 8 bits: 63 is full 255, as the window and every
// screenshot must agree.
constexpr uint8_t eightBits(uint8_t six) { return static_cast<uint8_t>((six << 2) | (six >> 4)); }

// The standard colours 0..15 of the 16-colour modes.
extern const std::array<Rgb6, 16> standardPalette;

// Inclusive pixel rectangle; empty when x1 > x2.
struct Rect {
  int x1 = screenWidth, y1 = screenHeight, x2 = -1, y2 = -1;
  bool empty() const { return x1 > x2 || y1 > y2; }
  bool operator==(const Rect&) const = default;
};

class IndexedScreen {
 public:
  IndexedScreen();

  // 0 off the screen.
  uint8_t pixel(int x, int y) const;
  const uint8_t* row(int y) const { return &pixels_[y * screenWidth]; }

  // All drawing is clipped to the screen; corners are inclusive in any order.
  void setPixel(int x, int y, uint8_t colour);
  void fillRect(int x1, int y1, int x2, int y2, const FillPattern& pattern, uint8_t colour);
  void line(int x1, int y1, int x2, int y2, uint8_t colour);
  void clear();
  // Pixels x1 to x2 of row y from `colours`, which holds as many.
  void setRow(int y, int x1, int x2, const uint8_t* colours);
  // Moves rows [top + by, bottom] up by `by` rows and fills the freed rows.
  void scrollUp(int top, int bottom, int by, uint8_t fill);

  const std::array<Rgb6, 16>& palette() const { return palette_; }
  void setPaletteEntry(int index, Rgb6 value);

  // What changed since the last call: the areas of changed pixels, as few
  // rectangles of whole 8 x 8 tiles, and whether the palette changed (which
  // recolours the whole picture). Worms far apart give small areas, not one
  // rectangle spanning the screen.
  struct Changes {
    std::vector<Rect> areas;
    bool palette = false;
  };
  Changes takeChanges();
  bool changed() const { return paletteChanged_ || anyDirty_; }

  static constexpr int tileSize = 8;
  static constexpr int tileColumns = screenWidth / tileSize, tileRows = screenHeight / tileSize;

  // Per tile of tile row `ty`, the one colour of all its pixels when that is
  // known, else mixedTile: what reads a tile back then needs none of its
  // pixels.
  static constexpr uint8_t mixedTile = 0xFF;
  std::span<const uint8_t, tileColumns> tileColours(int ty) const {
    return std::span<const uint8_t, tileColumns>(&solidTiles_[size_t(ty * tileColumns)], tileColumns);
  }

 private:
  void markDirty(int x1, int y1, int x2, int y2);
  // Whether every tile the rectangle touches is known to be all of the colour.
  bool tilesAllOf(int x1, int y1, int x2, int y2, uint8_t colour) const;

  std::array<uint8_t, screenWidth * screenHeight> pixels_{};
  // Per tile, the one colour all its pixels have, or mixedTile when that is
  // not known. The game redraws every worm cell each tick, mostly in the colour
  // it has: one byte here says so without reading eight rows of pixels, which
  // after the tick's 20 ms wait come from memory, not the cache.
  std::array<uint8_t, tileColumns * tileRows> solidTiles_{};
  std::array<Rgb6, 16> palette_;
  std::array<bool, tileColumns * tileRows> dirtyTiles_{};
  bool anyDirty_ = false;
  bool paletteChanged_ = true;
};

}  // namespace platform
