#include <string>

#include "arena.h"
#include "console.h"
#include "game.h"
#include "graphics.h"
#include "play.h"

namespace {

// Player p's block of the status bar starts 160 pixels after player p - 1's.
int16_t blockLeft(int16_t player) { return 8 + 160 * (player - 1); }
int16_t numbersLeft(int16_t player) { return blockLeft(player) + 96; }

}  // namespace

void drawLevelScreen() {
  clearScreen();
  setPaletteRgb(2, 0, 255, 255);
  setPaletteRgb(3, 0, 230, 230);
  moveCursor(1, 1);
  drawBorder(borderColour);
  // A band of colour 3 over the inner three pixels of the border ring.
  setFill(solidFill, 3);
  fillBar(5, 37, 634, 474);
  setFill(solidFill, 0);
  fillBar(8, 40, 631, 471);
  setFont(bitmapFont, 1);
  for (int16_t p = 1; p <= maxPlayers; ++p) {
    setColour(wormColour(p));
    drawText(blockLeft(p), 0, "P" + std::to_string(p) + ". Score:");
    drawText(blockLeft(p) + 32, 8, "Lives:");
  }
  drawStatusNumbers();
  game.starts = readLevelFile(game.level, true);
}

void drawStatusNumbers() {
  setFont(bitmapFont, 1);
  // The boxes clear four characters: a fifth is drawn over what is there.
  setFill(solidFill, 0);
  for (int16_t p = 1; p <= maxPlayers; ++p) fillBar(numbersLeft(p), 0, numbersLeft(p) + 32, 16);
  for (int16_t p = 1; p <= maxPlayers; ++p) {
    setColour(wormColour(p));
    drawText(numbersLeft(p), 0, std::to_string(game.worms[p].score));
    drawText(numbersLeft(p), 8, std::to_string(game.worms[p].lives));
  }
}
