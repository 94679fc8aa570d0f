#include "online/net_play.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "console.h"
#include "data_files.h"
#include "controls/key_bindings.h"
#include "online/net_session.h"
#include "replay/replay.h"
#include "program.h"
#include "run/named_file.h"
#include "services/runtime.h"

namespace platform {
namespace {

constexpr uint8_t escapeCode = 27;
constexpr int64_t joinWaitMicros = 5'000'000;
constexpr int64_t waitSliceMicros = 1'000;
constexpr int64_t serviceEveryMicros = 10'000;
constexpr size_t largestLevelFile = size_t{256} << 10;
// Pings are answered and keys passed on when the program next polls: soon,
// so that the round trips measured are the network's and no machine waits
// for a tick's keys that sit in another's socket.
constexpr int64_t longestOnlineRestMicros = 2'000, onlineWaitSliceMicros = 5'000;
constexpr std::string_view fontName = "SANS.CHR";

int64_t realMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Machines of another build may play by other rules: they are told apart by
// the version.
uint64_t rulesIdentity() {
  uint64_t hash = 0xCBF29CE484222325;
  for (const char c : std::string_view("zigwurm " ZIGWURM_VERSION)) hash = (hash ^ uint8_t(c)) * 0x100000001B3;
  return hash;
}

struct Online {
  std::string program, where;  // the host as the joiner named it
  std::unique_ptr<net::Transport> transport;
  std::optional<net::Session> session;
  std::array<Skill, 4> computer{};  // as the command line asked
  ComputerPlayers computerPlayers;  // the game's, which every machine plays
  bool atTitle = false;
  bool leaving = false;  // a joiner's Escape: the program ends
  bool ending = false;   // on its way out
  std::vector<RecordedFile> sessionFiles, gameFiles;
  FilesInMemory openFiles;
  // The game under way.
  bool inGame = false;
  std::vector<uint8_t> machines;
  uint32_t tick = 0;
  KeyQueue keys;  // every machine's, as each tick merges them
  bool atFinalScores = false;

  bool hosting() const { return session->role() == net::Session::Role::host; }
};

std::optional<Online> online;

void say(const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", online->program.c_str(), line.c_str());
  if (runtime().host) runtime().host->showNotice(line);
}

// The program ends: the session is not pumped again on the way out.
[[noreturn]] void endProgram(const std::string& line, int status) {
  say(line);
  online->ending = true;
  haltProgram(status);
}

[[noreturn]] void fail(const std::string& line) { endProgram(line, onlineFailed); }

[[noreturn]] void hostEnded() { endProgram("the host ended the session", 0); }

// Pumps the session and acts on what it brought.
void pump(int64_t waitMicros) {
  Online& o = *online;
  net::Session& s = *o.session;
  s.pump(waitMicros);
  for (const std::string& line : s.takeNotices()) say(line);
  if (s.hostLost()) fail(o.where + ": the host is lost");
  if (const auto& step = s.outOfStep(); step && o.inGame)
    fail("out of step at tick " + std::to_string(step->tick) + ": player " + std::to_string(step->player) +
         "'s machine differs from the host");
  // The host's key that left its final scores comes before its end: this
  // machine's game ends as the host's did.
  if (s.ended() && o.inGame && !s.scoresLeft()) hostEnded();
}

// The players a key steers in the game, by the order of its tests: player 4
// by the code, player 3 by an extended key's second code, players 1 and 2 by
// the code tested last, in either case. Bit p - 1 for player p, with the
// direction of each.
struct Steering {
  uint8_t players = 0;
  std::array<int, steeringPlayers> direction{};
};

Steering steeringOf(PcKey key) {
  Steering s;
  const auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + ('a' - 'A')) : c; };
  const uint8_t last = lower(key.code == 0 ? key.scan : key.code);
  for (int p = 0; p < steeringPlayers; ++p) {
    for (int d = 0; d < 4; ++d) {
      const PcKey k = steeringCodes[size_t(p)][size_t(d)];
      const bool steers = p == 3   ? key.code != 0 && key.code == k.code
                          : p == 2 ? key.code == 0 && key.scan == k.scan
                                   : last == k.code;
      if (steers) {
        s.players |= uint8_t(1 << p);
        s.direction[size_t(p)] = d;
      }
    }
  }
  return s;
}

PcKey takeKey(KeyQueue& queue) {
  const uint8_t code = queue.take();
  return {code, code == 0 && queue.waiting() ? queue.take() : uint8_t{0}};
}

[[noreturn]] void leave() { endProgram("this machine leaves the session", 0); }

// What this machine's keys say at a look: a joiner's player 1 keys steer its
// own player; the host's keys steer all but the joiners' players.
std::vector<PcKey> typedKeys() {
  Online& o = *online;
  KeyQueue& local = runtime().input.keys;
  std::vector<PcKey> keys;
  const uint8_t own = o.session->player();
  while (local.waiting()) {
    const PcKey key = takeKey(local);
    const Steering s = steeringOf(key);
    if (!o.hosting()) {
      if (key.code == escapeCode) leave();
      if (s.players & 1) keys.push_back(steeringCodes[size_t(own - 1)][size_t(s.direction[0])]);
      continue;
    }
    const bool joinersOwn = std::any_of(o.machines.begin() + 1, o.machines.end(),
                                        [&s](uint8_t p) { return s.players & (1 << (p - 1)); });
    if (!joinersOwn) keys.push_back(key);
  }
  if (keys.size() > KeyQueue::capacity) keys.resize(KeyQueue::capacity);
  return keys;
}

// Pumps until `done`, the window answering while the others catch up; a
// machine that stops answering is let go, which ends the wait.
template <typename Done>
void pumpUntil(Done done) {
  int64_t serviced = realMicros();
  pump(0);
  while (!done()) {
    pump(waitSliceMicros);
    // What has not come will not come from a host that is gone.
    if (online->session->ended()) hostEnded();
    if (realMicros() - serviced >= serviceEveryMicros) {
      serviceHost(false);
      serviced = realMicros();
    }
  }
}

// A tick: this machine's keys go out, and every machine's come in.
void playTick() {
  Online& o = *online;
  net::Session& s = *o.session;
  ++o.tick;
  if (o.tick % net::ticksBetweenHashes == 0) s.screenHash(o.tick, screenHash(runtime().screen));
  s.typed(o.tick, typedKeys());
  pumpUntil([&] { return s.ready(o.tick); });
  Runtime& rt = runtime();
  for (const PcKey& key : s.merged(o.tick)) o.keys.push(key);
  // As at one keyboard, computer worms type after the players' keys of the tick.
  o.computerPlayers.look(rt.screen, rt.seed, o.keys);
}

RecordedFile fileFrom(const std::string& name, const std::string& path, size_t sizeLimit) {
  NamedFileBytes read = readNamedFile(path, sizeLimit);
  if (read.bytes) return {name, std::move(*read.bytes), FileStep::none, 0};
  return {name, {}, FileStep::open, uint32_t(read.error > 0 ? read.error : EIO)};
}

// The level files each game may read, from the first until one is missing or
// bad, as many as one message holds.
std::vector<RecordedFile> levelFiles() {
  std::vector<RecordedFile> files;
  size_t bytes = 0;
  for (int16_t level = runtime().settings.firstLevel; files.size() < net::mostFiles - 1; ++level) {
    const std::string name = levelFileName(level);
    RecordedFile file = fileFrom(name, levelFilePath(name), largestLevelFile);
    bytes += file.bytes.size();
    const bool last = file.failedStep != FileStep::none || bytes > net::largestMessage / 2;
    if (bytes > net::largestMessage / 2) file = {name, {}, FileStep::open, ENOENT};
    files.push_back(std::move(file));
    if (last || level == INT16_MAX) break;
  }
  return files;
}

void beginGame(const net::GameStart& start) {
  Online& o = *online;
  Runtime& rt = runtime();
  o.inGame = true;
  o.atFinalScores = false;
  o.tick = 0;
  o.keys.clear();
  o.machines = start.machines;
  if (!o.hosting()) o.gameFiles = start.files;
  o.openFiles.clear();
  rt.random.seed(start.seed);
  rt.seed = start.seed;
  rt.settings.speedPercent = start.speedPercent;
  rt.settings.firstLevel = start.firstLevel;
  // Every machine plays every computer worm of the game.
  for (size_t p = 0; p < rt.settings.computer.size(); ++p) rt.settings.computer[p] = Skill(start.computer[p]);
  o.computerPlayers = ComputerPlayers(rt.settings.computer);
}

const RecordedFile* fileNamed(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  for (const auto* files : {&online->sessionFiles, &online->gameFiles})
    for (const RecordedFile& file : *files)
      if (file.name == name) return &file;
  return nullptr;
}

}  // namespace

void startOnline(const std::string& program, const Options& options) {
  if (!options.hostPort && options.joinHost.empty()) return;
  online.emplace();
  Online& o = *online;
  o.program = program;
  o.computer = options.computer;
  runtime().longestRestMicros = longestOnlineRestMicros;
  runtime().waitSliceMicros = onlineWaitSliceMicros;
  std::string error;
  if (options.hostPort) {
    o.transport = net::enetListen(*options.hostPort, error);
    if (!o.transport) fail("cannot host: " + error);
    net::Welcome run;
    run.speedPercent = uint16_t(runtime().settings.speedPercent);
    run.firstLevel = runtime().settings.firstLevel;
    run.files.push_back(fileFrom(std::string(fontName), dataFilePath(fontName), net::largestMessage / 4));
    o.session.emplace(net::Session::Role::host, *o.transport, realMicros, rulesIdentity(), std::move(run));
    say("hosting a game on UDP port " + std::to_string(*options.hostPort) +
        ": others join with zigwurm --join THIS-MACHINE:" + std::to_string(*options.hostPort));
    return;
  }
  o.where = options.joinHost + ":" + std::to_string(options.joinPort);
  o.transport = net::enetConnect(options.joinHost, options.joinPort, joinWaitMicros, error);
  if (!o.transport) fail(o.where + ": cannot join: " + error);
  o.session.emplace(net::Session::Role::joiner, *o.transport, realMicros, rulesIdentity());
  net::Session& s = *o.session;
  for (const int64_t until = realMicros() + joinWaitMicros; !s.welcome() && !s.refused() && realMicros() < until;)
    pump(waitSliceMicros);
  if (s.refused()) {
    o.ending = true;
    haltProgram(onlineFailed);
  }
  if (!s.welcome()) fail(o.where + ": cannot join: no answer");
  const net::Welcome& w = *s.welcome();
  runtime().settings.speedPercent = w.speedPercent;
  runtime().settings.firstLevel = w.firstLevel;
  o.sessionFiles = w.files;
  say("joined " + o.where + " as player " + std::to_string(w.player));
}

void pollOnline() {
  if (online && online->session && !online->ending) pump(0);
}

void noteOnlineTitle() {
  if (!online || online->atTitle) return;
  online->atTitle = true;
  online->session->showingTitle(uint8_t(online->computer[0]));
}

void noteOnlineGameEnd() {
  if (!online || !online->inGame) return;
  // The keys of a game left are sent no more: the host stays until every
  // machine has played it to its end, unless the program is on its way out.
  if (online->hosting() && online->atFinalScores && !online->ending)
    pumpUntil([] { return online->session->othersCaughtUp(); });
  online->inGame = false;
  online->session->endGame();
  online->gameFiles.clear();
  online->openFiles.clear();
}

void endOnline() {
  if (!online || !online->session) return;
  online->session->end();
  online.reset();
}

bool onlineAnswersKeys() { return online && online->atTitle; }

namespace {

// Whether the game's next key is here: the merged keys of a tick; at the
// title and the final scores the host's own, or what the host sent.
bool keyHere() {
  Online& o = *online;
  net::Session& s = *o.session;
  KeyQueue& local = runtime().input.keys;
  pump(0);
  if (o.inGame && (o.keys.waiting() || !o.atFinalScores)) return o.keys.waiting();
  if (o.hosting()) return local.waiting();
  // A joiner's own keys do nothing here but Escape, which leaves.
  while (local.waiting())
    if (takeKey(local).code == escapeCode) {
      if (o.inGame) leave();
      o.leaving = true;
    }
  if (o.inGame) return s.scoresLeft().has_value();
  return o.leaving || s.ended() || s.hasGameStart();
}

}  // namespace

bool onlineKeyWaiting(bool look) {
  Online& o = *online;
  // Only the final scores wait for a key without a tick between.
  if (o.inGame && !look) o.atFinalScores = true;
  else if (o.inGame && !o.atFinalScores) playTick();
  return keyHere();
}

uint8_t onlineNextKey() {
  Online& o = *online;
  net::Session& s = *o.session;
  while (!keyHere()) serviceHost(true);
  KeyQueue& local = runtime().input.keys;
  if (o.inGame && o.keys.waiting()) return o.keys.take();
  if (o.inGame) {
    // The host's key leaves the final scores on every machine.
    if (!o.hosting()) return *s.scoresLeft();
    const uint8_t code = local.take();
    s.leaveScores(code);
    return code;
  }
  if (!o.hosting()) {
    if (o.leaving) return escapeCode;
    if (s.ended()) {
      say("the host ended the session");
      return escapeCode;
    }
    const net::GameStart start = *s.takeGameStart();
    beginGame(start);
    return uint8_t('0' + start.players);
  }
  const uint8_t code = local.take();
  // Escape ends the program, which ends the session for everyone.
  if (code >= '1' && code <= '4') {
    o.gameFiles = levelFiles();
    net::ComputerSkills computer{};
    for (size_t p = 0; p < computer.size(); ++p) computer[p] = uint8_t(o.computer[p]);
    beginGame(s.startGame(uint8_t(code - '0'), static_cast<uint32_t>(realMicros()), o.gameFiles, computer));
  }
  return code;
}

bool onlineAnswersFiles() { return online && (!online->hosting() || online->inGame); }

int onlineOpen(const std::string& path) {
  const RecordedFile* file = fileNamed(path);
  if (!file) {
    errno = ENOENT;
    return -1;
  }
  return online->openFiles.open(*file);
}

ssize_t onlineRead(int file, uint8_t* buffer, size_t size) { return online->openFiles.read(file, buffer, size); }

int onlineClose(int file) { return online->openFiles.close(file); }

bool onlineFileMissing(const std::string& path) {
  const RecordedFile* file = fileNamed(path);
  return !file || (file->failedStep == FileStep::open && file->error == ENOENT);
}

}  // namespace platform
