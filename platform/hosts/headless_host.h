// A host without a window, for tests and benchmarks: a virtual clock that jumps
// over waits and rests, and input scripted at virtual times.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "hosts/host.h"
#include "controls/key_bindings.h"
#include "controls/pad_players.h"

namespace platform {

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(bool windowAvailable = true) : windowAvailable_(windowAvailable) {}

  // Input scripted at a virtual time in microseconds; delivered at the first
  // poll at or after it, in time order (same time: the order given).
  void at(int64_t micros, std::function<void(Input&)> apply);
  void key(int64_t micros, uint8_t code);                // a plain character code
  void extendedKey(int64_t micros, uint8_t scan);        // 0, then the scan code
  // A key of the keyboard, through the key bindings as in the SDL host.
  void physicalKey(int64_t micros, int usbUsage, KeyModifiers modifiers = {});
  void padPlugged(int64_t micros, int32_t pad);
  void padUnplugged(int64_t micros, int32_t pad);
  void padButton(int64_t micros, int32_t pad, PadButton button);
  void padStick(int64_t micros, int32_t pad, PadAxis axis, int value);
  void mouse(int64_t micros, int16_t x, int16_t y, uint8_t buttons);
  void closeWindowAt(int64_t micros);
  void ctrlBreak(int64_t micros);

  // How long the program may wait for input that is not scripted before the
  // host gives up (aborts), in virtual microseconds.
  void setIdleLimit(int64_t micros) { idleLimit_ = micros; }
  void bindKeys(const KeyBindings& keys) override { bindings_ = keys; }

  int presents() const { return presents_; }
  int64_t lastPresentAt() const { return lastPresentAt_; }
  int sleeps() const { return sleeps_; }
  int polls() const { return polls_; }
  bool windowOpen() const { return windowOpen_; }
  const CursorImage& lastCursor() const { return lastCursor_; }
  // What a window would show: each present's changed areas of the screen it
  // was given, all of it for a new palette.
  IndexedScreen shown() const;

  bool openWindow() override;
  void closeWindow() override { windowOpen_ = false; }
  // Rests and sleeps jump the virtual clock, whatever `wake` says: what a
  // source is sent in real time waits for the next poll, and a run without
  // one plays the same every time.
  void pollInput(Input& input, int64_t restUntil, int wake) override;
  void present(IndexedScreen& screen, const CursorImage& cursor) override;
  int64_t nowMicros() override { return now_; }
  bool sleepUntil(int64_t micros, int wake) override;
  void seatPads(const std::vector<int>& players) override { pads_.seat(players); }

 private:
  // What one poll costs on the virtual clock, so busy loops see time pass.
  static constexpr int64_t pollCostMicros = 10;

  bool windowAvailable_;
  bool windowOpen_ = false;
  int64_t now_ = 0;
  int64_t idleSince_ = -1;
  int64_t idleLimit_ = 600'000'000;
  std::multimap<int64_t, std::function<void(Input&)>> script_;
  KeyBindings bindings_;
  PadPlayers pads_;
  int presents_ = 0;
  int64_t lastPresentAt_ = -1;
  int sleeps_ = 0, polls_ = 0;
  CursorImage lastCursor_;
  // Kept as bare pixels, which a present copies a row at a time.
  std::array<uint8_t, screenWidth * screenHeight> shownPixels_{};
  std::array<Rgb6, 16> shownPalette_ = standardPalette;
};

}  // namespace platform
