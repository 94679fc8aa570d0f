// The whole game as a spectator over ENet on loopback: zigwurm --watch on the
// headless host (its clock jumps over waits), the game code and all, against
// a host session of this program's own that has played the first MINUTES of
// a recorded four-player game (bench/four-players-long.zwr: four worms on
// loops, 19 884 ticks, its seed, levels and font) and goes on at the game's
// pace. It prints the time from the spectator's start to the tick where it no
// longer plays without waits, a few ticks behind the host, and the ticks a
// second it caught up at. Fails nothing.
//   bench_watch_game [MINUTES]   (default 6; the recording holds 6.6)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../tests/online/free_port.h"
#include "console.h"
#include "game.h"
#include "hosts/headless_host.h"
#include "hosts/real_clock.h"
#include "hosts/run_start.h"
#include "online/net_play.h"
#include "online/net_session.h"
#include "online/net_transport.h"
#include "program.h"
#include "replay/replay_file.h"
#include "services/runtime.h"
#include "settings/options.h"

namespace {

namespace net = platform::net;
using platform::PcKey;
using platform::realMicros;

constexpr int64_t tickMicros = 20'000;

int64_t started = 0;
uint32_t caughtUpTicks = 0;

// The spectator's host: the moment its game stops playing without waits is
// where it caught up.
class WatchingHost final : public platform::HeadlessHost {
 public:
  WatchingHost() { setIdleLimit(INT64_MAX / 4); }
  void pollInput(platform::Input& input, int64_t restUntil, int wake) override {
    const bool waits = platform::source().terms().waits;
    if (!waits) catchingUp_ = true;
    if (catchingUp_ && waits) {
      const double seconds = double(realMicros() - started) / 1e6;
      std::printf("caught up %u ticks (%.1f minutes of the game) in %.3f s from the spectator's start: %.0f ticks a second\n",
                  caughtUpTicks, caughtUpTicks / 3000.0, seconds, caughtUpTicks / seconds);
      std::fflush(stdout);
      _exit(0);
    }
    HeadlessHost::pollInput(input, restUntil, wake);
  }

 private:
  bool catchingUp_ = false;
};

// Each look's keys of the recorded game, look 1 first.
std::vector<std::vector<PcKey>> keysByLook(const platform::RecordedGame& game) {
  std::vector<std::vector<PcKey>> looks(game.looks + 1);
  for (const platform::RecordedKeys& k : game.keys)
    for (size_t i = 0; i < k.codes.size() && k.look >= 1 && k.look <= game.looks; ++i) {
      const uint8_t code = k.codes[i];
      const uint8_t scan = code == 0 && i + 1 < k.codes.size() ? k.codes[++i] : 0;
      looks[k.look - 1].push_back({code, scan});
    }
  return looks;
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 6;
  std::ifstream in(BENCH_DIR "/four-players-long.zwr", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const platform::Replay replay = platform::decodeReplay(bytes);
  const platform::RecordedGame& game = replay.games.at(0);
  const std::vector<std::vector<PcKey>> looks = keysByLook(game);
  const uint32_t ticks = std::min(uint32_t(minutes * 3000), game.looks - 200);
  caughtUpTicks = ticks;

  net::Welcome run{.player = 0, .seed = replay.seed, .speedPercent = uint16_t(replay.speedPercent),
                   .firstLevel = replay.firstLevel, .files = {}};
  std::vector<platform::RecordedFile> levels;
  for (const platform::RecordedFile& f : game.files) (f.name == "SANS.CHR" ? run.files : levels).push_back(f);
  const uint16_t port = freePort();
  std::string error;
  auto transport = net::enetListen(port, error);
  if (!transport) return std::fprintf(stderr, "bench_watch_game: %s\n", error.c_str()), 1;
  net::Session host(net::Session::Role::host, *transport, realMicros, platform::rulesIdentity(), std::move(run));
  host.startGame(uint8_t(game.players), replay.seed, 0, levels);
  // The host's keys of a tick are the next tick's.
  const auto play = [&](uint32_t tick) {
    host.typed(tick, looks[tick]);
    host.ready(tick);
    host.merged(tick);
  };
  for (uint32_t tick = 1; tick <= ticks; ++tick) play(tick);
  std::thread pacer([&] {
    for (uint32_t tick = ticks + 1; tick < game.looks - 1; ++tick) {
      for (const int64_t due = realMicros() + tickMicros; realMicros() < due;) host.pump(1'000);
      play(tick);
    }
  });
  pacer.detach();

  // The shipped music and nothing else: the host sends the rest.
  if (::chdir(SHIPPED_DATA_DIR) != 0) return 1;
  platform::Options options;
  options.joinHost = "127.0.0.1";
  options.joinPort = port;
  options.watch = true;
  options.run.soundDevice = 0;
  started = realMicros();
  readScoresWith(finalScores, finalLevel);
  platform::startRun("zigwurm", options, std::make_unique<WatchingHost>());
  zigwurmMain();
  std::puts("the spectator's run ended before it caught up");
  haltProgram(1);
}
