// A small program on the real SDL2 host for the window tests: a test screen with
// every colour, both fonts and console text; each key typed is shown as a bar
// of the colour numbered by its code (mod 16); Escape ends with status 0.
#include "arena.h"
#include "console.h"
#include "graphics.h"
#include "program.h"
#include "test_screen.h"

int main() {
  startPlatform("platform demo");
  openGraphics(vgaDriver, vgaHighMode, "");
  useGraphicsConsole();
  drawTestScreen();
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
