// The graphics services over the indexed screen.
#include "graphics.h"

#include <cstdio>

#include "console.h"
#include "data_files.h"
#include "services/fonts.h"
#include "services/runtime.h"

namespace platform {
namespace {

// Every service but open and close needs the window; without one the program
// stops at the first call, as the library it replaces did.
Runtime& requireGraphics() {
  Runtime& rt = runtime();
  if (!rt.graphics.open) {
    consoleWriteLine("BGI Error: Graphics not initialized (use InitGraph)");
    haltProgram(1);
  }
  return rt;
}

// The gate for calls that draw or change drawing state. It also notes activity, which calls that
// only measure or read skip by using requireGraphics directly.
GraphicsState& drawing() {
  Runtime& rt = requireGraphics();
  noteActivity();
  return rt.graphics;
}

// Null tells the callers to use the bitmap glyphs. The pointer leads into g, so it must not be
// kept across openGraphics, which replaces the state.
const StrokedFont* currentStrokedFont(const GraphicsState& g) {
  return g.font == strokedSansFont && g.sans ? &*g.sans : nullptr;
}

}  // namespace

void drawBitmapText(IndexedScreen& screen, int x, int y, std::string_view text, int size,
                    uint8_t colour) {
  for (const char ch : text) {
    const uint8_t* glyph = glyphs8x8[static_cast<uint8_t>(ch)];
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        if (!(glyph[row] & (0x80 >> col))) continue;
        // Each set bit becomes a size x size block: at size 3, column 2 of row 1 starts at (x + 6,
        // y + 3).
        const int px = x + col * size, py = y + row * size;
        for (int dy = 0; dy < size; ++dy)
          for (int dx = 0; dx < size; ++dx) screen.setPixel(px + dx, py + dy, colour);
      }
    }
    x += 8 * size;
  }
}

}  // namespace platform

using platform::runtime;

// State and screen are replaced before the window is asked for, so nothing set earlier carries
// over, and a loaded font must be read again. If the host gives no window, open stays false and
// the next drawing call stops the program.
void openGraphics(int16_t /*driver*/, int16_t /*mode*/, std::string_view /*driverPath*/) {
  platform::Runtime& rt = runtime();
  rt.graphics = platform::GraphicsState{};
  rt.screen = platform::IndexedScreen{};
  rt.graphics.open = rt.host->openWindow();
}

// A repeated call closes no window twice. The console goes back to the terminal and stays there
// after a new opening until useGraphicsConsole is called.
void closeGraphics() {
  platform::Runtime& rt = runtime();
  if (rt.graphics.open) rt.host->closeWindow();
  rt.graphics.open = false;
  rt.console.onGraphics = false;
}

void clearScreen() {
  platform::drawing();
  platform::source().screenCleared();
  // The next keyWaiting passes this on to the source and resets it, just as after beginTick.
  runtime().lookDue = true;
  runtime().screen.clear();
}

void setColour(int16_t colour) { platform::drawing().colour = static_cast<uint8_t>(colour & 15); }

void setBackgroundColour(int16_t standardColour) {
  platform::drawing();
  // Changes what entry 0 looks like and draws nothing. The mask wraps the number, so 17 picks
  // standard colour 1.
  runtime().screen.setPaletteEntry(0, platform::standardPalette[standardColour & 15]);
}

void setPaletteRgb(int16_t colour, int16_t red, int16_t green, int16_t blue) {
  platform::drawing();
  if (colour < 0 || colour > 15) return;
  // Keeps the top six bits of the low byte: 255 gives 63, while 256 wraps to 0.
  const auto six = [](int16_t v) { return static_cast<uint8_t>((v & 0xFF) >> 2); };
  runtime().screen.setPaletteEntry(colour, {six(red), six(green), six(blue)});
}

void setFill(const FillPattern& pattern, int16_t colour) {
  platform::GraphicsState& g = platform::drawing();
  // A colour out of range leaves the old pattern in place too, so the two always change together.
  if (colour < 0 || colour > 15) return;
  g.fillPattern = pattern;
  g.fillColour = static_cast<uint8_t>(colour);
}

void fillBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const platform::GraphicsState& g = platform::drawing();
  runtime().screen.fillRect(x1, y1, x2, y2, g.fillPattern, g.fillColour);
}

void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const platform::GraphicsState& g = platform::drawing();
  runtime().screen.line(x1, y1, x2, y2, g.colour);
}

void setFont(Font font, int16_t size) {
  platform::GraphicsState& g = platform::drawing();
  if (font == strokedSansFont) {
    // Marks the attempt, not its success, so a missing font file is searched for only once per
    // opening.
    if (!g.sansLoaded) {
      g.sans = platform::StrokedFont::load(dataFilePath("SANS.CHR"));
      g.sansLoaded = true;
    }
    // The size must change with the font: 4 is natural size for strokes, but would give bitmap
    // cells of 32 pixels.
    if (!g.sans) {
      font = bitmapFont;
      size = 1;
    }
  }
  g.font = font;
  g.fontSize = size < 1 ? 1 : size;
}

void setTextAlign(TextAlign horizontal, TextAlign vertical) {
  platform::GraphicsState& g = platform::drawing();
  g.horizontal = horizontal;
  g.vertical = vertical;
}

int16_t textWidthOf(std::string_view text) {
  const platform::GraphicsState& g = platform::requireGraphics().graphics;
  if (const auto* font = platform::currentStrokedFont(g))
    return static_cast<int16_t>(font->textWidth(text, g.fontSize));
  return static_cast<int16_t>(8 * g.fontSize * text.size());
}

int16_t textHeightOf(std::string_view /*text*/) {
  const platform::GraphicsState& g = platform::requireGraphics().graphics;
  if (const auto* font = platform::currentStrokedFont(g))
    return static_cast<int16_t>(font->textHeight(g.fontSize));
  return static_cast<int16_t>(8 * g.fontSize);
}

void drawText(int16_t x, int16_t y, std::string_view text) {
  const platform::GraphicsState& g = platform::drawing();
  int left = x, top = y;
  // Centring shifts by half the measured size: three bitmap characters at size 2 are 48 wide and
  // 16 high, so (100, 50) gives a top-left of (76, 42). With any other alignment the point itself
  // is the left or top edge.
  if (g.horizontal == centreText) left -= textWidthOf(text) / 2;
  if (g.vertical == centreText) top -= textHeightOf(text) / 2;
  if (const auto* font = platform::currentStrokedFont(g))
    font->draw(runtime().screen, left, top, text, g.fontSize, g.colour);
  else
    platform::drawBitmapText(runtime().screen, left, top, text, g.fontSize, g.colour);
}

int16_t readPixel(int16_t x, int16_t y) {
  return platform::requireGraphics().screen.pixel(x, y);
}

int16_t screenMaxX() {
  platform::requireGraphics();
  return platform::screenWidth - 1;
}
