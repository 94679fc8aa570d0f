// Saving: the grid is read back from the screen; the starts are asked of the
// user one player at a time and written as soon as they are chosen.
#include <array>
#include <string>

#include "arena.h"
#include "console.h"
#include "data_files.h"
#include "editor.h"
#include "graphics.h"
#include "level_file.h"
#include "level_writer.h"
#include "mouse.h"

namespace {

constexpr uint8_t extendedKeyPrefix = 0;

StartRecord start;
uint8_t key = 0;

// A start's mark and the pixels it covers, which come back when the save ends.
struct StartMark {
  int16_t column = 0, row = 0;
  std::array<int16_t, cellSize * cellSize> covered{};
};
std::array<StartMark, 5> marks;  // by player, 1 to 4

// Prompts go on the first console row, blanked, in white.
void startPrompt() {
  moveCursor(1, 1);
  setConsoleColour(0);
  clearLineEnd();
  setConsoleColour(15);
}

// A press anywhere; the column and row are the pointer's pixel position div 8,
// not the cell under it.
void takeStartPosition() {
  waitForPress();
  start.column = mouseX() / 8;
  start.row = mouseY() / 8;
  waitForRelease();
}

// The cell the game will start player p's worm in, which is not the one
// clicked, in p's colour and with p's number.
void markStart(int16_t p) {
  StartMark& mark = marks[p];
  mark.column = start.column;
  mark.row = start.row;
  const int left = cellLeft(mark.column), top = cellTop(mark.row);
  for (int i = 0; i < cellSize * cellSize; ++i)
    mark.covered[i] = readPixel(left + i % cellSize, top + i / cellSize);
  mouseHide();
  drawCell(mark.column, mark.row, 10 + p);
  setColour(0);
  drawText(left, top, std::to_string(p));
  mouseShow();
}

// Last mark first, so that marks on one cell give back what was there before
// any: the screen is the arena the next save reads.
void removeStartMarks() {
  for (int16_t p = 4; p >= 1; --p) {
    const StartMark& mark = marks[p];
    const int left = cellLeft(mark.column), top = cellTop(mark.row);
    for (int i = 0; i < cellSize * cellSize; ++i) {
      const int16_t x = left + i % cellSize, y = top + i / cellSize;
      setFill(solidFill, mark.covered[i]);
      fillBar(x, y, x, y);
    }
  }
}

// Where the help line was.
void sayWhereSaved() {
  constexpr size_t longest = 44 - std::string_view("Saved as .").size();
  const std::string name = namedLevelFile();
  const std::string shown = name.size() <= longest ? name : "..." + name.substr(name.size() - longest + 3);
  moveCursor(noteColumn, 1);
  setConsoleColour(15);
  consoleWrite("Saved as " + shown + ".");
}

int16_t headingOfScanCode(uint8_t scan) {
  switch (scan) {
    case 72: return up;     // the arrow keys' scan codes
    case 77: return right;
    case 80: return down;
    case 75: return left;
    default: return 0;
  }
}

// Only the four arrow keys answer; every other key is read and asked again.
void takeStartHeading() {
  for (;;) {
    startPrompt();
    consoleWriteLine("Select starting direction using cursor keys.");
    while (!keyWaiting()) {
    }
    key = nextKey();
    if (key != extendedKeyPrefix) continue;
    key = nextKey();
    start.heading = headingOfScanCode(key);
    if (start.heading != 0) return;
  }
}

}  // namespace

void saveGrid() {
  for (int16_t j = 1; j <= gridRows; ++j) {
    for (int16_t k = 1; k <= gridColumns; ++k) {
      const PixelPoint p = saveSamplePixel(cellColumnOfGrid(k), cellRowOfGrid(j));
      writeLevelByte(static_cast<uint8_t>(readPixel(p.x, p.y)));
    }
  }
}

void saveLevel() {
  mouseHide();
  createLevelFile();
  saveGrid();
  setFill(solidFill, 0);
  fillBar(0, 0, 639, 31);
  // A click lasts longer than reading the grid takes: the press on Save is
  // no one's start.
  waitForRelease();
  for (int16_t p = 1; p <= 4; ++p) {
    startPrompt();
    consoleWrite("Select starting position for Player ");
    consoleWriteLine(p);
    mouseShow();
    takeStartPosition();
    if (levelFileNamed()) markStart(p);
    writeNumberLine(start.column);
    writeNumberLine(start.row);
    takeStartHeading();
    writeNumberLine(start.heading);
    mouseHide();
  }
  closeLevelFile();
  if (levelFileNamed()) {
    removeStartMarks();
    setFill(solidFill, 0);
    fillBar(0, 0, 639, 31);
    drawPaletteBox();
    sayWhereSaved();
  }
  mouseShow();
}
