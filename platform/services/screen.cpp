/*
 * Holds the picture as one byte per pixel and tracks what changed by tile, so that a present can
 * skip the rest. Drawing writes pixels and then calls markDirty, which flags the tiles and forgets
 * their known colour; fillRect and clear record that colour again afterwards, so this order
 * matters. Most drawing compares first and marks only real changes, while clear and scrollUp mark
 * their whole area. takeChanges turns the flags into rectangles and resets them, so each change is
 * reported to one caller only.
 */
#include "services/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

const std::array<Rgb6, 16> standardPalette = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   //
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},  //
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},  //
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

IndexedScreen::IndexedScreen() : palette_(standardPalette) {}

uint8_t IndexedScreen::pixel(int x, int y) const {
  if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) return 0;
  return pixels_[y * screenWidth + x];
}

// Expects corners already clipped and in order, as nothing is checked here. A single changed pixel
// makes its tile's colour unknown.
void IndexedScreen::markDirty(int x1, int y1, int x2, int y2) {
  for (int ty = y1 / tileSize; ty <= y2 / tileSize; ++ty)
    for (int tx = x1 / tileSize; tx <= x2 / tileSize; ++tx) {
      dirtyTiles_[ty * tileColumns + tx] = true;
      solidTiles_[ty * tileColumns + tx] = mixedTile;
    }
  anyDirty_ = true;
}

void IndexedScreen::setPixel(int x, int y, uint8_t colour) {
  if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) return;
  uint8_t& p = pixels_[y * screenWidth + x];
  if (p == colour) return;
  p = colour;
  markDirty(x, y, x, y);
}

void IndexedScreen::fillRect(int x1, int y1, int x2, int y2, const FillPattern& pattern,
                             uint8_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, screenWidth - 1);
  y2 = std::min(y2, screenHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  const bool solid = std::all_of(pattern.begin(), pattern.end(), [](uint8_t bits) { return bits == 0xFF; });
  if (solid && tilesAllOf(x1, y1, x2, y2, colour)) return;
  // Only what really changes is marked, so redrawing a cell in the colour it
  // already has costs the present nothing.
  for (int y = y1; y <= y2; ++y) {
    // The pattern is anchored to the screen, not to the rectangle, so neighbouring fills join
    // without a seam.
    const uint8_t bits = pattern[y & 7];
    uint8_t* p = &pixels_[y * screenWidth];
    if (bits == 0xFF || bits == 0x00) {
      // A uniform row, as every fill of the programs is: find the changed span.
      const uint8_t c = bits ? colour : 0;
      uint8_t* begin = p + x1;
      uint8_t* end = p + x2 + 1;
      uint8_t* first = std::find_if(begin, end, [c](uint8_t v) { return v != c; });
      if (first == end) continue;
      while (end[-1] == c) --end;
      std::memset(first, c, static_cast<size_t>(end - first));
      markDirty(static_cast<int>(first - p), y, static_cast<int>(end - p) - 1, y);
      continue;
    }
    int first = screenWidth, last = -1;
    for (int x = x1; x <= x2; ++x) {
      // The top bit is the leftmost pixel, and a clear bit paints colour 0. With bits 0xF0, x = 10
      // tests 0x20 and gets the colour; x = 12 tests 0x08 and gets 0.
      const uint8_t c = (bits & (0x80 >> (x & 7))) ? colour : 0;
      if (p[x] != c) {
        p[x] = c;
        first = std::min(first, x);
        last = x;
      }
    }
    if (last >= 0) markDirty(first, y, last, y);
  }
  // Tiles covered only in part are left out by rounding inwards: x1 = 5, x2 = 23 gives tile
  // columns 1 and 2, not 0. This has to follow the row loop, whose markDirty calls reset these
  // entries.
  if (!solid) return;
  // The tiles it covers whole are now all of its colour.
  for (int ty = (y1 + tileSize - 1) / tileSize; ty < (y2 + 1) / tileSize; ++ty)
    for (int tx = (x1 + tileSize - 1) / tileSize; tx < (x2 + 1) / tileSize; ++tx)
      solidTiles_[ty * tileColumns + tx] = colour;
}

void IndexedScreen::setRow(int y, int x1, int x2, const uint8_t* colours) {
  if (y < 0 || y >= screenHeight) return;
  // Skips the colours of columns cut off at the left, so that colours[0] belongs to the clipped
  // x1.
  colours += std::max(0, -x1);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, screenWidth - 1);
  uint8_t* p = &pixels_[y * screenWidth];
  int first = x1, last = x2;
  while (first <= last && p[first] == colours[first - x1]) ++first;
  while (last >= first && p[last] == colours[last - x1]) --last;
  if (first > last) return;
  std::memcpy(p + first, colours + (first - x1), static_cast<size_t>(last - first + 1));
  markDirty(first, y, last, y);
}

// False may only mean that a colour is not known; fillRect then compares the pixels themselves.
bool IndexedScreen::tilesAllOf(int x1, int y1, int x2, int y2, uint8_t colour) const {
  for (int ty = y1 / tileSize; ty <= y2 / tileSize; ++ty)
    for (int tx = x1 / tileSize; tx <= x2 / tileSize; ++tx)
      if (solidTiles_[ty * tileColumns + tx] != colour) return false;
  return true;
}

void IndexedScreen::line(int x1, int y1, int x2, int y2, uint8_t colour) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    setPixel(x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    // Both tests use the error from before either step, so one pass can move diagonally. From (0,
    // 0) to (4, 2) this plots (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void IndexedScreen::clear() {
  pixels_.fill(0);
  // Before the fill below, since marking sets every tile to mixedTile.
  markDirty(0, 0, screenWidth - 1, screenHeight - 1);
  solidTiles_.fill(0);
}

// Nothing is clipped: the rows must lie on the screen and `by` be from 0 to bottom - top + 1. With
// top 0, bottom 479 and by 16, 464 rows move and rows 464 to 479 are filled. The ranges can
// overlap, hence memmove.
void IndexedScreen::scrollUp(int top, int bottom, int by, uint8_t fill) {
  uint8_t* base = pixels_.data();
  std::memmove(base + top * screenWidth, base + (top + by) * screenWidth,
               static_cast<size_t>(bottom - top + 1 - by) * screenWidth);
  std::memset(base + (bottom + 1 - by) * screenWidth, fill, static_cast<size_t>(by) * screenWidth);
  markDirty(0, top, screenWidth - 1, bottom);
}

void IndexedScreen::setPaletteEntry(int index, Rgb6 value) {
  if (palette_[index] == value) return;
  palette_[index] = value;
  paletteChanged_ = true;
}

IndexedScreen::Changes IndexedScreen::takeChanges() {
  Changes changes;
  changes.palette = paletteChanged_;
  paletteChanged_ = false;
  if (!anyDirty_) return changes;
  anyDirty_ = false;
  for (int ty = 0; ty < tileRows; ++ty) {
    bool* row = &dirtyTiles_[ty * tileColumns];
    for (int tx = 0; tx < tileColumns;) {
      if (!row[tx]) {
        ++tx;
        continue;
      }
      const int runStart = tx;
      while (tx < tileColumns && row[tx]) row[tx++] = false;
      // Tiles 2 to 4 of tile row 1 give x 16 to 39, y 8 to 15; the same run in tile row 2
      // stretches that area to y 23.
      const Rect run{runStart * tileSize, ty * tileSize, tx * tileSize - 1, ty * tileSize + tileSize - 1};
      // A run right under an area of the same width extends that area.
      auto above = std::find_if(changes.areas.begin(), changes.areas.end(), [&run](const Rect& a) {
        return a.x1 == run.x1 && a.x2 == run.x2 && a.y2 + 1 == run.y1;
      });
      if (above != changes.areas.end())
        above->y2 = run.y2;
      else
        changes.areas.push_back(run);
    }
  }
  return changes;
}

}  // namespace platform
