#include "services/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

// The ink of some pixels: their bounding box, empty when there is none.
struct Ink {
  int top = 1000, bottom = -1, left = 1000, right = -1;
  bool blank() const { return bottom < 0; }
  void add(int x, int y) {
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    left = std::min(left, x);
    right = std::max(right, x);
  }
};

Ink inkOf(const IndexedScreen& screen) {
  Ink ink;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x)
      if (screen.pixel(x, y)) ink.add(x, y);
  return ink;
}

template <std::size_t rows>
Ink inkOf(const uint8_t (&glyph)[rows]) {
  Ink ink;
  for (int y = 0; y < static_cast<int>(rows); ++y)
    for (int x = 0; x < 8; ++x)
      if (glyph[y] & 0x80 >> x) ink.add(x, y);
  return ink;
}

StrokedFont shippedSans() {
  const auto font = StrokedFont::load(SHIPPED_DATA_DIR "/SANS.CHR");
  if (!font) throw std::runtime_error("SANS.CHR does not load");
  return *font;
}

TEST(ShippedSans, TitleFitsTheScreenAtSize7) {
  const int width = shippedSans().textWidth("ZIGWURM", 7);
  EXPECT_GE(width, 350);
  EXPECT_LE(width, 450);
}

TEST(ShippedSans, CapitalsHangFromTheTopAndAreAbout30High) {
  const StrokedFont font = shippedSans();
  IndexedScreen screen;
  font.draw(screen, 100, 100, "H", 4, 15);
  const Ink ink = inkOf(screen);
  EXPECT_EQ(ink.top, 100);
  EXPECT_GE(ink.bottom - ink.top, 28);
  EXPECT_LE(ink.bottom - ink.top, 32);
}

TEST(ShippedSans, EveryGlyphStaysInsideItsTextBox) {
  const StrokedFont font = shippedSans();
  for (int size : {1, 4, 7, 10}) {
    for (char c = ' '; c <= '~'; ++c) {
      const std::string text(1, c);
      IndexedScreen screen;
      font.draw(screen, 100, 100, text, size, 15);
      const Ink ink = inkOf(screen);
      if (ink.blank()) continue;
      SCOPED_TRACE(text + " at size " + std::to_string(size));
      EXPECT_GE(ink.left, 100);
      EXPECT_LE(ink.right, 100 + font.textWidth(text, size));
      EXPECT_LE(ink.bottom, 100 + font.textHeight(size));
    }
  }
}

// A font of one glyph, 'A': cap top 10, descender -4, width 8 and a single
// stroke from (2, -4) up to (6, 10).
constexpr std::size_t tinyDataAt = 25;  // the header size
std::vector<uint8_t> tinyFont() {
  return {
      'P', 'K', 8, 8, 'B', 'G', 'I', ' ', 't', 'i', 'n', 'y', 0x1A,
      tinyDataAt, 0, 'T', 'I', 'N', 'Y', 25, 0, 1, 0, 1, 0,  // header and data size, versions
      '+', 1, 0, 0, 'A', 19, 0, 0, 10, 0, 0xFC, 0, 0, 0, 0, 0,  // stroke header
      0, 0,        // offset of the glyph's strokes
      8,           // its width
      0x82, 0x7C,  // move to (2, -4)
      0x86, 0x8A,  // draw to (6, 10)
      0, 0,        // end
  };
}

struct TinyCase {
  int size;
  int width, height;   // of "AA"
  int x1, y1, x2, y2;  // the stroke of the first 'A' from the box's top-left
  int advance;
};
void PrintTo(const TinyCase& c, std::ostream* out) { *out << "size " << c.size; }

class TinyFontDraws : public testing::TestWithParam<TinyCase> {};

TEST_P(TinyFontDraws, ScaledStrokesAtExactPixels) {
  const TinyCase& c = GetParam();
  const auto font = StrokedFont::parse(tinyFont());
  ASSERT_TRUE(font);
  EXPECT_EQ(font->textWidth("AA", c.size), c.width);
  EXPECT_EQ(font->textHeight(c.size), c.height);

  const int left = 50, top = 60;
  IndexedScreen drawn, expected;
  font->draw(drawn, left, top, "AA", c.size, 9);
  for (int origin : {left, left + c.advance})
    expected.line(origin + c.x1, top + c.y1, origin + c.x2, top + c.y2, 9);
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x)
      ASSERT_EQ(drawn.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
}

// Halves round up: at 3/4, x 2 -> 1.5 -> 2, y 10 - (-4) -> 10.5 -> 11.
INSTANTIATE_TEST_SUITE_P(Sizes, TinyFontDraws,
                         testing::Values(TinyCase{4, 16, 14, 2, 14, 6, 0, 8},
                                         TinyCase{7, 32, 28, 4, 28, 12, 0, 16},
                                         TinyCase{3, 12, 11, 2, 11, 5, 0, 6},
                                         TinyCase{1, 10, 8, 1, 8, 4, 0, 5}),
                         [](const auto& info) { return "Size" + std::to_string(info.param.size); });

TEST(StrokedFont, CodesOutsideTheFontTakeNoSpace) {
  const auto font = StrokedFont::parse(tinyFont());
  ASSERT_TRUE(font);
  EXPECT_EQ(font->textWidth("A", 4), 8);
  EXPECT_EQ(font->textWidth("BA\xFF", 4), 8);
}

TEST(StrokedFont, TrailingPaddingIsIgnored) {
  std::vector<uint8_t> bytes = tinyFont();
  bytes.resize(128, 0x1A);
  EXPECT_TRUE(StrokedFont::parse(bytes));
}

struct Malformed {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> spoil;
};
void PrintTo(const Malformed& c, std::ostream* out) { *out << c.name; }

class MalformedFont : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedFont, IsRejected) {
  std::vector<uint8_t> bytes = tinyFont();
  GetParam().spoil(bytes);
  EXPECT_FALSE(StrokedFont::parse(bytes));
}

constexpr std::size_t at = tinyDataAt;
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedFont,
    testing::Values(
        Malformed{"Empty", [](auto& b) { b.clear(); }},
        Malformed{"TruncatedHeader", [](auto& b) { b.resize(16); }},
        Malformed{"HeaderTextNeverEnds", [](auto& b) { b[12] = ' '; }},
        Malformed{"BadSignature", [](auto& b) { b[1] = 'X'; }},
        Malformed{"BadStrokeSignature", [](auto& b) { b[at] = '-'; }},
        Malformed{"HeaderSizeTooSmall", [](auto& b) { b[13] = 20; }},
        Malformed{"HeaderSizePastTheEnd", [](auto& b) { b[13] = 0xFF; }},
        Malformed{"DataSizePastTheEnd", [](auto& b) { b[19] = 26; }},
        Malformed{"ZeroCharacters", [](auto& b) { b[at + 1] = 0; }},
        Malformed{"CodesPast255", [](auto& b) {
                    b[at + 4] = 0xFF;
                    b[at + 1] = 2;
                  }},
        Malformed{"TablesPastTheEnd", [](auto& b) { b[at + 1] = 20; }},
        Malformed{"StrokeDataPastTheEnd", [](auto& b) { b[at + 5] = 0xF0; }},
        Malformed{"GlyphOffsetPastTheEnd", [](auto& b) { b[at + 16] = 6; }},
        Malformed{"GlyphWithoutEnd", [](auto& b) {
                    b.erase(b.end() - 2, b.end());
                    b[19] -= 2;
                  }},
        Malformed{"Oversized", [](auto& b) { b.resize(0x20000, 0); }}),
    [](const auto& info) { return info.param.name; });

TEST(StrokedFont, EveryTruncationIsRejected) {
  const std::vector<uint8_t> bytes = tinyFont();
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_FALSE(StrokedFont::parse(std::span(bytes).first(size))) << "at " << size;
}

TEST(StrokedFont, MissingFileDoesNotLoad) {
  EXPECT_FALSE(StrokedFont::load(SHIPPED_DATA_DIR "/NO-SUCH.CHR"));
}

TEST(BitmapGlyphs, PrintableAsciiHasInkAndSpaceNone) {
  for (int code = '!'; code <= '~'; ++code) {
    EXPECT_FALSE(inkOf(glyphs8x8[code]).blank()) << code;
    EXPECT_FALSE(inkOf(glyphs8x16[code]).blank()) << code;
  }
  EXPECT_TRUE(inkOf(glyphs8x8[uint8_t{' '}]).blank());
  EXPECT_TRUE(inkOf(glyphs8x16[uint8_t{' '}]).blank());
}

// Each rests on its font's baseline; the tall font leaves room above capitals.
TEST(BitmapGlyphs, TwoAndCapitalASitOnTheBaselineOfTheirCells) {
  const Ink two = inkOf(glyphs8x8[uint8_t{'2'}]);
  ASSERT_FALSE(two.blank());
  EXPECT_EQ(two.bottom, 6);

  const Ink capitalA = inkOf(glyphs8x16[uint8_t{'A'}]);
  ASSERT_FALSE(capitalA.blank());
  EXPECT_EQ(capitalA.bottom, 11);
  EXPECT_GT(capitalA.top, 0);
}

}  // namespace
}  // namespace platform
