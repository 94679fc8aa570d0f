// The game's random numbers: a generator whose sequence the standard fixes,
// so that the same seed draws the same numbers with any standard library on
// any machine (the library's own distributions differ).
#pragma once

#include <cstdint>
#include <random>

namespace platform {

// A number from 0 to n - 1, every one as likely.
inline int16_t numberBelow(std::mt19937& random, int16_t n) {
  const uint64_t range = static_cast<uint64_t>(n), outcomes = uint64_t{1} << 32;
  // The largest multiple of n that the generator's 32 bits reach; draws past
  // it would favour the small numbers, and are drawn again.
  const uint64_t fair = outcomes - outcomes % range;
  for (;;) {
    const uint64_t draw = random();
    if (draw < fair) return static_cast<int16_t>(draw % range);
  }
}

}  // namespace platform
