// Start-up and the title screen: the entry of the game program.
#include <array>
#include <string>

#include "console.h"
#include "game.h"
#include "graphics.h"
#include "music.h"
#include "rules.h"

bool quitRequested;
int16_t musicDevice;
std::string moduleName;
int16_t mixRate, slideOption, endMode;

namespace {

constexpr std::string_view kitCredit = "Music: module player kit over libopenmpt, by the zigwurm developers.";
constexpr std::string_view titleCredit = "Remade in C++ with SDL2";

// The title screen's key chart and prompt, written from row 15 down. Row 17
// holds a line of 63 columns; its words are ours.
constexpr std::string_view titleIntro[] = {
    "Version 1.0",
    "",
    "Eat the numbers 1 to 9 in turn; each one makes the worm longer.",
    "",
};
constexpr std::array<std::string_view, 3> keyChart = {
    "   W        [         UP        8",
    "  A D      ; ENT  LEFT  RIGHT  4 6",
    "   S        '        DOWN       5",
};
constexpr std::string_view titlePrompt[] = {
    "",
    "Please type the number of players or press ESC to exit.",
};

ExitStep previousExitStep;

// Whatever ends the program, the music must not play on.
void stopMusicOnExit() {
  exitProc = previousExitStep;
  musicStop();
}

int16_t halfWidthOf(std::string_view text) { return int16_t(textWidthOf(text) / 2); }

}  // namespace

void zigwurmMain() {
  consoleWriteLine(kitCredit);
  waitMs(1000);
  openGraphics(vgaDriver, vgaHighMode, "");
  useGraphicsConsole();
  setPaletteRgb(0, 0, 0, 150);
  seedRandom();
  setConsoleColour(15);
  quitRequested = false;
  // From the kit's first use on, every way out stops the music.
  previousExitStep = exitProc;
  exitProc = stopMusicOnExit;
  musicInit();
  musicChooseDevice(musicDevice);
  moduleName = "DIDAZOV.AVI";
  mixRate = 10000;
  slideOption = 0;
  endMode = 4;
  musicSetVolumes(255, 255, 255, 255);
  runGames();
  closeGraphics();
}

int16_t showTitle() {
  clearScreen();
  setBackgroundColour(1);

  setColour(12);
  setFont(bitmapFont, 20);
  drawText(int16_t(320 - halfWidthOf("2")), 20, "2");

  setColour(14);
  setFont(strokedSansFont, 7);
  drawText(int16_t(320 - halfWidthOf("ZIGWURM")), 50, "ZIGWURM");

  setConsoleColour(15);
  moveCursor(1, 15);

  setFont(bitmapFont, 2);
  const int16_t creditX = int16_t(320 - halfWidthOf(titleCredit));
  setColour(4);
  drawText(int16_t(creditX + 2), 182, titleCredit);
  setColour(13);
  drawText(creditX, 180, titleCredit);

  for (const std::string_view line : titleIntro) consoleWriteLine(line);
  for (const std::string& line : steeringKeyChart(keyChart)) consoleWriteLine(line);
  for (const std::string_view line : titlePrompt) consoleWriteLine(line);

  for (;;) {
    while (!keyWaiting()) {
    }
    const uint8_t key = nextKey();
    if (key == escapeCode) {
      quitRequested = true;
      return 0;
    }
    if (key >= '1' && key <= '4') return int16_t(key - '0');
  }
}
