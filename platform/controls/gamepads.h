// Game controllers for the SDL host: any pad that SDL's game-controller API
// knows, opened as it is plugged in and closed as it goes, its buttons and
// left stick turned into keys by PadPlayers.
#pragma once

#include <SDL.h>

#include <map>
#include <string>

#include "controls/pad_players.h"
#include "services/keyboard.h"

namespace platform {

class Gamepads {
 public:
  Gamepads() = default;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;
  ~Gamepads() { stop(); }

  // Starts SDL's game controllers, with the mappings of `mappingFile` (SDL's
  // own database format) added when it exists. The pads already plugged in
  // announce themselves as events.
  void start(const std::string& mappingFile);
  void stop();

  // Reads the pads and looks for new ones. SDL leaves that to us, so that
  // waiting for events needs no polling while no pad is plugged in.
  void update();
  bool any() const { return !open_.empty(); }
  void seat(const std::vector<int>& players) { players_.seat(players); }

  // Handles a pad's event; false for any other event.
  bool handle(const SDL_Event& event, KeyQueue& keys);

 private:
  bool started_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> open_;
  PadPlayers players_;
};

}  // namespace platform
