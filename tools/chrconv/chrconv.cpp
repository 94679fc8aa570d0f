// chrconv: converts a Hershey font (.jhf) into a stroked font in the classic .CHR
// format. data/SANS.CHR is made from the public-domain Hershey sans-serif "Roman
// simplex" face of Debian's hershey-fonts-data; regenerate it from the source root:
//
//   build/tools/chrconv/chrconv /usr/share/hershey-fonts/futural.jhf data/SANS.CHR
//
// The Hershey Fonts were originally created by Dr. A. V. Hershey while working at
// the U. S. National Bureau of Standards. The format of the font data read here
// was originally created by James Hurt, Cognition, Inc. Their licence lets anyone
// convert the data to other formats for any use, provided this acknowledgement
// goes along; the .CHR file carries it in its header text.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Hershey units to .CHR units: a capital (21 units) becomes 30 high, so size 4
// writes capitals 30 pixels high and size 7 "ZIGWURM" about 400 pixels wide.
constexpr int scaleNum = 10, scaleDen = 7;
constexpr int firstCode = 32, lastCode = 126;

constexpr const char* description =
    "PK\b\bBGI Stroked font SANS: Hershey sans-serif (Roman simplex), made by chrconv.\r\n"
    "The Hershey Fonts were originally created by Dr. A. V. Hershey while working at\r\n"
    "the U. S. National Bureau of Standards. The format of the Font data in this\r\n"
    "distribution was originally created by James Hurt, Cognition, Inc.\r\n";

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

struct Point {
  int x, y;
  bool penDown;
};

// Hershey coordinates: x from the glyph's centre, y downward.
struct HersheyGlyph {
  int left = 0, right = 0;
  std::vector<Point> points;
};

// Each glyph: a 5-digit number, a 3-digit count of coordinate pairs (the first
// pair being the left and right bounds), then the pairs as letters offset from
// 'R', where " R" lifts the pen. Long glyphs may wrap onto further lines.
std::vector<HersheyGlyph> parseJhf(std::istream& in) {
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += line;
  }
  std::vector<HersheyGlyph> glyphs;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.size() - at < 10) fail("truncated glyph header");
    const int pairs = std::stoi(text.substr(at + 5, 3));
    at += 8;
    if (pairs < 1 || text.size() - at < 2u * pairs) fail("truncated glyph");
    HersheyGlyph glyph;
    glyph.left = text[at] - 'R';
    glyph.right = text[at + 1] - 'R';
    bool penDown = false;
    for (int i = 1; i < pairs; ++i) {
      const char* pair = &text[at + 2 * i];
      if (pair[0] == ' ' && pair[1] == 'R') {
        penDown = false;
        continue;
      }
      glyph.points.push_back({pair[0] - 'R', pair[1] - 'R', penDown});
      penDown = true;
    }
    at += 2 * pairs;
    glyphs.push_back(glyph);
  }
  return glyphs;
}

int scaled(int units) {  // rounded half up
  const int n = 2 * units * scaleNum + scaleDen, d = 2 * scaleDen;
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}

uint8_t coordinate(int value) {
  if (value < -64 || value > 63) fail("coordinate out of the 7-bit range");
  return static_cast<uint8_t>(value & 0x7F);
}

uint8_t signedByte(int value) {
  if (value < -128 || value > 127) fail("metric out of range");
  return static_cast<uint8_t>(value);
}

void put16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

std::vector<uint8_t> toChr(const std::vector<HersheyGlyph>& hershey) {
  const int count = lastCode - firstCode + 1;
  if (static_cast<int>(hershey.size()) < count) fail("the font lacks codes up to 126");
  const auto glyphOf = [&](char code) -> const HersheyGlyph& { return hershey[code - firstCode]; };

  // The capital H spans cap top to baseline; the lowest point of any glyph
  // is the bottom of the descenders.
  int capTop = 0, baseline = 0, lowest = 0;
  for (const Point& p : glyphOf('H').points) {
    capTop = std::min(capTop, p.y);
    baseline = std::max(baseline, p.y);
  }
  for (int i = 0; i < count; ++i)
    for (const Point& p : hershey[i].points) lowest = std::max(lowest, p.y);

  std::vector<uint8_t> widths, strokes;
  std::vector<int> offsets;
  for (int i = 0; i < count; ++i) {
    const HersheyGlyph& glyph = hershey[i];
    offsets.push_back(static_cast<int>(strokes.size()));
    const int width = scaled(glyph.right - glyph.left);
    if (width < 0 || width > 255) fail("glyph width out of range");
    widths.push_back(static_cast<uint8_t>(width));
    for (const Point& p : glyph.points) {
      strokes.push_back(coordinate(scaled(p.x - glyph.left)) | 0x80);
      strokes.push_back(coordinate(scaled(baseline - p.y)) | (p.penDown ? 0x80 : 0));
    }
    strokes.insert(strokes.end(), {0, 0});
  }
  if (strokes.size() > 0xFFFF) fail("too many strokes");

  std::vector<uint8_t> font;  // the part the header size points at
  font.push_back('+');
  put16(font, count);
  font.push_back(0);
  font.push_back(firstCode);
  put16(font, 16 + 3 * count);  // the strokes follow the offset and width tables
  font.push_back(0);            // no scan flag
  font.push_back(signedByte(scaled(baseline - capTop)));
  font.push_back(0);
  font.push_back(signedByte(scaled(baseline - lowest)));
  font.resize(16, 0);
  for (int offset : offsets) put16(font, offset);
  font.insert(font.end(), widths.begin(), widths.end());
  font.insert(font.end(), strokes.begin(), strokes.end());
  if (font.size() > 0xFFFF) fail("font too big");

  std::vector<uint8_t> file(description, description + std::char_traits<char>::length(description));
  file.push_back(0x1A);
  const int headerSize = static_cast<int>((file.size() + 12 + 15) / 16 * 16);
  put16(file, headerSize);
  file.insert(file.end(), {'S', 'A', 'N', 'S'});
  put16(file, static_cast<int>(font.size()));
  file.insert(file.end(), {1, 0, 1, 0});  // font version 1.0, for BGI 1.0 on
  file.resize(headerSize, 0);
  file.insert(file.end(), font.begin(), font.end());
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: chrconv FONT.jhf OUT.CHR\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) fail(std::string("cannot open ") + argv[1]);
    const std::vector<uint8_t> chr = toChr(parseJhf(in));
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(chr.data()), static_cast<std::streamsize>(chr.size()));
    if (!out.flush()) fail(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "chrconv: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
