/*
 * Gives the character and scan code a PC keyboard would have queued for a USB key and its
 * modifiers. translateKey() works out letters, digits and function keys from their place in a run
 * of usages, sends the keypad through Num Lock to characters or cursor keys, and looks the others
 * up in tables. An empty result means that nothing is queued.
 */
#include "controls/keymap.h"

#include <array>

namespace platform {
namespace {

// A key of the main block: its scan code and the character codes it gives plain,
// with Shift and with Ctrl (0 where the BIOS queued nothing).
struct MainKey {
  int usage;
  uint8_t scan, plain, shifted, control;
};

constexpr std::array<MainKey, 21> mainKeys{{
    {usb::enter, 0x1C, 13, 13, 10},
    {usb::escape, 0x01, 27, 27, 27},
    {usb::backspace, 0x0E, 8, 8, 127},
    {usb::tab, 0x0F, 9, 0, 0},
    {usb::space, 0x39, ' ', ' ', ' '},
    {usb::minus, 0x0C, '-', '_', 31},
    {usb::equals, 0x0D, '=', '+', 0},
    {usb::leftBracket, 0x1A, '[', '{', 27},
    {usb::rightBracket, 0x1B, ']', '}', 29},
    {usb::backslash, 0x2B, '\\', '|', 28},
    {usb::semicolon, 0x27, ';', ':', 0},
    {usb::apostrophe, 0x28, '\'', '"', 0},
    {usb::grave, 0x29, '`', '~', 0},
    {usb::comma, 0x33, ',', '<', 0},
    {usb::period, 0x34, '.', '>', 0},
    {usb::slash, 0x35, '/', '?', 0},
    {usb::keypadDivide, 0x35, '/', '/', 0},
    {usb::keypadMultiply, 0x37, '*', '*', 0},
    {usb::keypadMinus, 0x4A, '-', '-', 0},
    {usb::keypadPlus, 0x4E, '+', '+', 0},
    {usb::keypadEnter, 0x1C, 13, 13, 10},
}};

// Scan codes of the letters a..z.
constexpr std::array<uint8_t, 26> letterScans{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,
                                              0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31,
                                              0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16,
                                              0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The cursor block: plain scan code, and the second code with Ctrl (0: none).
struct CursorKey {
  int usage;
  uint8_t scan, control;
};
constexpr std::array<CursorKey, 10> cursorKeys{{
    {usb::insert, 82, 0},
    {usb::home, 71, 119},
    {usb::pageUp, 73, 132},
    {usb::deleteKey, 83, 0},
    {usb::end, 79, 117},
    {usb::pageDown, 81, 118},
    {usb::right, 77, 116},
    {usb::left, 75, 115},
    {usb::down, 80, 0},
    {usb::up, 72, 0},
}};

// Keypad 1..9, 0 and period without Num Lock act as these cursor keys (5: none).
constexpr std::array<int, 11> keypadAsCursor{usb::end,    usb::down,  usb::pageDown,
                                             usb::left,   0,          usb::right,
                                             usb::home,   usb::up,    usb::pageUp,
                                             usb::insert, usb::deleteKey};
// Indexed, like the tables on either side of it, by the usage's distance from keypad 1, so the
// three must keep the same order.
constexpr char keypadChars[] = "1234567890.";
// The scan codes are those of the matching cursor keys, 0x4B or 75 for both 4 and left, so Num
// Lock changes only the character.
constexpr std::array<uint8_t, 11> keypadScans{0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D,
                                              0x47, 0x48, 0x49, 0x52, 0x53};

// Character 0 marks a key that is told by its scan code alone.
constexpr PcKey extended(uint8_t scan) { return PcKey{0, scan}; }

// Empty both for a usage that is no cursor key and for a combination that gives nothing, such as
// Ctrl with up. Shift makes no difference here.
std::optional<PcKey> cursorKey(int usage, const KeyModifiers& m) {
  for (const CursorKey& key : cursorKeys) {
    if (key.usage != usage) continue;
    if (m.alt) return std::nullopt;
    if (m.ctrl) return key.control ? std::optional(extended(key.control)) : std::nullopt;
    return extended(key.scan);
  }
  return std::nullopt;
}

}  // namespace

// When several modifiers are held, Alt is decided before Ctrl and Ctrl before Shift.
std::optional<PcKey> translateKey(int usage, KeyModifiers m) {
  if (usage >= usb::a && usage <= usb::z) {
    const int i = usage - usb::a;
    const uint8_t scan = letterScans[i];
    if (m.alt) return extended(scan);
    // Ctrl with the letters gives 1 to 26, so Ctrl+C is 3 with scan code 0x2E.
    if (m.ctrl) return PcKey{static_cast<uint8_t>(i + 1), scan};
    // Shift and Caps Lock cancel each other out, and only letters heed Caps Lock.
    const bool upper = m.shift != m.capsLock;
    return PcKey{static_cast<uint8_t>((upper ? 'A' : 'a') + i), scan};
  }
  if (usage >= usb::digit1 && usage <= usb::digit0) {
    const int i = usage - usb::digit1;  // 0 for "1" .. 9 for "0"
    // The digits' scan codes run on from 0x02 for "1" to 0x0B for "0".
    const uint8_t scan = static_cast<uint8_t>(0x02 + i);
    if (m.alt) return extended(static_cast<uint8_t>(120 + i));
    if (m.ctrl) {
      if (i == 1) return extended(3);  // Ctrl+2 gives the NUL character
      // This is the "6" key, as the index is one less than the digit.
      if (i == 5) return PcKey{30, scan};
      return std::nullopt;
    }
    return PcKey{static_cast<uint8_t>(m.shift ? "!@#$%^&*()"[i] : "1234567890"[i]), scan};
  }
  if (usage >= usb::f1 && usage <= usb::f10) {
    // Each modifier has a run of ten codes: F3 gives 61 plain, 86 with Shift, 96 with Ctrl and 106
    // with Alt.
    const int i = usage - usb::f1;
    if (m.alt) return extended(static_cast<uint8_t>(104 + i));
    if (m.ctrl) return extended(static_cast<uint8_t>(94 + i));
    if (m.shift) return extended(static_cast<uint8_t>(84 + i));
    return extended(static_cast<uint8_t>(59 + i));
  }
  if (usage >= usb::keypad1 && usage <= usb::keypadPeriod) {
    const int i = usage - usb::keypad1;
    // Shift reverses Num Lock for as long as it is held. Ctrl or Alt makes the key a cursor key
    // even with Num Lock on: Ctrl with 4 gives 115, as Ctrl with left does, and Alt gives nothing.
    if (m.numLock != m.shift && !m.ctrl && !m.alt) {
      return PcKey{static_cast<uint8_t>(keypadChars[i]), keypadScans[i]};
    }
    if (keypadAsCursor[i] == 0) return std::nullopt;
    return cursorKey(keypadAsCursor[i], m);
  }
  // A cursor key that gives nothing goes on to the search below, finds no entry there and still
  // ends empty.
  if (auto key = cursorKey(usage, m)) return key;
  for (const MainKey& key : mainKeys) {
    if (key.usage != usage) continue;
    if (m.alt) {
      // These two carry on the run that Alt and the digits begin, 120 for "1" to 129 for "0".
      if (usage == usb::minus) return extended(130);
      if (usage == usb::equals) return extended(131);
      if (usage == usb::space) return PcKey{' ', key.scan};
      return std::nullopt;
    }
    if (m.ctrl) return key.control ? std::optional(PcKey{key.control, key.scan}) : std::nullopt;
    if (m.shift) {
      // Caught before the table is read, whose 0 for a shifted Tab would otherwise be queued with
      // Tab's plain scan code.
      if (usage == usb::tab) return extended(15);
      return PcKey{key.shifted, key.scan};
    }
    return PcKey{key.plain, key.scan};
  }
  return std::nullopt;
}

}  // namespace platform
