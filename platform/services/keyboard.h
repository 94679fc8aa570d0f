// The PC keyboard buffer: what the BIOS queue held, one entry per key press.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <deque>

namespace platform {

// A key as the PC delivered it: a character code, or 0 and a scan code.
struct PcKey {
  uint8_t code;
  uint8_t scan;
  bool operator==(const PcKey&) const = default;
};

class KeyQueue {
 public:
  // Like the BIOS buffer, full at 15 keys; further keys are lost.
  static constexpr size_t capacity = 15;

  void push(PcKey key);
  // A key, or the second code of an extended key, is waiting.
  bool waiting() const { return pendingScan_ >= 0 || !keys_.empty(); }
  // Next code: an extended key gives 0 now and its scan code on the next call.
  uint8_t take();
  // A key of this code waits, among others.
  bool holds(uint8_t code) const {
    return std::any_of(keys_.begin(), keys_.end(), [code](const PcKey& k) { return k.code == code; });
  }
  // Takes the keys that `which` picks out, wherever they wait; true if there
  // was one. The second code of a key half taken stays.
  template <typename Pick>
  bool takeOut(Pick which) {
    return std::erase_if(keys_, which) > 0;
  }
  void clear();

 private:
  std::deque<PcKey> keys_;
  int pendingScan_ = -1;
};

}  // namespace platform
