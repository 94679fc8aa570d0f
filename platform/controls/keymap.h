// Physical keys to PC key codes, as a US PC keyboard gives them whatever the
// desktop's layout. Keys are named by their USB HID usage (which is also SDL's
// scancode numbering), so this table needs no SDL.
#pragma once

#include <cstdint>
#include <optional>

#include "services/keyboard.h"

namespace platform {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
  bool capsLock = false;
};

// The key the PC would queue, or nothing for keys that queue nothing
// (modifiers alone, Pause, keys the BIOS dropped).
std::optional<PcKey> translateKey(int usbUsage, KeyModifiers modifiers);

// Usages the hosts and tests name.
namespace usb {
inline constexpr int a = 4, z = 29, digit1 = 30, digit0 = 39, enter = 40, escape = 41,
                     backspace = 42, tab = 43, space = 44, minus = 45, equals = 46,
                     leftBracket = 47, rightBracket = 48, backslash = 49, semicolon = 51,
                     apostrophe = 52, grave = 53, comma = 54, period = 55, slash = 56,
                     capsLock = 57, f1 = 58, f10 = 67, f11 = 68, f12 = 69, printScreen = 70,
                     scrollLock = 71, pause = 72, insert = 73, home = 74, pageUp = 75,
                     deleteKey = 76, end = 77, pageDown = 78, right = 79, left = 80, down = 81,
                     up = 82, numLock = 83, keypadDivide = 84, keypadMultiply = 85,
                     keypadMinus = 86, keypadPlus = 87, keypadEnter = 88, keypad1 = 89,
                     keypad9 = 97, keypad0 = 98, keypadPeriod = 99, leftCtrl = 224,
                     rightGui = 231;
}  // namespace usb

}  // namespace platform
