// zigwurm as its main runs it, options and all, with pads that a test plugs in and presses by
// lines on standard input (SDL's virtual joysticks live in the process that
// makes them):
//   plug                    a new pad; pads are numbered 1, 2 ... as plugged
//   unplug N
//   press N BUTTON          up, right, down, left, a, b, back or start
//   stick N x|y VALUE       the left stick, -32768 .. 32767
#include <SDL.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console.h"
#include "game.h"
#include "program.h"

namespace {

const std::map<std::string, SDL_GameControllerButton> buttons{
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},     {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN}, {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"a", SDL_CONTROLLER_BUTTON_A},            {"b", SDL_CONTROLLER_BUTTON_B},
    {"back", SDL_CONTROLLER_BUTTON_BACK},      {"start", SDL_CONTROLLER_BUTTON_START},
};

SDL_Joystick* plug() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "virtual pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  SDL_Joystick* pad = index < 0 ? nullptr : SDL_JoystickOpen(index);
  if (!pad) std::cerr << "pads demo: no pad: " << SDL_GetError() << "\n";
  return pad;
}

void unplug(SDL_Joystick* pad) {
  const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
  SDL_JoystickClose(pad);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

// SDL's joystick calls lock the joysticks, so this thread may make them while
// the host reads the events.
void drivePads() {
  std::vector<SDL_Joystick*> pads{nullptr};
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string what, name;
    size_t n = 0;
    words >> what >> n >> name;
    SDL_Joystick* pad = n > 0 && n < pads.size() ? pads[n] : nullptr;
    if (what == "plug") {
      pads.push_back(plug());
    } else if (what == "unplug" && pad) {
      unplug(pad);
      pads[n] = nullptr;
    } else if (what == "press" && pad && buttons.contains(name)) {
      SDL_JoystickSetVirtualButton(pad, buttons.at(name), SDL_PRESSED);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      SDL_JoystickSetVirtualButton(pad, buttons.at(name), SDL_RELEASED);
    } else if (what == "stick" && pad && (name == "x" || name == "y")) {
      int value = 0;
      words >> value;
      SDL_JoystickSetVirtualAxis(pad, name == "x" ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY,
                                 int16_t(value));
    } else {
      std::cerr << "pads demo: cannot do \"" << line << "\"\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before the platform, whose setup screen comes before it returns.
  std::thread(drivePads).detach();
  startPlatform("zigwurm", argc, argv);
  do zigwurmMain();
  while (nextRunChosen());
  haltProgram(0);
}
