// The sound outputs the system lists, the music menu's 1 to 9.
#pragma once

#include <string>
#include <vector>

namespace platform {

// In the system's order, nine at most: none when there is no sound system.
std::vector<std::string> soundDeviceNames();

}  // namespace platform
