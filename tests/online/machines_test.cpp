// zigwurm machines as separate processes over loopback: the game on a
// headless host that types (net_peer), with its recordings and its lines.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "free_port.h"
#include "online/net_messages.h"
#include "online/net_session.h"
#include "online/net_transport.h"
#include "recorded_numbers.h"
#include "replay/replay_file.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each machine in a folder of its own, as on a machine of its own: the host's
// holds the data files, a joiner's only the music, which each machine plays
// itself; the levels and the font come from the host. No data folder outside
// is searched: the test programs confine them. Each has its own runtime
// folder too, where a joiner keeps its seat, but for one started again as a
// machine that was: it has that one's.
class Machines : public ::testing::Test {
 protected:
  void SetUp() override {
    // A case of a table is named TABLE/CASE.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '-');
    folder_ = fs::temp_directory_path() / ("zigwurm-net-" + std::to_string(::getpid()) + "-" + test);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    port_ = std::to_string(freePort());
  }
  void TearDown() override {
    for (const pid_t pid : running_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    // What the machines said goes with a failure into the test's log; the
    // folder goes in any case.
    if (HasFailure())
      for (const auto& entry : fs::recursive_directory_iterator(folder_))
        if (entry.path().extension() == ".err" || entry.path().extension() == ".out")
          std::cerr << "--- " << entry.path().filename().string() << ":\n" << read(entry.path());
    fs::remove_all(folder_);
  }

  fs::path folderOf(const std::string& name) const { return folder_ / name; }

  // net_peer's own words, then zigwurm's, in the machine's folder with the
  // shipped data files named; stderr into NAME.err.
  pid_t start(const std::string& name, std::vector<std::string> peer, const std::vector<std::string>& zigwurm,
              const std::vector<std::string>& dataFiles = {}, const std::string& machine = "") {
    const fs::path folder = folderOf(name);
    const fs::path runtime = folder_ / ("runtime-" + (machine.empty() ? name : machine));
    fs::create_directories(folder);
    for (const std::string& file : dataFiles) fs::copy_file(fs::path(SHIPPED_DATA_DIR) / file, folder / file);
    std::vector<std::string> words{NET_PEER};
    words.insert(words.end(), peer.begin(), peer.end());
    words.push_back("--");
    words.insert(words.end(), zigwurm.begin(), zigwurm.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(folder.c_str()) != 0) _exit(125);
      const int err = ::open((name + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int out = ::open((name + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, 2);
      ::dup2(out, 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      _exit(126);
    }
    running_.push_back(pid);
    return pid;
  }

  pid_t host(const std::vector<std::string>& peer, std::vector<std::string> more = {}) {
    std::vector<std::string> z{"--host", port_, "--sound", "0", "--record", "host.zwr"};
    z.insert(z.end(), more.begin(), more.end());
    std::vector<std::string> data;
    for (const auto& entry : fs::directory_iterator(SHIPPED_DATA_DIR))
      if (entry.path().extension() != ".txt") data.push_back(entry.path().filename());
    return start("host", peer, z, data);
  }

  // Started `again` as joiner n was: in a folder of its own, on n's machine.
  pid_t joiner(int n, const std::vector<std::string>& peer = {}, std::vector<std::string> more = {"--computer", "1"},
               bool again = false) {
    const std::string machine = "join" + std::to_string(n), name = machine + (again ? "-again" : "");
    std::vector<std::string> z{"--join", "127.0.0.1:" + port_, "--sound", "0", "--record", name + ".zwr"};
    z.insert(z.end(), more.begin(), more.end());
    return start(name, peer, z, {"DIDAZOV.AVI"}, machine);
  }

  pid_t spectator(int n) {
    const std::string name = "watch" + std::to_string(n);
    return start(name, {}, {"--watch", "127.0.0.1:" + port_, "--sound", "0", "--record", name + ".zwr"},
                 {"DIDAZOV.AVI"});
  }

  // The exit status, or -1 if it ran out of time.
  int finish(pid_t pid, int seconds = 60) {
    for (int i = 0; i < seconds * 100; ++i) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        running_.erase(std::find(running_.begin(), running_.end(), pid));
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  // Waits until the machine stopped itself, at most that long.
  bool stopped(pid_t pid, int seconds = 20) {
    for (int i = 0; i < seconds * 100; ++i) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG | WUNTRACED) == pid) return WIFSTOPPED(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Waits until the machine said the text, at most that long.
  bool waitForLine(const std::string& name, const std::string& text, int times = 1, int seconds = 20) {
    for (int i = 0; i < seconds * 100; ++i) {
      const std::string all = err(name);
      int found = 0;
      for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++found;
      if (found >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string err(const std::string& name) { return read(folderOf(name) / (name + ".err")); }
  std::string out(const std::string& name) { return read(folderOf(name) / (name + ".out")); }

  fs::path recordingOf(const std::string& name) const { return folderOf(name) / (name + ".zwr"); }
  platform::Replay recording(const std::string& name) {
    std::ifstream in(recordingOf(name), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return platform::decodeReplay(bytes);
  }

  static std::vector<uint8_t> bytesOf(const platform::RecordedGame& game) {
    std::vector<uint8_t> bytes;
    platform::encodeGame(bytes, game);
    return bytes;
  }

  fs::path folder_;
  std::string port_;
  std::vector<pid_t> running_;
};

TEST_F(Machines, TwoMachinesRecordTheSameGamesAtTheHostsPace) {
  const pid_t h = host({"--await", "1", "--players", "2", "--games", "2", "--game-seconds", "20"},
                       {"--computer", "1", "--speed", "150"});
  const pid_t j = joiner(1);
  EXPECT_EQ(finish(h), 0) << err("host");
  EXPECT_EQ(finish(j), 0) << err("join1");
  EXPECT_NE(err("host").find("joined as player 2"), std::string::npos) << err("host");
  EXPECT_NE(err("join1").find("joined 127.0.0.1:" + port_ + " as player 2"), std::string::npos) << err("join1");
  const platform::Replay hosts = recording("host"), joiners = recording("join1");
  ASSERT_EQ(hosts.games.size(), 2u);
  ASSERT_EQ(joiners.games.size(), 2u);
  EXPECT_EQ(hosts.speedPercent, 150);
  EXPECT_EQ(joiners.speedPercent, 150);
  EXPECT_EQ(hosts.firstLevel, joiners.firstLevel);
  // Both keep the one seed that every game of the session drew from.
  EXPECT_EQ(hosts.seed, joiners.seed);
  EXPECT_TRUE(drawsComeFromItsSeed(hosts));
  for (size_t g = 0; g < 2; ++g) {
    EXPECT_TRUE(hosts.games[g].finished);
    EXPECT_EQ(bytesOf(hosts.games[g]), bytesOf(joiners.games[g])) << "game " << g + 1 << " differs";
    // Both players' worms moved as their machines steered them.
    EXPECT_GT(hosts.games[g].keys.size(), 10u);
  }
  // Each recording replays, alone, to the scores recorded.
  std::string scores;
  for (const platform::RecordedGame& game : hosts.games)
    scores += "game " + std::to_string(&game - hosts.games.data() + 1) + ": " + std::to_string(game.scores[0]) + " " +
              std::to_string(game.scores[1]) + "\n";
  for (const std::string name : {"host", "join1"}) {
    // A replay needs no data folder.
    const pid_t replay = start(name + "-replay", {"--await", "-1"}, {"--timedemo", recordingOf(name)});
    EXPECT_EQ(finish(replay), 0) << err(name + "-replay");
    EXPECT_NE(out(name + "-replay").find(scores), std::string::npos) << out(name + "-replay") << "expected\n" << scores;
  }
}

TEST_F(Machines, AJoinerThatLeavesWithEscapeEndsWellAndTheGameGoesOn) {
  const pid_t h = host({"--await", "1", "--players", "2", "--games", "1", "--game-seconds", "20"}, {"--computer", "1"});
  const pid_t j = joiner(1, {"--leave-after", "2000"});
  EXPECT_EQ(finish(j), 0) << err("join1");
  EXPECT_NE(err("join1").find("this machine leaves the session"), std::string::npos) << err("join1");
  EXPECT_EQ(finish(h), 0) << err("host");
  EXPECT_NE(err("host").find("player 2's machine left"), std::string::npos) << err("host");
  const platform::Replay hosts = recording("host"), joiners = recording("join1");
  ASSERT_EQ(hosts.games.size(), 1u);
  EXPECT_TRUE(hosts.games[0].finished);
  // Player 2's keys stop where its machine left: after that the host's game is its own.
  ASSERT_EQ(joiners.games.size(), 1u);
  EXPECT_FALSE(joiners.games[0].finished);
  EXPECT_GT(hosts.games[0].looks, joiners.games[0].looks);
}

TEST_F(Machines, FourMachinesOfComputerWormsPlayOnAndGetSomewhere) {
  const pid_t h = host({"--await", "3", "--players", "4", "--games", "8", "--limit", "100"},
                       {"--computer", "1", "--skill", "hard"});
  std::vector<pid_t> joiners;
  for (int n = 1; n <= 3; ++n) joiners.push_back(joiner(n, {"--limit", "100"}, {"--computer", "1", "--skill", "hard"}));
  EXPECT_EQ(finish(h, 100), 0) << err("host");
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(finish(joiners[size_t(n - 1)], 100), 0) << err("join" + std::to_string(n));
  const platform::Replay hosts = recording("host");
  ASSERT_EQ(hosts.games.size(), 8u);
  uint32_t ticks = 0;
  int eaten = 0;
  bool levelChanged = false;
  for (const platform::RecordedGame& game : hosts.games) {
    ticks += game.looks;
    for (const int16_t score : game.scores) eaten += score > 0;
    for (const platform::RecordedFile& file : game.files) levelChanged = levelChanged || file.name == "LEV2.DAT";
  }
  EXPECT_GE(ticks, 2000u);
  EXPECT_GT(eaten, 4) << "the worms hardly grew";
  EXPECT_TRUE(levelChanged) << "no game reached level 2";
  for (int n = 1; n <= 3; ++n) {
    const platform::Replay theirs = recording("join" + std::to_string(n));
    ASSERT_EQ(theirs.games.size(), hosts.games.size());
    for (size_t g = 0; g < hosts.games.size(); ++g) EXPECT_EQ(bytesOf(theirs.games[g]), bytesOf(hosts.games[g]));
  }
}

// A machine is gone after 5 s in which nothing came from it: the others say
// so soon after, though it said nothing as it died.
constexpr int deadNoticedSeconds = 7;

TEST_F(Machines, AJoinerThatDiesMidGameLeavesTheGameGoingOn) {
  const pid_t h = host({"--await", "1", "--players", "2", "--games", "1"}, {"--computer", "1"});
  const pid_t j = joiner(1, {"--vanish-after", "2000"});
  EXPECT_EQ(finish(j), 128 + SIGKILL);
  EXPECT_TRUE(waitForLine("host", "player 2's machine left", 1, deadNoticedSeconds)) << err("host");
  EXPECT_EQ(finish(h), 0) << err("host");
  EXPECT_NE(err("host").find("player 2's machine left"), std::string::npos) << err("host");
  const platform::Replay hosts = recording("host");
  ASSERT_EQ(hosts.games.size(), 1u);
  EXPECT_TRUE(hosts.games[0].finished);
}

// Each attempt to join that a busy host hears late holds one of its places
// until it times out: they must not leave none for the machines themselves.
TEST_F(Machines, MachinesJoinAHostThatWasBusyWhenTheyCame) {
  const pid_t h = host({"--await", "2", "--players", "3", "--games", "1", "--game-seconds", "5"}, {"--computer", "1"});
  ASSERT_TRUE(waitForLine("host", "hosting a game")) << err("host");
  ::kill(h, SIGSTOP);
  const pid_t a = joiner(1), b = joiner(2);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ::kill(h, SIGCONT);
  EXPECT_EQ(finish(h), 0) << err("host");
  EXPECT_EQ(finish(a), 0) << err("join1");
  EXPECT_EQ(finish(b), 0) << err("join2");
}

TEST_F(Machines, AJoinerWhoseHostDiesEndsWithOneLine) {
  const pid_t h = host({"--await", "1", "--players", "2", "--games", "1", "--vanish-after", "2000"},
                       {"--computer", "1"});
  const pid_t j = joiner(1);
  EXPECT_EQ(finish(h), 128 + SIGKILL);
  EXPECT_TRUE(waitForLine("join1", "the host is lost", 1, deadNoticedSeconds)) << err("join1");
  EXPECT_EQ(finish(j), 200) << err("join1");
  EXPECT_NE(err("join1").find("127.0.0.1:" + port_ + ": the host is lost\n"), std::string::npos) << err("join1");
  // What it played up to there is kept.
  EXPECT_TRUE(recording("join1").cutShort || !recording("join1").games.empty());
}

TEST_F(Machines, AMachineOutOfStepStopsEveryMachineNamingTheTick) {
  const pid_t h = host({"--await", "2", "--players", "3", "--games", "1"}, {"--computer", "1"});
  const pid_t j1 = joiner(1);
  ASSERT_TRUE(waitForLine("host", "joined as player", 1)) << err("host");
  const pid_t j2 = joiner(2, {"--fault-after", "2000"});
  for (const pid_t pid : {h, j1, j2}) EXPECT_EQ(finish(pid), 200);
  const std::regex line("zigwurm: out of step at tick ([0-9]+): player 3's machine differs from the host\n");
  std::smatch first;
  const std::string hostErr = err("host");
  ASSERT_TRUE(std::regex_search(hostErr, first, line)) << hostErr;
  // About 100 ticks in, by its clock of 20 ms a tick.
  EXPECT_GT(std::stoi(first[1]), 90);
  EXPECT_LT(std::stoi(first[1]), 160);
  for (const std::string name : {"join1", "join2"}) {
    const std::string text = err(name);
    std::smatch same;
    ASSERT_TRUE(std::regex_search(text, same, line)) << name << ": " << text;
    EXPECT_EQ(same[1], first[1]) << name;
    // Each kept its recording, cut short in the game.
    const platform::Replay kept = recording(name);
    ASSERT_EQ(kept.games.size(), 1u) << name;
    EXPECT_FALSE(kept.games[0].finished) << name;
  }
}

// Each game a spectator saw, whole from its first tick, as the host played it.
void expectTheHostsGames(const platform::Replay& hosts, const platform::Replay& seen, const std::string& name) {
  ASSERT_FALSE(seen.games.empty()) << name << " saw no game";
  ASSERT_LE(seen.games.size(), hosts.games.size()) << name;
  const size_t first = hosts.games.size() - seen.games.size();
  for (size_t g = 0; g < seen.games.size(); ++g) {
    // The font is read once a run, in its first game: the spectator's may be
    // a later one of the host's.
    platform::RecordedGame game = seen.games[g];
    if (g == 0 && first > 0)
      std::erase_if(game.files, [](const platform::RecordedFile& f) { return f.name == "SANS.CHR"; });
    std::vector<uint8_t> theirs, ours;
    platform::encodeGame(theirs, game);
    platform::encodeGame(ours, hosts.games[first + g]);
    EXPECT_EQ(theirs, ours) << name << ": game " << first + g + 1 << " differs: of " << seen.games[g].looks
                            << " ticks, " << (seen.games[g].finished ? "finished" : "cut short") << "; the host's of "
                            << hosts.games[first + g].looks;
  }
}

TEST_F(Machines, AFifthMachineWatches) {
  const pid_t h = host({"--await", "3", "--players", "4", "--games", "1", "--game-seconds", "30"}, {"--computer", "1"});
  std::vector<pid_t> joiners;
  for (int n = 1; n <= 3; ++n) joiners.push_back(joiner(n));
  ASSERT_TRUE(waitForLine("host", "joined as player", 3)) << err("host");
  const pid_t fifth = joiner(4);
  EXPECT_EQ(finish(h), 0) << err("host");
  for (const pid_t j : joiners) EXPECT_EQ(finish(j), 0);
  EXPECT_EQ(finish(fifth), 0) << err("join4");
  EXPECT_NE(err("join4").find("the game has four machines already: this machine watches"), std::string::npos)
      << err("join4");
  EXPECT_NE(err("join4").find("watches the game at 127.0.0.1:" + port_), std::string::npos) << err("join4");
  EXPECT_TRUE(std::regex_search(err("host"), std::regex("a machine at 127\\.0\\.0\\.1:[0-9]+ watches\n")))
      << err("host");
  expectTheHostsGames(recording("host"), recording("join4"), "join4");
}

// A spectator that comes in the middle of a game plays it from its start:
// its recording holds the game as the players played it. The game, which
// plays as fast as the machines go, waits meanwhile for its joiner, which
// stopped itself in it.
TEST_F(Machines, ASpectatorThatComesMidGameRecordsTheGameFromItsStart) {
  const pid_t h = host({"--await", "1", "--players", "2", "--games", "2", "--game-seconds", "60"}, {"--computer", "1"});
  // Some 250 ticks into the first game, which a worm's deaths do not end so soon.
  const pid_t j = joiner(1, {"--stop-after", "5000"});
  ASSERT_TRUE(stopped(j)) << err("join1");
  const pid_t s = spectator(1);
  const bool watches = waitForLine("host", " watches\n", 1, 5);
  ::kill(j, SIGCONT);
  ASSERT_TRUE(watches) << err("host");
  EXPECT_EQ(finish(h), 0) << err("host");
  EXPECT_EQ(finish(j), 0) << err("join1");
  EXPECT_EQ(finish(s), 0) << err("watch1");
  EXPECT_NE(err("watch1").find("watches the game at 127.0.0.1:" + port_), std::string::npos) << err("watch1");
  const platform::Replay hosts = recording("host"), seen = recording("watch1");
  ASSERT_EQ(hosts.games.size(), 2u);
  EXPECT_EQ(seen.games.size(), 2u) << "the game it came in the middle of, and the next";
  EXPECT_EQ(seen.seed, hosts.seed);
  EXPECT_EQ(seen.speedPercent, hosts.speedPercent);
  expectTheHostsGames(hosts, seen, "watch1");
}

// A joiner killed in a game and started again on its machine comes back to
// its player before the host has noticed that it died: the token it kept lets
// its old link go. It is caught up, plays its player on from a tick the host
// names, and records the game from its start. The host keeps a game's pace,
// which a machine that comes back can catch up with.
TEST_F(Machines, AJoinerKilledAndStartedAgainComesBackToItsPlayer) {
  const pid_t h = host({"--await", "1", "--players", "2", "--games", "1", "--game-seconds", "8", "--real-pace", "1"},
                       {"--computer", "1"});
  const pid_t j = joiner(1, {"--vanish-after", "2000", "--real-pace", "1"});
  EXPECT_EQ(finish(j), 128 + SIGKILL);
  const pid_t again = joiner(1, {"--real-pace", "1"}, {"--computer", "1"}, true);
  EXPECT_EQ(finish(h), 0) << err("host");
  EXPECT_EQ(finish(again), 0) << err("join1-again");
  EXPECT_NE(err("join1-again").find("joined 127.0.0.1:" + port_ + " as player 2\n"), std::string::npos)
      << err("join1-again");
  EXPECT_TRUE(std::regex_search(err("host"), std::regex("came back as player 2 and catches up\n")))
      << err("host");
  EXPECT_TRUE(std::regex_search(err("host"), std::regex("player 2's machine is back from tick [0-9]+\n")))
      << err("host");
  EXPECT_EQ(err("host").find("was let go"), std::string::npos) << err("host");
  const platform::Replay hosts = recording("host");
  ASSERT_EQ(hosts.games.size(), 1u);
  EXPECT_TRUE(hosts.games[0].finished);
  expectTheHostsGames(hosts, recording("join1-again"), "join1-again");
}

TEST_F(Machines, AnotherVersionIsRefusedAtTheHello) {
  const pid_t h = host({"--await", "1", "--games", "1", "--limit", "20"});
  struct Case {
    platform::net::Hello hello;
    platform::net::Refusal why;
    const char* line;
  };
  for (const Case& c : {Case{{platform::net::protocolVersion + 1, 0}, platform::net::Refusal::version,
                             "another version of the network game"},
                        Case{{platform::net::protocolVersion, 12345}, platform::net::Refusal::rules, "other rules"}}) {
    std::string error;
    std::unique_ptr<platform::net::Transport> link;
    for (int tries = 0; !link && tries < 50; ++tries)
      link = platform::net::enetConnect("127.0.0.1", uint16_t(std::stoi(port_)), 200'000, error);
    ASSERT_TRUE(link) << error;
    link->send(platform::net::hostPeer, true, platform::net::encode(c.hello));
    std::optional<platform::net::Message> answer;
    for (int i = 0; i < 500 && !answer; ++i)
      if (auto event = link->poll(10'000); event && event->kind == platform::net::TransportEvent::Kind::received)
        answer = platform::net::decode(event->data);
    ASSERT_TRUE(answer);
    ASSERT_TRUE(std::holds_alternative<platform::net::Refused>(*answer));
    EXPECT_EQ(std::get<platform::net::Refused>(*answer).why, c.why);
    EXPECT_TRUE(waitForLine("host", c.line)) << err("host");
    // Refusals of one second are one line.
    std::this_thread::sleep_for(std::chrono::milliseconds(1'100));
  }
  ::kill(h, SIGTERM);
  EXPECT_EQ(finish(h), 0);
}

// A key that a person at one machine typed before the look of a tick.
struct Typed {
  uint32_t tick;
  char key;
};

constexpr char escape = 27;

// What the game takes of one tick's keys, on every machine, from that tick
// plus the input delay on: one key a look, the codes of each.
struct Comes {
  uint32_t tick;
  std::vector<std::vector<uint8_t>> codes;
};

struct Joining {
  std::vector<Typed> keys;  // with Escape it leaves there
  bool computer = false;    // its player's computer worm steers too
};

struct PeopleAtKeys {
  const char* name;
  std::vector<Typed> host;
  std::vector<Joining> joiners;
  std::vector<Comes> comes;
};

void PrintTo(const PeopleAtKeys& c, std::ostream* out) { *out << c.name; }

std::vector<Typed> typedEveryTick(uint32_t from, uint32_t to, char key) {
  std::vector<Typed> keys;
  for (uint32_t tick = from; tick <= to; ++tick) keys.push_back({tick, key});
  return keys;
}

std::vector<Comes> comingEveryTick(uint32_t from, uint32_t to, uint8_t code) {
  std::vector<Comes> comes;
  for (uint32_t tick = from; tick <= to; ++tick) comes.push_back({tick, {{code}}});
  return comes;
}

class MachinesPeople : public Machines, public ::testing::WithParamInterface<PeopleAtKeys> {
 protected:
  // A key that steers no one, typed by the host's person at the first tick:
  // where it comes shows the input delay, which the session sets from its
  // round trips.
  static constexpr char delayShown = 'x';

  static std::string keysOption(const std::vector<Typed>& keys) {
    std::string option;
    for (const Typed& k : keys)
      option += (option.empty() ? "" : ",") + std::to_string(k.tick) + ":" + std::to_string(uint8_t(k.key));
    return option;
  }

  static std::vector<uint8_t> codesAt(const platform::RecordedGame& game, uint32_t look) {
    for (const platform::RecordedKeys& keys : game.keys)
      if (keys.look == look) return keys.codes;
    return {};
  }
};

// Whose keys come into every machine's game, at which tick, in which order: the
// host's person's as they are, a joiner's player 1 keys as its own player's,
// the players' keys of a tick in player order and before any computer worm's,
// and a leaver's keys up to its leaving.
TEST_P(MachinesPeople, EveryMachinePlaysThePeoplesKeysAtTheirTicks) {
  const PeopleAtKeys& c = GetParam();
  const std::string players = std::to_string(c.joiners.size() + 1);
  std::vector<Typed> hostKeys{{1, delayShown}};
  hostKeys.insert(hostKeys.end(), c.host.begin(), c.host.end());
  const pid_t h = host({"--await", std::to_string(c.joiners.size()), "--players", players, "--games", "1",
                        "--game-seconds", "6", "--keys", keysOption(hostKeys)});
  std::vector<pid_t> joiners;
  for (size_t n = 1; n <= c.joiners.size(); ++n) {
    const Joining& joining = c.joiners[n - 1];
    std::vector<std::string> peer;
    if (!joining.keys.empty()) peer = {"--keys", keysOption(joining.keys)};
    joiners.push_back(joiner(int(n), peer, joining.computer ? std::vector<std::string>{"--computer", "1"}
                                                             : std::vector<std::string>{}));
    // Each joins as the next player.
    ASSERT_TRUE(waitForLine("host", "joined as player", int(n))) << err("host");
  }
  EXPECT_EQ(finish(h), 0) << err("host");
  std::vector<std::string> staying{"host"};
  for (size_t n = 1; n <= joiners.size(); ++n) {
    const std::string name = "join" + std::to_string(n);
    EXPECT_EQ(finish(joiners[n - 1]), 0) << err(name);
    const std::vector<Typed>& keys = c.joiners[n - 1].keys;
    if (std::none_of(keys.begin(), keys.end(), [](const Typed& k) { return k.key == escape; }))
      staying.push_back(name);
    else
      EXPECT_NE(err(name).find("this machine leaves the session"), std::string::npos) << err(name);
  }
  const platform::Replay hosts = recording("host");
  ASSERT_EQ(hosts.games.size(), 1u);
  const platform::RecordedGame& game = hosts.games[0];
  const auto shown = std::find_if(game.keys.begin(), game.keys.end(), [](const platform::RecordedKeys& k) {
    return k.codes == std::vector<uint8_t>{delayShown};
  });
  ASSERT_NE(shown, game.keys.end()) << "the host's first key never came";
  const uint32_t delay = shown->look - 1;
  ASSERT_GE(delay, 1u);
  for (const std::string& name : staying) {
    SCOPED_TRACE(name);
    const platform::Replay theirs = recording(name);
    ASSERT_EQ(theirs.games.size(), 1u);
    EXPECT_EQ(bytesOf(theirs.games[0]), bytesOf(game));
    for (const Comes& comes : c.comes)
      for (size_t k = 0; k < comes.codes.size(); ++k) {
        const uint32_t look = comes.tick + delay + uint32_t(k);
        EXPECT_EQ(codesAt(theirs.games[0], look), comes.codes[k])
            << "key " << k + 1 << " of tick " << comes.tick << ", at look " << look;
      }
  }
}

// A joiner's player 1 keys: up, right, down, left. As player 2 they are
// '[', Enter, "'" and ';'; as player 3 the arrows, 0 and 72, 77, 80 or 75.
INSTANTIATE_TEST_SUITE_P(
    Table, MachinesPeople,
    ::testing::Values(
        PeopleAtKeys{"TheHostsPerson", {{20, 'w'}, {40, 'd'}}, {{}}, {{20, {{'w'}}}, {40, {{'d'}}}}},
        PeopleAtKeys{"TheJoinersPerson", {}, {{{{20, 'd'}, {40, 's'}}}}, {{20, {{13}}}, {40, {{'\''}}}}},
        // A computer worm types only into an empty key queue: while a person
        // types at every tick it types nothing, though in a hundred ticks it
        // must turn.
        PeopleAtKeys{"APersonAndAComputerWormAtEveryTick", typedEveryTick(20, 120, 'w'), {{{}, true}},
                     comingEveryTick(20, 120, 'w')},
        PeopleAtKeys{"TwoPeopleAtOneTick", {{30, 'w'}}, {{{{30, 'd'}}}}, {{30, {{'w'}, {13}}}}},
        // Its last keys reached the host before it left; the others play them alike.
        PeopleAtKeys{"TheLastKeysOfALeaver",
                     {},
                     {{}, {{{58, 'w'}, {59, 'd'}, {60, escape}}}},
                     {{58, {{0, 72}}}, {59, {{0, 77}}}}}),
    [](const ::testing::TestParamInfo<PeopleAtKeys>& info) { return std::string(info.param.name); });

}  // namespace
