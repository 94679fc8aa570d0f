// The two text faces: the 8 x 8 bitmap glyphs (also used 8 x 16 by the console)
// and stroked fonts in the classic .CHR file format.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/screen.h"

namespace platform {

// Glyphs for character codes 0..255 (codes without a glyph are blank).
// Row 0 at the top, bit 7 the leftmost pixel.
extern const uint8_t glyphs8x8[256][8];
extern const uint8_t glyphs8x16[256][16];

// The 8 x 8 glyphs magnified by `size`, their top-left at (x, y); the rest of
// each glyph's box stays as it was.
void drawBitmapText(IndexedScreen& screen, int x, int y, std::string_view text, int size, uint8_t colour);

// A vector font as stored in a .CHR file. Sizes 1..10 magnify by the classic
// factors: 1: 3/5, 2: 2/3, 3: 3/4, 4: 1, 5: 4/3, 6: 5/3, 7: 2, 8: 5/2, 9: 3, 10: 4.
class StrokedFont {
 public:
  // nullopt when the file is missing, unreadable or not a stroked font.
  static std::optional<StrokedFont> load(const std::string& path);
  static std::optional<StrokedFont> parse(std::span<const uint8_t> bytes);

  int textWidth(std::string_view text, int size) const;
  int textHeight(int size) const;
  // Draws the text in its box of textWidth x textHeight whose top-left is (left, top).
  void draw(IndexedScreen& screen, int left, int top, std::string_view text, int size,
            uint8_t colour) const;

 private:
  struct Stroke {
    int8_t x, y;
    bool draw;  // false: move only
  };
  struct Glyph {
    uint8_t width = 0;
    std::vector<Stroke> strokes;
  };
  std::vector<Glyph> glyphs_;  // indexed by code - firstChar_
  int firstChar_ = 0;
  int capTop_ = 0, baseline_ = 0, descender_ = 0;  // y of each, upward from the origin
};

}  // namespace platform
