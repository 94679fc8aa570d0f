// A small program on the real SDL2 host for the window tests: a test screen with
// every colour, both fonts and console text; each key typed is shown as a bar
// of the colour numbered by its code (mod 16); Escape ends with status 0.
#include "arena.h"
#include "console.h"
#include "graphics.h"
#include "program.h"

int main() {
  startPlatform("platform demo");
  openGraphics(vgaDriver, vgaHighMode, "");
  useGraphicsConsole();
  for (int16_t c = 0; c < 16; ++c) {
    setFill(solidFill, c);
    fillBar(40 * c, 0, 40 * c + 39, 39);
  }
  setColour(14);
  setFont(bitmapFont, 2);
  drawText(8, 48, "Bitmap 8x8 at size 2");
  setFont(strokedSansFont, 4);
  setColour(10);
  drawText(8, 80, "Stroked sans at size 4");
  setFont(bitmapFont, 1);
  setConsoleColour(15);
  moveCursor(1, 10);
  consoleWriteLine("Console row 10: ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789");
  for (;;) {
    while (!keyWaiting()) {
    }
    const uint8_t key = nextKey();
    if (key == 27) break;
    setFill(solidFill, key & 15);
    fillBar(0, 400, 639, 479);
  }
  closeGraphics();
  haltProgram(0);
}
