/*
 * Checks translateKey, which turns a USB usage and the modifiers held into the code and scan code
 * a PC keyboard gives. One table holds the cases: the players' keys, the cursor and function keys,
 * then the Control and Alt forms, with some keys that must give nothing. A single loop runs each
 * row through the function and compares both numbers, so a new case needs only a new row.
 */
#include <gtest/gtest.h>

#include "controls/keymap.h"

namespace {

using platform::KeyModifiers;
namespace usb = platform::usb;

// Filled by position, in the order Shift, Control, Alt, Num Lock, Caps Lock; the table's own
// {true, false, false, false, true} is thus Shift with Caps Lock.
constexpr KeyModifiers none{}, shift{true}, ctrl{false, true}, alt{false, false, true};
constexpr KeyModifiers numLock{false, false, false, true}, caps{false, false, false, false, true};

struct KeyCase {
  const char* name;
  int usage;
  KeyModifiers modifiers;
  // Code 0 marks an extended key, told apart by its scan code alone; -1 is this table's own mark
  // and is never compared with a real code.
  int code, scan;  // code -1: the key gives nothing
};

int letter(char c) { return usb::a + (c - 'a'); }
// USB numbers the digits 1 to 9 and then 0, so 0 cannot be reckoned from '1' and has its own
// constant.
int digit(char c) { return c == '0' ? usb::digit0 : usb::digit1 + (c - '1'); }
int function(int n) { return usb::f1 + n - 1; }
// Takes '0' to '9' and '.'; the digits 1 to 9 follow one another, so '8' is keypad1 + 7.
int keypad(char c) {
  return c == '0' ? usb::keypad0 : c == '.' ? usb::keypadPeriod : usb::keypad1 + (c - '1');
}

// Caps Lock and Shift cancel out on a letter, giving 'a'. Control takes a letter to its place in
// the alphabet, z to 26. Shifted function keys run on from one base: Shift with F4 is 87 and with
// F8 is 91, four further on. Keypad 8 has scan 72 (0x48) with or without Num Lock; only the code
// changes, from '8' to 0, while the main 8 shares the code '8' but has scan 0x09.
TEST(KeyMap, PhysicalKeysGiveThePcCodes) {
  const KeyCase cases[] = {
      // The players' keys.
      {"w", letter('w'), none, 'w', 0x11},
      {"W", letter('w'), shift, 'W', 0x11},
      {"caps a", letter('a'), caps, 'A', 0x1E},
      {"caps shift a", letter('a'), {true, false, false, false, true}, 'a', 0x1E},
      {"s", letter('s'), none, 's', 0x1F},
      {"d", letter('d'), none, 'd', 0x20},
      {"[", usb::leftBracket, none, '[', 0x1A},
      {"{", usb::leftBracket, shift, '{', 0x1A},
      {";", usb::semicolon, none, ';', 0x27},
      {":", usb::semicolon, shift, ':', 0x27},
      {"'", usb::apostrophe, none, '\'', 0x28},
      {"\"", usb::apostrophe, shift, '"', 0x28},
      {"Enter", usb::enter, none, 13, 0x1C},
      {"keypad Enter", usb::keypadEnter, none, 13, 0x1C},
      {"Escape", usb::escape, none, 27, 0x01},
      {"8", digit('8'), none, '8', 0x09},
      {"4", digit('4'), none, '4', 0x05},
      {"5", digit('5'), none, '5', 0x06},
      {"6", digit('6'), none, '6', 0x07},
      {"1", digit('1'), none, '1', 0x02},
      {"0", digit('0'), none, '0', 0x0B},
      {"shift 8", digit('8'), shift, '*', 0x09},
      {"keypad 8 num lock", keypad('8'), numLock, '8', 0x48},
      {"keypad 5 num lock", keypad('5'), numLock, '5', 0x4C},
      {"keypad 4 num lock", keypad('4'), numLock, '4', 0x4B},
      {"keypad 6 num lock", keypad('6'), numLock, '6', 0x4D},
      {"keypad 8 no num lock", keypad('8'), none, 0, 72},
      {"keypad 5 no num lock", keypad('5'), none, -1, 0},
      {"keypad . no num lock", keypad('.'), none, 0, 83},
      // Cursor keys and the second codes that steer players 1 and 2.
      {"Up", usb::up, none, 0, 72},
      {"Left", usb::left, none, 0, 75},
      {"Right", usb::right, none, 0, 77},
      {"Down", usb::down, none, 0, 80},
      {"shift Up", usb::up, shift, 0, 72},
      {"F1", function(1), none, 0, 59},
      {"F7", function(7), none, 0, 65},
      {"F10", function(10), none, 0, 68},
      {"Delete", usb::deleteKey, none, 0, 83},
      {"Insert", usb::insert, none, 0, 82},
      {"Home", usb::home, none, 0, 71},
      {"End", usb::end, none, 0, 79},
      {"Page Up", usb::pageUp, none, 0, 73},
      {"Page Down", usb::pageDown, none, 0, 81},
      {"shift F4", function(4), shift, 0, 87},
      {"shift F8", function(8), shift, 0, 91},
      {"ctrl F4", function(4), ctrl, 0, 97},
      {"ctrl F7", function(7), ctrl, 0, 100},
      {"alt F1", function(1), alt, 0, 104},
      {"ctrl Left", usb::left, ctrl, 0, 115},
      {"ctrl Right", usb::right, ctrl, 0, 116},
      {"ctrl Home", usb::home, ctrl, 0, 119},
      {"ctrl End", usb::end, ctrl, 0, 117},
      {"ctrl Page Up", usb::pageUp, ctrl, 0, 132},
      {"ctrl keypad 4", keypad('4'), ctrl, 0, 115},
      // Control and Alt variants.
      {"ctrl a", letter('a'), ctrl, 1, 0x1E},
      {"ctrl z", letter('z'), ctrl, 26, 0x2C},
      {"ctrl Enter", usb::enter, ctrl, 10, 0x1C},
      {"ctrl [", usb::leftBracket, ctrl, 27, 0x1A},
      {"ctrl 2", digit('2'), ctrl, 0, 3},
      {"ctrl 8", digit('8'), ctrl, -1, 0},
      {"ctrl ;", usb::semicolon, ctrl, -1, 0},
      {"alt w", letter('w'), alt, 0, 0x11},
      {"alt 1", digit('1'), alt, 0, 120},
      {"alt 0", digit('0'), alt, 0, 129},
      {"alt Escape", usb::escape, alt, -1, 0},
      {"shift Tab", usb::tab, shift, 0, 15},
      {"Backspace", usb::backspace, none, 8, 0x0E},
      {"Space", usb::space, none, ' ', 0x39},
      {"F11 (not on the PC's keyboard call)", function(11), none, -1, 0},
      {"Pause", usb::pause, none, -1, 0},
      {"Caps Lock", usb::capsLock, none, -1, 0},
  };
  for (const KeyCase& c : cases) {
    const auto key = platform::translateKey(c.usage, c.modifiers);
    // Rows that expect nothing end here, because there is no key to compare.
    if (c.code < 0) {
      EXPECT_FALSE(key.has_value()) << c.name;
      continue;
    }
    // A missing key stops the whole test, leaving later rows unrun, as reading it below would be
    // undefined.
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(key->code, c.code) << c.name;
    EXPECT_EQ(key->scan, c.scan) << c.name;
  }
}

}  // namespace
