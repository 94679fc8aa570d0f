// What the platform sees of the module player kit beyond the calls of the
// programs (music.h): where its music goes.
#pragma once

namespace platform {

// Nowhere (silent output, or nothing plays), to a device that plays it, or
// to a device that holds it where it is, as for a paused game.
enum class MusicOutput { none, playing, held };
MusicOutput musicOutput();

}  // namespace platform
