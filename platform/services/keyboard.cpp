/*
 * Keeps keys first in, first out. Call take only while waiting() is true; an entry {0, 72} comes
 * out as 0, then 72.
 */
#include "services/keyboard.h"

namespace platform {

void KeyQueue::push(PcKey key) {
  if (keys_.size() < capacity) keys_.push_back(key);
}

uint8_t KeyQueue::take() {
  if (pendingScan_ >= 0) {
    const auto scan = static_cast<uint8_t>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  const PcKey key = keys_.front();
  keys_.pop_front();
  if (key.code == 0) pendingScan_ = key.scan;
  return key.code;
}

void KeyQueue::clear() {
  keys_.clear();
  pendingScan_ = -1;
}

}  // namespace platform
