// Pausing a game: P or a pad's Start holds it at its look at the keys and
// lets it go on, and its recording is the same as of the game never paused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/key_bindings.h"
#include "game.h"
#include "game_fixture.h"
#include "hosts/run_start.h"
#include "program.h"
#include "replay/replay.h"
#include "run/pause.h"
#include "scripted_keys.h"
#include "services/music_kit.h"
#include "shipped_data.h"

namespace {

using platform::HeadlessHost;

constexpr int64_t second = 1'000'000;
constexpr int usbP = platform::usb::a + ('p' - 'a');
constexpr int32_t pad = 7;

// The game's look at the keys in a tick, and the codes it takes then.
struct Look {
  std::vector<uint8_t> codes;
  int64_t micros;  // on the host's clock, from the tick's start
  int polls;
};

Look lookAtTheKeys(HeadlessHost& host) {
  const int64_t start = host.nowMicros();
  const int polls = host.polls();
  beginTick();
  Look look;
  while (keyWaiting()) look.codes.push_back(nextKey());
  look.micros = host.nowMicros() - start;
  look.polls = host.polls() - polls;
  return look;
}

void pauseTheRun() { platform::useSource(std::make_unique<platform::Pause>(std::move(platform::runtime().source))); }

// P moved to player 1's up: the W key steers no one.
platform::KeyBindings pForUp() {
  platform::SteeringTable<int> keys = platform::defaultSteeringKeys;
  keys[0][0] = usbP;
  return platform::KeyBindings(keys);
}

class Pausing : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    pauseTheRun();
  }
};

struct PauseCase {
  const char* what;
  bool inGame;
  // Typed at `now`, and what lets the game go on two seconds later.
  std::function<void(HeadlessHost&, int64_t now)> type;
  bool paused;
  std::vector<uint8_t> passedOn;
  // The keys come in the poll of the look itself, after its start, rather
  // than in the tick's wait before it.
  bool duringTheLook = false;
};

TEST_F(Pausing, PauseKeysHoldAGameAtItsLookAndNoOneSeesThem) {
  const auto twice = [](uint8_t code) {
    return [code](HeadlessHost& h, int64_t now) {
      h.key(now, code);
      h.key(now + 2 * second, code);
    };
  };
  const auto padStartTwice = [](HeadlessHost& h, int64_t now) {
    h.padPlugged(now, pad);
    h.padButton(now, pad, platform::PadButton::start);
    h.padButton(now + 2 * second, pad, platform::PadButton::start);
  };
  const PauseCase cases[] = {
      {"P pauses and P goes on", true, twice('p'), true, {}},
      {"with Shift or Caps Lock too", true, twice('P'), true, {}},
      {"a pad's Start", true, padStartTwice, true, {}},
      {"a P that comes as the game looks", true, twice('p'), true, {}, true},
      {"keys before the P wait for the game", true,
       [](HeadlessHost& h, int64_t now) {
         h.key(now, 'd');
         h.key(now, 'p');
         h.key(now, ';');
         h.key(now + 2 * second, 'p');
       },
       true, {'d', ';'}},
      {"keys typed while it is held are not the game's, Escape neither", true,
       [](HeadlessHost& h, int64_t now) {
         h.key(now, 'p');
         for (int i = 0; i < 20; ++i) h.key(now + second + i, i % 2 ? 'd' : 27);
         h.key(now + 2 * second, 'p');
       },
       true, {}},
      {"P that moved keys give player 1 steers", true,
       [](HeadlessHost& h, int64_t now) {
         h.bindKeys(pForUp());
         h.physicalKey(now, usbP);
       },
       false, {'w'}},
      {"and a pad's Start still pauses", true,
       [&padStartTwice](HeadlessHost& h, int64_t now) {
         h.bindKeys(pForUp());
         padStartTwice(h, now);
       },
       true, {}},
      {"P outside a game is the title's", false, twice('p'), false, {'p'}},
      {"a pad's Start outside a game is the number of players", false, padStartTwice, false, {0, '1'}},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.inGame) platform::source().gameStarted();
    c.type(*host, host->nowMicros());
    if (!c.duringTheLook) platform::serviceHost(false);
    const Look look = lookAtTheKeys(*host);
    EXPECT_EQ(look.codes, c.passedOn);
    if (c.paused) {
      EXPECT_GE(look.micros, 2 * second);
      // It rests as a wait for a key does, not in a busy loop.
      EXPECT_LT(look.polls, 100);
    } else {
      EXPECT_LT(look.micros, second);
    }
    // Nothing of the pause is left for the next look.
    EXPECT_TRUE(lookAtTheKeys(*host).codes.empty());
  }
}

// A game is held between its tick's steps and its look at the keys: nothing
// moves or is drawn meanwhile, and the notice is in what the host shows,
// never on the game's screen, which the host shows whole again after.
TEST_F(Pausing, NoTickRunsWhileTheGameIsHeldAndTheNoticeIsOnlyShown) {
  writeLevel(1, levelGrid(), {{20, 20, right}, {20, 30, right}});
  platform::source().gameStarted();
  startGame(2);
  for (int t = 0; t < 5; ++t) playTick();
  const int64_t pressed = host->nowMicros();
  press('p');
  host->key(pressed + 2 * second, 'p');
  std::vector<uint64_t> screens;
  platform::IndexedScreen shown;
  for (const int64_t at : {pressed + second / 2, pressed + 19 * second / 10})
    host->at(at, [&](platform::Input&) {
      screens.push_back(platform::screenHash(currentScreen()));
      shown = host->shown();
    });
  const int16_t column = game.worms[1].column[1];
  EXPECT_GE(timedTick(), 2 * second);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0], screens[1]);
  EXPECT_EQ(game.worms[1].column[1], column + 1) << "one tick's step, before the pause";
  EXPECT_TRUE(matchesGolden("paused-game", shown));
  EXPECT_NE(platform::screenHash(shown), screens[1]);
  platform::presentNow();
  EXPECT_EQ(platform::screenHash(host->shown()), platform::screenHash(currentScreen()));
}

// A held game still ends as a closed window or Ctrl-Break ends any wait.
TEST_F(Pausing, AClosedWindowAndCtrlBreakEndAHeldGame) {
  const struct {
    const char* what;
    std::function<void(HeadlessHost&, int64_t at)> end;
    int status;
    const char* stderrText;
  } cases[] = {
      {"the window closed", [](HeadlessHost& h, int64_t at) { h.closeWindowAt(at); }, 0, ""},
      {"Ctrl-Break", [](HeadlessHost& h, int64_t at) { h.ctrlBreak(at); }, 255, "\\^C"},
  };
  for (const auto& c : cases) {
    SetUp();
    platform::source().gameStarted();
    press('p');
    c.end(*host, host->nowMicros() + second);
    EXPECT_EXIT(lookAtTheKeys(*host), testing::ExitedWithCode(c.status), c.stderrText) << c.what;
  }
}

// The run's settings say whether games pause; by default they never do.
TEST(PauseOfARun, OnlyARunWhoseSettingsSaySoPauses) {
  for (const bool pauses : {false, true}) {
    SCOPED_TRACE(pauses);
    platform::Options options;
    options.run.pauses = pauses;
    platform::startRun("zigwurm", options, std::make_unique<HeadlessHost>());
    auto& host = static_cast<HeadlessHost&>(*platform::runtime().host);
    openGraphics(vgaDriver, vgaHighMode, "");
    platform::source().gameStarted();
    host.key(0, 'p');
    host.key(2 * second, 'p');
    const Look look = lookAtTheKeys(host);
    EXPECT_EQ(look.codes, pauses ? std::vector<uint8_t>{} : std::vector<uint8_t>{'p'});
    EXPECT_EQ(look.micros >= 2 * second, pauses);
  }
}

class PausedRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL's dummy driver: a device whose music can be held, no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    readScoresWith(finalScores, finalLevel);
    copyShippedData();
  }

  // One two-player game from one seed, steered and ended with Escape at the
  // same looks, with the music on the first device, recorded as the command
  // line asks: in a run whose games pause, paused for two seconds from a P on
  // its way; or in the faithful game.
  static std::vector<uint8_t> recordGame(const std::string& path, bool paused) {
    platform::Options options;
    options.run.seed = 20240607;
    options.run.pauses = paused;
    options.record = path;
    platform::startRun("zigwurm", options, std::make_unique<HeadlessHost>());
    auto& host = static_cast<HeadlessHost&>(*platform::runtime().host);
    host.key(1'500'000, '1');
    host.key(2 * second, '2');
    if (paused) {
      host.key(3 * second, 'p');
      host.at(4 * second, [](platform::Input&) { EXPECT_EQ(platform::musicOutput(), platform::MusicOutput::held); });
      host.key(5 * second, 'p');
      host.at(6 * second,
              [](platform::Input&) { EXPECT_EQ(platform::musicOutput(), platform::MusicOutput::playing); });
    }
    host.key(30 * second, ' ');
    host.key(31 * second, 27);
    // Around the recorder: each look's keys are in the queue before anything
    // inside answers.
    platform::useSource(std::make_unique<ScriptedKeys>(
        std::move(platform::runtime().source),
        std::multimap<uint32_t, uint8_t>{{20, 'S'}, {60, ';'}, {100, 'D'}, {130, '\''}, {150, 27}}));
    game = GameState{};
    zigwurmMain();
    runExitSteps();
    return fileBytes(path);
  }

  ScratchDirectory dir;
};

TEST_F(PausedRecording, IsTheSameAsTheGameNeverPaused) {
  const std::vector<uint8_t> never = recordGame("never.zwr", false), paused = recordGame("paused.zwr", true);
  const platform::Replay replay = platform::decodeReplay(never);
  ASSERT_EQ(replay.games.size(), 1u);
  EXPECT_GT(replay.games[0].looks, 150u);
  EXPECT_EQ(paused, never);
}

}  // namespace
