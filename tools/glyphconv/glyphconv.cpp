// glyphconv: writes platform/services/glyphs.cpp, the 8 x 8 and 8 x 16 bitmap glyphs of
// codes 32..126, from two BDF fonts. Regenerate with (bash, from the source root,
// pcf2bdf and xfonts-base installed):
//
//   build/tools/glyphconv/glyphconv <(pcf2bdf /usr/share/fonts/X11/misc/clB8x8.pcf.gz)
//     <(pcf2bdf /usr/share/fonts/X11/misc/clB8x16.pcf.gz) > platform/services/glyphs.cpp
//
// Both faces are Schumacher Clean Bold, the well-filled look of a PC text mode,
// from the X11 misc fonts (Debian's xfonts-base): copyright 1989 Dale Schumacher,
// free to use, copy, modify and distribute under the MIT-style permission notice
// that the generated file carries along.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int cellWidth = 8;
constexpr int firstCode = 32, lastCode = 126;

constexpr const char* permissionNotice = R"(Permission to use, copy, modify, and distribute this software and its
documentation for any purpose and without fee is hereby granted, provided
that the above copyright notice appear in all copies and that both that
copyright notice and this permission notice appear in supporting
documentation, and that the name of Dale Schumacher not be used in
advertising or publicity pertaining to distribution of the software without
specific, written prior permission.  Dale Schumacher makes no
representations about the suitability of this software for any purpose.  It
is provided "as is" without express or implied warranty.)";

struct BdfGlyph {
  int width = 0, height = 0, xOffset = 0, yOffset = 0;  // BBX
  std::vector<uint32_t> rows;  // top row first, leftmost pixel in the top bit of the hex
  int rowBits = 0;             // bits per row as written in the hex
};

struct BdfFont {
  std::string name, copyright;
  int width = 0, height = 0, descent = 0;  // FONTBOUNDINGBOX
  std::map<int, BdfGlyph> glyphs;          // by encoding
};

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

BdfFont parseBdf(std::istream& in) {
  BdfFont font;
  std::string line;
  int encoding = -1;
  BdfGlyph glyph;
  bool inBitmap = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (inBitmap) {
      if (key == "ENDCHAR") {
        if (static_cast<int>(glyph.rows.size()) != glyph.height)
          fail("glyph " + std::to_string(encoding) + " has the wrong number of rows");
        if (encoding >= 0) font.glyphs[encoding] = glyph;
        inBitmap = false;
      } else {
        glyph.rowBits = static_cast<int>(key.size()) * 4;
        if (glyph.rowBits == 0 || glyph.rowBits > 32) fail("bad bitmap row: " + line);
        glyph.rows.push_back(static_cast<uint32_t>(std::stoul(key, nullptr, 16)));
      }
    } else if (key == "FONT") {
      std::getline(words >> std::ws, font.name);
    } else if (key == "COPYRIGHT") {
      std::getline(words >> std::ws, font.copyright);
      if (font.copyright.size() >= 2 && font.copyright.front() == '"')
        font.copyright = font.copyright.substr(1, font.copyright.size() - 2);
    } else if (key == "FONTBOUNDINGBOX") {
      int xOffset, yOffset;
      if (!(words >> font.width >> font.height >> xOffset >> yOffset)) fail("bad " + line);
      font.descent = -yOffset;
    } else if (key == "STARTCHAR") {
      glyph = {};
      encoding = -1;
    } else if (key == "ENCODING") {
      words >> encoding;
    } else if (key == "BBX") {
      if (!(words >> glyph.width >> glyph.height >> glyph.xOffset >> glyph.yOffset))
        fail("bad " + line);
    } else if (key == "BITMAP") {
      inBitmap = true;
    }
  }
  if (font.glyphs.empty()) fail("no glyphs: not a BDF font?");
  return font;
}

using Cell = std::vector<uint8_t>;  // one byte a row, bit 7 leftmost

// Places the glyph by its bounding box on a cell whose baseline lies `descent`
// rows above the bottom, as the font's bounding box has it.
Cell toCell(const BdfFont& font, int code, int cellHeight) {
  Cell cell(cellHeight, 0);
  const auto found = font.glyphs.find(code);
  if (found == font.glyphs.end()) return cell;
  const BdfGlyph& g = found->second;
  for (int r = 0; r < g.height; ++r) {
    const int aboveBaseline = g.yOffset + (g.height - 1 - r);
    const int y = cellHeight - 1 - font.descent - aboveBaseline;
    for (int c = 0; c < g.width; ++c) {
      if (!(g.rows[r] >> (g.rowBits - 1 - c) & 1)) continue;
      const int x = g.xOffset + c;
      if (x < 0 || x >= cellWidth || y < 0 || y >= cellHeight)
        fail("glyph " + std::to_string(code) + " does not fit its cell");
      cell[y] |= static_cast<uint8_t>(0x80 >> x);
    }
  }
  return cell;
}

std::string describe(int code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X '%c'", code, code);
  return text;
}

std::string hexRow(const Cell& cell) {
  std::string out = "{";
  for (std::size_t i = 0; i < cell.size(); ++i) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "%s0x%02X", i ? ", " : "", cell[i]);
    out += byte;
  }
  return out + "}";
}

// Blank codes go eight to a line as {} so the table stays short.
void writeTable(std::ostream& out, const BdfFont& font, int cellHeight) {
  out << "const uint8_t glyphs8x" << cellHeight << "[256][" << cellHeight << "] = {\n";
  for (int code = 0; code < 256;) {
    if (code >= firstCode && code <= lastCode) {
      out << "    " << hexRow(toCell(font, code, cellHeight)) << ",  // " << describe(code)
          << "\n";
      ++code;
      continue;
    }
    const int end = code < firstCode ? firstCode : 256;
    const int runEnd = std::min(end, (code / 8 + 1) * 8);
    out << "   ";
    for (int c = code; c < runEnd; ++c) out << " {},";
    char range[32];
    if (runEnd - code == 1)
      std::snprintf(range, sizeof range, "  // 0x%02X\n", code);
    else
      std::snprintf(range, sizeof range, "  // 0x%02X..0x%02X\n", code, runEnd - 1);
    out << range;
    code = runEnd;
  }
  out << "};\n";
}

BdfFont readFont(const char* path, int cellHeight) {
  std::ifstream in(path);
  if (!in) fail(std::string("cannot open ") + path);
  BdfFont font = parseBdf(in);
  if (font.width != cellWidth || font.height != cellHeight)
    fail(std::string(path) + ": the font is " + std::to_string(font.width) + "x" +
         std::to_string(font.height) + ", not 8x" + std::to_string(cellHeight));
  return font;
}

void writeSource(std::ostream& out, const BdfFont& small, const BdfFont& tall) {
  out << "// Generated by tools/glyphconv (see its header comment); do not edit.\n"
         "//\n"
         "// 8 x 8:  "
      << small.name << "\n//         " << small.copyright << "\n// 8 x 16: " << tall.name
      << "\n//         " << tall.copyright << "\n//\n";
  std::istringstream notice(permissionNotice);
  for (std::string line; std::getline(notice, line);) out << "// " << line << "\n";
  out << "\n#include \"fonts.h\"\n\nnamespace platform {\n\n";
  writeTable(out, small, 8);
  out << "\n";
  writeTable(out, tall, 16);
  out << "\n}  // namespace platform\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: glyphconv FONT_8x8.bdf FONT_8x16.bdf > glyphs.cpp\n";
    return 2;
  }
  try {
    writeSource(std::cout, readFont(argv[1], 8), readFont(argv[2], 16));
  } catch (const std::exception& error) {
    std::cerr << "glyphconv: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
