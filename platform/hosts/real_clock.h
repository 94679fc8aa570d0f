// The machine's own steady clock, in microseconds from some fixed moment:
// what a window's waits and a network's time-outs are measured on, whatever
// clock the headless host keeps for the game.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

inline int64_t realMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace platform
