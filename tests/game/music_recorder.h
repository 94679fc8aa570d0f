// A music kit that plays nothing and records what the program asks of it. The
// game's test program links it in place of the real kit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/screen.h"

namespace musicRecorder {

struct Call {
  std::string what;  // "init", "choose", "volumes 255 255 255 255", "start 3 10000 0 4 DIDAZOV.AVI", "stop"
  int64_t micros;    // on the host's clock
};

// The device that the menu hands out.
inline constexpr int16_t chosenDevice = 3;

void reset();
const std::vector<Call>& calls();
// The calls' texts joined by ", ".
std::string log();

// What the screen showed when the device menu came up.
struct MenuScreen {
  bool consoleOnGraphics = false;
  platform::Rgb6 colourZero{};
};
const MenuScreen& menuScreen();

// An exit step that writes "music: " and the log on stderr, so a test can see
// from the outside what happened to the music before the program ended.
void reportAtExit();

}  // namespace musicRecorder
