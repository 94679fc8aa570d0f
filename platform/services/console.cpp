// The console (on the terminal, or in 8 x 16 cells on the graphics screen), the
// keyboard, the clock and the random source.
#include "console.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "services/fonts.h"
#include "services/runtime.h"

namespace platform {
namespace {

constexpr int consoleColumns = 80, consoleRows = 25;
constexpr int cellWidth = 8, cellHeight = 16;

void fillCells(int firstColumn, int lastColumn, int row, uint8_t colour) {
  static constexpr FillPattern solid{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  runtime().screen.fillRect((firstColumn - 1) * cellWidth, (row - 1) * cellHeight,
                            lastColumn * cellWidth - 1, row * cellHeight - 1, solid, colour);
}

void newLine() {
  ConsoleState& c = runtime().console;
  c.column = 1;
  if (c.row < consoleRows) {
    ++c.row;
  } else {
    runtime().screen.scrollUp(0, consoleRows * cellHeight - 1, cellHeight, c.background);
  }
}

void drawCharacter(uint8_t ch) {
  Runtime& rt = runtime();
  ConsoleState& c = rt.console;
  const int x = (c.column - 1) * cellWidth, y = (c.row - 1) * cellHeight;
  const uint8_t* glyph = glyphs8x16[ch];
  for (int row = 0; row < cellHeight; ++row)
    for (int col = 0; col < cellWidth; ++col)
      rt.screen.setPixel(x + col, y + row, (glyph[row] & (0x80 >> col)) ? c.colour : c.background);
  if (++c.column > consoleColumns) newLine();
}

void write(std::string_view text) {
  Runtime& rt = runtime();
  if (!rt.console.onGraphics) {
    // An empty view may hold no pointer, which fwrite must not be given.
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
    return;
  }
  noteActivity();
  for (const char ch : text) {
    switch (ch) {
      case '\r': rt.console.column = 1; break;
      case '\n': newLine(); break;
      case '\a': break;
      default: drawCharacter(static_cast<uint8_t>(ch));
    }
  }
}

// A wait of `ms`, at the run's pace when `paced` (a quiet game tick); a
// timedemo's waits are none at all.
void wait(int16_t ms, bool paced) {
  Runtime& rt = runtime();
  noteActivity();
  const RunTerms terms = rt.source->terms();
  int64_t micros = terms.waits ? int64_t{ms} * 1000 : 0;
  if (paced) micros = micros * 100 / terms.speedPercent;
  const int64_t start = rt.host->nowMicros(), deadline = start + micros;
  // A game's tick looks at the keyboard just before and after its wait, so it
  // needs only to show what it drew; waits in a row look for input once a slice.
  const int64_t slice = terms.waitSliceMicros;
  if (start - rt.lastPoll < slice)
    presentIfDue();
  else
    serviceHost(false);
  for (int64_t now = start; now < deadline; now = rt.host->nowMicros()) {
    // Slices keep what is done by the clock going during long waits, as a
    // source's sends; a game's tick of 20 ms sleeps once. A slice also ends
    // when what was drawn before the wait may be shown: shown at the end of a
    // tick, it would lengthen every tick. Input, and answers that come to the
    // source, end a sleep at once, so that they are taken as they come.
    const bool answered = rt.host->sleepUntil(std::min({deadline, now + slice, presentDue()}), terms.wake);
    // At the end the program looks for input soon anyway.
    if (rt.host->nowMicros() >= deadline) break;
    // Answers alone are the source's to take: the host has nothing new.
    if (answered) rt.source->polled();
    else serviceHost(false);
  }
}

void writeLineEnd() {
  Runtime& rt = runtime();
  if (!rt.console.onGraphics) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return;
  }
  newLine();
}

}  // namespace
}  // namespace platform

using platform::runtime;

bool keyWaiting() {
  platform::Runtime& rt = runtime();
  rt.source->keysAsked(std::exchange(rt.lookDue, false));
  platform::serviceHost(!rt.source->keyWaiting());
  return rt.source->keyWaiting() || rt.input.breakPressed;
}

uint8_t nextKey() {
  for (;;) {
    platform::checkBreak();
    if (const std::optional<uint8_t> code = platform::source().nextKey()) {
      platform::noteActivity();
      return *code;
    }
    platform::serviceHost(true);
  }
}

void beginTick() { runtime().lookDue = true; }

void waitMs(int16_t ms) { platform::wait(ms, false); }

void waitTick(int16_t ms) { platform::wait(ms, true); }

void moveCursor(int16_t column, int16_t row) {
  if (column < 1 || column > platform::consoleColumns || row < 1 || row > platform::consoleRows)
    return;
  runtime().console.column = column;
  runtime().console.row = row;
}

void setConsoleColour(int16_t colour) { runtime().console.colour = static_cast<uint8_t>(colour & 15); }

void setConsoleBackground(int16_t colour) {
  runtime().console.background = static_cast<uint8_t>(colour & 7);
}

void consoleWrite(std::string_view text) {
  platform::checkBreak();
  platform::write(text);
}

void consoleWrite(int32_t number) { consoleWrite(std::to_string(number)); }

void consoleWriteLine(std::string_view text) {
  consoleWrite(text);
  platform::writeLineEnd();
}

void consoleWriteLine(int32_t number) { consoleWriteLine(std::to_string(number)); }

void clearLineEnd() {
  platform::Runtime& rt = runtime();
  if (!rt.console.onGraphics) return;
  platform::noteActivity();
  platform::fillCells(rt.console.column, platform::consoleColumns, rt.console.row,
                      rt.console.background);
}

void useGraphicsConsole() { runtime().console.onGraphics = runtime().graphics.open; }

void seedRandom() { platform::source().seedRandom(); }

int16_t randomBelow(int16_t n) { return n <= 1 ? 0 : platform::source().randomBelow(n); }
