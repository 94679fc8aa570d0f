/*
 * Plays whole visits to the setup screen on the headless host and compares how each ended and what
 * was chosen. A case is a list of steps, functions that schedule one input each at the time they
 * are given. runScreen applies them all and only then opens the screen, which changes the choices
 * in place and returns whether to start. The expected choices are written as changes to the
 * defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "controls/pad_players.h"
#include "level_files.h"
#include "setup/setup_screen.h"
#include "test_support.h"

namespace {

using platform::PadButton;
using platform::PlayMode;
using platform::Seat;
using platform::SetupChoices;
using platform::Skill;

// What the player does, one step a millisecond apart on the virtual clock.
using Step = std::function<void(platform::HeadlessHost&, int64_t)>;

Step typed(uint8_t code) {
  return [code](platform::HeadlessHost& host, int64_t at) { host.key(at, code); };
}
Step arrow(uint8_t scan) {
  return [scan](platform::HeadlessHost& host, int64_t at) { host.extendedKey(at, scan); };
}
const Step up = arrow(72), down = arrow(80), left = arrow(75), right = arrow(77);
const Step enter = typed(13), escape = typed(27);
std::vector<Step> text(const std::string& s) {
  std::vector<Step> steps;
  for (const char c : s) steps.push_back(typed(uint8_t(c)));
  return steps;
}
// The same step n times over; each copy gets its own time later, when runScreen calls it.
std::vector<Step> times(int n, const Step& step) { return std::vector<Step>(size_t(n), step); }
// A click of a button at a point: pressed, then let go.
Step click(int16_t x, int16_t y, uint8_t button = 1) {
  // The values are captured by copy because the step runs after click has returned. The button is
  // let go after 500 microseconds, before the next step's 1000 are over, so two clicks in a row
  // stay two.
  return [=](platform::HeadlessHost& host, int64_t at) {
    host.mouse(at, x, y, button);
    host.mouse(at + 500, x, y, 0);
  };
}
// The 1 matches the pad that runScreen plugs in.
Step pad(PadButton button) {
  return [button](platform::HeadlessHost& host, int64_t at) { host.padButton(at, 1, button); };
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The choices' lines from the top: players 1 to 4, speed, levels, music,
// play; then Start, where the screen opens. Its choice's text begins at x 184.
constexpr int16_t choiceX = 300;
constexpr int16_t lineY(int line) { return int16_t(62 + 20 * line + 8); }

struct Outcome {
  bool started;
  SetupChoices choices;
};

// The pad is plugged in and seated before any step is scheduled, so that a case may begin with a
// pad button.
Outcome runScreen(const std::vector<Step>& steps, SetupChoices choices = {}) {
  platform::HeadlessHost& host = startHeadless();
  host.padPlugged(0, 1);
  host.seatPads(platform::padSeatsOnSetupScreen);
  int64_t at = 1000;
  for (const Step& step : steps) step(host, at += 1000);
  // A start refused ends the case as a leaving, not as a wait for ever.
  escape(host, at += 1000);
  platform::SetupScreenFacts facts;
  facts.soundDevices = {"Speakers"};
  const bool started = platform::chooseOnSetupScreen(choices, facts);
  return {started, choices};
}

TEST(SetupScreen, TheKeysTheMouseAndAPadChooseAndStart) {
  ScratchDirectory dir;
  // The folder needs a first level, as the screen refuses to start with one that has none.
  std::filesystem::create_directory("pack");
  std::ofstream("pack/LEV1.DAT") << "walls";
  // Made absolute because a levels folder must begin with a slash, and the case types this text
  // letter by letter.
  const std::string pack = std::filesystem::absolute("pack");
  // Right goes from person through pad, computer easy, normal and hard to nobody, then round to
  // person. From Start six steps up reach player 3, whose nobody becomes computer easy after three
  // rights. Where player 4 becomes a person, player 3 does too; two rights on player 2, from
  // normal through hard to nobody, then clear both again.
  const struct {
    const char* name;
    std::vector<Step> steps;
    bool started;
    std::function<void(SetupChoices&)> expected;
  } cases[] = {
      {"Enter starts with the defaults", {enter}, true, [](SetupChoices&) {}},
      {"Escape leaves", {escape}, false, [](SetupChoices&) {}},
      {"right from nobody to the computer at easy",
       times(6, up) + times(3, right) + std::vector{enter},
       true,
       [](SetupChoices& c) { c.players[2] = {Seat::computer, Skill::easy}; }},
      {"left from nobody back to the computer at hard", times(6, up) + std::vector{left, enter}, true,
       [](SetupChoices& c) { c.players[2] = {Seat::computer, Skill::hard}; }},
      {"a nobody makes those after it nobody, a player those before persons",
       times(5, up) + std::vector{right} + times(2, up) + times(2, right) + std::vector{enter},
       true,
       [](SetupChoices& c) {
         c.players[1] = {Seat::nobody, Skill::normal};
       }},
      {"a click on the speed goes up a step, a right click down two",
       {click(choiceX, lineY(4)), click(choiceX, lineY(4), 2), click(choiceX, lineY(4), 2), enter},
       true,
       [](SetupChoices& c) { c.speedPercent = 75; }},
      {"a click on Start starts", {click(200, 240)}, true, [](SetupChoices&) {}},
      {"a click on Quit leaves", {click(400, 240)}, false, [](SetupChoices&) {}},
      {"the pad's D-pad and A choose, its Start starts",
       {pad(PadButton::up), pad(PadButton::up), pad(PadButton::up), pad(PadButton::up), pad(PadButton::up),
        pad(PadButton::a), pad(PadButton::a), pad(PadButton::start)},
       true,
       [](SetupChoices& c) {
         c.players[3] = {Seat::pad, Skill::normal};
         // Nobody touched player 3: it became a person when player 4 began to play.
         c.players[2] = {Seat::person, Skill::normal};
       }},
      {"a folder typed, kept through the game's own and back",
       times(3, up) + std::vector{right} + text(pack) + std::vector{left, right, enter},
       true,
       [&pack](SetupChoices& c) { c.levelFolder = pack; }},
      {"a folder without the first level does not start",
       times(3, up) + std::vector{right} + text("/") + std::vector{enter},
       false,
       [](SetupChoices& c) { c.levelFolder = "/"; }},
      {"nobody playing does not start",
       times(8, up) + times(5, right) + std::vector{enter},
       false,
       [](SetupChoices& c) {
         // Five rights take player 1 from person to nobody, and the players after it follow.
         for (auto& p : c.players) p.seat = Seat::nobody;
       }},
      {"an address typed to join", times(1, up) + times(2, right) + text("worms.example:7777") + std::vector{enter},
       true,
       [](SetupChoices& c) {
         c.mode = PlayMode::join;
         c.joinAddress = "worms.example:7777";
       }},
      {"no address does not start", times(1, up) + times(2, right) + std::vector{enter}, false,
       [](SetupChoices& c) { c.mode = PlayMode::join; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = runScreen(c.steps);
    // Starts from the same defaults that runScreen uses, so a case names only what differs.
    SetupChoices expected;
    c.expected(expected);
    EXPECT_EQ(outcome.started, c.started);
    // Compared for visits that did not start too: what was chosen before a refusal or a leaving
    // stays in the choices.
    EXPECT_EQ(outcome.choices, expected);
  }
}

}  // namespace
