// Saving: the grid is read back from the screen; the starts are asked of the
// user one player at a time and written as soon as they are chosen.
#include "arena.h"
#include "console.h"
#include "editor.h"
#include "graphics.h"
#include "level_file.h"
#include "level_writer.h"
#include "mouse.h"

namespace {

constexpr uint8_t extendedKeyPrefix = 0;

StartRecord start;
uint8_t key = 0;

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
    writeNumberLine(start.column);
    writeNumberLine(start.row);
    takeStartHeading();
    writeNumberLine(start.heading);
    mouseHide();
  }
  closeLevelFile();
  mouseShow();
}
