/*
 * Checks what a table of steering keys does to a key press on its way into the queue. The default
 * table must give the same as translateKey for every usage below 256 under every mix of modifiers,
 * which ties these bindings to the plain keymap. Tables with moved or swapped keys are then built
 * from the defaults and asked for single keys, and pressKey is run on an Input to see what reaches
 * its queue and its screenshot flag.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "controls/key_bindings.h"
#include "controls/keymap.h"

namespace {

using platform::KeyBindings;
using platform::KeyModifiers;
using platform::PcKey;
namespace usb = platform::usb;

// The fields are filled by position: Shift, Control, Alt, Num Lock, Caps Lock. Reordering them in
// KeyModifiers would silently change what these constants mean.
constexpr KeyModifiers none{}, shift{true}, numLock{false, false, false, true};

int letter(char c) { return usb::a + (c - 'a'); }
// Holds for 1 to 9 only: keypad(8) is keypad1 + 7, while the keypad's 0 comes after its 9 in the
// USB table.
int keypad(int n) { return usb::keypad1 + n - 1; }
constexpr int rightShift = 229;  // SDL's scancode, a USB usage

// Two empty results are the same and an empty one never equals a key. Once both are known to agree
// on having a value, testing a alone is enough before either is read.
bool same(std::optional<PcKey> a, std::optional<PcKey> b) {
  return a.has_value() == b.has_value() && (!a || (a->code == b->code && a->scan == b->scan));
}

TEST(KeyBindings, UnmovedKeysGiveWhatThePcGaveForEveryKeyAndModifier) {
  const KeyBindings bindings;
  for (int usage = 0; usage < 256; ++usage)
    for (int bits = 0; bits < 32; ++bits) {
      // One bit for each modifier, so 32 values cover every mix: bits 9 is 1 + 8, Shift with Num
      // Lock.
      const KeyModifiers m{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
      EXPECT_TRUE(same(bindings.translate(usage, m), platform::translateKey(usage, m)))
          << "usage " << usage << " modifiers " << bits;
    }
}

// Player (1..4), direction (1 up, 2 right, 3 down, 4 left), the key it moves to.
struct Move {
  int player, direction, usage;
};

KeyBindings moved(const std::vector<Move>& moves) {
  platform::SteeringTable<int> keys = platform::defaultSteeringKeys;
  // Players and directions count from 1 and the table from 0: {2, 2, rightShift} writes
  // keys[1][1]. Slots not named keep their default key.
  for (const Move& m : moves) keys[m.player - 1][m.direction - 1] = m.usage;
  return KeyBindings(keys);
}

// A moved key gives the code and scan of the slot it now fills, not its own: with A and W swapped,
// W gives 'a' and 0x1E. Shift does not turn a moved key's 'w' into 'W'.
TEST(KeyBindings, AMovedKeyQueuesItsSteeringCodeAndTheKeyItLeftQueuesNothing) {
  const struct {
    const char* name;
    std::vector<Move> moves;
    int usage;
    KeyModifiers modifiers;
    int code, scan;  // code -1: nothing
  } cases[] = {
      {"I as player 1's up", {{1, 1, letter('i')}}, letter('i'), none, 'w', 0x11},
      {"with Shift still w", {{1, 1, letter('i')}}, letter('i'), shift, 'w', 0x11},
      {"W left empty", {{1, 1, letter('i')}}, letter('w'), none, -1, 0},
      {"W with Shift left empty too", {{1, 1, letter('i')}}, letter('w'), shift, -1, 0},
      {"the other keys stay", {{1, 1, letter('i')}}, letter('d'), none, 'd', 0x20},
      {"swapped: W is left", {{1, 1, letter('a')}, {1, 4, letter('w')}}, letter('w'), none, 'a', 0x1E},
      {"swapped: A is up", {{1, 1, letter('a')}, {1, 4, letter('w')}}, letter('a'), none, 'w', 0x11},
      {"keypad 8 as player 3's up", {{3, 1, keypad(8)}}, keypad(8), numLock, 0, 72},
      {"the up arrow left empty", {{3, 1, keypad(8)}}, usb::up, none, -1, 0},
      {"Right Shift as player 2's right", {{2, 2, rightShift}}, rightShift, none, 13, 0x1C},
      {"Enter left empty", {{2, 2, rightShift}}, usb::enter, none, -1, 0},
      {"the keypad's Enter still Enter", {{2, 2, rightShift}}, usb::keypadEnter, none, 13, 0x1C},
      {"player 4's up to I", {{4, 1, letter('i')}}, letter('i'), none, '8', 0x48},
      {"keypad 8 left empty", {{4, 1, letter('i')}}, keypad(8), numLock, -1, 0},
      {"the main 8 still 8", {{4, 1, letter('i')}}, usb::digit1 + 7, none, '8', 0x09},
      {"player 3's up to keypad 8 takes it from player 4",
       {{4, 1, letter('i')}, {3, 1, keypad(8)}}, keypad(8), numLock, 0, 72},
  };
  for (const auto& c : cases) {
    const std::optional<PcKey> key = moved(c.moves).translate(c.usage, c.modifiers);
    if (c.code < 0) {
      EXPECT_FALSE(key.has_value()) << c.name;
    } else {
      // ASSERT rather than EXPECT, since the lines below read the key and an empty optional must
      // not be read.
      ASSERT_TRUE(key.has_value()) << c.name;
      EXPECT_EQ(key->code, c.code) << c.name;
      EXPECT_EQ(key->scan, c.scan) << c.name;
    }
  }
}

TEST(KeyBindings, F12AsksForOneScreenshotAndQueuesNothing) {
  platform::Input input;
  const KeyBindings bindings;
  platform::pressKey(input, bindings, usb::f12, none);
  EXPECT_TRUE(input.screenshotWanted);
  EXPECT_FALSE(input.keys.waiting());
  // Cleared by hand, so that a repeat that asked for another shot would show.
  input.screenshotWanted = false;
  platform::pressKey(input, bindings, usb::f12, none, true);
  EXPECT_FALSE(input.screenshotWanted) << "a held F12 repeats no shot";
  platform::pressKey(input, bindings, letter('w'), none, true);
  ASSERT_TRUE(input.keys.waiting()) << "other keys repeat as on the PC";
  EXPECT_EQ(input.keys.take(), 'w');
}

}  // namespace
