// Stroked fonts in the classic .CHR format: a text header "PK\b\bBGI ..." ended by
// 0x1A, the header size, name, data size and version bytes; at the header size
// the stroke header ('+', count, first code, offset of the strokes, scan flag,
// cap top, baseline, descender), then the stroke offsets, the widths and the
// strokes: two bytes each, 7-bit signed x and y with the opcode in the top bits.
#include <algorithm>

#include "file_reads.h"
#include "services/fonts.h"

namespace platform {
namespace {

constexpr std::string_view signature = "PK\x08\x08" "BGI ";
// The 16-bit header and data sizes bound a font file; anything longer is not one.
constexpr std::size_t maxFileSize = 0xFFFF + 0xFFFF;
constexpr std::size_t strokeHeaderSize = 16;

struct Factor {
  int num, den;
};
constexpr Factor sizeFactors[10] = {{3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                    {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

// Sizes outside 1..10 take the nearest one.
Factor factorOf(int size) { return sizeFactors[std::clamp(size, 1, 10) - 1]; }

// Rounds half up, also below zero, so a shape keeps its form wherever it lies.
int scaled(int units, Factor f) {
  const int n = 2 * units * f.num + f.den, d = 2 * f.den;
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}

int sevenBit(uint8_t byte) { return ((byte & 0x7F) ^ 0x40) - 0x40; }

template <typename Glyph>
const Glyph* glyphFor(const std::vector<Glyph>& glyphs, int firstChar, char c) {
  const int index = static_cast<unsigned char>(c) - firstChar;
  return index >= 0 && index < std::ssize(glyphs) ? &glyphs[index] : nullptr;
}

}  // namespace

std::optional<StrokedFont> StrokedFont::load(const std::string& path) {
  // Through the data-file reads, so that a recording keeps the font's bytes.
  const int file = openDataFile(path);
  if (file < 0) return std::nullopt;
  std::vector<uint8_t> bytes(maxFileSize + 1);  // one more, to see an oversized file
  size_t got = 0;
  ssize_t n = 0;
  while (got < bytes.size() && (n = readDataFile(file, bytes.data() + got, bytes.size() - got)) > 0)
    got += static_cast<size_t>(n);
  closeDataFile(file);
  if (n < 0) return std::nullopt;
  bytes.resize(got);
  return parse(bytes);
}

std::optional<StrokedFont> StrokedFont::parse(std::span<const uint8_t> bytes) {
  if (bytes.size() > maxFileSize || bytes.size() < signature.size() ||
      !std::equal(signature.begin(), signature.end(), bytes.begin()))
    return std::nullopt;
  const auto textEnd = std::find(bytes.begin() + signature.size(), bytes.end(), 0x1A);
  const std::size_t sizes = static_cast<std::size_t>(textEnd - bytes.begin()) + 1;
  if (textEnd == bytes.end() || bytes.size() - sizes < 12) return std::nullopt;
  const auto u16 = [](std::span<const uint8_t> from, std::size_t at) {
    return static_cast<std::size_t>(from[at] | from[at + 1] << 8);
  };
  const std::size_t headerSize = u16(bytes, sizes);
  const std::size_t dataSize = u16(bytes, sizes + 6);
  if (headerSize < sizes + 12 || headerSize + dataSize > bytes.size() ||
      dataSize < strokeHeaderSize)
    return std::nullopt;

  // From here on every offset is checked against the font data alone.
  const std::span<const uint8_t> data = bytes.subspan(headerSize, dataSize);
  const std::size_t count = u16(data, 1);
  const int firstChar = data[4];
  const std::size_t strokesAt = u16(data, 5);
  const std::size_t widthsAt = strokeHeaderSize + 2 * count;
  if (data[0] != '+' || count == 0 || firstChar + count > 256 || widthsAt + count > data.size())
    return std::nullopt;

  StrokedFont font;
  font.firstChar_ = firstChar;
  font.capTop_ = static_cast<int8_t>(data[8]);
  font.baseline_ = static_cast<int8_t>(data[9]);
  font.descender_ = static_cast<int8_t>(data[10]);
  font.glyphs_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    Glyph& glyph = font.glyphs_[i];
    glyph.width = data[widthsAt + i];
    for (std::size_t at = strokesAt + u16(data, strokeHeaderSize + 2 * i);; at += 2) {
      if (at + 2 > data.size()) return std::nullopt;
      const int opcode = (data[at] >> 7) << 1 | data[at + 1] >> 7;
      if (opcode == 0) break;  // end of the glyph
      if (opcode == 1) continue;  // a scan record: nothing to draw
      glyph.strokes.push_back({static_cast<int8_t>(sevenBit(data[at])),
                               static_cast<int8_t>(sevenBit(data[at + 1])), opcode == 3});
    }
  }
  return font;
}

int StrokedFont::textWidth(std::string_view text, int size) const {
  const Factor factor = factorOf(size);
  int width = 0;
  for (char c : text)
    if (const Glyph* glyph = glyphFor(glyphs_, firstChar_, c)) width += scaled(glyph->width, factor);
  return width;
}

// Cap top to descender, so the box holds the descenders too.
int StrokedFont::textHeight(int size) const {
  return scaled(capTop_ - descender_, factorOf(size));
}

void StrokedFont::draw(IndexedScreen& screen, int left, int top, std::string_view text, int size,
                       uint8_t colour) const {
  const Factor factor = factorOf(size);
  // Positions are scaled from the cap top down so that every glyph lines up.
  const auto screenY = [&](int y) { return top + scaled(capTop_ - y, factor); };
  int originX = left;
  for (char c : text) {
    const Glyph* glyph = glyphFor(glyphs_, firstChar_, c);
    if (!glyph) continue;
    int x = originX, y = screenY(0);
    for (const Stroke& stroke : glyph->strokes) {
      const int toX = originX + scaled(stroke.x, factor), toY = screenY(stroke.y);
      if (stroke.draw) screen.line(x, y, toX, toY, colour);
      x = toX;
      y = toY;
    }
    originX += scaled(glyph->width, factor);
  }
}

}  // namespace platform
