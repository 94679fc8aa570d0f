/*
 * Plays scripted input against a virtual clock. Each input call stores an action under its time,
 * and a poll advances the clock and runs the actions that have fallen due on the program's Input.
 * Presents copy the changed pixels and palette aside, from which shown() rebuilds a picture.
 */
#include "hosts/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

void HeadlessHost::at(int64_t micros, std::function<void(Input&)> apply) {
  // A multimap puts a new entry after those with an equal key, which keeps inputs of the same time
  // in the order given.
  script_.emplace(micros, std::move(apply));
}

void HeadlessHost::key(int64_t micros, uint8_t code) {
  at(micros, [code](Input& in) { in.keys.push(PcKey{code, 0}); });
}

void HeadlessHost::extendedKey(int64_t micros, uint8_t scan) {
  at(micros, [scan](Input& in) { in.keys.push(PcKey{0, scan}); });
}

void HeadlessHost::physicalKey(int64_t micros, int usbUsage, KeyModifiers modifiers) {
  // The bindings are read on delivery, so a bindKeys call made after scripting but before that
  // poll still counts.
  at(micros, [this, usbUsage, modifiers](Input& in) { pressKey(in, bindings_, usbUsage, modifiers); });
}

void HeadlessHost::padPlugged(int64_t micros, int32_t pad) {
  at(micros, [this, pad](Input&) { pads_.plug(pad); });
}

void HeadlessHost::padUnplugged(int64_t micros, int32_t pad) {
  at(micros, [this, pad](Input&) { pads_.unplug(pad); });
}

void HeadlessHost::padButton(int64_t micros, int32_t pad, PadButton button) {
  at(micros, [this, pad, button](Input& in) { pads_.press(pad, button, in.keys); });
}

void HeadlessHost::padStick(int64_t micros, int32_t pad, PadAxis axis, int value) {
  at(micros, [this, pad, axis, value](Input& in) { pads_.moveStick(pad, axis, value, in.keys); });
}

void HeadlessHost::mouse(int64_t micros, int16_t x, int16_t y, uint8_t buttons) {
  at(micros, [=](Input& in) {
    in.mouse.x = x;
    in.mouse.y = y;
    in.mouse.setButtons(buttons);
  });
}

void HeadlessHost::closeWindowAt(int64_t micros) {
  at(micros, [](Input& in) { in.quit = true; });
}

void HeadlessHost::ctrlBreak(int64_t micros) {
  at(micros, [](Input& in) { in.breakPressed = true; });
}

bool HeadlessHost::openWindow() {
  windowOpen_ = windowAvailable_;
  return windowOpen_;
}

void HeadlessHost::pollInput(Input& input, int64_t restUntil, int) {
  ++polls_;
  now_ += pollCostMicros;
  if (restUntil > now_) {
    // Nothing to do until the next scripted input: skip straight to it.
    const int64_t next = script_.empty() ? restUntil : script_.begin()->first;
    // Never goes backwards nor past the next input: at 10 with a rest until 5000 and input at
    // 3000, the clock lands on 3000.
    now_ = std::max(now_, std::min(restUntil, next));
    if (script_.empty()) {
      // Idle time adds up over successive resting polls with an empty script; -1 means not idle,
      // and a poll without a rest or a delivered input resets it.
      if (idleSince_ < 0) idleSince_ = now_;
      if (now_ - idleSince_ > idleLimit_) {
        std::fputs("headless host: the program waits for input and none is scripted\n", stderr);
        std::abort();
      }
    }
  } else {
    idleSince_ = -1;
  }
  while (!script_.empty() && script_.begin()->first <= now_) {
    // Taken out of the script before it runs, so an action may script more input; if that is
    // already due, this same loop delivers it.
    auto apply = std::move(script_.begin()->second);
    script_.erase(script_.begin());
    apply(input);
    idleSince_ = -1;
  }
}

void HeadlessHost::present(IndexedScreen& screen, const CursorImage& cursor) {
  IndexedScreen::Changes changes = screen.takeChanges();
  // A new palette can alter every pixel's colour, so the whole screen replaces the list of areas.
  // Rect corners are inclusive, hence the - 1 here and the + 1 in the copy.
  if (changes.palette) {
    shownPalette_ = screen.palette();
    changes.areas.assign(1, Rect{0, 0, screenWidth - 1, screenHeight - 1});
  }
  for (const Rect& area : changes.areas)
    for (int y = area.y1; y <= area.y2; ++y)
      std::copy(screen.row(y) + area.x1, screen.row(y) + area.x2 + 1, &shownPixels_[y * screenWidth + area.x1]);
  lastCursor_ = cursor;
  ++presents_;
  lastPresentAt_ = now_;
}

IndexedScreen HeadlessHost::shown() const {
  IndexedScreen picture;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) picture.setPixel(x, y, shownPixels_[y * screenWidth + x]);
  for (int i = 0; i < 16; ++i) picture.setPaletteEntry(i, shownPalette_[i]);
  return picture;
}

bool HeadlessHost::sleepUntil(int64_t micros, int) {
  ++sleeps_;
  // Jumps the whole way even if scripted input falls due earlier; the next poll delivers that.
  now_ = std::max(now_, micros);
  return false;
}

}  // namespace platform
