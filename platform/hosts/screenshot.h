// F12: the picture as the player sees it, colour for colour and without the
// mouse cursor, as PROGRAM-YYYYMMDD-HHMMSS.png in the current folder.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "services/screen.h"

namespace platform {

// A second shot in the same second is PROGRAM-YYYYMMDD-HHMMSS-2.png, then -3
// and so on; no file is ever overwritten. Returns the name written, or writes
// one line on stderr and returns nothing.
std::optional<std::string> takeScreenshot(const IndexedScreen& screen, const std::string& program,
                                          std::time_t when);

}  // namespace platform
