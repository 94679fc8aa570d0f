// Spectators over real ENet sockets on loopback. First the catch-up: a host
// has played a game of 1, 10 and 60 minutes of the keys of a recorded
// four-player game (bench/four-players-long.zwr, over and over), and goes on
// at the game's pace; a spectator joins, is sent the game from its first
// tick and plays it as fast as its keys come, until it is at most a few ticks
// behind the host. It prints the time from its connection to there: what the
// session and the network cost, the game's own drawing of those ticks aside
// (bench_ticks prints the headless ticks a second). Then the players: a host
// and a joiner play 1500 ticks at the game's pace, with none and with 8
// spectators watching, twice each by turns, and it prints the players' quiet
// ticks (the interval between tick starts): median, 99th percentile and the
// longest. Fails nothing.
//   bench_watch [TICKS]   (default 1500 for the players' runs)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/online/free_port.h"
#include "hosts/real_clock.h"
#include "online/net_session.h"
#include "online/net_transport.h"
#include "replay/replay_file.h"

namespace {

namespace net = platform::net;
using net::Session;
using platform::PcKey;
using platform::realMicros;

constexpr uint64_t rules = 7;
constexpr int64_t tickMicros = 20'000;
constexpr int64_t sliceMicros = 1'000;

// Each tick's keys of the recorded game, tick 1 first.
std::vector<std::vector<PcKey>> recordedTicks() {
  std::ifstream in(BENCH_DIR "/four-players-long.zwr", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const platform::RecordedGame game = platform::decodeReplay(bytes).games.at(0);
  std::vector<std::vector<PcKey>> ticks(game.looks);
  for (const platform::RecordedKeys& k : game.keys)
    for (size_t i = 0; i < k.codes.size() && k.look >= 1 && k.look <= ticks.size(); ++i) {
      const uint8_t code = k.codes[i];
      const uint8_t scan = code == 0 && i + 1 < k.codes.size() ? k.codes[++i] : 0;
      if (ticks[k.look - 1].size() < net::mostTickKeys) ticks[k.look - 1].push_back({code, scan});
    }
  return ticks;
}

// The host's tick: its keys out, every machine's in.
bool playTick(Session& s, uint32_t tick, std::vector<PcKey> keys, int64_t deadline) {
  s.typed(tick, std::move(keys));
  while (!s.ready(tick)) {
    if (realMicros() >= deadline || s.hostLost()) return false;
    s.pump(sliceMicros);
  }
  s.merged(tick);
  return true;
}

// Waits out the rest of a tick, as the game does, the session pumped meanwhile.
void waitUntil(Session& s, int64_t due) {
  for (int64_t now = realMicros(); now < due; now = realMicros()) s.pump(std::min(due - now, sliceMicros));
}

// A spectator's loop: shows its title, takes the game it is sent and plays
// every tick whose keys are here. Returns the ticks played.
struct Watcher {
  std::unique_ptr<net::Transport> transport;
  std::optional<Session> session;
  bool shown = false;
  uint32_t tick = 1;

  bool connect(uint16_t port) {
    std::string error;
    transport = net::enetConnect("127.0.0.1", port, 5'000'000, error);
    if (!transport) return std::fprintf(stderr, "bench_watch: %s\n", error.c_str()), false;
    session.emplace(Session::Role::spectator, *transport, realMicros, rules);
    return true;
  }
  void step(int64_t waitMicros) {
    Session& s = *session;
    s.pump(waitMicros);
    if (s.welcome() && !shown) {
      s.showingTitle();
      shown = true;
    }
    if (!s.inGame() && s.takeGameStart()) tick = 1;
    for (int n = 0; n < 100'000 && s.inGame() && s.ready(tick); ++n, ++tick) {
      s.typed(tick, {});
      s.merged(tick);
    }
  }
};

void catchUp(const std::vector<std::vector<PcKey>>& recorded, uint32_t minutes) {
  const uint32_t ticks = minutes * 60 * 50;
  const uint16_t port = freePort();
  std::string error;
  auto hostTransport = net::enetListen(port, error);
  if (!hostTransport) return void(std::fprintf(stderr, "bench_watch: %s\n", error.c_str()));
  Session host(Session::Role::host, *hostTransport, realMicros, rules);
  host.startGame(1, 1, 0, {});
  for (uint32_t t = 1; t <= ticks; ++t) playTick(host, t, recorded[(t - 1) % recorded.size()], INT64_MAX);
  std::atomic<uint32_t> hostTick{ticks};
  std::atomic<bool> stop{false};
  std::thread pacer([&] {
    for (int64_t due = realMicros() + tickMicros; !stop; due += tickMicros) {
      waitUntil(host, due);
      const uint32_t t = hostTick + 1;
      playTick(host, t, recorded[(t - 1) % recorded.size()], INT64_MAX);
      hostTick = t;
    }
  });
  const int64_t start = realMicros();
  Watcher w;
  std::optional<int64_t> caughtUp;
  if (w.connect(port))
    for (const int64_t until = start + 60'000'000; !caughtUp && realMicros() < until;) {
      w.step(0);
      if (w.tick > ticks && w.tick + net::followBehind > hostTick) caughtUp = realMicros() - start;
    }
  stop = true;
  pacer.join();
  if (caughtUp)
    std::printf("catch-up of a game of %2u min (%6u ticks): %7.1f ms from the spectator's connection\n", minutes,
                ticks, double(*caughtUp) / 1000);
  else
    std::printf("catch-up of a game of %2u min: not within 60 s\n", minutes);
}

struct Quiet {
  std::vector<int64_t> intervals;
};

void printQuiet(const char* who, std::vector<int64_t> v) {
  if (v.empty()) return void(std::printf("  %-8s no ticks\n", who));
  std::sort(v.begin(), v.end());
  const auto at = [&v](double q) { return double(v[size_t(q * double(v.size() - 1))]) / 1000; };
  std::printf("  %-8s median %.2f ms, 99th percentile %.2f ms, longest %.2f ms\n", who, at(0.5), at(0.99),
              double(v.back()) / 1000);
}

// A host and a joiner play at the game's pace; `watchers` spectators watch.
void players(uint32_t ticks, int watchers) {
  const uint16_t port = freePort();
  std::string error;
  auto hostTransport = net::enetListen(port, error);
  if (!hostTransport) return void(std::fprintf(stderr, "bench_watch: %s\n", error.c_str()));
  Session host(Session::Role::host, *hostTransport, realMicros, rules);
  std::atomic<bool> joined{false}, done{false};
  std::atomic<int> watching{0};
  Quiet hostQuiet, joinerQuiet;
  const int64_t deadline = realMicros() + 120'000'000;
  const auto play = [&](Session& s, Quiet& q) {
    int64_t due = realMicros(), last = 0;
    for (uint32_t t = 1; t <= ticks; ++t) {
      waitUntil(s, due);
      const int64_t now = realMicros();
      if (last) q.intervals.push_back(now - last);
      last = now;
      if (t % net::ticksBetweenHashes == 0) s.screenHash(t, t);
      if (!playTick(s, t, t % 5 == 0 ? std::vector<PcKey>{{'a', 0}} : std::vector<PcKey>{}, deadline)) return;
      due = realMicros() + tickMicros;
    }
  };
  std::thread joiner([&] {
    std::string e;
    auto transport = net::enetConnect("127.0.0.1", port, 5'000'000, e);
    if (!transport) return;
    Session s(Session::Role::joiner, *transport, realMicros, rules);
    while (!s.welcome() && realMicros() < deadline) s.pump(sliceMicros);
    s.showingTitle();
    joined = true;
    while (!s.hasGameStart() && realMicros() < deadline) s.pump(sliceMicros);
    s.takeGameStart();
    play(s, joinerQuiet);
    // Stays for the host's last ticks.
    while (!done && realMicros() < deadline) s.pump(sliceMicros);
    s.endGame();
    for (const int64_t until = realMicros() + 200'000; realMicros() < until;) s.pump(sliceMicros);
  });
  std::thread spectators([&] {
    std::vector<Watcher> ws(static_cast<size_t>(watchers));
    for (Watcher& w : ws)
      if (!w.connect(port)) return;
    for (; !done && realMicros() < deadline;) {
      for (Watcher& w : ws) w.step(0);
      watching = int(std::count_if(ws.begin(), ws.end(), [](const Watcher& w) { return w.shown; }));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  while ((!joined || host.watching() < size_t(watchers) || watching < watchers) && realMicros() < deadline)
    host.pump(sliceMicros);
  // The title's round trips.
  for (const int64_t until = realMicros() + 1'000'000; realMicros() < until;) host.pump(sliceMicros);
  host.startGame(2, 1, 0, {});
  play(host, hostQuiet);
  while (!host.othersCaughtUp() && realMicros() < deadline) host.pump(sliceMicros);
  done = true;
  joiner.join();
  spectators.join();
  std::printf("two players, %d spectators watching (%zu at the host), %u ticks:\n", watchers, host.watching(), ticks);
  printQuiet("host", hostQuiet.intervals);
  printQuiet("joiner", joinerQuiet.intervals);
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t ticks = argc > 1 ? uint32_t(std::atoi(argv[1])) : 1500;
  const std::vector<std::vector<PcKey>> recorded = recordedTicks();
  for (const uint32_t minutes : {1u, 10u, 60u}) catchUp(recorded, minutes);
  // Twice each, by turns: the machine's own noise shows beside any difference.
  for (int round = 0; round < 2; ++round)
    for (const int watchers : {0, int(net::mostWatchers)}) players(ticks, watchers);
  return 0;
}
