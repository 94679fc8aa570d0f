#include "editor.h"

#include "arena.h"
#include "console.h"
#include "data_files.h"
#include "graphics.h"
#include "level_file.h"
#include "mouse.h"

int16_t currentColour = 0;
bool exitRequest = false;
int16_t pointerX = 0, pointerY = 0;
int16_t graphicsDriver = vgaDriver, graphicsMode = vgaHighMode;
bool helpLineShown = false;

namespace {

constexpr int16_t borderColour = 3, buttonColour = 7, wallColour = 12, white = 15;

constexpr std::string_view helpLine = "Pick a colour, drag to paint, Save or Exit";

bool inPaletteArea(int16_t x, int16_t y) { return x <= 37 && y <= 23; }
bool inExitArea(int16_t x, int16_t y) { return 470 <= x && x <= 520 && y <= 30; }
bool inSaveArea(int16_t x, int16_t y) { return 400 <= x && x <= 450 && y <= 30; }
// Starts one pixel row below the playfield's top edge.
bool inPaintArea(int16_t x, int16_t y) { return 40 < y && y < 472 && 7 < x && x < 632; }

void pickColour(int16_t x, int16_t y) {
  mouseHide();
  const int16_t colour = readPixel(x, y);
  if (colour == 0 || colour == wallColour) currentColour = colour;
  mouseShow();
}

void paintCell() {
  pointerX /= 8;
  pointerY /= 8;
  mouseHide();
  drawCell(pointerX + 1, pointerY - 1, currentColour);
  mouseShow();
}

void hideHelpLine() {
  const int16_t left = (noteColumn - 1) * 8;
  setFill(solidFill, 0);
  fillBar(left, 0, left + static_cast<int16_t>(helpLine.size()) * 8 - 1, 15);
  helpLineShown = false;
}

}  // namespace

bool levelFileNamed() { return !namedLevelFile().empty(); }

void waitForPress() {
  while (mouseButtonUp(leftButton) && mouseButtonUp(rightButton)) {
  }
}

// The left, then the right, and the left again if the right was still down.
void waitForRelease() {
  do {
    while (!mouseButtonUp(leftButton)) {
    }
  } while (!mouseButtonUp(rightButton));
}

void drawButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view caption) {
  setColour(buttonColour);
  setFill(solidFill, buttonColour);
  fillBar(x1, y1, x2, y2);
  setColour(white);
  drawLine(x1, y1, x2, y1);
  drawLine(x1, y2, x1, y1);
  const int16_t w = x2 - x1, h = y2 - y1;
  const uint16_t tw = textWidthOf(caption), th = textHeightOf(caption);
  const int16_t x = x1 + w / 2 - tw / 2, y = y1 + h / 2 - th / 2;
  setColour(0);
  drawText(x + 1, y + 1, caption);
  setColour(white);
  drawText(x, y, caption);
  // Saving clears its prompt line in the console background.
  setConsoleBackground(0);
}

void startEditorScreen() {
  openGraphics(graphicsDriver, graphicsMode, "");
  setBackgroundColour(1);
  useGraphicsConsole();
  // The driver takes its position range from the mode current at the reset.
  mouseReset();
  mouseShow();
  clearScreen();
  moveCursor(1, 1);
  drawBorder(borderColour);
  drawPaletteBox();
  exitRequest = false;
}

void drawPaletteBox() {
  setColour(white);
  drawLine(7, 7, 38, 7);
  drawLine(7, 7, 7, 24);
  drawLine(7, 24, 38, 24);
  drawLine(38, 7, 38, 24);
  drawCell(2, 0, wallColour);
  drawCell(3, 0, wallColour);
  drawCell(2, 1, wallColour);
  drawCell(3, 1, wallColour);
}

void openNamedLevel() {
  if (!levelFileNamed()) return;
  drawNamedLevelWalls();
  moveCursor(noteColumn, 1);
  setConsoleColour(white);
  consoleWrite(helpLine);
  helpLineShown = true;
}

void editorPass() {
  setFill(solidFill, currentColour);
  fillBar(620, 0, 639, 20);
  drawButton(400, 0, 450, 30, "Save");
  drawButton(470, 0, 520, 30, "Exit");
  waitForPress();
  pointerX = mouseX();
  pointerY = mouseY();
  if (helpLineShown) hideHelpLine();
  if (inPaletteArea(pointerX, pointerY)) pickColour(pointerX, pointerY);
  if (inExitArea(pointerX, pointerY)) exitRequest = true;
  if (inSaveArea(pointerX, pointerY)) {
    saveLevel();
    return;
  }
  if (inPaintArea(pointerX, pointerY)) paintCell();
}

void endEditor() {
  closeGraphics();
  mouseHide();
  haltProgram(0);
}

void runEditor() {
  startEditorScreen();
  openNamedLevel();
  do {
    editorPass();
  } while (!exitRequest);
  endEditor();
}
