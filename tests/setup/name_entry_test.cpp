/*
 * Runs the high score name entry without a real screen or keyboard and checks both the name
 * returned and what is drawn. Each case schedules its keys or pad buttons on the headless host at
 * rising times, then calls platform::askHighScoreName, which works through them until one ends the
 * entry. Input has to be scheduled before that call, because the test gets control back only with
 * the finished name. fieldShows then compares the name's field on the screen with the letters the
 * case expects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/pad_players.h"
#include "rules.h"
#include "setup/name_entry.h"
#include "test_support.h"

namespace {

using platform::PadButton;

// The first cell of the name's field, and its glyphs' magnification.
constexpr int fieldLeft = 176, fieldTop = 236, fieldScale = 3, cellWidth = 8 * fieldScale;

// One key press: a plain character code, or, where extended is set, the scan code of a key that
// has no character. The flag decides which of the host's two calls delivers it.
struct Key {
  bool extended;
  uint8_t code;
};
constexpr Key key(char c) { return {false, uint8_t(c)}; }
constexpr Key enter{false, 13}, escape{false, 27}, backspace{false, 8}, tab{false, 9};

std::vector<Key> typing(const std::string& text) {
  std::vector<Key> keys;
  for (const char c : text) keys.push_back(key(c));
  return keys;
}

// Joins sequences of keys or of pad buttons. The left side is taken by value, so a chain of +
// grows its own copy and leaves the operands as they were.
template <typename T>
std::vector<T> operator+(std::vector<T> keys, const std::vector<T>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// The name's field shows `taken` in the player's colour, then the letter
// being chosen, if any, in white.
::testing::AssertionResult fieldShows(int16_t player, const std::string& taken, char changing) {
  if (!showsText(fieldLeft, fieldTop, taken, wormColour(player), fieldScale))
    return ::testing::AssertionFailure() << "the field does not show \"" << taken << "\"";
  // The letter being chosen stands one cell after the taken ones: with "A" taken it is looked for
  // at 176 + 24 = 200. A zero means that no letter is expected, and then the cell goes unchecked.
  if (changing != 0 && !showsText(fieldLeft + int(taken.size()) * cellWidth, fieldTop, std::string(1, changing), 15,
                                  fieldScale))
    return ::testing::AssertionFailure() << "no marked '" << changing << "' after \"" << taken << "\"";
  return ::testing::AssertionSuccess();
}

TEST(NameEntry, AtTheKeyboardPrintableCharactersAreTypedUntilEnterOrEscape) {
  const struct {
    const char* name;
    std::vector<Key> keys;
    std::string expected;
  } cases[] = {
      {"a typed name", typing("Bob the Worm") + std::vector{enter}, "Bob the Worm"},
      {"Backspace deletes the last", typing("Annx") + std::vector{backspace} + typing("a!") + std::vector{enter},
       "Anna!"},
      {"Backspace on nothing", std::vector{backspace} + typing("x") + std::vector{enter}, "x"},
      {"past twelve nothing more", typing("abcdefghijklmnop") + std::vector{enter}, "abcdefghijkl"},
      {"after twelve, one deleted makes room",
       typing("abcdefghijklm") + std::vector{backspace} + typing("z") + std::vector{enter}, "abcdefghijkz"},
      // Up's scan code is an H, F1's a semicolon.
      {"an extended key and a control character pass",
       typing("a") + std::vector<Key>{{true, 72}, {true, 59}, tab} + typing("b") + std::vector{enter}, "ab"},
      {"Escape keeps what was typed", typing("Zed") + std::vector{escape}, "Zed"},
      {"an empty name", {enter}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HeadlessHost& host = startHeadless();
    int64_t micros = 0;
    // The first key comes at 1000 microseconds and each later one 1000 after it, so they arrive in
    // the order of the table.
    for (const Key k : c.keys) {
      if (k.extended)
        host.extendedKey(micros += 1000, k.code);
      else
        host.key(micros += 1000, k.code);
    }
    EXPECT_EQ(platform::askHighScoreName(2, 340, false), c.expected);
    // At the keyboard no letter is ever half chosen, hence the 0: the whole name is in the
    // player's colour.
    EXPECT_TRUE(fieldShows(2, c.expected, 0));
    EXPECT_GT(countColour(0, 0, 639, 140, wormColour(2)), 0) << "the heading is in the player's colour";
  }
}

// The pad's buttons arrive as its player's steering keys (Enter is player 2's
// right, player 3's are extended keys), A and B as the digits 1 and 0, Back as
// Escape and Start as an extended key.
TEST(NameEntry, APadSpellsWithItsDPadAndEndsWithStartAOrBack) {
  constexpr PadButton up = PadButton::up, right = PadButton::right, down = PadButton::down, left = PadButton::left;
  // Thirteen pairs of up and right, one more than a name holds. The first twelve each take an A;
  // the thirteenth has to change nothing.
  const std::vector<PadButton> twelveAs = [] {
    std::vector<PadButton> buttons;
    for (int i = 0; i < 13; ++i) buttons.insert(buttons.end(), {up, right});
    return buttons;
  }();
  // The letters run on from 9 through the space to A and B, and the first up gives A. In the first
  // case up, up, right takes B; then up gives A, down the space, down again 9, and right takes it:
  // "B9".
  const struct {
    const char* name;
    int16_t player;
    std::vector<PadButton> buttons;
    std::string taken;
    char changing;  // the letter still being chosen when it ended, kept too
  } cases[] = {
      {"up and down step through the letters, right takes one",
       1, {up, up, right, up, down, down, right, PadButton::start}, "B9", 0},
      {"the letter being chosen is kept at Start", 1, {up, right, up, up, PadButton::start}, "A", 'B'},
      {"left takes back the letter being chosen, then the last taken",
       1, {up, right, up, right, up, up, left, left, up, PadButton::start}, "A", 'A'},
      {"right with no letter chosen takes none", 1, {right, right, up, right, PadButton::a}, "A", 0},
      {"Back ends too", 1, {up, right, up, down, PadButton::back}, "A", ' '},
      {"B passes", 1, {up, PadButton::b, PadButton::start}, "", 'A'},
      {"twelve letters at most", 1, twelveAs + std::vector{up, down, PadButton::start}, "AAAAAAAAAAAA", 0},
      {"an empty name", 1, {PadButton::start}, "", 0},
      {"player 2's right is Enter", 2, {up, right, up, up, right, PadButton::start}, "AB", 0},
      {"player 3's keys are extended", 3, {up, up, right, down, PadButton::a}, "B", 'A'},
      {"player 4's keys are digits", 4, {down, down, right, left, up, PadButton::start}, "", 'A'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HeadlessHost& host = startHeadless();
    // The pads take the players in turn; the last is the player's.
    for (int pad = 1; pad <= c.player; ++pad) host.padPlugged(0, pad);
    int64_t micros = 0;
    for (const PadButton b : c.buttons) host.padButton(micros += 1000, c.player, b);
    // A letter still being chosen counts as part of the name, even a space: the Back case has "A"
    // taken and ' ' showing, so "A " is expected.
    const std::string expected = c.changing ? c.taken + c.changing : c.taken;
    EXPECT_EQ(platform::askHighScoreName(c.player, 120, true), expected);
    EXPECT_TRUE(fieldShows(c.player, c.taken, c.changing));
  }
}

}  // namespace
