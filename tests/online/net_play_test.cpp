// Online play in one process: an OnlinePlay as the run's source, asked as the
// game asks it, and at the other end of real ENet on loopback a session of the
// test's own. While the OnlinePlay waits for it, that session is pumped on a
// thread of its own; it is touched here only once that thread is joined.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "arena.h"
#include "console.h"
#include "graphics.h"
#include "controls/key_bindings.h"
#include "hosts/headless_host.h"
#include "hosts/real_clock.h"
#include "free_port.h"
#include "online/net_messages.h"
#include "online/net_play.h"
#include "online/net_session.h"
#include "online/net_transport.h"
#include "rules.h"
#include "run/random_numbers.h"
#include "services/runtime.h"

namespace {

namespace fs = std::filesystem;
using platform::FileStep;
using platform::PcKey;
using platform::RecordedFile;
using platform::runtime;
using platform::source;
using platform::net::GameStart;
using platform::net::Session;
using platform::net::Welcome;

constexpr int64_t secondMicros = 1'000'000;

// What the OnlinePlay told the player; only this thread's OnlinePlay writes it.
std::vector<std::string> shownNotices;

// It also says on stderr what a player would have seen of an end: a box, or
// the window's last words, shown until another picture or the program's end.
class NoticingHost : public platform::HeadlessHost {
 public:
  ~NoticingHost() override {
    if (!words_.empty()) shownFor(nowMicros());
    if (!lastWords_.empty())
      std::fprintf(stderr, "in the window for %lld s: %s\n", (long long)((lastFor_ + 500'000) / secondMicros),
                   lastWords_.c_str());
  }
  void showNotice(const std::string& line) override { shownNotices.push_back(line); }
  void showError(const std::string& line) override { std::fprintf(stderr, "in a box: %s\n", line.c_str()); }
  void present(platform::IndexedScreen& screen, const platform::CursorImage& cursor) override {
    HeadlessHost::present(screen, cursor);
    const auto& lines = runtime().overlay.lines;
    const std::string words = lines.empty() ? "" : lines.front().text;
    if (words == words_) return;
    if (!words_.empty()) shownFor(nowMicros());
    words_ = words;
    since_ = nowMicros();
  }

 private:
  void shownFor(int64_t until) {
    lastWords_ = words_;
    lastFor_ = until - since_;
  }

  std::string words_, lastWords_;
  int64_t since_ = 0, lastFor_ = 0;
};

// A host whose clock is the machine's and whose waits take real time, as a
// window's do, and end as theirs do once what the source waits on can be
// read. Its first wait first does `atFirstWait`.
class WakingHost final : public NoticingHost {
 public:
  explicit WakingHost(std::function<void()> atFirstWait) : atFirstWait_(std::move(atFirstWait)) {}

  // The waits that something to read ended.
  int woken() const { return woken_; }

  int64_t nowMicros() override { return platform::realMicros() - start_; }
  void pollInput(platform::Input& input, int64_t restUntil, int wake) override {
    sleepUntil(restUntil, wake);
    NoticingHost::pollInput(input, 0, wake);
  }
  bool sleepUntil(int64_t micros, int wake) override {
    const int64_t rest = micros - nowMicros();
    if (rest <= 0) return false;
    if (atFirstWait_) std::exchange(atFirstWait_, nullptr)();
    pollfd watched{wake, POLLIN, 0};
    if (::poll(&watched, 1, int((rest + 999) / 1000)) == 0) return false;
    ++woken_;
    return true;
  }

 private:
  std::function<void()> atFirstWait_;
  int64_t start_ = platform::realMicros();
  int woken_ = 0;
};

bool shown(const std::string& text) {
  for (const std::string& line : shownNotices)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Polls as the program does between its looks, until `done` or the time is up.
bool pollUntil(const std::function<bool()>& done, int64_t micros = 5 * secondMicros) {
  for (const int64_t until = platform::realMicros() + micros; !done();) {
    if (platform::realMicros() >= until) return false;
    source().polled();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The test's own machine at the other end of the session.
class Peer {
 public:
  // After each pump, on the peer's thread: whether it has done what it is for.
  using Step = std::function<bool(Session&)>;

  ~Peer() { finish(); }

  // Listens here and now, so that a machine that joins finds it up.
  void listen(uint16_t port, Welcome run, uint64_t rules = platform::rulesIdentity()) {
    std::string error;
    transport_ = platform::net::enetListen(port, error);
    ASSERT_TRUE(transport_) << error;
    session_.emplace(Session::Role::host, *transport_, platform::realMicros, rules, std::move(run));
  }
  // Joins on the thread: the host it joins must be pumped meanwhile.
  void join(uint16_t port, Step step) {
    start([this, port, step = std::move(step)] {
      std::string error;
      transport_ = platform::net::enetConnect("127.0.0.1", port, 5 * secondMicros, error);
      if (!transport_) return;
      session_.emplace(Session::Role::joiner, *transport_, platform::realMicros, platform::rulesIdentity());
      loop(step);
    });
  }
  void run(Step step) {
    start([this, step = std::move(step)] { loop(step); });
  }

  bool done() const { return done_; }
  // Stops the thread: whether its step was done.
  bool finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    stop_ = false;
    return done_;
  }
  Session& session() {
    EXPECT_FALSE(thread_.joinable()) << "the peer's thread has its session";
    return *session_;
  }
  platform::net::Transport& transport() { return *transport_; }

  // Stops the thread before what its step holds goes: declared after that.
  struct Stop {
    Peer& peer;
    ~Stop() { peer.finish(); }
  };

 private:
  void start(std::function<void()> work) {
    finish();
    done_ = false;
    thread_ = std::thread(std::move(work));
  }
  void loop(const Step& step) {
    for (const int64_t until = platform::realMicros() + 10 * secondMicros;
         !stop_ && platform::realMicros() < until;) {
      session_->pump(1'000);
      if (step(*session_)) {
        done_ = true;
        return;
      }
    }
  }

  std::unique_ptr<platform::net::Transport> transport_;
  std::optional<Session> session_;
  std::thread thread_;
  std::atomic<bool> stop_{false}, done_{false};
};

// A machine that plays the ticks of a game typing nothing, as the lockstep
// asks, and keeps every tick's merged keys.
struct Ticks {
  uint32_t last = 0;
  uint32_t tick = 1;
  bool typed = false;
  std::map<uint32_t, std::vector<PcKey>> merged;

  bool step(Session& s) {
    if (tick > last) return true;
    if (!typed) s.typed(tick, {});
    typed = true;
    if (!s.ready(tick)) return false;
    merged[tick] = s.merged(tick);
    ++tick;
    typed = false;
    return tick > last;
  }
};

std::vector<uint8_t> codesOf(const std::vector<PcKey>& keys) {
  std::vector<uint8_t> codes;
  for (const PcKey& key : keys) {
    codes.push_back(key.code);
    if (key.code == 0) codes.push_back(key.scan);
  }
  return codes;
}

// What the game draws from a generator that stands there.
std::vector<int16_t> drawsOf(std::mt19937 random, int16_t n, int count) {
  std::vector<int16_t> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(platform::numberBelow(random, n));
  return numbers;
}

std::vector<int16_t> drawnHere(int16_t n, int count) {
  std::vector<int16_t> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(source().randomBelow(n));
  return numbers;
}

// A file read through the run's source as the game reads it.
struct Read {
  int openError = 0;  // errno of a failed open
  std::vector<uint8_t> bytes;
  int readError = 0;  // errno of a failed read, after the bytes
  bool missing = false;
  bool operator==(const Read&) const = default;
};

Read readThrough(const std::string& path) {
  Read r;
  r.missing = source().fileMissing(path);
  errno = 0;
  const int file = source().openFile(path);
  if (file < 0) {
    r.openError = errno;
    return r;
  }
  uint8_t chunk[3];
  for (ssize_t n; (n = source().readFile(file, chunk, sizeof chunk)) != 0;) {
    if (n < 0) {
      r.readError = errno;
      break;
    }
    r.bytes.insert(r.bytes.end(), chunk, chunk + n);
  }
  source().closeFile(file);
  return r;
}

std::ostream& operator<<(std::ostream& out, const Read& r) {
  return out << "{open errno " << r.openError << ", " << r.bytes.size() << " bytes, read errno " << r.readError
             << (r.missing ? ", missing}" : "}");
}

const std::vector<uint8_t> fontBytes{'F', 'O', 'N', 'T', 0, 255}, level1{'L', '1', 1, 2, 3, 4, 5},
    level2{'L', '2', 9, 8, 7};

class Online : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("zigwurm-online-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write("SANS.CHR", fontBytes);
    write("LEV1.DAT", level1);
    write("LEV2.DAT", level2);
    // The data files are the fixture's: found in the current folder, and in no other.
    home_ = fs::current_path();
    fs::current_path(folder_);
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
      if (const char* value = std::getenv(name)) environment_[name] = value;
      ::setenv(name, (folder_ / "nowhere").c_str(), 1);
    }
    port_ = freePort();
    shownNotices.clear();
  }
  void TearDown() override {
    peer_.reset();
    platform::installHost(std::make_unique<platform::HeadlessHost>());
    fs::current_path(home_);
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
      if (environment_.count(name)) ::setenv(name, environment_[name].c_str(), 1);
      else ::unsetenv(name);
    }
    fs::remove_all(folder_);
  }

  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
  }

  // A session anew, on another port, for the next case of a table.
  void again() {
    peer_ = std::make_unique<Peer>();
    platform::installHost(std::make_unique<platform::HeadlessHost>());
    port_ = freePort();
    shownNotices.clear();
  }

  platform::Options hosting() const {
    platform::Options options;
    options.hostPort = port_;
    return options;
  }
  platform::Options joining() const {
    platform::Options options;
    options.joinHost = "127.0.0.1";
    options.joinPort = port_;
    return options;
  }

  // The program as its command line starts it, up to its title: the game
  // seeds its numbers first.
  void start(const platform::Options& options, platform::RunSettings settings = {},
             std::unique_ptr<NoticingHost> host = std::make_unique<NoticingHost>()) {
    platform::installHost(std::move(host), std::move(settings));
    platform::startOnline("zigwurm", options);
    source().seedRandom();
  }

  // This machine hosts; the peer joins with `step`, which must show its title
  // once welcomed, and this machine hears that it is ready.
  void hostFor(platform::RunSettings settings, Peer::Step step) {
    start(hosting(), std::move(settings));
    source().titleShown();
    peer_->join(port_, std::move(step));
    ASSERT_TRUE(pollUntil([] { return shown("joined as player 2"); }));
  }

  // This machine joins the peer, which welcomes it with `run`, and shows its title.
  void join(Welcome run, platform::RunSettings settings = {}, uint64_t rules = platform::rulesIdentity(),
            std::unique_ptr<NoticingHost> host = std::make_unique<NoticingHost>()) {
    peer_->listen(port_, std::move(run), rules);
    peer_->run([](Session& s) { return s.readyMachines() == 1; });
    start(joining(), std::move(settings), std::move(host));
    source().titleShown();
    ASSERT_TRUE(pollUntil([this] { return peer_->done(); }));
    peer_->finish();
  }

  // The peer starts a game of two, which this machine's title takes.
  GameStart startGame(uint32_t seed, uint32_t draws, std::vector<RecordedFile> files = {}) {
    const GameStart start = peer_->session().startGame(2, seed, draws, std::move(files));
    peer_->session().pump();
    EXPECT_TRUE(pollUntil([] { return source().keyWaiting(); }));
    EXPECT_EQ(source().nextKey(), std::optional<uint8_t>('2'));
    return start;
  }

  // The host's title is answered with a player count, as its player types it.
  static void answerTitle(uint8_t key) {
    runtime().input.keys.push({key, 0});
    EXPECT_EQ(source().nextKey(), std::optional<uint8_t>(key));
  }

  fs::path folder_, home_;
  std::map<std::string, std::string> environment_;
  uint16_t port_ = 0;
  std::unique_ptr<Peer> peer_ = std::make_unique<Peer>();
};

// A joiner that shows its title when welcomed and keeps what the host sends.
struct Joiner {
  std::optional<Welcome> welcome;
  std::vector<GameStart> starts;
  std::atomic<size_t> games{0};

  Peer::Step step() {
    return [this](Session& s) {
      if (s.welcome() && !welcome) {
        welcome = s.welcome();
        s.showingTitle();
      }
      if (s.hasGameStart()) {
        starts.push_back(*s.takeGameStart());
        ++games;
      }
      return false;
    };
  }
};

TEST_F(Online, AHostWelcomesWithItsSeedPaceFirstLevelAndFont) {
  struct Case {
    const char* name;
    uint32_t seed;
    int speedPercent;
    int16_t firstLevel;
    bool font;
  };
  for (const Case& c : {Case{"the usual run", 1, 100, 1, true}, Case{"a run of its own", 0xFEEDF00D, 250, 7, true},
                        Case{"a host without the font", 77, 100, 1, false}}) {
    SCOPED_TRACE(c.name);
    again();
    if (!c.font) fs::remove(folder_ / "SANS.CHR");
    platform::RunSettings settings;
    settings.seed = c.seed;
    settings.speedPercent = c.speedPercent;
    settings.firstLevel = c.firstLevel;
    Joiner joiner;
    const Peer::Stop stop{*peer_};
    hostFor(settings, joiner.step());
    peer_->finish();
    ASSERT_TRUE(joiner.welcome);
    const Welcome& w = *joiner.welcome;
    EXPECT_EQ(w.player, 2);
    EXPECT_EQ(w.seed, c.seed);
    EXPECT_EQ(w.speedPercent, c.speedPercent);
    EXPECT_EQ(w.firstLevel, c.firstLevel);
    const RecordedFile font = c.font ? RecordedFile{"SANS.CHR", fontBytes, FileStep::none, 0}
                                     : RecordedFile{"SANS.CHR", {}, FileStep::open, ENOENT};
    EXPECT_EQ(w.files, std::vector<RecordedFile>{font});
    // The host plays by its own run's terms.
    EXPECT_EQ(source().seed(), c.seed);
    EXPECT_EQ(source().terms().speedPercent, c.speedPercent);
    EXPECT_EQ(source().terms().firstLevel, c.firstLevel);
  }
}

TEST_F(Online, AJoinerPlaysByTheHostsSeedPaceAndFirstLevel) {
  platform::RunSettings own;
  own.seed = 5;
  own.speedPercent = 60;
  own.firstLevel = 2;
  join(Welcome{.player = 0, .seed = 0xC0FFEE, .speedPercent = 175, .firstLevel = 4, .files = {}}, own);
  EXPECT_EQ(source().seed(), 0xC0FFEEu);
  const platform::RunTerms terms = source().terms();
  EXPECT_EQ(terms.speedPercent, 175);
  EXPECT_EQ(terms.firstLevel, 4);
  // What the session sends by the clock goes out at polls, which must come often.
  const platform::RunTerms live;
  EXPECT_LT(terms.longestRestMicros, live.longestRestMicros);
  EXPECT_LT(terms.waitSliceMicros, live.waitSliceMicros);
  EXPECT_TRUE(shown("joined 127.0.0.1:" + std::to_string(port_) + " as player 2"));
}

TEST_F(Online, AHostsGameStartsSayWhereItsGeneratorStands) {
  platform::RunSettings settings;
  settings.seed = 12345;
  Joiner joiner;
  const Peer::Stop stop{*peer_};
  hostFor(settings, joiner.step());
  // Powers of two take one draw a number.
  for (int i = 0; i < 3; ++i) source().randomBelow(64);
  answerTitle('2');
  ASSERT_TRUE(pollUntil([&] { return joiner.games == 1; }));
  for (int i = 0; i < 100; ++i) source().randomBelow(1024);
  source().gameEnded();
  answerTitle('2');
  ASSERT_TRUE(pollUntil([&] { return joiner.games == 2; }));
  peer_->finish();
  ASSERT_EQ(joiner.starts.size(), 2u);
  for (const GameStart& start : joiner.starts) {
    EXPECT_EQ(start.seed, 12345u);
    EXPECT_EQ(start.players, 2);
    EXPECT_EQ(start.machines, (std::vector<uint8_t>{1, 2}));
  }
  EXPECT_EQ(joiner.starts[0].draws, 3u);
  EXPECT_EQ(joiner.starts[1].draws, 103u);
}

TEST_F(Online, AHostFarDrawnStartsAGeneratorFromASeedItDraws) {
  constexpr uint32_t seed = 4242;
  platform::RunSettings settings;
  settings.seed = seed;
  Joiner joiner;
  const Peer::Stop stop{*peer_};
  hostFor(settings, joiner.step());
  // As far as the others may be asked to catch up: the same generator still.
  for (uint32_t i = 0; i < platform::net::mostDraws; ++i) source().randomBelow(2);
  answerTitle('1');
  // A joiner keeps the newest game start that came: it takes each at its title.
  ASSERT_TRUE(pollUntil([&] { return joiner.games == 1; }));
  source().randomBelow(2);
  source().gameEnded();
  answerTitle('1');
  ASSERT_TRUE(pollUntil([&] { return joiner.games == 2; }));
  peer_->finish();
  ASSERT_EQ(joiner.starts.size(), 2u);
  EXPECT_EQ(joiner.starts[0].seed, seed);
  EXPECT_EQ(joiner.starts[0].draws, platform::net::mostDraws);
  std::mt19937 past(seed);
  past.discard(uint64_t{platform::net::mostDraws} + 1);
  const uint32_t drawnSeed = past();
  EXPECT_EQ(joiner.starts[1].seed, drawnSeed);
  EXPECT_EQ(joiner.starts[1].draws, 0u);
  // The host's own numbers come from the new generator too.
  EXPECT_EQ(drawnHere(200, 16), drawsOf(std::mt19937(drawnSeed), 200, 16));
}

TEST_F(Online, AJoinerDrawsFromWhereTheHostsGeneratorStands) {
  join(Welcome{.player = 0, .seed = 1, .speedPercent = 100, .firstLevel = 1, .files = {}});
  struct Case {
    uint32_t seed, draws;
    int16_t n;
  };
  // Each game's numbers, whatever the games before it drew here.
  for (const Case& c : {Case{1, 0, 6}, Case{0xDEADBEEF, 1000, 100}, Case{99, platform::net::mostDraws, 32767},
                        Case{7, 5, 3}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + " after " + std::to_string(c.draws));
    startGame(c.seed, c.draws);
    std::mt19937 expected(c.seed);
    expected.discard(c.draws);
    EXPECT_EQ(drawnHere(c.n, 40), drawsOf(expected, c.n, 40));
    source().gameEnded();
  }
}

TEST_F(Online, AHostsGameStartCarriesItsLevelsAndItReadsThoseWhileItPlays) {
  platform::RunSettings settings;
  settings.firstLevel = 2;
  Joiner joiner;
  const Peer::Stop stop{*peer_};
  hostFor(settings, joiner.step());
  // Until its first game the host reads its disk, as at one keyboard.
  EXPECT_EQ(readThrough("LEV1.DAT").bytes, level1);
  answerTitle('2');
  ASSERT_TRUE(pollUntil([&] { return joiner.games == 1; }));
  peer_->finish();
  ASSERT_EQ(joiner.starts.size(), 1u);
  // From the first level until one is missing.
  EXPECT_EQ(joiner.starts[0].files, (std::vector<RecordedFile>{{"LEV2.DAT", level2, FileStep::none, 0},
                                                               {"LEV3.DAT", {}, FileStep::open, ENOENT}}));
  // What changes on its disk in a game is not what the others play.
  write("LEV2.DAT", {'n', 'e', 'w'});
  write("LEV3.DAT", {'n', 'e', 'w'});
  EXPECT_EQ(readThrough("LEV2.DAT").bytes, level2);
  EXPECT_TRUE(readThrough("LEV3.DAT").missing);
  source().gameEnded();
  EXPECT_EQ(readThrough("LEV2.DAT").bytes, (std::vector<uint8_t>{'n', 'e', 'w'}));
}

TEST_F(Online, AJoinerReadsTheHostsFilesByName) {
  join(Welcome{.player = 0,
               .seed = 1,
               .speedPercent = 100,
               .firstLevel = 1,
               .files = {{"SANS.CHR", fontBytes, FileStep::none, 0}}});
  // The joiner's disk has files of these names too: they are not read.
  write("LEV1.DAT", {'m', 'i', 'n', 'e'});
  write("LEV5.DAT", {'m', 'i', 'n', 'e'});
  const Read font{0, fontBytes, 0, false}, none{ENOENT, {}, 0, true};
  // At the title, the session's files only.
  EXPECT_EQ(readThrough("SANS.CHR"), font);
  EXPECT_EQ(readThrough("LEV1.DAT"), none);
  startGame(1, 0,
            {{"LEV1.DAT", level1, FileStep::none, 0},
             {"LEV2.DAT", {}, FileStep::open, EACCES},
             {"LEV3.DAT", level2, FileStep::read, EIO},
             {"LEV4.DAT", {}, FileStep::open, ENOENT}});
  struct Case {
    const char* path;
    Read read;
  };
  for (const Case& c : {Case{"SANS.CHR", font},
                        Case{"/usr/share/zigwurm/SANS.CHR", font},
                        Case{"LEV1.DAT", {0, level1, 0, false}},
                        Case{"levels/deeper/LEV1.DAT", {0, level1, 0, false}},
                        Case{"LEV2.DAT", {EACCES, {}, 0, false}},
                        Case{"LEV3.DAT", {0, level2, EIO, false}},
                        Case{"LEV4.DAT", none},
                        Case{"LEV5.DAT", none}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(readThrough(c.path), c.read);
  }
  // A game's levels are its own.
  source().gameEnded();
  EXPECT_EQ(readThrough("LEV1.DAT"), none);
  EXPECT_EQ(readThrough("SANS.CHR"), font);
}

constexpr PcKey upArrow{0, 72}, f7{0, 0x41};

TEST_F(Online, APingThatComesInAWaitIsAnsweredInIt) {
  struct Case {
    const char* name;
    std::function<void()> wait;
    int64_t leastMicros;  // the wait's own length, which it takes all the same
  };
  const std::vector<Case> cases{
      {"a tick's wait", [] { waitTick(20); }, 20'000},
      // The second empty look in a row rests, as the title's wait for a key does.
      {"a wait for a key", [] { for (int i = 0; i < 3; ++i) keyWaiting(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    again();
    constexpr uint32_t stamp = 0x5EED;
    // The host's ping goes out as this machine begins to wait.
    auto owned = std::make_unique<WakingHost>([this] {
      peer_->transport().send(platform::net::hostPeer + 1, false, platform::net::encode(platform::net::Ping{stamp}));
      peer_->transport().flush(0);
    });
    WakingHost& host = *owned;
    join(Welcome{.player = 0, .seed = 1, .speedPercent = 100, .firstLevel = 1, .files = {}}, {},
         platform::rulesIdentity(), std::move(owned));
    const int64_t start = host.nowMicros();
    c.wait();
    EXPECT_GE(host.nowMicros() - start, c.leastMicros);
    // Once: the ping was taken, and the wait went on.
    EXPECT_EQ(host.woken(), 1);
    // Nothing here is pumped from now on: the pong went out in the wait. The
    // peer's session pinged as hosts do while this machine joined, on a slow
    // machine (a sanitizer's) late enough that its pong may come first: only
    // the answer to this ping counts.
    const std::optional<platform::net::Message> pong = platform::net::Pong{stamp};
    std::optional<platform::net::Message> answer;
    for (const int64_t until = platform::realMicros() + 5 * secondMicros; answer != pong && platform::realMicros() < until;)
      if (auto event = peer_->transport().poll(10'000); event && event->kind == platform::net::TransportEvent::Kind::received)
        answer = platform::net::decode(event->data);
    EXPECT_EQ(answer, pong);
  }
}

TEST_F(Online, AJoinersPlayerOneKeysSteerItsOwnPlayer) {
  join(Welcome{.player = 0, .seed = 1, .speedPercent = 100, .firstLevel = 1, .files = {}});
  const GameStart start = startGame(1, 0);
  struct Case {
    PcKey typed;
    std::optional<PcKey> sent;  // as player 2's
  };
  const auto& own = platform::steeringCodes[1];
  const std::vector<Case> cases{
      {{'w', 0}, own[0]},  // player 1's up
      {{'W', 0}, own[0]},  // with Shift
      {{'d', 0}, own[1]},
      {{'s', 0}, own[2]},
      {{'a', 0}, own[3]},
      {f7, own[3]},  // player 1's left by its second code
      // The keys of the others' players, and of nobody's, are no use here.
      {{'[', 0}, std::nullopt},
      {{13, 0}, std::nullopt},
      {upArrow, std::nullopt},
      {{'8', 0}, std::nullopt},
      {{'x', 0}, std::nullopt},
  };
  std::vector<uint8_t> expected;
  for (const Case& c : cases) {
    runtime().input.keys.push(c.typed);
    if (c.sent) expected.push_back(c.sent->code);
  }
  Ticks hosts;
  hosts.last = 1u + start.delay;
  const Peer::Stop stop{*peer_};
  peer_->run([&hosts](Session& s) { return hosts.step(s); });
  for (uint32_t tick = 1; tick <= hosts.last; ++tick) source().keysAsked(true);
  ASSERT_TRUE(pollUntil([this] { return peer_->done(); }));
  peer_->finish();
  // Typed before the first look, they come at the first tick the delay lets them.
  EXPECT_EQ(codesOf(hosts.merged[hosts.last]), expected);
  for (uint32_t tick = 1; tick < hosts.last; ++tick) EXPECT_TRUE(hosts.merged[tick].empty()) << tick;
  // This machine's game takes the same keys at that tick.
  std::vector<uint8_t> here;
  while (source().keyWaiting()) here.push_back(*source().nextKey());
  EXPECT_EQ(here, expected);
}

// At a level's start the window marks this machine's worm where it first
// shows, over the picture only, and for a while; another picture of the game,
// which reads no level, is left alone.
TEST_F(Online, AJoinerMarksItsOwnWormAtALevelsStart) {
  join(Welcome{.player = 0, .seed = 1, .speedPercent = 100, .firstLevel = 1, .files = {}});
  const GameStart start = startGame(1, 0, {RecordedFile{"LEV1.DAT", level1, FileStep::none, 0}});
  openGraphics(vgaDriver, vgaHighMode, "");
  const auto drawLevel = [] {
    clearScreen();
    source().closeFile(source().openFile("LEV1.DAT"));
  };
  // Player 1's cell comes first in the picture; this machine's is player 2's.
  const auto drawCells = [] {
    setFill(solidFill, wormColour(1));
    fillBar(100, 100, 107, 107);
    setFill(solidFill, wormColour(2));
    fillBar(200, 300, 207, 307);
  };
  drawLevel();
  drawCells();
  const platform::IndexedScreen before = runtime().screen;
  Ticks hosts;
  hosts.last = 2u + start.delay;
  const Peer::Stop stop{*peer_};
  peer_->run([&hosts](Session& s) { return hosts.step(s); });
  source().keysAsked(true);
  const platform::Overlay marked = runtime().overlay;
  ASSERT_EQ(marked.lines.size(), 1u);
  EXPECT_EQ(marked.lines[0].text, "You");
  EXPECT_EQ(marked.lines[0].colour, wormColour(2));
  // Just above the cell, centred on it.
  EXPECT_EQ(marked.top, 274);
  EXPECT_EQ(marked.left, 186);
  EXPECT_EQ(std::memcmp(before.row(0), runtime().screen.row(0), platform::screenWidth * platform::screenHeight), 0)
      << "the screen the game reads is its own";
  for (uint32_t tick = 2; tick < hosts.last; ++tick) source().keysAsked(true);
  EXPECT_EQ(runtime().overlay, marked);
  waitMs(2100);
  EXPECT_TRUE(runtime().overlay.lines.empty());
  clearScreen();
  drawCells();
  source().keysAsked(true);
  EXPECT_TRUE(runtime().overlay.lines.empty()) << "a picture of no level";
  ASSERT_TRUE(pollUntil([this] { return peer_->done(); }));
  peer_->finish();
}

TEST_F(Online, AHostDropsTheKeysThatSteerAJoinersPlayer) {
  Ticks joiners;
  std::atomic<uint32_t> delay{0};
  bool readied = false;
  const Peer::Stop stop{*peer_};
  hostFor({}, [&](Session& s) {
    if (s.welcome() && !readied) s.showingTitle();
    readied = readied || s.welcome().has_value();
    if (s.hasGameStart()) {
      const GameStart start = *s.takeGameStart();
      joiners.last = 1u + start.delay;
      delay = start.delay;
    }
    return joiners.last && joiners.step(s);
  });
  const std::vector<std::pair<PcKey, bool>> cases{
      {{'w', 0}, true},   // the host's own player
      {{'[', 0}, false},  // the joiner's
      {{13, 0}, false},
      {{';', 0}, false},
      {upArrow, true},    // player 3: no machine's but the host's
      {{'8', 0}, true},   // player 4
      {f7, true},         // player 1's, by its second code
      {{'x', 0}, true},   // nobody's: the game may want it
  };
  answerTitle('2');
  std::vector<uint8_t> expected;
  for (const auto& [key, kept] : cases) {
    runtime().input.keys.push(key);
    if (kept)
      for (const uint8_t code : codesOf({key})) expected.push_back(code);
  }
  ASSERT_TRUE(pollUntil([&] { return delay != 0; }));
  for (uint32_t tick = 1; tick <= 1 + delay; ++tick) source().keysAsked(true);
  ASSERT_TRUE(pollUntil([this] { return peer_->done(); }));
  peer_->finish();
  EXPECT_EQ(codesOf(joiners.merged[1 + delay]), expected);
  std::vector<uint8_t> here;
  while (source().keyWaiting()) here.push_back(*source().nextKey());
  EXPECT_EQ(here, expected);
}

TEST_F(Online, AJoinersFinalScoresWaitForTheHostsKey) {
  join(Welcome{.player = 0, .seed = 1, .speedPercent = 100, .firstLevel = 1, .files = {}});
  startGame(1, 0);
  // The final scores wait for a key without a tick between.
  source().keysAsked(false);
  runtime().input.keys.push({'x', 0});
  EXPECT_FALSE(pollUntil([] { return source().keyWaiting(); }, 50'000));
  peer_->session().leaveScores('q');
  peer_->session().pump();
  ASSERT_TRUE(pollUntil([] { return source().keyWaiting(); }));
  EXPECT_EQ(source().nextKey(), std::optional<uint8_t>('q'));
}

TEST_F(Online, AHostsKeyLeavesTheFinalScoresAndItsGameEndsOnceEveryMachinePlayedIt) {
  constexpr uint32_t ticks = 20;
  Ticks joiners;
  joiners.last = ticks;
  std::atomic<uint32_t> played{0};
  std::optional<uint8_t> scoresLeft;
  bool readied = false, started = false;
  int64_t nextTickAt = 0;
  const Peer::Stop stop{*peer_};
  // It goes on pumping, as a machine does until its next game: the host
  // hears from it that it played the last tick.
  hostFor({}, [&](Session& s) {
    if (s.welcome() && !readied) s.showingTitle();
    readied = readied || s.welcome().has_value();
    if (s.hasGameStart()) started = s.takeGameStart().has_value();
    // A slow machine: the host plays ahead of it by as much as the delay lets it.
    if (started && played < ticks && platform::realMicros() >= nextTickAt) {
      const uint32_t before = joiners.tick;
      joiners.step(s);
      if (joiners.tick != before) {
        played = joiners.tick - 1;
        nextTickAt = platform::realMicros() + 10'000;
      }
    }
    if (s.scoresLeft()) scoresLeft = s.scoresLeft();
    return false;
  });
  answerTitle('2');
  for (uint32_t tick = 1; tick <= ticks; ++tick) source().keysAsked(true);
  source().keysAsked(false);
  runtime().input.keys.push({'q', 0});
  ASSERT_TRUE(pollUntil([] { return source().keyWaiting(); }));
  EXPECT_EQ(source().nextKey(), std::optional<uint8_t>('q'));
  // The others may need its keys again until they have played every tick.
  source().gameEnded();
  EXPECT_EQ(played, ticks);
  peer_->finish();
  EXPECT_EQ(scoresLeft, std::optional<uint8_t>('q'));
}

TEST_F(Online, AJoinersTitleEndsTheRunWhenItsPlayerOrTheHostLeaves) {
  struct Case {
    const char* name;
    bool ownEscape;
    const char* lineHere;   // what this machine says
    const char* hostHears;  // and the host
  };
  for (const Case& c : {Case{"its own Escape", true, "", "player 2's machine left"},
                        Case{"the host's end", false, "the host ended the session", ""}}) {
    SCOPED_TRACE(c.name);
    again();
    join(Welcome{.player = 0, .seed = 1, .speedPercent = 100, .firstLevel = 1, .files = {}});
    if (c.ownEscape) runtime().input.keys.push({escapeCode, 0});
    else peer_->run([](Session& s) { return s.end(), true; });
    ASSERT_TRUE(pollUntil([] { return source().keyWaiting(); }));
    // The title ends the program as at one keyboard.
    EXPECT_EQ(source().nextKey(), std::optional<uint8_t>(escapeCode));
    // A host that ends waits to hear its joiners go.
    if (!c.ownEscape) {
      EXPECT_TRUE(pollUntil([this] { return peer_->done(); }));
    }
    if (*c.lineHere) {
      EXPECT_TRUE(shown(c.lineHere));
    }
    // The program's end tells the host.
    std::vector<std::string> heard;
    const Peer::Stop stop{*peer_};
    const auto heardIt = [&heard, &c] {
      return *c.hostHears && std::find(heard.begin(), heard.end(), c.hostHears) != heard.end();
    };
    peer_->run([&](Session& s) {
      for (std::string& line : s.takeNotices()) heard.push_back(std::move(line));
      return heardIt();
    });
    EXPECT_EQ(source().runEnded(0), 0);
    for (int i = 0; i < 1000 && *c.hostHears && !peer_->done(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    peer_->finish();
    if (*c.hostHears) {
      EXPECT_TRUE(heardIt());
    }
    peer_->finish();
  }
}

// A regular expression that matches `text` and nothing else.
// A spectator that comes to a game under way plays what it missed without
// waits, then at the game's pace; the host's keys come into its game at
// their ticks, and its own steer nothing.
TEST_F(Online, ASpectatorPlaysWhatItMissedWithoutWaitsAndItsKeysSteerNothing) {
  peer_->listen(port_, Welcome{.player = 0, .seed = 3, .speedPercent = 100, .firstLevel = 1, .files = {}});
  Session& host = peer_->session();
  const GameStart game = host.startGame(1, 3, 0, {});
  constexpr uint32_t played = 200;
  std::map<uint32_t, std::vector<PcKey>> merged;
  for (uint32_t tick = 1; tick <= played; ++tick) {
    host.typed(tick, tick % 10 == 0 ? std::vector<PcKey>{{'x', 0}} : std::vector<PcKey>{});
    ASSERT_TRUE(host.ready(tick));
    merged[tick] = host.merged(tick);
  }
  const Peer::Stop stop{*peer_};
  peer_->run([](Session&) { return false; });
  platform::Options watching;
  watching.joinHost = "127.0.0.1";
  watching.joinPort = port_;
  watching.watch = true;
  start(watching);
  EXPECT_TRUE(shown("watches the game at 127.0.0.1:" + std::to_string(port_)));
  source().titleShown();
  ASSERT_TRUE(pollUntil([] { return source().keyWaiting(); }));
  EXPECT_EQ(source().nextKey(), std::optional<uint8_t>('1'));
  EXPECT_FALSE(source().terms().waits) << "a game " << played << " ticks on is played without waits";
  // Player 1's up, and Escape's neighbour: neither is the host's.
  runtime().input.keys.push({'w', 0});
  runtime().input.keys.push({'q', 0});
  std::vector<uint8_t> here, expected;
  for (uint32_t tick = 1; tick + platform::net::followBehind <= played; ++tick) {
    source().keysAsked(true);
    while (source().keyWaiting()) here.push_back(*source().nextKey());
    for (const PcKey& k : merged[tick]) expected.push_back(k.code);
  }
  EXPECT_EQ(here, expected);
  EXPECT_EQ(expected.size(), size_t(played / 10 - 1)) << "the last key comes after the delay of " << int(game.delay);
  EXPECT_TRUE(source().terms().waits) << "caught up, it plays at the game's pace";
  peer_->finish();
  EXPECT_EQ(peer_->session().watching(), 1u);
}

std::string literally(const std::string& text) {
  std::string pattern;
  for (const char c : text) {
    if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// Ends of the program that are not the game's: each with its status and its one line.
class OnlineEnds : public Online {};

TEST_F(OnlineEnds, WithTheirStatusAndOneLine) {
  const Welcome run{.player = 0, .seed = 1, .speedPercent = 100, .firstLevel = 1, .files = {}};
  const std::string where = "127.0.0.1:" + std::to_string(port_);
  struct Case {
    const char* name;
    std::function<void()> run;
    int status;
    std::string line;
    bool joined = true;  // the line that said so comes first
    // How the player is told: not at all (the end was theirs), in a box
    // (no window), or in the window.
    enum class Told { no, inABox, inTheWindow } told = Told::inABox;
  };
  using Told = Case::Told;
  const std::vector<Case> cases{
      {"a joiner's Escape in a game",
       [&] {
         join(run);
         startGame(1, 0);
         runtime().input.keys.push({escapeCode, 0});
         // The host goes on answering while the program ends.
         peer_->run([](Session&) { return false; });
         source().keysAsked(true);
       },
       0, "this machine leaves the session", true, Told::no},
      {"a joiner's Escape while it waits for its host's keys",
       [&] {
         join(run);
         startGame(1, 0);
         peer_->run([](Session&) { return false; });
         auto& host = static_cast<platform::HeadlessHost&>(*runtime().host);
         host.at(host.nowMicros() + 1, [](platform::Input& input) { input.keys.push({escapeCode, 0}); });
         for (int tick = 0; tick < 1000; ++tick) source().keysAsked(true);
       },
       0, "this machine leaves the session", true, Told::no},
      {"a joiner's Escape at its final scores",
       [&] {
         join(run);
         startGame(1, 0);
         source().keysAsked(false);
         runtime().input.keys.push({escapeCode, 0});
         peer_->run([](Session&) { return false; });
         pollUntil([] { return source().keyWaiting(); });
       },
       0, "this machine leaves the session", true, Told::no},
      {"the host's end in a game",
       [&] {
         join(run);
         startGame(1, 0);
         bool ended = false;
         peer_->run([ended](Session& s) mutable {
           if (!ended) s.end();
           ended = true;
           return false;
         });
         // The ticks the delay leaves empty go by; the next waits for the host.
         for (int tick = 0; tick < 1000; ++tick) source().keysAsked(true);
       },
       0, "the host ended the session"},
      {"a host that is lost",
       [&] {
         join(run);
         openGraphics(vgaDriver, vgaHighMode, "");
         // Gone without a word: no session end. The host goes on pumping, as
         // ENet says a disconnection only as the host is serviced.
         bool cut = false;
         peer_->run([this, cut](Session&) mutable {
           if (!cut) peer_->transport().disconnect(platform::net::hostPeer + 1);
           cut = true;
           return false;
         });
         pollUntil([] { return source().keyWaiting(); });
       },
       platform::onlineFailed, where + ": the host is lost", true, Told::inTheWindow},
      {"a joiner of other rules",
       [&] { join(run, {}, platform::rulesIdentity() + 1); },
       platform::onlineFailed,
       where + " refused to let this machine join: it plays by other rules (another version of zigwurm)", false},
      {"a host whose port is taken",
       [&] {
         const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
         sockaddr_in a{};
         a.sin_family = AF_INET;
         a.sin_addr.s_addr = htonl(INADDR_ANY);
         a.sin_port = htons(port_);
         if (::bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::_Exit(99);
         start(hosting());
       },
       platform::onlineFailed, "cannot host: UDP port " + std::to_string(port_) + " cannot be had", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string joined = c.joined ? "zigwurm: joined " + where + " as player 2\n" : "";
    const std::string told = c.told == Told::inABox       ? "in a box: zigwurm: " + c.line + "\n"
                             : c.told == Told::inTheWindow ? "in the window for 5 s: " + c.line + "\n"
                                                           : "";
    EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(c.status),
                "^" + literally(joined + "zigwurm: " + c.line + "\n" + told) + "$");
  }
}

}  // namespace
