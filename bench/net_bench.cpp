// Online play over real ENet sockets on loopback, through a relay that makes
// each joiner's link to the host a slow and lossy one: for 2 and 4 machines,
// each a synthetic game loop in a thread of its own at the game's pace, it
// prints the interval between tick starts, the input delay the host chose,
// the bytes each machine sends and receives a second, the ticks that waited
// for keys, and whether every machine merged the same keys. Fails nothing:
// Then the same over round trips of 100 to 400 ms, and a table of the pace.
//   bench_net [TICKS]   (default 1500 a run)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../tests/online/free_port.h"
#include "../tests/support/impairing_relay.h"
#include "online/net_session.h"
#include "online/net_transport.h"

namespace {

using impaired::Impairment;
using impaired::nowMicros;
using impaired::Relay;
using platform::PcKey;
using platform::net::Session;

constexpr uint64_t rules = 7;
constexpr int64_t tickMicros = 20'000;
constexpr int64_t pumpSliceMicros = 1'000;  // as the game waits for keys
constexpr int64_t sleepSliceMicros = 5'000;  // as the game waits out a tick
constexpr int64_t titleMicros = 1'000'000;  // round trips are measured meanwhile
constexpr int64_t joinMicros = 5'000'000;

// What one machine saw of its game.
struct Figures {
  std::vector<int64_t> intervals;  // between tick starts, microseconds
  int stalls = 0;                  // ticks that waited for others' keys
  int64_t stalledMicros = 0;
  uint32_t played = 0;
  platform::net::Traffic traffic;  // over the ticks played
  int64_t spanMicros = 1;
  uint64_t mergedHash = 0xCBF29CE484222325;
  bool outOfStep = false;
  int delay = 0;
};

// The others' keys may not come: no loop waits past this.
struct Run {
  int machines;
  uint32_t ticks;
  int64_t deadline;
  std::atomic<int> finished{0};
};

// A player who types a key about every fourth tick, now and then an arrow.
std::vector<PcKey> someKeys(std::mt19937& random) {
  const uint32_t roll = random() % 16;
  if (roll < 3) return {{uint8_t('a' + random() % 26), 0}};
  if (roll == 3) return {{0, 72}};
  return {};
}

uint64_t fold(uint64_t hash, uint64_t value) { return (hash ^ value) * 0x100000001B3; }

// The game waits out a tick in slices, and the session is pumped between.
void waitUntil(Session& s, int64_t due) {
  for (int64_t now = nowMicros(); now < due; now = nowMicros()) {
    std::this_thread::sleep_for(std::chrono::microseconds(std::min(due - now, sleepSliceMicros)));
    if (nowMicros() < due) s.pump(0);
  }
}

// Ticks as the game plays them: 20 ms after the last one ended, its keys out,
// then waiting for the others'. Then it stays on until every machine is done,
// for the others may still need its keys again.
void play(Session& s, const platform::net::Transport& transport, Run& run, uint32_t seed, Figures& f) {
  std::mt19937 random(seed);
  uint64_t state = 0x1234;
  const platform::net::Traffic before = platform::net::enetTraffic(transport);
  const int64_t first = nowMicros();
  int64_t due = first, lastStart = first;
  for (uint32_t tick = 1; tick <= run.ticks && nowMicros() < run.deadline; ++tick) {
    waitUntil(s, due);
    const int64_t start = nowMicros();
    if (tick > 1) f.intervals.push_back(start - lastStart);
    lastStart = start;
    if (tick % platform::net::ticksBetweenHashes == 0) s.screenHash(tick, state);
    s.typed(tick, someKeys(random));
    s.pump(0);
    if (!s.ready(tick)) {
      ++f.stalls;
      const int64_t waitFrom = nowMicros();
      while (!s.ready(tick) && !s.outOfStep() && !s.hostLost() && nowMicros() < run.deadline) s.pump(pumpSliceMicros);
      f.stalledMicros += nowMicros() - waitFrom;
      if (!s.ready(tick)) break;
    }
    for (const PcKey& k : s.merged(tick)) {
      state = fold(state, uint64_t(k.code) << 8 | k.scan);
      f.mergedHash = fold(f.mergedHash, uint64_t(tick) << 16 | uint64_t(k.code) << 8 | k.scan);
    }
    f.played = tick;
    due = nowMicros() + tickMicros;
  }
  const platform::net::Traffic after = platform::net::enetTraffic(transport);
  f.traffic = {after.sent - before.sent, after.received - before.received};
  f.spanMicros = std::max<int64_t>(nowMicros() - first, 1);
  f.outOfStep = s.outOfStep().has_value();
  f.delay = s.delay();
  ++run.finished;
  while (run.finished < run.machines && nowMicros() < run.deadline) s.pump(pumpSliceMicros);
  s.end();
}

void host(platform::net::Transport& transport, Run& run, Figures& f) {
  Session s(Session::Role::host, transport, nowMicros, rules);
  const int64_t joinedBy = nowMicros() + joinMicros;
  while (s.readyMachines() + 1 < size_t(run.machines) && nowMicros() < joinedBy) s.pump(pumpSliceMicros);
  for (const int64_t titleEnds = nowMicros() + titleMicros; nowMicros() < titleEnds;) s.pump(pumpSliceMicros);
  s.startGame(uint8_t(run.machines), 99, 0, {});
  play(s, transport, run, 1, f);
}

void joiner(uint16_t port, Run& run, uint32_t seed, Figures& f) {
  std::string error;
  const std::unique_ptr<platform::net::Transport> transport =
      platform::net::enetConnect("127.0.0.1", port, joinMicros, error);
  if (!transport) {
    std::fprintf(stderr, "a joiner cannot join: %s\n", error.c_str());
    ++run.finished;
    return;
  }
  Session s(Session::Role::joiner, *transport, nowMicros, rules);
  const int64_t startBy = nowMicros() + joinMicros + titleMicros + joinMicros;
  while (!s.welcome() && nowMicros() < startBy) s.pump(pumpSliceMicros);
  s.showingTitle();
  while (!s.hasGameStart() && nowMicros() < startBy) s.pump(pumpSliceMicros);
  if (!s.takeGameStart()) {
    std::fprintf(stderr, "a joiner heard of no game\n");
    ++run.finished;
    return;
  }
  play(s, *transport, run, seed, f);
}

double percentileMs(std::vector<int64_t> v, double share) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return double(v[std::min(v.size() - 1, size_t(share * double(v.size())))]) / 1000;
}

void report(const Impairment& impairment, const Run& run, const std::vector<Figures>& figures) {
  std::printf("%d machines, %u ticks, one way %lld ms + up to %lld ms jitter, %.0f %% lost and %.0f %% doubled each way\n",
              run.machines, run.ticks, (long long)impairment.delayMicros / 1000,
              (long long)impairment.jitterMicros / 1000, impairment.loss * 100, impairment.duplication * 100);
  // Keys go from joiner to joiner through the host: two links in a row.
  const int links = run.machines > 2 ? 2 : 1;
  const int chosen = figures[0].delay;
  const int least = platform::net::inputDelay(links * impairment.delayMicros);
  const int most = platform::net::inputDelay(links * (impairment.delayMicros + impairment.jitterMicros));
  std::printf("  input delay chosen: %d ticks; the rule gives %d to %d for this link: %s\n", chosen, least, most,
              chosen >= least && chosen <= most ? "within" : "OUTSIDE");
  std::printf("  machine  ticks  median ms  p99 ms  max ms  stalls  stalled ms  sent B/s  received B/s\n");
  for (size_t m = 0; m < figures.size(); ++m) {
    const Figures& f = figures[m];
    const double seconds = double(f.spanMicros) / 1e6;
    std::printf("  %-7s  %5u  %9.2f  %6.2f  %6.2f  %6d  %10.0f  %8.0f  %12.0f\n",
                m == 0 ? "host" : ("joiner" + std::to_string(m)).c_str(), f.played,
                percentileMs(f.intervals, 0.5), percentileMs(f.intervals, 0.99), percentileMs(f.intervals, 1.0),
                f.stalls, double(f.stalledMicros) / 1000, double(f.traffic.sent) / seconds,
                double(f.traffic.received) / seconds);
  }
  const bool same = std::all_of(figures.begin(), figures.end(), [&](const Figures& f) {
    return f.played == run.ticks && f.mergedHash == figures[0].mergedHash;
  });
  const bool outOfStep = std::any_of(figures.begin(), figures.end(), [](const Figures& f) { return f.outOfStep; });
  std::printf("  merged keys: %s; out of step: %s\n\n", same ? "identical on every machine" : "DIFFER",
              outOfStep ? "YES" : "none");
}

// The ticks a second of the slowest machine.
double bench(int machines, uint32_t ticks, uint32_t seed, const Impairment& impairment) {
  std::string error;
  uint16_t port = 0;
  std::unique_ptr<platform::net::Transport> hostTransport;
  for (int tries = 0; !hostTransport && tries < 10; ++tries)
    hostTransport = platform::net::enetListen(port = freePort(), error);
  if (!hostTransport) {
    std::fprintf(stderr, "cannot host: %s\n", error.c_str());
    return 0;
  }
  Relay relay(port, machines - 1, impairment, seed);
  Run run{machines, ticks, nowMicros() + joinMicros * 3 + titleMicros + int64_t(ticks) * tickMicros * 4, {0}};
  std::vector<Figures> figures(static_cast<size_t>(machines));
  std::vector<std::thread> threads;
  threads.emplace_back([&] { host(*hostTransport, run, figures[0]); });
  for (int m = 1; m < machines; ++m)
    threads.emplace_back([&, m] { joiner(relay.joinerPort(m - 1), run, uint32_t(m + 1), figures[size_t(m)]); });
  for (std::thread& t : threads) t.join();
  report(impairment, run, figures);
  double pace = 1e9;
  for (const Figures& f : figures) pace = std::min(pace, f.played / (double(f.spanMicros) / 1e6));
  return pace;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t ticks = argc > 1 ? uint32_t(std::max(2, std::atoi(argv[1]))) : 1500;
  bench(2, ticks, 1, Impairment{});
  bench(4, ticks, 2, Impairment{});
  // The pace of slow links, which the game holds at 50 ticks a second.
  const int64_t roundTrips[] = {100'000, 200'000, 300'000, 400'000};
  double pace[2][4];
  for (int m = 0; m < 2; ++m)
    for (int r = 0; r < 4; ++r)
      pace[m][r] = bench(m == 0 ? 2 : 4, ticks, uint32_t(10 + r), Impairment{roundTrips[r] / 2, 2'000, 0.05, 0});
  std::printf("pace in ticks a second of the slowest machine, 5 %% lost each way, 2 ms jitter:\n");
  std::printf("  round trip   100 ms  200 ms  300 ms  400 ms\n");
  for (int m = 0; m < 2; ++m)
    std::printf("  %d machines  %6.1f  %6.1f  %6.1f  %6.1f\n", m == 0 ? 2 : 4, pace[m][0], pace[m][1], pace[m][2],
                pace[m][3]);
}
