#include "online/net_play.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "computer/computer_worms.h"
#include "console.h"
#include "controls/key_bindings.h"
#include "controls/steering.h"
#include "data_files.h"
#include "controls/key_chart.h"
#include "hosts/real_clock.h"
#include "online/seat_file.h"
#include "online/session_words.h"
#include "program.h"
#include "replay/replay.h"
#include "rules.h"
#include "run/file_names.h"
#include "run/random_numbers.h"
#include "run/named_file.h"
#include "services/runtime.h"

namespace platform {
namespace {

constexpr int64_t joinWaitMicros = 5'000'000;
constexpr int64_t waitSliceMicros = 1'000;
constexpr int64_t serviceEveryMicros = 10'000;
constexpr size_t largestLevelFile = size_t{256} << 10;
// What the session sends by the clock it sends again every 20 ms, when the
// program next polls: rests and sleeps end by then. What comes ends them at
// once, so that the round trips measured are the network's and no machine
// waits for a tick's keys that sit in another's socket.
constexpr int64_t sessionClockMicros = 20'000;
constexpr std::string_view fontName = "SANS.CHR";
// Why a session ended stays in the window this long, or until a key.
constexpr int64_t endShownMicros = 5'000'000;
// A level's first ticks, in which this machine's worm shows on its picture,
// and how long it is marked from then.
constexpr int ownWormLooks = 50;
constexpr int64_t ownWormMarkedMicros = 2'000'000;
constexpr int64_t wordsEveryMicros = 100'000;
// A machine back in the game is said this long.
constexpr int64_t backShownMicros = 3'000'000;
// The arena, inside the border, where worms are.
constexpr int arenaLeft = 8, arenaTop = 40, arenaRight = 631, arenaBottom = 471;

PcKey takeKey(KeyQueue& queue) {
  const uint8_t code = queue.take();
  return {code, code == 0 && queue.waiting() ? queue.take() : uint8_t{0}};
}

RecordedFile fileFrom(const std::string& name, const std::string& path, size_t sizeLimit) {
  NamedFileBytes read = readNamedFile(path, sizeLimit);
  if (read.bytes) return {name, std::move(*read.bytes), FileStep::none, 0};
  return {name, {}, FileStep::open, uint32_t(read.error > 0 ? read.error : EIO)};
}

// A watching machine hears of its own difference alone, as player 0's.
std::string outOfStepLine(const net::OutOfStep& step) {
  const std::string machine = step.player ? "player " + std::to_string(step.player) + "'s machine" : "this machine";
  return "out of step at tick " + std::to_string(step.tick) + ": " + machine + " differs from the host";
}

}  // namespace

// Machines of another build may play by other rules: they are told apart by
// the version.
uint64_t rulesIdentity() { return nameHash("zigwurm " ZIGWURM_VERSION); }

bool playsOnline(const Options& options) { return options.hostPort || !options.joinHost.empty(); }

void startOnline(const std::string& program, const Options& options) {
  if (!playsOnline(options)) return;
  auto owned = std::make_unique<OnlinePlay>(program, std::move(runtime().source));
  OnlinePlay& online = *owned;
  useSource(std::move(owned));
  online.connect(options);
}

OnlinePlay::OnlinePlay(const std::string& program, std::unique_ptr<Source> live)
    : live_(std::move(live)), program_(program), seed_(live_->seed()) {
  const RunTerms terms = live_->terms();
  speedPercent_ = terms.speedPercent;
  firstLevel_ = terms.firstLevel;
}

void OnlinePlay::connect(const Options& options) {
  if (options.hostPort) host(*options.hostPort);
  else join(options.joinHost, options.joinPort, options.watch);
}

void OnlinePlay::host(uint16_t port) {
  std::string error;
  transport_ = net::enetListen(port, error);
  if (!transport_) fail("cannot host: " + error);
  net::Welcome run;
  run.seed = seed_;
  run.speedPercent = uint16_t(speedPercent_);
  run.firstLevel = firstLevel_;
  run.files.push_back(fileFrom(std::string(fontName), dataFilePath(fontName), net::largestMessage / 4));
  session_.emplace(net::Session::Role::host, *transport_, realMicros, rulesIdentity(), std::move(run));
  port_ = port;
  addresses_ = net::reachableAddresses();
  say("hosting a game on UDP port " + std::to_string(port) +
      ": others join with zigwurm --join THIS-MACHINE:" + std::to_string(port));
}

void OnlinePlay::join(const std::string& host, uint16_t port, bool watch) {
  where_ = host + ":" + std::to_string(port);
  std::string error;
  transport_ = net::enetConnect(host, port, joinWaitMicros, error);
  if (!transport_) fail(where_ + ": cannot join: " + error);
  // A seat this machine had at the host, should its link have dropped: a
  // seat file that cannot be read only costs it that seat.
  if (!watch) seat_ = std::make_unique<SeatClaim>(seatFilePath(where_));
  const SeatRead seat = seat_ ? seat_->kept() : SeatRead{};
  if (!seat.problem.empty()) say(seat.problem);
  session_.emplace(watch ? net::Session::Role::spectator : net::Session::Role::joiner, *transport_, realMicros,
                   rulesIdentity(), net::Welcome{}, seat.token);
  net::Session& s = *session_;
  for (const int64_t until = realMicros() + joinWaitMicros; !s.welcome() && realMicros() < until;)
    pump(waitSliceMicros);
  if (!s.welcome()) fail(where_ + ": cannot join: no answer");
  const net::Welcome& w = *s.welcome();
  seed_ = w.seed;
  speedPercent_ = w.speedPercent;
  firstLevel_ = w.firstLevel;
  sessionFiles_ = w.files;
  say(w.player ? "joined " + where_ + " as player " + std::to_string(w.player) : "watches the game at " + where_);
  if (s.token() && seat_)
    if (const int failed = seat_->keep(s.token()))
      say(seatFilePath(where_) + ": " + std::strerror(failed) + ": this machine cannot come back to its seat");
}

void OnlinePlay::say(const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", program_.c_str(), line.c_str());
  lastNotice_ = line;
  if (runtime().host) runtime().host->showNotice(line);
}

// The program ends: the session is not pumped again on the way out.
[[noreturn]] void OnlinePlay::endProgram(const std::string& line, int status, bool shown) {
  say(line);
  ending_ = true;
  if (shown) showEnd(line);
  haltProgram(status);
}

void OnlinePlay::showEnd(const std::string& line) {
  Runtime& rt = runtime();
  if (!rt.graphics.open || source().terms().hidesScreen) {
    if (rt.host) rt.host->showError(program_ + ": " + line);
    return;
  }
  showOverlay(endWords(line));
  rt.input.keys.clear();
  for (const int64_t until = rt.host->nowMicros() + endShownMicros;
       rt.host->nowMicros() < until && !rt.input.keys.waiting();)
    serviceHost(true);
  clearOverlay();
}

// A joiner steers with its player 1 keys, named as its title's chart names
// them, and its first pad.
std::string OnlinePlay::ownKeys() const {
  const std::array<std::string, 4> labels = steeringKeyLabels(runtime().settings.keys, 1);
  return labels[0] + " " + labels[3] + " " + labels[2] + " " + labels[1] + " or a pad";
}

void OnlinePlay::showWords() {
  const net::Session& s = *session_;
  if (!atTitle_) return;
  if (!inGame_) {
    if (hosting()) return showOverlay(hostTitleWords(port_, addresses_, s.joined(), s.watching()));
    if (!s.welcome()) return;
    Overlay words = s.player() ? joinerTitleWords(s.player(), ownKeys()) : spectatorTitleWords();
    // A silent host is said at the title too, where it would start the game.
    for (const OverlayLine& line : gameWords(false, {{1, s.silentMicros(1), Presence::here}}).lines)
      words.lines.push_back(line);
    showOverlay(words);
    return;
  }
  std::vector<Absence> absences;
  const std::vector<uint8_t> away = s.awayFromTheGame();
  const int64_t now = runtime().host->nowMicros();
  for (const uint8_t p : machines_) {
    if (p == s.player()) continue;
    const bool gone = std::find(away.begin(), away.end(), p) != away.end();
    if (!gone && wasAway_[p]) backUntil_[p] = now + backShownMicros;
    wasAway_[p] = gone;
    const Presence presence = gone ? Presence::away : now < backUntil_[p] ? Presence::back : Presence::here;
    absences.push_back({p, gone ? 0 : s.silentMicros(p), presence});
  }
  const Overlay words = gameWords(hosting(), absences, s.catchingUp());
  // Whom the game waits for matters more than where this machine's worm is.
  if (words.lines.empty() && ownWorm_ && runtime().host->nowMicros() < ownWormUntil_) showOverlay(*ownWorm_);
  else showOverlay(words);
}

// A level is drawn on a cleared picture, then its file read: the worms come
// on it from then on. Other pictures of a game, as the final scores, read none.
void OnlinePlay::screenCleared() {
  live_->screenCleared();
  ownWorm_.reset();
  ownWormLooks_ = 0;
}

void OnlinePlay::lookForOwnWorm() {
  --ownWormLooks_;
  const IndexedScreen& screen = runtime().screen;
  const uint8_t colour = uint8_t(wormColour(session_->player()));
  for (int y = arenaTop; y <= arenaBottom; ++y) {
    const uint8_t* row = screen.row(y);
    const uint8_t* found = std::find(row + arenaLeft, row + arenaRight + 1, colour);
    if (found == row + arenaRight + 1) continue;
    ownWorm_ = ownWormWords(session_->player(), int(found - row), y);
    ownWormUntil_ = runtime().host->nowMicros() + ownWormMarkedMicros;
    ownWormLooks_ = 0;
    showWords();
    return;
  }
}

// Pumps the session and acts on what it brought.
void OnlinePlay::pump(int64_t waitMicros) {
  net::Session& s = *session_;
  s.pump(waitMicros);
  pumpedAt_ = realMicros();
  for (const std::string& line : s.takeNotices()) say(line);
  // The refusal was its line.
  if (s.refused()) {
    ending_ = true;
    showEnd(lastNotice_);
    haltProgram(onlineFailed);
  }
  if (s.hostLost()) fail(where_ + ": the host is lost");
  if (const auto& step = s.outOfStep(); step && inGame_) fail(outOfStepLine(*step));
  // The host's key that left its final scores comes before its end: this
  // machine's game ends as the host's did.
  if (s.ended() && inGame_ && !s.scoresLeft()) hostEnded();
  showWordsWhenDue();
}

// The words change by the second or as machines come and go, at polls that
// may come several times a tick.
void OnlinePlay::showWordsWhenDue() {
  if (const int64_t now = runtime().host->nowMicros(); now - wordsShownAt_ >= wordsEveryMicros) {
    wordsShownAt_ = now;
    showWords();
  }
}

// What this machine's keys say at a look: a joiner's player 1 keys steer its
// own player; the host's keys steer all but the joiners' players.
std::vector<PcKey> OnlinePlay::typedKeys() {
  KeyQueue& local = runtime().input.keys;
  std::vector<PcKey> keys;
  const uint8_t own = session_->player();
  while (local.waiting()) {
    const PcKey key = takeKey(local);
    const Steering s = steeringOf(key);
    if (!hosting()) {
      if (key.code == escapeCode) leave();
      // A watching machine's steer nothing.
      if (s.steers(1) && own) keys.push_back(steeringCodes[size_t(own - 1)][size_t(s.direction[0] - 1)]);
      continue;
    }
    const bool joinersOwn = std::any_of(machines_.begin() + 1, machines_.end(),
                                        [&s](uint8_t p) { return s.steers(p); });
    if (!joinersOwn) keys.push_back(key);
  }
  if (keys.size() > KeyQueue::capacity) keys.resize(KeyQueue::capacity);
  return keys;
}

// Pumps until `done`, the window answering while the others catch up; a
// machine that stops answering is let go, which ends the wait.
template <typename Done>
void OnlinePlay::pumpUntil(Done done) {
  int64_t serviced = realMicros();
  pump(0);
  while (!done()) {
    pump(waitSliceMicros);
    // What has not come will not come from a host that is gone.
    if (session_->ended()) hostEnded();
    if (realMicros() - serviced >= serviceEveryMicros) {
      serviceHost(false);
      serviced = realMicros();
      // A joiner's player leaves while the others keep it waiting.
      if (!hosting() && runtime().input.keys.holds(escapeCode)) leave();
    }
  }
}

// A tick: this machine's keys go out, and every machine's come in.
void OnlinePlay::playTick() {
  net::Session& s = *session_;
  ++tick_;
  if (tick_ % net::ticksBetweenHashes == 0) s.screenHash(tick_, screenHash(runtime().screen));
  s.typed(tick_, typedKeys());
  pumpUntil([&] { return s.ready(tick_); });
  for (const PcKey& key : s.merged(tick_)) keys_.push(key);
  if (ownWormLooks_ > 0) lookForOwnWorm();
  // As at one keyboard, computer worms type after the players' keys of the tick.
  computerPlayers_.look(runtime().screen, random_.startSeed(), keys_);
}

// The level files each game may read, from the first until one is missing or
// bad, as many as one message holds.
std::vector<RecordedFile> OnlinePlay::levelFiles() const {
  std::vector<RecordedFile> files;
  size_t bytes = 0;
  for (int16_t level = firstLevel_; files.size() < net::mostFiles - 1; ++level) {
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

void OnlinePlay::beginGame(const net::GameStart& start) {
  inGame_ = true;
  wasAway_.fill(false);
  backUntil_.fill(0);
  atFinalScores_ = false;
  tick_ = 0;
  keys_.clear();
  machines_ = start.machines;
  if (!hosting()) gameFiles_ = start.files;
  openFiles_.clear();
  random_.startAt(start.seed, start.draws);
  speedPercent_ = start.speedPercent;
  firstLevel_ = start.firstLevel;
  // Every machine plays every computer worm of the game.
  std::array<Skill, 4> skills{};
  for (size_t p = 0; p < skills.size(); ++p) skills[p] = Skill(start.computerSkills[p]);
  computerPlayers_ = ComputerPlayers(skills);
}

const RecordedFile* OnlinePlay::fileNamed(const std::string& path) const {
  if (const RecordedFile* file = platform::fileNamed(sessionFiles_, path)) return file;
  return platform::fileNamed(gameFiles_, path);
}

void OnlinePlay::polled() {
  // A session that takes what comes at its looks needs no more than one pump
  // a tick, whatever the waits between them; its words go by the clock.
  if (session_ && !ending_) {
    if (session_->wantsWakes() || realMicros() - pumpedAt_ >= sessionClockMicros)
      pump(0);
    else
      showWordsWhenDue();
  }
  live_->polled();
}

void OnlinePlay::titleShown() {
  live_->titleShown();
  if (atTitle_) return;
  atTitle_ = true;
  session_->showingTitle(uint8_t(runtime().settings.computerSkills[0]));
}

void OnlinePlay::gameEnded() {
  live_->gameEnded();
  if (!inGame_) return;
  // The keys of a game left are sent no more: the host stays until every
  // machine has played it to its end, unless the program is on its way out.
  if (hosting() && atFinalScores_ && !ending_) pumpUntil([this] { return session_->othersCaughtUp(); });
  inGame_ = false;
  session_->endGame();
  gameFiles_.clear();
  openFiles_.clear();
}

int OnlinePlay::runEnded(int status) {
  status = live_->runEnded(status);
  if (session_) session_->end();
  session_.reset();
  return status;
}

// Whether the game's next key is here: the merged keys of a tick; at the
// title and the final scores the host's own, or what the host sent. The
// session is pumped at every poll of the host, between the game's questions.
bool OnlinePlay::keyHere() {
  net::Session& s = *session_;
  KeyQueue& local = runtime().input.keys;
  if (inGame_ && (keys_.waiting() || !atFinalScores_)) return keys_.waiting();
  if (hosting()) return local.waiting();
  // A joiner's own keys do nothing here but Escape, which leaves.
  while (local.waiting())
    if (takeKey(local).code == escapeCode) {
      if (inGame_) leave();
      leaving_ = true;
    }
  if (inGame_) return s.scoresLeft().has_value();
  return leaving_ || s.ended() || s.hasGameStart();
}

void OnlinePlay::keysAsked(bool look) {
  if (!atTitle_) return live_->keysAsked(look);
  // Only the final scores wait for a key without a tick between.
  if (inGame_ && !look) atFinalScores_ = true;
  else if (inGame_ && !atFinalScores_) playTick();
}

bool OnlinePlay::keyWaiting() { return atTitle_ ? keyHere() : live_->keyWaiting(); }

std::optional<uint8_t> OnlinePlay::nextKey() {
  if (!atTitle_) return live_->nextKey();
  if (!keyHere()) return std::nullopt;
  net::Session& s = *session_;
  KeyQueue& local = runtime().input.keys;
  if (inGame_ && keys_.waiting()) return keys_.take();
  if (inGame_) {
    // The host's key leaves the final scores on every machine.
    if (!hosting()) return *s.scoresLeft();
    const uint8_t code = local.take();
    s.leaveScores(code);
    return code;
  }
  if (!hosting()) {
    if (leaving_) return escapeCode;
    if (s.ended()) {
      say("the host ended the session");
      ending_ = true;
      showEnd("the host ended the session");
      return escapeCode;
    }
    const net::GameStart start = *s.takeGameStart();
    beginGame(start);
    return uint8_t('0' + start.players);
  }
  const uint8_t code = local.take();
  // Escape ends the program, which ends the session for everyone.
  if (code >= '1' && code <= '4') {
    gameFiles_ = levelFiles();
    net::ComputerSkills skills{};
    for (size_t p = 0; p < skills.size(); ++p) skills[p] = uint8_t(runtime().settings.computerSkills[p]);
    // A generator drawn too far for the others to reach at once starts anew,
    // from a seed of its own.
    if (random_.draws() > net::mostDraws) random_.seed(random_());
    beginGame(s.startGame(uint8_t(code - '0'), random_.startSeed(), uint32_t(random_.draws()), gameFiles_, skills));
  }
  return code;
}

int OnlinePlay::openFile(const std::string& path) {
  if (!answersFiles()) return live_->openFile(path);
  const RecordedFile* file = fileNamed(path);
  if (!file) {
    errno = ENOENT;
    return -1;
  }
  // A watching machine has no worm of its own.
  if (inGame_ && session_->player() && platform::fileNamed(gameFiles_, path)) ownWormLooks_ = ownWormLooks;
  return openFiles_.open(*file);
}

ssize_t OnlinePlay::readFile(int file, uint8_t* buffer, size_t size) {
  return answersFiles() ? openFiles_.read(file, buffer, size) : live_->readFile(file, buffer, size);
}

int OnlinePlay::closeFile(int file) { return answersFiles() ? openFiles_.close(file) : live_->closeFile(file); }

bool OnlinePlay::fileMissing(const std::string& path) {
  if (!answersFiles()) return live_->fileMissing(path);
  const RecordedFile* file = fileNamed(path);
  return !file || missingWhenRead(*file);
}

int16_t OnlinePlay::randomBelow(int16_t n) { return numberBelow(random_, n); }

RunTerms OnlinePlay::terms() const {
  RunTerms terms = live_->terms();
  terms.speedPercent = speedPercent_;
  terms.firstLevel = firstLevel_;
  terms.longestRestMicros = terms.waitSliceMicros = sessionClockMicros;
  if (session_ && !hosting()) terms.ownPlayer = session_->player() ? session_->player() : watchesOnly;
  // A watching machine far behind the game plays it as a timedemo does.
  if (session_ && !ending_ && session_->catchingUp()) terms.waits = false;
  // Only a session that is pumped takes what comes.
  if (session_ && !ending_ && session_->wantsWakes()) terms.wake = transport_->descriptor();
  return terms;
}

}  // namespace platform
