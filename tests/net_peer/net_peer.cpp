// zigwurm as its main runs it, options and all, on a headless host whose
// clock jumps over waits, so that online games play as fast as the machines
// exchange their keys. It types as a player would from what the screen shows:
//   net_peer [--await N] [--players N] [--games N] [--game-seconds S] [--limit SECONDS] [--vanish-after MS]
//            [--fault-after MS] [--leave-after MS] [--stop-after MS] [--keys TICK:CODE,...] [--real-pace 1]
//            -- ZIGWURM-OPTIONS
// At the title, once N other machines joined (0 by default), it types the
// number of players, for the number of games asked (0: none), then Escape;
// on any other screen but a game's it types a key now and then, which leaves
// the final scores; a game that has gone on for S seconds of its own clock
// (--game-seconds, 60 by default) it ends with Escape, as computer worms may
// play on for long. In a game a machine that joins types nothing but what
// --keys gives: else its computer worm or nobody steers. --keys types, in
// every game, the key of PC code CODE (a character's; 27 is Escape) just
// before the game's look at the keyboard of tick TICK (1 the first), as a
// player who pressed it then: it is this machine's keys of that tick. The
// limit ends a run that takes too long, with status 124; --vanish-after kills
// it that long after its first game showed (its own clock again: 20 ms a
// tick), as a machine that crashes or loses its network; --fault-after
// changes a pixel of its screen then, as a machine whose game went its own
// way; --leave-after types Escape then; --stop-after stops the process then
// (SIGSTOP), to go on when it is sent SIGCONT, as a machine that hangs a while.
// --real-pace 1 makes its waits take real time, as a machine's with a window:
// its games go at 50 ticks a second, not as fast as the others let them.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console.h"
#include "game.h"
#include "hosts/headless_host.h"
#include "program.h"
#include "hosts/run_start.h"
#include "scripted_keys.h"
#include "run/source.h"
#include "services/runtime.h"
#include "settings/options.h"

namespace {

constexpr uint8_t yellow = 14;

class TypingHost : public platform::HeadlessHost {
 public:
  TypingHost(int await, int players, int games, int gameSeconds, int vanishAfter, int faultAfter, int leaveAfter,
             int stopAfter, bool realPace)
      : await_(await), players_(players), games_(games), gameMicros_(int64_t{gameSeconds} * 1'000'000),
        vanishAfter_(vanishAfter), faultAfter_(faultAfter), leaveAfter_(leaveAfter), stopAfter_(stopAfter),
        realPace_(realPace) {
    setIdleLimit(INT64_MAX / 4);
  }

  void showNotice(const std::string& line) override {
    if (line.find("joined as player") != std::string::npos) ++joined_;
  }

  void pollInput(platform::Input& input, int64_t restUntil, int wake) override {
    if (await_ >= 0) type(input);
    platform::IndexedScreen& screen = platform::runtime().screen;
    if (screen.row(200)[2] != 0) {
      if (!gameSeen_) gameSeen_ = nowMicros();
      const int64_t since = nowMicros() - *gameSeen_;
      if (vanishAfter_ >= 0 && since >= int64_t{vanishAfter_} * 1000) ::kill(::getpid(), SIGKILL);
      if (stopAfter_ >= 0 && since >= int64_t{stopAfter_} * 1000) {
        stopAfter_ = -1;
        ::raise(SIGSTOP);
      }
      if (faultAfter_ >= 0 && since >= int64_t{faultAfter_} * 1000) {
        screen.setPixel(0, 0, uint8_t(screen.row(0)[0] ^ 15));
        faultAfter_ = -1;
      }
      if (leaveAfter_ >= 0 && since >= int64_t{leaveAfter_} * 1000) {
        input.keys.push({27, 0});
        leaveAfter_ = -1;
      }
    }
    // Waiting for others takes real time.
    if (restUntil > nowMicros())
      std::this_thread::sleep_for(std::chrono::microseconds(realPace_ ? restUntil - nowMicros() : 300));
    HeadlessHost::pollInput(input, restUntil, wake);
  }

  bool sleepUntil(int64_t micros, int wake) override {
    if (realPace_ && micros > nowMicros()) std::this_thread::sleep_for(std::chrono::microseconds(micros - nowMicros()));
    return HeadlessHost::sleepUntil(micros, wake);
  }

 private:
  void type(platform::Input& input) {
    const platform::IndexedScreen& screen = platform::runtime().screen;
    if (!platform::runtime().graphics.open || input.keys.waiting()) return;
    // The title's name is in yellow over blue; a game's arena has a border.
    const bool atTitle = screen.palette()[0] == platform::standardPalette[1] && screen.row(200)[2] == 0 &&
                         std::count(screen.row(70), screen.row(70) + platform::screenWidth, yellow) > 0;
    if (atTitle) {
      if (typedAt_ >= 0 && nowMicros() - typedAt_ < 100'000) return;
      if (games_ == 0) {
        input.keys.push({27, 0});
      } else if (joined_ >= await_) {
        input.keys.push({uint8_t('0' + players_), 0});
        --games_;
        gameShown_ = -1;
        escaped_ = false;
      } else {
        return;
      }
      typedAt_ = nowMicros();
      return;
    }
    if (screen.row(200)[2] != 0) {
      if (gameShown_ < 0) gameShown_ = nowMicros();
      if (nowMicros() - gameShown_ > gameMicros_ && !escaped_) {
        input.keys.push({27, 0});
        escaped_ = true;
      }
      return;
    }
    // The final scores: no arena. A key in a game's black moments does nothing.
    if (nowMicros() - typedAt_ > 200'000) {
      input.keys.push({'x', 0});
      typedAt_ = nowMicros();
    }
  }

  int await_, players_, games_;
  int64_t gameMicros_;
  int vanishAfter_, faultAfter_, leaveAfter_, stopAfter_;
  bool realPace_;
  int64_t gameShown_ = -1;
  bool escaped_ = false;
  std::optional<int64_t> gameSeen_;
  int joined_ = 0;
  int64_t typedAt_ = -1;
};

[[noreturn]] void usage() {
  std::fputs("usage: net_peer [--await N] [--players N] [--games N] [--game-seconds S] [--limit SECONDS]\n"
             "                [--vanish-after MS] [--fault-after MS] [--leave-after MS] [--stop-after MS]\n"
             "                [--keys TICK:CODE,...] [--real-pace 1]\n"
             "                -- ZIGWURM-OPTIONS\n",
             stderr);
  std::exit(2);
}

// TICK:CODE,... as --keys gives them.
std::multimap<uint32_t, uint8_t> scriptedKeys(const char* list) {
  std::multimap<uint32_t, uint8_t> keys;
  for (const char* at = list; *at;) {
    char* end = nullptr;
    const unsigned long tick = std::strtoul(at, &end, 10);
    if (end == at || *end != ':' || tick == 0) usage();
    at = end + 1;
    const unsigned long code = std::strtoul(at, &end, 10);
    if (end == at || (*end != ',' && *end != 0) || code == 0 || code > 255) usage();
    keys.emplace(uint32_t(tick), uint8_t(code));
    at = *end ? end + 1 : end;
  }
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  int await = -1, players = 2, games = 1, gameSeconds = 60, limit = 60, vanishAfter = -1, faultAfter = -1,
      leaveAfter = -1, stopAfter = -1, realPace = 0;
  std::multimap<uint32_t, uint8_t> keys;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) usage();
    if (std::strcmp(argv[i], "--keys") == 0) {
      keys = scriptedKeys(argv[i + 1]);
      continue;
    }
    const int value = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--await") == 0) await = value;
    else if (std::strcmp(argv[i], "--players") == 0) players = value;
    else if (std::strcmp(argv[i], "--games") == 0) games = value;
    else if (std::strcmp(argv[i], "--game-seconds") == 0) gameSeconds = value;
    else if (std::strcmp(argv[i], "--limit") == 0) limit = value;
    else if (std::strcmp(argv[i], "--vanish-after") == 0) vanishAfter = value;
    else if (std::strcmp(argv[i], "--fault-after") == 0) faultAfter = value;
    else if (std::strcmp(argv[i], "--leave-after") == 0) leaveAfter = value;
    else if (std::strcmp(argv[i], "--stop-after") == 0) stopAfter = value;
    else if (std::strcmp(argv[i], "--real-pace") == 0) realPace = value;
    else usage();
  }
  if (i >= argc) usage();
  std::signal(SIGALRM, [](int) { _exit(124); });
  alarm(unsigned(limit));
  argv[i] = argv[0];
  const platform::Options options = platform::readCommandLine("zigwurm", argc - i, argv + i);
  readScoresWith(finalScores, finalLevel);
  platform::startRun("zigwurm", options, std::make_unique<TypingHost>(await, players, games, gameSeconds, vanishAfter,
                                                                       faultAfter, leaveAfter, stopAfter,
                                                                       realPace != 0));
  platform::useSource(std::make_unique<ScriptedKeys>(std::move(platform::runtime().source), std::move(keys)));
  zigwurmMain();
  haltProgram(0);
}
