/*
 * Starts SDL's audio subsystem and collects the names of its output devices, passing over a device
 * that has no name.
 */
#include "services/sound_devices.h"

#include <SDL.h>

#include <algorithm>

namespace platform {
namespace {

constexpr size_t mostDevices = 9;  // chosen with one digit

}  // namespace

std::vector<std::string> soundDeviceNames() {
  std::vector<std::string> names;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
  // SDL answers -1 when it cannot list the devices, which counts as none here.
  const int count = std::max(0, SDL_GetNumAudioDevices(0));
  for (int i = 0; i < count && names.size() < mostDevices; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
  return names;
}

}  // namespace platform
