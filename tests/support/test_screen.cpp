/*
 * Paints one fixed picture from top to bottom; the graphics screen must already be open with the
 * console on it.
 */
#include "test_screen.h"

#include "arena.h"
#include "console.h"
#include "graphics.h"

void drawTestScreen() {
  for (int16_t c = 0; c < 16; ++c) {
    setFill(solidFill, c);
    // Sixteen bars of 40 pixels fill the width: colour 15 spans 600 to 639.
    fillBar(40 * c, 0, 40 * c + 39, 39);
  }
  setColour(14);
  setFont(bitmapFont, 2);
  drawText(8, 48, "Bitmap 8x8 at size 2");
  setFont(strokedSansFont, 4);
  setColour(10);
  drawText(8, 80, "Stroked sans at size 4");
  setFont(strokedSansFont, 2);
  setTextAlign(centreText, centreText);
  setColour(13);
  drawText(319, 300, "Centred on (319, 300)");
  setTextAlign(leftText, topText);
  setFont(bitmapFont, 1);
  setColour(15);
  // The two lines cross at (319, 300), the centred text's anchor, so misalignment shows.
  drawLine(0, 300, 639, 300);
  drawLine(319, 280, 319, 320);
  setConsoleColour(15);
  moveCursor(1, 10);
  consoleWriteLine("Console row 10: ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789");
}
