// Pads and moved keys in real games on the headless host: the game sees only
// the keys it always knew.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "controls/key_bindings.h"
#include "controls/pad_players.h"
#include "music_recorder.h"
#include "program_fixture.h"

namespace {

using platform::PadAxis;
using platform::PadButton;

class Pads : public GameTest {
 protected:
  static std::array<int16_t, 4> headings() {
    return {game.worms[1].heading, game.worms[2].heading, game.worms[3].heading, game.worms[4].heading};
  }
  int64_t now() const { return host->nowMicros(); }
};

TEST_F(Pads, StickAndDpadSteerOneKeyPerTickWithoutReversal) {
  writeLevel(1, levelGrid(), {{20, 20, right}, {40, 20, right}});
  host->padPlugged(0, 7);
  host->padPlugged(0, 8);
  startGame(2);
  putFood(1, 70, 50);
  host->padButton(now(), 8, PadButton::down);
  host->padStick(now(), 7, PadAxis::x, -20000);  // player 1 moves right: refused
  host->padStick(now(), 7, PadAxis::y, -32768);  // then up, though the stick still leans left
  playTick();
  EXPECT_EQ(headings()[0], right);
  EXPECT_EQ(headings()[1], down);
  playTick();
  EXPECT_EQ(headings()[0], right) << "left is refused while moving right";
  playTick();
  EXPECT_EQ(headings()[0], up);
  EXPECT_FALSE(keyWaiting());
}

TEST_F(Pads, PressesPastFifteenAreLostLikeKeys) {
  writeLevel(1, levelGrid(), {{20, 20, right}});
  host->padPlugged(0, 1);
  startGame(1);
  putFood(1, 70, 50);
  for (int i = 0; i < 20; ++i) host->padButton(now(), 1, i % 2 ? PadButton::up : PadButton::right);
  int handled = 0;
  while (keyWaiting()) {
    nextKey();
    ++handled;
  }
  EXPECT_EQ(handled, 15);
}

TEST_F(Pads, PluggingAndUnpluggingMidGameKeepsItGoing) {
  writeLevel(1, levelGrid(), {{20, 10, right}, {20, 20, right}, {20, 30, right}, {20, 40, right}});
  for (int pad = 1; pad <= 5; ++pad) host->padPlugged(0, pad);
  startGame(4);
  putFood(1, 70, 50);
  playTick();
  host->padUnplugged(now(), 2);
  host->padButton(now(), 5, PadButton::down);  // the fifth pad: no one
  host->padPlugged(now(), 6);                  // takes player 2
  host->padButton(now(), 6, PadButton::up);
  host->padButton(now(), 4, PadButton::down);  // still player 4
  host->padUnplugged(now(), 6);
  for (int t = 0; t < 3; ++t) playTick();
  EXPECT_EQ(headings(), (std::array<int16_t, 4>{right, up, right, down}));
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(game.worms[p].lives, 4) << p;
}

TEST_F(Pads, AMovedKeySteersAsTheKeyItStandsFor) {
  writeLevel(1, levelGrid(), {{20, 20, right}, {40, 20, right}});
  platform::SteeringTable<int> keys = platform::defaultSteeringKeys;
  keys[0][0] = platform::usb::a + ('i' - 'a');  // player 1's up on I
  keys[1][2] = platform::usb::keypad1 + 1;      // player 2's down on keypad 2
  host->bindKeys(platform::KeyBindings(keys));
  startGame(2);
  putFood(1, 70, 50);
  host->physicalKey(now(), platform::usb::a + ('w' - 'a'));  // W steers no one now
  host->physicalKey(now(), platform::usb::a + ('i' - 'a'));
  host->physicalKey(now(), platform::usb::keypad1 + 1);
  for (int t = 0; t < 3; ++t) playTick();
  EXPECT_EQ(headings()[0], up);
  EXPECT_EQ(headings()[1], down);
}

// Only pads, from the title through a game and its final scores to the title
// and out of the program.
class PadsOnly : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    game = GameState{};
    copyShippedData();
  }
};

TEST_F(PadsOnly, GetFromTheTitleThroughAGameBackToTheTitleAndOut) {
  host->padPlugged(0, 1);
  host->padPlugged(0, 2);
  host->padButton(2 * second, 2, PadButton::start);  // the title: two players
  host->padButton(3 * second, 1, PadButton::back);   // ends the game
  host->padButton(4 * second, 2, PadButton::a);      // leaves the final scores
  host->padButton(5 * second, 1, PadButton::back);   // leaves the program
  zigwurmMain();
  EXPECT_EQ(game.playerCount, 2);
  EXPECT_TRUE(quitRequested);
  EXPECT_EQ(musicRecorder::log(), "init, choose, volumes 255 255 255 255, start 3 10000 0 4 DIDAZOV.AVI, stop");
  EXPECT_GE(host->nowMicros(), 5 * second);
}

TEST_F(PadsOnly, StartOnTheFinalScoresPlaysAgainWithAsManyPlayers) {
  for (int pad = 1; pad <= 3; ++pad) host->padPlugged(0, pad);
  host->padUnplugged(0, 2);
  host->padButton(2 * second, 1, PadButton::start);  // players 1 and 3 have pads
  host->padButton(3 * second, 1, PadButton::back);
  host->padButton(4 * second, 3, PadButton::start);  // ends the scores, and is read by the title
  host->padButton(5 * second, 1, PadButton::back);
  host->padButton(6 * second, 1, PadButton::a);
  host->padButton(7 * second, 1, PadButton::back);
  zigwurmMain();
  EXPECT_EQ(game.playerCount, 3);
  EXPECT_EQ(std::count_if(musicRecorder::calls().begin(), musicRecorder::calls().end(),
                          [](const auto& call) { return call.what.rfind("start", 0) == 0; }),
            2);
}

}  // namespace
