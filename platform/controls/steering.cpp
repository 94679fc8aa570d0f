/*
 * Compares a key with each player's four steering codes and notes the direction that matches, so
 * one key may steer several players at once.
 */
#include "controls/steering.h"

namespace platform {

Steering steeringOf(PcKey key) {
  Steering s;
  const auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + ('a' - 'A')) : c; };
  // An extended key counts by its scan code, folded like a letter: 0x41 becomes 'a'.
  const uint8_t last = lower(key.code == 0 ? key.scan : key.code);
  for (int p = 0; p < steeringPlayers; ++p) {
    for (int d = 0; d < 4; ++d) {
      const PcKey k = steeringCodes[size_t(p)][size_t(d)];
      const bool steers = p == 3   ? key.code != 0 && key.code == k.code
                          : p == 2 ? key.code == 0 && key.scan == k.scan
                                   : last == k.code;
      if (steers) s.direction[size_t(p)] = int16_t(d + 1);
    }
  }
  return s;
}

}  // namespace platform
