/*
 * Checks how pads are given players and what their buttons and sticks then type into a KeyQueue.
 * The first tests follow player numbers through plugging, unplugging and reseating; the later ones
 * press buttons or move a stick and drain the queue to compare the codes. A pad has to be plugged
 * in and hold a player before it types, so each test plugs its pads first. Pad ids are arbitrary
 * numbers, distinct from the player numbers they are given.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "controls/pad_players.h"
#include "services/keyboard.h"

namespace {

using platform::KeyQueue;
using platform::PadAxis;
using platform::PadButton;
using platform::PadPlayers;

// The codes waiting, as nextKey would return them.
std::vector<int> drain(KeyQueue& keys) {
  // Draining empties the queue, so a second call would return only codes typed since.
  std::vector<int> codes;
  while (keys.waiting()) codes.push_back(keys.take());
  return codes;
}

TEST(PadPlayers, NumbersGoInPlugOrderAndAFreedNumberToTheNextPadPluggedIn) {
  PadPlayers pads;
  for (int id : {10, 11, 12, 13, 14}) pads.plug(id);
  EXPECT_EQ(pads.playerOf(10), 1);
  EXPECT_EQ(pads.playerOf(13), 4);
  EXPECT_EQ(pads.playerOf(14), 0) << "a fifth pad steers no one";
  // Frees number 2 while pad 14 waits without one; the number stays free until another pad is
  // plugged in.
  pads.unplug(11);
  EXPECT_EQ(pads.playerOf(11), 0);
  EXPECT_EQ(pads.playerOf(14), 0) << "numbers are taken when a pad is plugged in";
  EXPECT_EQ(pads.playerOf(12), 3) << "the others keep theirs";
  pads.unplug(10);
  // Numbers 1 and 2 are both free now, so pad 20 gets 1 and pad 21 after it gets 2.
  pads.plug(20);
  EXPECT_EQ(pads.playerOf(20), 1) << "the lowest free number";
  pads.plug(21);
  EXPECT_EQ(pads.playerOf(21), 2);
  pads.plug(21);
  EXPECT_EQ(pads.playerOf(21), 2) << "a pad announced twice keeps its number";
  // Nothing is expected afterwards; the call just has to return for an id the pads do not know.
  pads.unplug(99);  // never plugged in
}

TEST(PadPlayers, SeatsGiveTheirPlayersToPadsInTheOrderTheyCame) {
  PadPlayers pads;
  for (int id : {10, 11, 12}) pads.plug(id);
  // The list gives each seat's player in turn: the first pad to come plays 4 and the second plays
  // 2.
  pads.seat({4, 2});
  EXPECT_EQ(pads.playerOf(10), 4);
  EXPECT_EQ(pads.playerOf(11), 2);
  EXPECT_EQ(pads.playerOf(12), 0) << "more pads than seats";
  pads.unplug(10);
  pads.plug(13);
  EXPECT_EQ(pads.playerOf(13), 4) << "the seat left free";
  // Seating again also reaches pads already plugged in, so pad 12, left out before, now has a
  // player.
  pads.seat({3, 3, 3, 3});
  EXPECT_EQ(pads.playerOf(11), 3);
  EXPECT_EQ(pads.playerOf(12), 3) << "a player may sit in several seats";
  KeyQueue keys;
  pads.press(12, PadButton::start, keys);
  // All seated pads play 3, so the highest player is 3, whichever pad presses Start.
  EXPECT_EQ(drain(keys), (std::vector<int>{0, '3'}));
  // With no seats no pad has a player, and one plugged in later gets none either.
  pads.seat({});
  EXPECT_EQ(pads.playerOf(11), 0);
  pads.plug(14);
  EXPECT_EQ(pads.playerOf(14), 0);
}

TEST(PadPlayers, TheDpadTypesThePlayersOwnSteeringKeys) {
  // As each player's keys give them on a PC; the arrows are extended keys, 0
  // and then the scan code.
  const struct {
    int player;
    PadButton button;
    std::vector<int> codes;
  } cases[] = {
      {1, PadButton::up, {'w'}},        {1, PadButton::left, {'a'}},
      {1, PadButton::right, {'d'}},     {1, PadButton::down, {'s'}},
      {2, PadButton::up, {'['}},        {2, PadButton::left, {';'}},
      {2, PadButton::right, {13}},      {2, PadButton::down, {'\''}},
      {3, PadButton::up, {0, 72}},      {3, PadButton::left, {0, 75}},
      {3, PadButton::right, {0, 77}},   {3, PadButton::down, {0, 80}},
      {4, PadButton::up, {'8'}},        {4, PadButton::left, {'4'}},
      {4, PadButton::right, {'6'}},     {4, PadButton::down, {'5'}},
  };
  PadPlayers pads;
  for (int id = 1; id <= 4; ++id) pads.plug(id);  // pad n is player n
  for (const auto& c : cases) {
    KeyQueue keys;
    // The player number serves as the pad id, which works because pads 1 to 4 were plugged in that
    // order.
    pads.press(c.player, c.button, keys);
    // Indexed by the button's value, so the names must stand in PadButton's order; they only label
    // failures.
    const char* const directions[] = {"up", "right", "down", "left"};
    EXPECT_EQ(drain(keys), c.codes) << "player " << c.player << " " << directions[int(c.button)];
  }
}

TEST(PadPlayers, ButtonsTypeEscapeDigitsAndForStartTheHighestPadPlayer) {
  PadPlayers pads;
  pads.plug(7);
  pads.plug(8);
  pads.plug(9);
  // Leaves players 1 and 3, so that the highest number, 3, differs from the count of pads, 2.
  pads.unplug(8);
  const struct {
    PadButton button;
    std::vector<int> codes;
  } cases[] = {
      {PadButton::back, {27}},
      {PadButton::a, {'1'}},
      {PadButton::b, {'0'}},
      {PadButton::start, {0, '3'}},  // players 1 and 3 have pads
  };
  for (const auto& c : cases) {
    KeyQueue keys;
    pads.press(7, c.button, keys);
    EXPECT_EQ(drain(keys), c.codes) << int(c.button);
  }
}

TEST(PadPlayers, APadWithoutAPlayerTypesNothing) {
  PadPlayers pads;
  for (int id = 1; id <= 5; ++id) pads.plug(id);
  KeyQueue keys;
  // Runs through the button values from 0 up to start; a button numbered after start would not be
  // tried.
  for (int b = 0; b <= int(PadButton::start); ++b) pads.press(5, PadButton(b), keys);
  pads.moveStick(5, PadAxis::x, 32767, keys);
  pads.press(6, PadButton::back, keys);  // not plugged in
  EXPECT_FALSE(keys.waiting());
}

// A size of 15000 is still the middle and 16384 already points. The other axis must be clearly
// stronger to take over: with x at 22000, y at 25000 changes nothing, but with x at 20000 it does.
// In "left then up" both axes are equally far out, so left holds until x returns to 0, and only
// then is 'w' typed.
TEST(PadPlayers, TheStickSendsADirectionOnceAsItStartsPointingThere) {
  constexpr int full = 32767, half = 16384, little = 15000;
  // Player 1: up w, right d, down s, left a.
  const struct {
    const char* name;
    std::vector<std::pair<PadAxis, int>> moves;
    std::string keys;
  } cases[] = {
      {"inside the dead zone", {{PadAxis::x, little}, {PadAxis::y, -little}}, ""},
      {"right, held", {{PadAxis::x, half}, {PadAxis::x, full}, {PadAxis::x, half}}, "d"},
      {"right, back to the middle, right again", {{PadAxis::x, full}, {PadAxis::x, 0}, {PadAxis::x, full}}, "dd"},
      {"left then up without the middle", {{PadAxis::x, -full}, {PadAxis::y, -full}, {PadAxis::x, 0}}, "aw"},
      {"the stronger axis wins", {{PadAxis::y, 20000}, {PadAxis::x, -30000}}, "sa"},
      {"y grows down", {{PadAxis::y, full}}, "s"},
      {"the lowest value", {{PadAxis::x, -32768}}, "a"},
      {"a diagonal does not flip",
       {{PadAxis::x, 20000}, {PadAxis::y, 21000}, {PadAxis::x, 22000}, {PadAxis::y, 23000}, {PadAxis::y, 25000}},
       "d"},
      {"clearly stronger does", {{PadAxis::x, 20000}, {PadAxis::y, 25000}}, "ds"},
      {"into the dead zone ends a direction", {{PadAxis::x, full}, {PadAxis::x, little}, {PadAxis::x, full}}, "dd"},
  };
  for (const auto& c : cases) {
    // New pads for each case, since a direction still held from the last one would swallow the
    // first key.
    PadPlayers pads;
    pads.plug(1);
    KeyQueue keys;
    // Each call brings one axis only, so the result also depends on the value last given for the
    // other.
    for (const auto& [axis, value] : c.moves) pads.moveStick(1, axis, value, keys);
    std::string got;
    // Fits player 1, whose keys are single characters; player 3's arrows would put zero codes in
    // the string.
    for (int code : drain(keys)) got += char(code);
    EXPECT_EQ(got, c.keys) << c.name;
  }
}

TEST(PadPlayers, AReplugStartsTheStickAfresh) {
  PadPlayers pads;
  pads.plug(1);
  KeyQueue keys;
  pads.moveStick(1, PadAxis::x, 32767, keys);
  // The stick never returns to the middle here. The second 'd' comes only because unplugging
  // forgets the direction held, and pad 1 gets player 1 again as the lowest free number.
  pads.unplug(1);
  pads.plug(1);
  pads.moveStick(1, PadAxis::x, 32767, keys);
  EXPECT_EQ(drain(keys), (std::vector<int>{'d', 'd'}));
}

}  // namespace
