#include "controls/gamepads.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "run/named_file.h"

namespace platform {
namespace {

std::optional<PadButton> padButton(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::up;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::right;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::left;
    case SDL_CONTROLLER_BUTTON_A: return PadButton::a;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::b;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::back;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::start;
    default: return std::nullopt;
  }
}

// Many times the community's list of every pad known.
constexpr size_t largestMappingFile = size_t{16} << 20;

}  // namespace

void Gamepads::start(const std::string& mappingFile) {
  // Left to SDL, the pads would be read every millisecond of a wait, and an
  // idle program would cost a few per cent of a core.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  if (started_ || SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
  // Mappings added once the controllers have started would not make the pads
  // already plugged in into controllers.
  // SDL would read a folder as a file of endless size, and wait on a FIFO.
  const NamedFileBytes mappings = mappingFile.empty() ? NamedFileBytes{std::nullopt, ENOENT}
                                                      : readNamedFile(mappingFile, largestMappingFile);
  if (!mappings.bytes && mappings.error != ENOENT)
    std::fprintf(stderr, "%s: %s\n", mappingFile.c_str(), namedFileProblem(mappings.error, largestMappingFile).c_str());
  else if (mappings.bytes &&
           SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(mappings.bytes->data(), int(mappings.bytes->size())), 1) < 0)
    std::fprintf(stderr, "%s: %s\n", mappingFile.c_str(), SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return;
  }
  started_ = true;
}

void Gamepads::stop() {
  if (!started_) return;
  for (const auto& [id, controller] : open_) {
    players_.unplug(id);
    SDL_GameControllerClose(controller);
  }
  open_.clear();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  started_ = false;
}

void Gamepads::update() {
  if (started_) SDL_JoystickUpdate();
}

bool Gamepads::handle(const SDL_Event& event, KeyQueue& keys) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // `which` is a device index here, an instance id in every other event.
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (!controller) return true;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (open_.contains(id)) {
        SDL_GameControllerClose(controller);  // announced twice: keep the first
        return true;
      }
      open_[id] = controller;
      players_.plug(id);
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto it = open_.find(event.cdevice.which);
      if (it == open_.end()) return true;
      players_.unplug(it->first);
      SDL_GameControllerClose(it->second);
      open_.erase(it);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      if (auto button = padButton(event.cbutton.button)) players_.press(event.cbutton.which, *button, keys);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        players_.moveStick(event.caxis.which, PadAxis::x, event.caxis.value, keys);
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        players_.moveStick(event.caxis.which, PadAxis::y, event.caxis.value, keys);
      return true;
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEREMAPPED:
      return true;
    default:
      return false;
  }
}

}  // namespace platform
