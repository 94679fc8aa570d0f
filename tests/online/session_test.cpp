// Machines in one process, each with a game of its own that stands in for
// zigwurm's: a state that every tick's merged keys change, and whose hash the
// machines compare. Over links of every kind they must play the same game.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "controls/key_bindings.h"
#include "fake_network.h"
#include "online/net_session.h"
#include "replay/replay_file.h"

namespace {

using platform::PcKey;
using platform::net::Session;

constexpr uint64_t rules = 42;
constexpr int64_t tickMicros = 20'000;

struct Machine {
  std::optional<Session> session;
  uint32_t tick = 1;           // the tick being played
  bool typed = false;          // this tick's keys are out
  int64_t tickDue = 0;
  uint64_t state = 0x1234;     // the stand-in for the screen
  platform::RecordedGame game; // what a recording of it would hold
  std::mt19937 keys;
  uint32_t perturbAt = 0;      // a fault of this machine's at that tick
  bool showsTitle = false;
  bool frozen = false;         // connected, but nothing pumps it
  int64_t tickMicros = ::tickMicros;  // a slow machine's are longer
  std::map<uint32_t, uint64_t> checkpoints;  // the state at each screen hash
  int64_t finishedAt = 0;  // when it played its last tick
  std::vector<std::pair<int64_t, std::string>> notices;  // when each was said
  std::map<uint32_t, std::vector<PcKey>> typesAt;  // these keys at those ticks, not some

  // The keys a player types before a look: now and then a key or two of its
  // own, the only ones the host lets a joiner type. A spectator types player
  // 1's, which must steer nothing.
  std::vector<PcKey> someKeys() {
    const auto& own = platform::steeringCodes[size_t(std::max(session->player(), uint8_t{1}) - 1)];
    std::vector<PcKey> typed;
    // As the wire carries them: a scan code only for an extended key.
    for (uint32_t n = keys() % 8; n < 2; ++n) {
      const PcKey k = own[keys() % 4];
      typed.push_back({k.code, k.code == 0 ? k.scan : uint8_t{0}});
    }
    return typed;
  }

  std::vector<PcKey> keysAt(uint32_t look) {
    const auto scripted = typesAt.find(look);
    return scripted == typesAt.end() ? someKeys() : scripted->second;
  }
};

struct Match {
  FakeNetwork network;
  std::vector<Machine> machines;
  bool joinersLeaveAtEnd = false;

  Match(int count, LinkTraits traits, uint32_t seed) : network(traits, seed), machines(size_t(count)) {
    // Spectators come later: the sessions stay where they are.
    machines.reserve(size_t(count) + 12);
    const auto clock = [this] { return network.now(); };
    machines[0].session.emplace(Session::Role::host, network.machine(0), clock, rules);
    for (int m = 1; m < count; ++m) {
      network.connect(m);
      machines[size_t(m)].session.emplace(Session::Role::joiner, network.machine(m), clock, rules);
    }
    for (int m = 0; m < count; ++m) machines[size_t(m)].keys.seed(seed * 7 + uint32_t(m));
  }

  Session& host() { return *machines[0].session; }

  // A machine that comes to watch now; it plays the game from its first tick.
  Machine& watch() {
    const int node = int(machines.size());
    network.connect(node);
    Machine& m = machines.emplace_back();
    m.session.emplace(Session::Role::spectator, network.machine(node), [this] { return network.now(); }, rules);
    m.keys.seed(uint32_t(node) * 13);
    return m;
  }

  // A machine that joins now, with the token of a seat it had, or not.
  Machine& join(uint64_t token = 0) {
    const int node = int(machines.size());
    network.connect(node);
    Machine& m = machines.emplace_back();
    m.session.emplace(Session::Role::joiner, network.machine(node), [this] { return network.now(); }, rules,
                      platform::net::Welcome{}, token);
    m.keys.seed(uint32_t(node) * 17);
    return m;
  }

  void pumpAll() {
    for (Machine& m : machines)
      if (m.session) m.session->pump();
  }

  // Everyone joins and shows the title; the host starts a game of four.
  void start() {
    showTitles();
    host().startGame(4, 99, 0, {});
    for (int step = 0; step < 1000; ++step) {
      network.advance(1'000);
      pumpAll();
      bool all = true;
      for (size_t m = 1; m < machines.size(); ++m) {
        Session& s = *machines[m].session;
        if (!s.inGame() && s.hasGameStart()) s.takeGameStart();
        all = all && s.inGame();
      }
      if (all) return;
    }
    FAIL() << "a machine never heard of the game";
  }

  void showTitles() {
    for (int step = 0; step < 1000 && host().readyMachines() + 1 < machines.size(); ++step) {
      network.advance(1'000);
      pumpAll();
      for (size_t m = 1; m < machines.size(); ++m)
        if (machines[m].session->welcome() && !machines[m].showsTitle) {
          machines[m].session->showingTitle();
          machines[m].showsTitle = true;
        }
    }
    ASSERT_EQ(host().readyMachines() + 1, machines.size());
    // Round trips are measured while the title waits.
    for (int step = 0; step < 500; ++step) {
      network.advance(1'000);
      pumpAll();
    }
  }

  // Each machine plays as its ticks come due, waiting for the others' keys;
  // a spectator that is behind plays without waits. One that comes shows its
  // title, and takes the game it is sent.
  void play(uint32_t ticks, int64_t limitMicros) {
    const int64_t until = network.now() + limitMicros;
    while (network.now() < until) {
      network.advance(500);
      bool done = true;
      for (Machine& m : machines) {
        if (!m.session || m.frozen) continue;
        Session& s = *m.session;
        s.pump();
        for (std::string& line : s.takeNotices()) m.notices.emplace_back(network.now(), std::move(line));
        if (s.hostLost()) continue;
        if (s.welcome() && !m.showsTitle) {
          s.showingTitle();
          m.showsTitle = true;
        }
        if (!s.inGame() && s.hasGameStart() && m.tick == 1) s.takeGameStart();
        // A joiner whose final scores are left at once leaves the game.
        if (m.tick > ticks && joinersLeaveAtEnd && &m != &machines[0] && s.inGame()) s.endGame();
        if (s.outOfStep() || m.tick > ticks) continue;
        done = false;
        if (!s.inGame()) continue;
        for (int played = 0; played < 100'000 && m.tick <= ticks && playTick(m); ++played)
          if (!s.catchingUp()) break;
        if (m.tick > ticks) m.finishedAt = network.now();
      }
      if (done) return;
    }
  }

  // Whether the machine played its tick.
  bool playTick(Machine& m) {
    Session& s = *m.session;
    if (network.now() < m.tickDue && !s.catchingUp()) return false;
    if (!m.typed) {
      if (m.tick % platform::net::ticksBetweenHashes == 0) {
        s.screenHash(m.tick, m.state);
        m.checkpoints[m.tick] = m.state;
      }
      s.typed(m.tick, m.keysAt(m.tick));
      m.typed = true;
    }
    if (!s.ready(m.tick)) return false;
    std::vector<uint8_t> codes;
    for (const PcKey& k : s.merged(m.tick)) {
      codes.push_back(k.code);
      if (k.code == 0) codes.push_back(k.scan);
      m.state = (m.state ^ (uint64_t(k.code) << 8 | k.scan)) * 0x100000001B3;
    }
    if (m.tick == m.perturbAt) m.state ^= 1;
    m.game.looks = m.tick;
    if (!codes.empty()) m.game.keys.push_back({m.tick, codes});
    ++m.tick;
    m.typed = false;
    m.tickDue = network.now() + m.tickMicros;
    return true;
  }

  std::vector<uint8_t> recording(size_t m) const {
    std::vector<uint8_t> bytes;
    platform::encodeGame(bytes, machines[m].game);
    return bytes;
  }
};

struct Links {
  const char* name;
  int machines;
  LinkTraits traits;
  // From the shortest round trips measured, the links' own, which jitter and
  // the pumps' steps of a millisecond lengthen: half of one for two machines,
  // of two links in a row for more, as keys go from joiner to joiner; or of
  // 200 ms for a link that no ping crossed.
  uint8_t fewestDelay, mostDelay;
};

class SessionLinks : public ::testing::TestWithParam<Links> {};

TEST_P(SessionLinks, EveryMachinePlaysTheSameGame) {
  const Links& links = GetParam();
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Match match(links.machines, links.traits, seed);
    match.start();
    match.play(600, 120'000'000);
    EXPECT_GE(match.host().delay(), links.fewestDelay);
    EXPECT_LE(match.host().delay(), links.mostDelay);
    for (size_t m = 0; m < match.machines.size(); ++m) {
      SCOPED_TRACE("machine " + std::to_string(m + 1));
      const Machine& machine = match.machines[m];
      EXPECT_FALSE(machine.session->outOfStep());
      EXPECT_EQ(machine.tick, 601u) << "stopped short";
      EXPECT_EQ(machine.state, match.machines[0].state);
      EXPECT_EQ(match.recording(m), match.recording(0));
    }
    // Every machine's keys arrived: none of them is left out of the game.
    EXPECT_GT(match.machines[0].game.keys.size(), 200u);
  }
}

// A spectator that comes at the game's start or in its middle is sent the
// game from its first tick, plays it without waits, and is at every screen
// hash where the players are; its own keys steer nothing. A long game is
// caught up on the links of four machines.
TEST_P(SessionLinks, ASpectatorThatComesAtAnyTickSeesTheSameGame) {
  const Links& links = GetParam();
  std::vector<uint32_t> comings{0, 1'000};
  if (links.machines == 4) comings.push_back(20'000);
  for (const uint32_t at : comings) {
    SCOPED_TRACE("comes at tick " + std::to_string(at));
    Match match(links.machines, links.traits, at + 1);
    match.start();
    if (at) match.play(at, 2 * at * tickMicros + 60'000'000);
    Machine& spectator = match.watch();
    const uint32_t ticks = at + 300;
    match.play(ticks, 120'000'000);
    const Machine& host = match.machines[0];
    ASSERT_EQ(host.tick, ticks + 1);
    EXPECT_EQ(spectator.tick, ticks + 1) << "stopped short";
    // Caught up, it follows the game a few ticks behind.
    EXPECT_LT(spectator.finishedAt - host.finishedAt, 500'000);
    EXPECT_FALSE(spectator.session->outOfStep());
    EXPECT_EQ(spectator.checkpoints, host.checkpoints);
    EXPECT_EQ(match.recording(match.machines.size() - 1), match.recording(0));
    EXPECT_EQ(match.host().watching(), 1u);
    const auto& notices = match.machines[0].notices;
    const std::string comes = "a machine at node " + std::to_string(match.machines.size() - 1) + " watches";
    EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const auto& n) { return n.second == comes; }));
  }
}

// A player's machine whose link drops, or that stops at once and is started
// again before the host noticed, comes back to its seat at a random tick: it
// is caught up, plays its player again, and every machine's recording holds
// the same game, the one that came back's from the game's first tick.
TEST_P(SessionLinks, APlayerThatDropsAndComesBackPlaysOnInStep) {
  const Links& links = GetParam();
  for (const bool linkDrops : {true, false}) {
    for (const uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(std::string(linkDrops ? "its link drops" : "it stops at once") + ", seed " + std::to_string(seed));
      std::mt19937 random(seed);
      Match match(links.machines, links.traits, seed + 10);
      match.start();
      const uint32_t dropAt = std::uniform_int_distribution<uint32_t>(20, 500)(random);
      match.play(dropAt, 60'000'000);
      Machine& old = match.machines[1];
      const uint8_t player = old.session->player();
      if (linkDrops) match.network.cut(1);
      old.frozen = true;
      // Back a few ticks later, or, where the others wait for it, within a
      // few seconds: before the host would let go of it.
      const int64_t awayMicros = std::uniform_int_distribution<int64_t>(200'000, 3'000'000)(random);
      match.play(dropAt + std::uniform_int_distribution<uint32_t>(0, 150)(random), linkDrops ? 60'000'000 : awayMicros);
      const size_t back = match.machines.size();
      match.join(old.session->token());
      constexpr uint32_t ticks = 1'200;
      match.play(ticks, 240'000'000);
      const Machine& host = match.machines[0];
      ASSERT_EQ(host.tick, ticks + 1);
      EXPECT_EQ(match.machines[back].session->player(), player);
      for (size_t m = 0; m < match.machines.size(); ++m) {
        if (m == 1) continue;
        SCOPED_TRACE("machine " + std::to_string(m + 1));
        const Machine& machine = match.machines[m];
        EXPECT_FALSE(machine.session->outOfStep());
        EXPECT_EQ(machine.tick, ticks + 1) << "stopped short";
        EXPECT_EQ(machine.checkpoints, host.checkpoints);
        EXPECT_EQ(match.recording(m), match.recording(0));
      }
      // Its keys count again: the player's keys are in the game after it came back.
      uint32_t backAt = 0;
      for (const auto& [at, line] : host.notices)
        if (line.rfind("player " + std::to_string(player) + "'s machine is back from tick ", 0) == 0)
          backAt = uint32_t(std::stoul(line.substr(line.rfind(' ') + 1)));
      ASSERT_GT(backAt, 0u) << "never came back";
      const auto& own = platform::steeringCodes[size_t(player - 1)];
      EXPECT_TRUE(std::any_of(host.game.keys.begin(), host.game.keys.end(), [&](const auto& tick) {
        return tick.look >= backAt && std::any_of(own.begin(), own.end(), [&](const PcKey& k) {
                 const std::vector<uint8_t> key = k.code ? std::vector<uint8_t>{k.code} : std::vector<uint8_t>{0, k.scan};
                 return std::search(tick.codes.begin(), tick.codes.end(), key.begin(), key.end()) != tick.codes.end();
               });
      }));
      if (!linkDrops) {
        EXPECT_FALSE(std::any_of(host.notices.begin(), host.notices.end(), [](const auto& n) {
          return n.second.find("was let go") != std::string::npos;
        })) << "its token let its old link go";
      }
      if (links.machines > 2) {
        const auto& notices = match.machines[2].notices;
        const std::string said = "player " + std::to_string(player) + "'s machine is back";
        EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const auto& n) { return n.second == said; }));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionLinks,
    ::testing::Values(Links{"TwoOnAPerfectLink", 2, {}, 1, 2},
                      Links{"FourOnAPerfectLink", 4, {}, 1, 2},
                      Links{"TwoAt50MsRoundTrip", 2, {25'000, 0, 0, 0, 0}, 3, 3},
                      Links{"ThreeNeckAndNeckOverALossyLink", 3, {1'000, 0, 0.1, 0, 0}, 2, 2},
                      Links{"FourWithJitterAndLoss", 4, {25'000, 10'000, 0.05, 0, 0}, 4, 5},
                      Links{"ThreeWithReorderingAndDuplicates", 3, {10'000, 20'000, 0.02, 0.1, 0.2}, 2, 5},
                      Links{"FourOnABadLink", 4, {60'000, 30'000, 0.2, 0.1, 0.1}, 7, 11},
                      Links{"TwoAt300MsRoundTrip", 2, {150'000, 5'000, 0.05, 0, 0}, 9, 9},
                      Links{"FourAt140MsRoundTripAndFortyPercentLoss", 4, {70'000, 0, 0.4, 0, 0}, 8, 11},
                      Links{"FourAt140MsRoundTripAndSixtyPercentLoss", 4, {70'000, 0, 0.6, 0, 0}, 8, 11}),
    [](const ::testing::TestParamInfo<Links>& info) { return std::string(info.param.name); });

// A machine may run as far ahead as the keys it has let it: what the others
// lost in a burst must still be said again, from the tick each needs.
TEST(Session, ABurstOfLostPacketsStopsNoGame) {
  const struct {
    const char* name;
    int machines;
    int64_t oneWayMicros;
    int silent;  // the machine whose packets are lost
    int64_t outageMicros;
  } cases[] = {{"a joiner's 300 ms at 70 ms each way", 2, 70'000, 1, 300'000},
               {"a joiner's 300 ms among four", 4, 70'000, 2, 300'000},
               {"the host's 500 ms at 150 ms each way", 3, 150'000, 0, 500'000},
               {"a joiner's 2 s on a fast link", 2, 5'000, 1, 2'000'000}};
  for (const auto& c : cases)
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      Match match(c.machines, {c.oneWayMicros, 30'000, 0, 0, 0}, seed);
      match.start();
      // At any moment of a tick.
      match.network.outage(c.silent, match.network.now() + 2'000'000 + seed * 1'700, c.outageMicros);
      match.play(400, 60'000'000);
      for (size_t m = 0; m < match.machines.size(); ++m) {
        EXPECT_EQ(match.machines[m].tick, 401u) << "machine " << m + 1 << " stopped short";
        EXPECT_EQ(match.recording(m), match.recording(0)) << "machine " << m + 1;
      }
    }
}

// Players never wait for a spectator: one that stops, plays at a third of
// the pace, or whose packets are lost for seconds, leaves their pace as it
// was. One that stops is let go after 5 s; what is sent ahead of what a slow
// one played stays a window.
TEST(Session, ASpectatorThatIsSilentOrSlowSlowsNoPlayer) {
  const struct {
    const char* name;
    bool frozen;
    int64_t tickMicros;
    int64_t outageMicros;
  } cases[] = {{"silent", true, tickMicros, 0},
               {"slow", false, 3 * tickMicros, 0},
               {"lost for 3 s", false, tickMicros, 3'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Match match(3, {20'000, 5'000, 0.05, 0, 0}, 7);
    match.start();
    match.play(100, 60'000'000);
    Machine& spectator = match.watch();
    spectator.tickMicros = c.tickMicros;
    match.play(200, 60'000'000);
    ASSERT_GT(spectator.tick, 150u);
    spectator.frozen = c.frozen;
    const size_t node = match.machines.size() - 1;
    if (c.outageMicros) match.network.outage(int(node), match.network.now(), c.outageMicros);
    const int64_t from = match.network.now();
    match.play(1'200, 60'000'000);
    for (size_t m = 0; m < 3; ++m) {
      ASSERT_EQ(match.machines[m].tick, 1'201u);
      const double ticksASecond = 1000 / (double(match.machines[m].finishedAt - from) / 1e6);
      EXPECT_GT(ticksASecond, 48.0) << "machine " << m + 1;
    }
    EXPECT_EQ(match.recording(1), match.recording(0));
    const bool letGo = std::any_of(match.machines[0].notices.begin(), match.machines[0].notices.end(),
                                   [](const auto& n) { return n.second.find("was let go") != std::string::npos; });
    EXPECT_EQ(letGo, c.frozen);
  }
}

// Keys come as fast as the link lets them: a slow link costs its delay, once,
// and never the pace of 50 ticks a second.
// What comes ends a machine's rest at its title. In a game a machine takes
// the others' keys at its next look, but for a host with two joiners, which
// passes them on. Round trips stay the network's: a pong that the host
// awaits ends its rests, the 20 ms of a round trip of every second between a
// game's pings, and a joiner wakes from 100 ms before its host's next ping is
// due until it has come.
TEST(Session, InAGameMachinesRestThroughTheKeysThatCome) {
  const struct {
    const char* what;
    int machines;
    bool inGame;
    int hostFewest, hostMost, joinerFewest, joinerMost;  // ms of 1,000 that wake
  } cases[] = {
      {"at the title", 2, false, 1'000, 1'000, 1'000, 1'000},
      {"in a game of two", 2, true, 15, 45, 90, 210},
      {"in a game of three", 3, true, 1'000, 1'000, 90, 210},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Match match(c.machines, {10'000, 0, 0, 0, 0}, 8);
    if (c.inGame) match.start();
    else match.showTitles();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    int host = 0, joiner = 0;
    for (int ms = 0; ms < 1'000; ++ms) {
      match.network.advance(1'000);
      match.pumpAll();
      host += match.host().wantsWakes();
      joiner += match.machines[1].session->wantsWakes();
    }
    EXPECT_GE(host, c.hostFewest);
    EXPECT_LE(host, c.hostMost);
    EXPECT_GE(joiner, c.joinerFewest);
    EXPECT_LE(joiner, c.joinerMost);
  }
}

TEST(Session, TheGameHoldsItsPaceUpToARoundTripOf400Ms) {
  for (const int machines : {2, 4})
    for (const int64_t roundTripMicros : {100'000, 200'000, 300'000, 400'000}) {
      SCOPED_TRACE(std::to_string(machines) + " machines, " + std::to_string(roundTripMicros / 1000) + " ms");
      Match match(machines, {roundTripMicros / 2, 0, 0.05, 0, 0}, 3);
      match.start();
      const int64_t from = match.network.now();
      match.play(1000, 60'000'000);
      ASSERT_EQ(match.machines[0].tick, 1001u);
      const double ticksASecond = 1000 / (double(match.network.now() - from) / 1e6);
      EXPECT_GT(ticksASecond, 48.0);
    }
}

// A tick of 20 ms per 20 ms of the one-way time, rounded up, and one more;
// never more than 100.
// A seat kept for a machine that left is its own: others that join take
// other players, and its token gives it back once. Kept a minute, it is
// anyone's then. A watching machine has no seat.
TEST(Session, ASeatIsItsMachinesOnceAndForAMinute) {
  Match match(2, {}, 3);
  match.showTitles();
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  // The machines at their titles, for that long.
  const auto settle = [&match](int64_t micros) {
    for (int64_t waited = 0; waited < micros; waited += 1'000) {
      match.network.advance(1'000);
      match.pumpAll();
      for (Machine& m : match.machines)
        if (m.session && m.session->welcome() && !m.showsTitle) {
          m.session->showingTitle();
          m.showsTitle = true;
        }
    }
  };
  const uint64_t token = match.machines[1].session->token();
  ASSERT_NE(token, 0u);
  match.network.cut(1);
  match.machines[1].session.reset();
  settle(10'000);
  const struct {
    const char* what;
    uint64_t token;
    uint8_t player;
  } comings[] = {
      {"one without a token", 0, 3},
      {"one with another token", token ^ 1, 4},
      {"the seat's own", token, 2},
      {"the seat's own once more", token, 0},
  };
  for (const auto& c : comings) {
    SCOPED_TRACE(c.what);
    Session& s = *match.join(c.token).session;
    settle(10'000);
    ASSERT_TRUE(s.welcome());
    EXPECT_EQ(s.player(), c.player);
    EXPECT_EQ(s.token() != 0, c.player != 0);
  }
  // Player 3's seat, kept while no other is free, then anyone's.
  match.network.cut(2);
  match.machines[2].session.reset();
  const auto playerOfOneThatJoins = [&] {
    Session& s = *match.join().session;
    settle(10'000);
    return s.welcome() ? int(s.player()) : -1;
  };
  EXPECT_EQ(playerOfOneThatJoins(), 0) << "within the minute it watches";
  settle(platform::net::seatKeptMicros);
  EXPECT_EQ(playerOfOneThatJoins(), 3) << "a minute on";
}

TEST(Session, TheInputDelayOfAOneWayTime) {
  const struct {
    int64_t oneWayMicros;
    uint8_t delay;
  } cases[] = {{-5, 1},        {0, 1},         {1, 2},          {19'999, 2},     {20'000, 2},
               {20'001, 3},    {25'000, 3},    {60'000, 4},     {60'001, 5},     {150'000, 9},
               {1'980'000, 100}, {1'980'001, 100}, {10'000'000, 100}, {INT64_MAX / 2, 100}};
  for (const auto& c : cases) EXPECT_EQ(platform::net::inputDelay(c.oneWayMicros), c.delay) << c.oneWayMicros << " µs";
}

// Another player's steering key or Escape from a joiner's machine would steer
// another's worm or end everyone's game: the host keeps the joiner's own keys.
TEST(Session, AJoinersKeysSteerItsOwnPlayerAlone) {
  Match match(3, {10'000, 0, 0, 0, 0}, 4);
  match.start();
  constexpr uint32_t look = 30;
  // Player 1's right, Escape, player 2's up, player 3's up, a key of no one's.
  const PcKey own{'[', 0};
  for (Machine& m : match.machines) m.typesAt[look] = {};
  match.machines[1].typesAt[look] = {{'d', 0}, {27, 0}, own, {0, 72}, {'x', 0}};
  ASSERT_EQ(match.machines[1].session->player(), 2);
  match.play(60, 60'000'000);
  const uint32_t applied = look + match.host().delay();
  for (size_t m = 0; m < match.machines.size(); ++m) {
    SCOPED_TRACE("machine " + std::to_string(m + 1));
    const auto& keys = match.machines[m].game.keys;
    const auto at = std::find_if(keys.begin(), keys.end(), [applied](const auto& k) { return k.look == applied; });
    ASSERT_NE(at, keys.end());
    EXPECT_EQ(at->codes, std::vector<uint8_t>{own.code});
    EXPECT_EQ(match.machines[m].tick, 61u);
  }
}

TEST(Session, AMachineOutOfStepIsNamedWithinFiftyTicks) {
  for (const uint32_t at : {5u, 37u, 120u}) {
    SCOPED_TRACE("fault at tick " + std::to_string(at));
    Match match(4, {20'000, 5'000, 0.05, 0, 0}, at);
    match.start();
    match.machines[2].perturbAt = at;
    match.play(400, 60'000'000);
    const uint8_t faulty = match.machines[2].session->player();
    for (const Machine& m : match.machines) {
      ASSERT_TRUE(m.session->outOfStep());
      EXPECT_EQ(m.session->outOfStep()->player, faulty);
      EXPECT_GT(m.session->outOfStep()->tick, at);
      EXPECT_LE(m.session->outOfStep()->tick, at + 50);
      EXPECT_LE(m.tick, at + 50 + 20) << "played on long after the fault";
    }
  }
}

// A spectator whose game went its own way is told so alone: the players play on.
TEST(Session, ASpectatorOutOfStepIsToldAlone) {
  Match match(3, {20'000, 5'000, 0.05, 0, 0}, 8);
  match.start();
  match.play(100, 60'000'000);
  Machine& spectator = match.watch();
  spectator.perturbAt = 150;
  match.play(400, 60'000'000);
  ASSERT_TRUE(spectator.session->outOfStep());
  EXPECT_EQ(spectator.session->outOfStep()->player, 0);
  EXPECT_GT(spectator.session->outOfStep()->tick, 150u);
  EXPECT_LE(spectator.session->outOfStep()->tick, 150u + 50);
  for (size_t m = 0; m < 3; ++m) {
    EXPECT_FALSE(match.machines[m].session->outOfStep()) << "machine " << m + 1;
    EXPECT_EQ(match.machines[m].tick, 401u) << "machine " << m + 1;
  }
}

TEST(Session, AMachineThatGoesSilentLeavesTheOthersPlaying) {
  Match match(3, {20'000, 5'000, 0.05, 0, 0}, 9);
  match.start();
  match.play(200, 60'000'000);
  match.network.cut(1);
  match.machines[1].session.reset();
  match.play(600, 120'000'000);
  EXPECT_EQ(match.machines[0].tick, 601u);
  EXPECT_EQ(match.machines[2].tick, 601u);
  EXPECT_EQ(match.recording(0), match.recording(2));
}

// The machine first said to be awaited, and when; then when it was let go.
struct Awaited {
  std::string named;
  int64_t namedAt = -1, letGoAt = -1;
};
Awaited awaitedIn(const Machine& m) {
  Awaited a;
  for (const auto& [at, line] : m.notices) {
    if (a.namedAt < 0 && line.rfind("waiting for ", 0) == 0) a = {line, at, -1};
    if (a.letGoAt < 0 && line.find("was let go") != std::string::npos) a.letGoAt = at;
  }
  return a;
}

// A machine that keeps its link but sends nothing stops everyone: it is named
// after 3 s of waiting for it, and let go after 5 s, and the others play on.
TEST(Session, AMachineThatStopsSendingIsNamedThenLetGo) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Match match(3, {20'000, 5'000, 0.05, 0, 0}, seed);
    match.start();
    match.play(200, 60'000'000);
    match.machines[1].frozen = true;
    const int64_t frozenAt = match.network.now();
    match.play(600, 60'000'000);
    EXPECT_EQ(match.machines[0].tick, 601u);
    EXPECT_EQ(match.machines[2].tick, 601u);
    EXPECT_EQ(match.recording(0), match.recording(2));
    // The host names it by its address; the other joiner, which waits for it
    // too, by its player.
    const Awaited host = awaitedIn(match.machines[0]), other = awaitedIn(match.machines[2]);
    const std::string frozen = "player " + std::to_string(match.machines[1].session->player()) + "'s machine";
    EXPECT_EQ(host.named, "waiting for " + frozen + " at node 1");
    EXPECT_GE(host.namedAt - frozenAt, platform::net::awaitedNoticeMicros);
    EXPECT_LT(host.namedAt - frozenAt, platform::net::awaitedNoticeMicros + 300'000);
    EXPECT_GE(host.letGoAt - frozenAt, platform::net::awaitedDropMicros);
    EXPECT_LT(host.letGoAt - frozenAt, platform::net::awaitedDropMicros + 300'000);
    EXPECT_EQ(other.named, "waiting for " + frozen);
    EXPECT_EQ(other.letGoAt, -1) << "a joiner lets go of its host alone";
  }
}

// The host that stops sending: a joiner gives it up after 5 s of waiting.
TEST(Session, AJoinerWhoseHostStopsSendingHasLostItAfterFiveSeconds) {
  Match match(2, {20'000, 5'000, 0.05, 0, 0}, 4);
  match.start();
  match.play(200, 60'000'000);
  match.machines[0].frozen = true;
  const int64_t frozenAt = match.network.now();
  match.play(600, 20'000'000);
  Machine& joiner = match.machines[1];
  EXPECT_TRUE(joiner.session->hostLost());
  EXPECT_LT(joiner.tick, 220u);
  const Awaited a = awaitedIn(joiner);
  EXPECT_EQ(a.named, "waiting for the host");
  EXPECT_GE(a.namedAt - frozenAt, platform::net::awaitedNoticeMicros);
  EXPECT_LT(a.namedAt - frozenAt, platform::net::awaitedNoticeMicros + 300'000);
}

// At its final scores the host waits for every machine to have played the
// game to its end: one that stopped sending is let go, as in the game.
TEST(Session, TheHostAtItsFinalScoresLetsGoOfAMachineThatStoppedSending) {
  Match match(3, {10'000, 0, 0, 0, 0}, 5);
  match.start();
  match.play(95, 60'000'000);
  match.machines[1].frozen = true;
  match.play(97, 60'000'000);
  ASSERT_EQ(match.machines[0].tick, 98u);
  Session& host = match.host();
  const int64_t from = match.network.now();
  bool caughtUp = false;
  for (int step = 0; step < 10'000 && !caughtUp; ++step) {
    match.network.advance(1'000);
    match.machines[2].session->pump();
    host.pump();
    caughtUp = host.othersCaughtUp();
  }
  EXPECT_TRUE(caughtUp);
  EXPECT_GE(match.network.now() - from, platform::net::awaitedDropMicros);
  EXPECT_LT(match.network.now() - from, platform::net::awaitedDropMicros + 100'000);
}

// The game start and the leaving come to the other joiner in one pump: it
// must not wait for the leaver's keys.
TEST(Session, AMachineThatLeavesAsTheGameStartsLeavesTheOthersPlaying) {
  Match match(3, {}, 6);
  match.showTitles();
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  match.host().startGame(4, 99, 0, {});
  match.network.cut(1);
  match.machines[1].session.reset();
  match.host().pump();
  Session& other = *match.machines[2].session;
  match.network.advance(1'000);
  other.pump();
  ASSERT_TRUE(other.takeGameStart());
  match.play(100, 60'000'000);
  EXPECT_EQ(match.machines[0].tick, 101u);
  EXPECT_EQ(match.machines[2].tick, 101u);
  EXPECT_EQ(match.recording(0), match.recording(2));
}

// The host lets a game's keys go only once every machine has played it to
// its end; a joiner that left the game at once must still say it did.
TEST(Session, TheHostHearsThatEveryMachinePlayedTheGameToItsEnd) {
  Match match(3, {10'000, 0, 0, 0, 0}, 5);
  match.start();
  match.joinersLeaveAtEnd = true;
  match.play(100, 60'000'000);
  for (int step = 0; step < 200 && !match.host().othersCaughtUp(); ++step) {
    match.network.advance(1'000);
    match.pumpAll();
  }
  EXPECT_TRUE(match.host().othersCaughtUp());
}

// Four machines play; a fifth that came to play watches, with seven that
// came to watch; the ninth to watch, a tenth to play and one of other rules
// are refused.
TEST(Session, AFifthMachineWatchesAndTheNinthToWatchIsRefused) {
  namespace net = platform::net;
  FakeNetwork network({}, 1);
  const auto clock = [&network] { return network.now(); };
  Session host(Session::Role::host, network.machine(0), clock, rules);
  std::vector<std::unique_ptr<Session>> machines;
  const auto come = [&](Session::Role role, uint64_t theirRules = rules) {
    const int node = int(machines.size()) + 1;
    network.connect(node);
    machines.push_back(std::make_unique<Session>(role, network.machine(node), clock, theirRules));
    // Each is welcomed before the next comes.
    for (int step = 0; step < 5; ++step) {
      network.advance(1'000);
      host.pump();
      for (auto& m : machines) m->pump();
    }
    return machines.back().get();
  };
  for (int m = 1; m <= 4; ++m) come(Session::Role::joiner);
  for (int m = 1; m <= 8; ++m) come(Session::Role::spectator);
  Session* tenth = come(Session::Role::joiner);
  Session* otherRules = come(Session::Role::joiner, rules + 1);
  // A second, for the refusals' lines.
  for (int step = 0; step < 1'100; ++step) {
    network.advance(1'000);
    host.pump();
    for (auto& m : machines) m->pump();
  }
  for (int m = 0; m < 3; ++m) {
    ASSERT_TRUE(machines[size_t(m)]->welcome());
    EXPECT_EQ(machines[size_t(m)]->player(), m + 2);
    EXPECT_EQ(machines[size_t(m)]->role(), Session::Role::joiner);
  }
  for (int m = 3; m < 11; ++m) {
    SCOPED_TRACE("machine " + std::to_string(m + 1));
    ASSERT_TRUE(machines[size_t(m)]->welcome());
    EXPECT_EQ(machines[size_t(m)]->player(), 0);
    EXPECT_EQ(machines[size_t(m)]->role(), Session::Role::spectator);
  }
  EXPECT_EQ(machines[3]->takeNotices(),
            std::vector<std::string>{"the game has four machines already: this machine watches"});
  EXPECT_EQ(machines[11]->refused(), net::Refusal::watchersFull);
  EXPECT_EQ(tenth->refused(), net::Refusal::full);
  EXPECT_EQ(otherRules->refused(), net::Refusal::rules);
  EXPECT_EQ(host.watching(), 8u);
  const std::vector<std::string> notices = host.takeNotices();
  EXPECT_EQ(notices.front(), "a machine at node 12 was refused: the game has 8 machines watching already");
  EXPECT_EQ(std::count_if(notices.begin(), notices.end(),
                          [](const std::string& n) { return n.rfind("a machine at ", 0) == 0; }),
            1);
  EXPECT_NE(std::find(notices.begin(), notices.end(), "and 2 more machines were refused or sent away in a second"),
            notices.end());
}

// Three connections that say hello and never show their title hold every
// place: a machine that means to play is shut out only until they are sent away.
TEST(Session, MachinesThatNeverShowTheirTitleAreSentAwayAfterTenSeconds) {
  namespace net = platform::net;
  FakeNetwork network({1'000, 0, 0, 0, 0}, 1);
  const auto clock = [&network] { return network.now(); };
  Session host(Session::Role::host, network.machine(0), clock, rules);
  for (int m = 1; m <= 3; ++m) {
    network.connect(m);
    network.machine(m).send(net::hostPeer, true, net::encode(net::Hello{net::protocolVersion, rules}));
  }
  const auto join = [&](int node) {
    network.connect(node);
    auto joiner = std::make_unique<Session>(Session::Role::joiner, network.machine(node), clock, rules);
    for (int step = 0; step < 100; ++step, network.advance(1'000)) {
      host.pump();
      joiner->pump();
    }
    return joiner;
  };
  for (int step = 0; step < 5'000; ++step, network.advance(1'000)) host.pump();
  // A machine that came to play may only watch.
  EXPECT_EQ(join(4)->role(), Session::Role::spectator);
  for (int step = 0; step < 5'000; ++step, network.advance(1'000)) host.pump();
  const auto late = join(5);
  ASSERT_TRUE(late->welcome());
  EXPECT_EQ(late->player(), 2);
  const std::vector<std::string> notices = host.takeNotices();
  EXPECT_EQ(std::count_if(notices.begin(), notices.end(),
                          [](const std::string& n) {
                            return n.find("was refused: it was not at its title within 10 s") != std::string::npos;
                          }),
            1)
      << "the three in one line and its sum";
}

// A thousand machines of other rules in a second are two lines at the host.
TEST(Session, AFloodOfRefusedMachinesIsALineASecond) {
  namespace net = platform::net;
  FakeNetwork network({1'000, 0, 0, 0, 0}, 1);
  const auto clock = [&network] { return network.now(); };
  Session host(Session::Role::host, network.machine(0), clock, rules);
  std::vector<std::string> notices;
  for (int m = 1; m <= 1000; ++m) {
    network.connect(m);
    network.machine(m).send(net::hostPeer, true, net::encode(net::Hello{net::protocolVersion, rules + 1}));
    network.advance(1'000);
    host.pump();
  }
  for (int step = 0; step < 1100; ++step) {
    network.advance(1'000);
    host.pump();
  }
  const std::vector<std::string> lines = host.takeNotices();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "a machine at node 1 was refused: it plays by other rules (another version of zigwurm)");
  EXPECT_EQ(lines[1], "and 999 more machines were refused or sent away in a second");
}

// A joiner that keeps saying it needs the first tick, while sending its keys,
// must not make the host keep every tick of a long game.
TEST(Session, TheHostsMemoryStaysBoundedWhateverAJoinerSaysItNeeds) {
  FakeNetwork network({}, 1);
  const auto clock = [&network] { return network.now(); };
  Session host(Session::Role::host, network.machine(0), clock, rules);
  network.connect(1);
  platform::net::Transport& liar = network.machine(1);
  liar.send(platform::net::hostPeer, true, platform::net::encode(platform::net::Hello{platform::net::protocolVersion, rules}));
  liar.send(platform::net::hostPeer, true, platform::net::encode(platform::net::Ready{}));
  for (int step = 0; step < 10; ++step) {
    network.advance(1'000);
    host.pump();
  }
  ASSERT_EQ(host.readyMachines(), 1u);
  const uint8_t delay = host.startGame(2, 1, 0, {}).delay;
  for (uint32_t tick = 1; tick <= 3000; ++tick) {
    host.typed(tick, {{'a', 0}});
    platform::net::Inputs says{1, 1, {{2, tick + delay, {{{'b', 0}}}}}, std::nullopt};
    liar.send(platform::net::hostPeer, false, platform::net::encode(says));
    network.advance(1'000);
    host.pump();
    ASSERT_TRUE(host.ready(tick)) << tick;
    host.merged(tick);
  }
  EXPECT_LE(host.heldKeys().ticks, 2 * (platform::net::ticksAhead + delay + 1));
}

// The host keeps a game's keys for those who come to watch it, up to a
// bound: past it the game takes no new spectator, which waits for the next
// game, while one that keeps up watches on.
TEST(Session, AGameLongerThanTheHostKeepsTakesNoNewSpectator) {
  namespace net = platform::net;
  FakeNetwork network({}, 1);
  const auto clock = [&network] { return network.now(); };
  Session host(Session::Role::host, network.machine(0), clock, rules);
  const auto watcher = [&](int node) {
    network.connect(node);
    auto s = std::make_unique<Session>(Session::Role::spectator, network.machine(node), clock, rules);
    for (int step = 0; step < 5; ++step, network.advance(1'000)) {
      host.pump();
      s->pump();
      if (s->welcome()) s->showingTitle();
    }
    return s;
  };
  const auto early = watcher(1);
  host.startGame(1, 1, 0, {});
  uint32_t watched = 1;
  const uint32_t ticks = uint32_t(net::mostKeptKeyedTicks) + 1'000;
  for (uint32_t tick = 1; tick <= ticks; ++tick) {
    host.typed(tick, {{'a', 0}});
    ASSERT_TRUE(host.ready(tick));
    host.merged(tick);
    // A tick's time now and then, as the game takes.
    if (tick % 64 == 0) network.advance(1'000);
    host.pump();
    early->pump();
    if (!early->inGame() && early->hasGameStart()) early->takeGameStart();
    for (; early->inGame() && early->ready(watched); ++watched) {
      early->typed(watched, {});
      // Typed at each tick, for the next.
      ASSERT_EQ(early->merged(watched).size(), watched > 1 ? 1u : 0u) << watched;
    }
  }
  EXPECT_EQ(watched, ticks + 1) << "the spectator that kept up";
  const auto late = watcher(2);
  EXPECT_FALSE(late->hasGameStart()) << "a game whose first ticks are gone";
  EXPECT_EQ(host.watching(), 2u);
  host.endGame();
  host.startGame(1, 1, 0, {});
  for (int step = 0; step < 5; ++step, network.advance(1'000)) {
    host.pump();
    late->pump();
  }
  EXPECT_TRUE(late->hasGameStart()) << "the next game";
}

TEST(Session, APeerThatKeepsSendingBadPacketsIsSentAway) {
  FakeNetwork network({}, 1);
  const auto clock = [&network] { return network.now(); };
  Session host(Session::Role::host, network.machine(0), clock, rules);
  network.connect(1);
  Session joiner(Session::Role::joiner, network.machine(1), clock, rules);
  for (int step = 0; step < 10; ++step) {
    network.advance(1'000);
    host.pump();
    joiner.pump();
  }
  ASSERT_TRUE(joiner.welcome());
  // Garbage, a message on the wrong channel, a hello again: each counted.
  const std::vector<std::vector<uint8_t>> bad{{0xFF, 1, 2}, platform::net::encode(platform::net::Ping{1}), {}};
  for (int n = 0; n < platform::net::mostBadPackets; ++n) {
    const auto& bytes = bad[size_t(n) % bad.size()];
    network.machine(1).send(platform::net::hostPeer, n % 3 == 1, bytes);
    network.advance(1'000);
    host.pump();
  }
  EXPECT_EQ(host.badPackets(), uint64_t(platform::net::mostBadPackets));
  const std::vector<std::string> notices = host.takeNotices();
  EXPECT_TRUE(std::any_of(notices.begin(), notices.end(),
                          [](const std::string& n) { return n.find("too many bad packets") != std::string::npos; }));
  // It is gone: what it sends no longer reaches the host.
  network.machine(1).send(platform::net::hostPeer, true, platform::net::encode(platform::net::Ready{}));
  network.advance(1'000);
  host.pump();
  EXPECT_EQ(host.readyMachines(), 0u);
}

}  // namespace
