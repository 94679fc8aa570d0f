// Online play over real ENet sockets on loopback, through a relay that makes
// each joiner's link to the host a slow and lossy one: for 2 and 4 machines,
// each a synthetic game loop in a thread of its own at the game's pace, it
// prints the interval between tick starts, the input delay the host chose,
// the bytes each machine sends and receives a second, the ticks that waited
// for keys, and whether every machine merged the same keys. Fails nothing:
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

#include "online/net_session.h"
#include "online/net_transport.h"

namespace {

using platform::PcKey;
using platform::net::Session;

constexpr uint64_t rules = 7;
constexpr int64_t tickMicros = 20'000;
constexpr int64_t pumpSliceMicros = 1'000;  // as the game waits for keys
constexpr int64_t sleepSliceMicros = 5'000;  // as the game waits out a tick
constexpr int64_t titleMicros = 1'000'000;  // round trips are measured meanwhile
constexpr int64_t joinMicros = 5'000'000;

struct Impairment {
  int64_t delayMicros = 25'000;  // each way
  int64_t jitterMicros = 4'000;  // added, up to this
  double loss = 0.05, duplication = 0.01;
};

int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

int boundSocket() {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  const sockaddr_in a = loopback(0);
  if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    std::perror("relay socket");
    std::exit(1);
  }
  return s;
}

uint16_t portOf(int socket) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length);
  return ntohs(a.sin_port);
}

// Between each joiner and the host: a socket the joiner sends to, and one of
// its own towards the host, so that the host sees every joiner apart. Every
// datagram either way is delayed, jittered, lost or doubled as a seeded
// random source of that direction decides.
class Relay {
 public:
  Relay(uint16_t hostPort, int links, Impairment impairment, uint32_t seed)
      : host_(loopback(hostPort)), impairment_(impairment) {
    for (int i = 0; i < links; ++i) {
      Link& l = links_.emplace_back();
      l.front = boundSocket();
      l.up = boundSocket();
      l.toHost.seed(seed * 8 + uint32_t(i) * 2);
      l.toJoiner.seed(seed * 8 + uint32_t(i) * 2 + 1);
    }
    thread_ = std::thread([this] { run(); });
  }
  ~Relay() {
    stop_ = true;
    thread_.join();
    for (const Link& l : links_) {
      ::close(l.front);
      ::close(l.up);
    }
  }
  uint16_t joinerPort(int link) const { return portOf(links_[size_t(link)].front); }

 private:
  struct Link {
    int front = -1, up = -1;
    std::optional<sockaddr_in> joiner;
    std::mt19937 toHost, toJoiner;
  };
  struct Datagram {
    int64_t due;
    uint64_t order;
    int socket;
    sockaddr_in to;
    std::vector<uint8_t> bytes;
    bool operator>(const Datagram& other) const {
      return std::tie(due, order) > std::tie(other.due, other.order);
    }
  };

  void run() {
    std::vector<pollfd> watched;
    for (const Link& l : links_) {
      watched.push_back({l.front, POLLIN, 0});
      watched.push_back({l.up, POLLIN, 0});
    }
    while (!stop_) {
      int64_t wait = 5'000;  // the stop is looked at this often
      if (!flying_.empty()) wait = std::clamp<int64_t>(flying_.top().due - nowMicros(), 0, wait);
      const timespec timeout{0, long(wait * 1000)};
      if (::ppoll(watched.data(), watched.size(), &timeout, nullptr) > 0)
        for (size_t i = 0; i < links_.size(); ++i) {
          Link& l = links_[i];
          if (watched[2 * i].revents & POLLIN) fromJoiner(l);
          if (watched[2 * i + 1].revents & POLLIN) fromHost(l);
        }
      for (const int64_t now = nowMicros(); !flying_.empty() && flying_.top().due <= now; flying_.pop()) {
        const Datagram& d = flying_.top();
        ::sendto(d.socket, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to), sizeof d.to);
      }
    }
  }

  void fromJoiner(Link& l) {
    sockaddr_in from{};
    for (std::vector<uint8_t> bytes; receive(l.front, bytes, from);) {
      l.joiner = from;
      pass(l.toHost, l.up, host_, bytes);
    }
  }

  void fromHost(Link& l) {
    sockaddr_in from{};
    for (std::vector<uint8_t> bytes; receive(l.up, bytes, from);)
      if (l.joiner) pass(l.toJoiner, l.front, *l.joiner, bytes);
  }

  static bool receive(int socket, std::vector<uint8_t>& bytes, sockaddr_in& from) {
    bytes.resize(65536);
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) return false;
    bytes.resize(size_t(got));
    return true;
  }

  void pass(std::mt19937& random, int socket, const sockaddr_in& to, const std::vector<uint8_t>& bytes) {
    std::uniform_real_distribution<double> chance(0, 1);
    std::uniform_int_distribution<int64_t> jitter(0, impairment_.jitterMicros);
    if (chance(random) < impairment_.loss) return;
    const int copies = chance(random) < impairment_.duplication ? 2 : 1;
    for (int c = 0; c < copies; ++c)
      flying_.push({nowMicros() + impairment_.delayMicros + jitter(random), sent_++, socket, to, bytes});
  }

  sockaddr_in host_;
  Impairment impairment_;
  std::vector<Link> links_;
  std::priority_queue<Datagram, std::vector<Datagram>, std::greater<>> flying_;
  uint64_t sent_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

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

uint16_t freeUdpPort() {
  const int s = boundSocket();
  const uint16_t port = portOf(s);
  ::close(s);
  return port;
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
  const int chosen = figures[0].delay;
  const int least = platform::net::inputDelay(impairment.delayMicros);
  const int most = platform::net::inputDelay(impairment.delayMicros + impairment.jitterMicros);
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

void bench(int machines, uint32_t ticks, uint32_t seed) {
  const Impairment impairment;
  std::string error;
  uint16_t port = 0;
  std::unique_ptr<platform::net::Transport> hostTransport;
  for (int tries = 0; !hostTransport && tries < 10; ++tries)
    hostTransport = platform::net::enetListen(port = freeUdpPort(), error);
  if (!hostTransport) {
    std::fprintf(stderr, "cannot host: %s\n", error.c_str());
    return;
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
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t ticks = argc > 1 ? uint32_t(std::max(2, std::atoi(argv[1]))) : 1500;
  bench(2, ticks, 1);
  bench(4, ticks, 2);
}
