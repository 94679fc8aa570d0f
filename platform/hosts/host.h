// What a program's world is made of: a window (or none), input, a clock.
// Two implementations: the SDL2 host for play, the headless host for tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "services/keyboard.h"
#include "services/screen.h"

namespace platform {

class KeyBindings;

struct MouseState {
  int16_t x = 0, y = 0;  // pixels of the 640 x 480 screen
  uint8_t buttons = 0;   // bit 0 left, bit 1 right
  // Buttons pressed since the driver last reported them, so that a press
  // released before the program looked (a fast click, a tap) is still seen,
  // and where the first of them happened, which the pointer may have left.
  uint8_t pressed = 0;
  int16_t pressX = 0, pressY = 0;

  // Called after the pointer has moved to where the buttons changed.
  void setButtons(uint8_t now) {
    const uint8_t newlyPressed = now & ~buttons;
    if (newlyPressed != 0 && pressed == 0) {
      pressX = x;
      pressY = y;
    }
    pressed |= newlyPressed;
    buttons = now;
  }
};

// The mouse driver's graphics cursor: drawn over the picture by the host, never
// into the screen.
struct CursorImage {
  bool visible = false;
  int16_t hotX = 0, hotY = 0;
  std::array<uint16_t, 16> screenMask{}, cursorMask{};
};

// Everything the host hands to the program.
struct Input {
  KeyQueue keys;
  MouseState mouse;
  bool quit = false;          // the window was closed
  bool breakPressed = false;  // Ctrl-Break
  bool screenshotWanted = false;  // F12
};

class Host {
 public:
  virtual ~Host() = default;

  // False when no window can be had.
  virtual bool openWindow() = 0;
  virtual void closeWindow() = 0;

  // Moves pending input into `input`. When `restUntil` (a time of nowMicros) is
  // in the future the program has nothing to do: the host may sleep until then
  // or until input arrives or `wake` (the source's, or -1) can be read.
  virtual void pollInput(Input& input, int64_t restUntil, int wake) = 0;
  // Shows the screen's changes and the cursor.
  virtual void present(IndexedScreen& screen, const CursorImage& cursor) = 0;
  // Whether present has something to show that the screen does not record
  // (the cursor moved, the window was exposed).
  virtual bool needsPresent() const { return false; }

  virtual int64_t nowMicros() = 0;
  // Sleeps until `micros`, or less once input arrives or `wake` can be read;
  // the caller then polls and sleeps on. True when `wake` alone ended the
  // sleep: what came is the source's, and the host has nothing new.
  virtual bool sleepUntil(int64_t micros, int wake) = 0;

  // A line for the player, such as the file F12 wrote: a host with a window
  // may show it a while.
  virtual void showNotice(const std::string& /*line*/) {}
  // An error that ends the program before it has a window, or while it shows
  // nothing: a host on a desktop shows it in a box.
  virtual void showError(const std::string& /*line*/) {}
  // The players that pads steer, in the order pads came (PadPlayers::seat).
  virtual void seatPads(const std::vector<int>& /*players*/) {}
  // Which physical keys type which steering codes from now on.
  virtual void bindKeys(const KeyBindings& /*keys*/) {}
};

}  // namespace platform
