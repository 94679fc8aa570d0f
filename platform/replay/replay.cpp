#include "replay/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "console.h"
#include "program.h"
#include "run/named_file.h"
#include "services/runtime.h"

namespace platform {
namespace {

constexpr uint8_t escapeCode = 27;
constexpr int64_t finalScoresMicros = 2'000'000;

std::vector<int16_t> (*scoreReader)() = nullptr;
bool ending = false;

std::vector<int16_t> currentScores() { return scoreReader ? scoreReader() : std::vector<int16_t>{}; }

// The run as the recorder sees it: between games it gathers what the next
// game reads before its music starts, and the key that started it.
struct Recorder {
  std::string program, path;
  int file = -1;            // closed when the recording stops
  dev_t device = 0;         // the file it made, so that only that one is removed
  ino_t inode = 0;
  uint64_t written = 0;     // bytes on disk, all of them whole pieces
  size_t gamesWritten = 0;
  bool failed = false;      // stopped early: the run ends with status 2
  uint32_t seed = 0;        // the run's, chosen when the recording starts
  bool inGame = false;
  bool levelRead = false;   // a level begins: the next look is a checkpoint
  uint8_t lastKeyOutsideGames = 0;
  RecordedGame game;
  uint64_t gameFileBytes = 0;
  std::map<int, size_t> openFiles;  // a file being read for the first time: its entry in the game

  bool recording() const { return file >= 0; }

  // The first failure stops the recording with one line; the games go on.
  // What is on disk stays whole pieces, so the file replays up to there.
  void stop(const std::string& why) {
    std::fprintf(stderr, "%s: %s: the recording stops: %s\n", program.c_str(), path.c_str(), why.c_str());
    if (::ftruncate(file, static_cast<off_t>(written)) != 0) {
      // Nothing more to do: the reader takes the whole games before a cut.
    }
    ::close(file);
    file = -1;
    failed = true;
  }

  void write(const std::vector<uint8_t>& bytes) {
    if (!recording()) return;
    if (written + bytes.size() > largestReplay) return stop("it would be larger than a replay may be");
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return stop(std::strerror(n < 0 ? errno : ENOSPC));
      done += static_cast<size_t>(n);
    }
    written += bytes.size();
  }

  void writeGame() {
    std::vector<uint8_t> bytes;
    encodeGame(bytes, game);
    write(bytes);
    if (recording()) ++gamesWritten;
    game = RecordedGame{};
    gameFileBytes = 0;
    openFiles.clear();
    inGame = false;
  }

  void checkpoint() { game.checkpoints.push_back({game.looks, screenHash(runtime().screen)}); }

  void finish() {
    // A game being set up when the run ended (its first level unreadable,
    // say) is kept too: its replay ends the same way.
    const bool settingUp = !game.files.empty() && lastKeyOutsideGames >= '1' && lastKeyOutsideGames <= '4';
    if (settingUp && !inGame) game.players = static_cast<int16_t>(lastKeyOutsideGames - '0');
    if (inGame || settingUp) writeGame();
    std::vector<uint8_t> end;
    encodeEnd(end);
    write(end);
    if (recording() && ::close(file) != 0) {
      file = -1;
      failed = true;
      std::fprintf(stderr, "%s: %s: the recording could not be written whole\n", program.c_str(), path.c_str());
    }
    file = -1;
  }

  // A run that failed before its first game leaves nothing behind, and only
  // the file this run made is removed.
  void removeIfEmpty() {
    struct stat st;
    if (gamesWritten == 0 && ::lstat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode)
      ::unlink(path.c_str());
  }
};

struct Player {
  std::string program, path;
  Replay replay;
  Pace pace = Pace::recorded;
  int16_t device = 0;
  bool drawsAnew = false;  // re-recording: the numbers may come from the seed
  size_t gameIndex = 0;
  bool inGame = false;
  bool levelRead = false;  // a level begins: the next look is a checkpoint
  uint32_t look = 0;
  size_t keyIndex = 0, codeIndex = 0, drawIndex = 0, checkpointIndex = 0;
  FilesInMemory openFiles;
  uint64_t ticks = 0;
  int64_t started = -1;
  std::vector<GameEnd> ends;

  const RecordedGame* game() const {
    return gameIndex < replay.games.size() ? &replay.games[gameIndex] : nullptr;
  }
  bool atFinalScores() const { return inGame && game()->finished && look == game()->looks; }
};

std::optional<Recorder> recorder;
std::optional<Player> player;
bool wentOutOfStep = false;

// The recorder while it still writes.
Recorder* activeRecorder() { return recorder && recorder->recording() ? &*recorder : nullptr; }

[[noreturn]] void fileError(const std::string& program, const std::string& path, const std::string& why) {
  std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), path.c_str(), why.c_str());
  std::exit(2);
}

[[noreturn]] void outOfStep(const std::string& what) {
  const Player& p = *player;
  wentOutOfStep = true;
  std::fprintf(stderr, "%s: %s: out of step in game %zu at tick %u: %s\n", p.program.c_str(), p.path.c_str(),
               p.gameIndex + 1, p.look, what.c_str());
  haltProgram(2);
}

std::string scoresText(const std::vector<int16_t>& scores) {
  std::string text;
  for (const int16_t s : scores) text += (text.empty() ? "" : " ") + std::to_string(s);
  return text;
}

// Live keys only stop a replay (Escape) or cut a hold short.
bool liveKeyPressed() {
  KeyQueue& keys = runtime().input.keys;
  bool any = false;
  while (keys.waiting()) {
    const uint8_t code = keys.take();
    if (code == 0) keys.take();
    else if (code == escapeCode) haltProgram(0);
    any = true;
  }
  return any;
}

// The picture stays a while, or until a key; a timedemo does not wait.
void hold() {
  if (player->pace == Pace::noWaits) return;
  Host& host = *runtime().host;
  const int64_t until = host.nowMicros() + finalScoresMicros;
  for (;;) {
    serviceHost(false);
    const int64_t now = host.nowMicros();
    if (now >= until || liveKeyPressed()) return;
    host.sleepUntil(std::min(until, now + 10'000));
  }
}

// A run that ended during a game ends its replay there, every check of the
// recording having matched.
[[noreturn]] void endOfRecording() {
  const Player& p = *player;
  std::fprintf(stderr, "%s: %s: game %zu was cut short in the recording after tick %u, and ends there\n",
               p.program.c_str(), p.path.c_str(), p.gameIndex + 1, p.game()->looks);
  hold();
  haltProgram(0);
}

// The recording ran out of answers: past the last tick of a game cut short
// that is its end; anywhere else the game has gone its own way.
[[noreturn]] void exhausted(const std::string& what) {
  const RecordedGame* g = player->game();
  if (g && !g->finished && player->look >= g->looks) endOfRecording();
  outOfStep(what);
}

// The screen where the recording took a checkpoint.
void checkpointHere() {
  Player& p = *player;
  if (p.drawsAnew) return;
  const RecordedGame& g = *p.game();
  if (p.checkpointIndex >= g.checkpoints.size()) exhausted("the recording has no checkpoint here");
  const Checkpoint& c = g.checkpoints[p.checkpointIndex++];
  if (c.look != p.look) outOfStep("the recording's checkpoint is at tick " + std::to_string(c.look));
  if (c.hash != screenHash(runtime().screen)) outOfStep("the screen differs from the recording's checkpoint");
}

bool checkpointDue(uint32_t look, bool& levelRead) {
  const bool due = look % looksBetweenCheckpoints == 0 || levelRead;
  levelRead = false;
  return due;
}

// Data files are known by their names: a replay finds them wherever it runs.
std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

const RecordedFile& recordedFile(const std::string& path) {
  const std::string name = fileName(path);
  if (!player->game()) outOfStep("the game reads " + name + " after the last game");
  for (const RecordedFile& file : player->game()->files)
    if (file.name == name) return file;
  exhausted("the game reads " + name + ", which the recording does not have");
}

std::vector<uint8_t> readFile(const std::string& program, const std::string& path) {
  NamedFileBytes read = readNamedFile(path, largestReplay);
  if (!read.bytes) fileError(program, path, namedFileProblem(read.error, largestReplay));
  return std::move(*read.bytes);
}

void startPlayer(const std::string& program, const std::string& path, Replay replay, Pace pace, int16_t device) {
  player.emplace();
  player->program = program;
  player->path = path;
  player->replay = std::move(replay);
  player->pace = pace;
  player->device = device;
}

// A recording is a new file: it never replaces one, nor writes through a
// link. The header goes out at once, so that a file that takes no bytes (a
// full disk) is found out before the run begins.
void startRecorder(const std::string& program, const std::string& path, uint32_t seed, int16_t speedPercent,
                   int16_t firstLevel) {
  const NamedFile made = openNamedFile(path, noSizeLimit, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (made.fd < 0 && made.error == EEXIST)
    fileError(program, path, "there is a file of that name already, and a recording never replaces one");
  if (made.fd < 0) fileError(program, path, namedFileProblem(made.error, noSizeLimit));
  recorder.emplace();
  Recorder& r = *recorder;
  r.program = program;
  r.path = path;
  r.file = made.fd;
  r.seed = seed;
  struct stat st;
  if (::fstat(made.fd, &st) == 0) {
    r.device = st.st_dev;
    r.inode = st.st_ino;
  }
  std::vector<uint8_t> header;
  encodeHeader(header, seed, speedPercent, firstLevel);
  r.write(header);
  if (!r.recording()) {
    r.removeIfEmpty();
    std::exit(2);
  }
}

}  // namespace

void stopReplays() {
  if (recorder && recorder->recording()) ::close(recorder->file);
  recorder.reset();
  player.reset();
  ending = false;
  wentOutOfStep = false;
}

void startReplays(const std::string& program, const Options& options) {
  if (!options.record.empty()) recordRun(program, options.record);
  if (!options.replay.empty()) {
    replayRun(program, options.replay, Pace::recorded, options.sound.value_or(0));
    // At the recorded pace, unless the command line asks for another.
    if (!options.speedGiven) runtime().settings.speedPercent = player->replay.speedPercent;
  }
  if (!options.timedemo.empty()) replayRun(program, options.timedemo, Pace::noWaits, options.sound.value_or(0));
}

void recordRun(const std::string& program, const std::string& path) {
  startRecorder(program, path, static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()),
                static_cast<int16_t>(runtime().settings.speedPercent), runtime().settings.firstLevel);
}

void replayRun(const std::string& program, const std::string& path, Pace pace, int16_t device) {
  try {
    Replay replay = decodeReplay(readFile(program, path));
    if (replay.cutShort && replay.games.empty()) fileError(program, path, "cut short before its first game");
    startPlayer(program, path, std::move(replay), pace, device);
  } catch (const ReplayFileError& error) {
    fileError(program, path, error.what());
  }
}

void replayForTest(const Replay& replay, const std::string& rerecordInto) {
  startPlayer("replay", "test", replay, Pace::recorded, 0);
  if (rerecordInto.empty()) return;
  player->drawsAnew = true;
  startRecorder("replay", rerecordInto, replay.seed, replay.speedPercent, replay.firstLevel);
}

const std::vector<GameEnd>& replayedGameEnds() { return player->ends; }

uint64_t replayedTicks() { return player ? player->ticks : 0; }

uint64_t screenHash(const IndexedScreen& screen) {
  // Eight colour numbers a step, each step a bijection of the hash so far,
  // so that one changed pixel always changes the result; fast enough to take
  // every 50 ticks.
  uint64_t hash = 0x9E3779B97F4A7C15;
  const auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9;
    hash ^= hash >> 31;
  };
  for (int y = 0; y < screenHeight; ++y) {
    const uint8_t* row = screen.row(y);
    for (int x = 0; x < screenWidth; x += 8) {
      uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word |= uint64_t{row[x + i]} << (8 * i);
      mix(word);
    }
  }
  for (const Rgb6& c : screen.palette()) mix(uint64_t{c.red} | uint64_t{c.green} << 8 | uint64_t{c.blue} << 16);
  return hash;
}

bool replayAnswersKeys() { return player.has_value(); }

bool replayKeyWaiting(bool look) {
  Player& p = *player;
  liveKeyPressed();
  if (!p.inGame) return true;  // the title: the next game's players, or Escape
  const RecordedGame& g = *p.game();
  if (look) {
    ++p.look;
    if (p.keyIndex < g.keys.size() && g.keys[p.keyIndex].look < p.look)
      outOfStep("the game left recorded keys untaken");
    if (p.look > g.looks) exhausted("the game goes on after its final scores");
    if (!p.atFinalScores()) ++p.ticks;
    if (checkpointDue(p.look, p.levelRead)) checkpointHere();
  } else if (!p.atFinalScores()) {
    // The game waits for a key: only the final scores do that.
    if (!g.finished && p.look == g.looks) endOfRecording();
    if (!p.drawsAnew || !g.finished) outOfStep("the game waits for a key where the recording goes on");
    // Re-recording a game that now ends sooner: its final key leaves the scores.
    p.look = g.looks;
    p.keyIndex = g.keys.size() - 1;
    p.codeIndex = 0;
  }
  if (p.atFinalScores()) {
    hold();
    return true;
  }
  return p.keyIndex < g.keys.size() && g.keys[p.keyIndex].look == p.look;
}

uint8_t replayNextKey() {
  Player& p = *player;
  liveKeyPressed();
  if (!p.inGame) return p.game() ? static_cast<uint8_t>('0' + p.game()->players) : escapeCode;
  const RecordedGame& g = *p.game();
  if (p.keyIndex >= g.keys.size() || g.keys[p.keyIndex].look != p.look)
    outOfStep("the game takes a key the recording does not have");
  const RecordedKeys& keys = g.keys[p.keyIndex];
  const uint8_t code = keys.codes[p.codeIndex++];
  if (p.codeIndex == keys.codes.size()) {
    ++p.keyIndex;
    p.codeIndex = 0;
  }
  return code;
}

void recordKeyWaiting(bool look) {
  Recorder* r = activeRecorder();
  if (!r || !r->inGame || !look) return;
  ++r->game.looks;
  if (checkpointDue(r->game.looks, r->levelRead)) r->checkpoint();
}

void recordKey(uint8_t code) {
  if (!activeRecorder()) return;
  Recorder& r = *recorder;
  if (!r.inGame) {
    r.lastKeyOutsideGames = code;
    return;
  }
  std::vector<RecordedKeys>& keys = r.game.keys;
  if (keys.empty() || keys.back().look != r.game.looks) keys.push_back({r.game.looks, {}});
  keys.back().codes.push_back(code);
}

uint32_t replaySeed(uint32_t liveSeed) {
  if (player) return player->replay.seed;
  return recorder ? recorder->seed : liveSeed;
}

int16_t replayFirstLevel(int16_t liveFirstLevel) { return player ? player->replay.firstLevel : liveFirstLevel; }

bool replayDrawsNumbers() { return player.has_value(); }

int16_t replayDraw(int16_t below) {
  Player& p = *player;
  if (!p.game()) outOfStep("a number drawn after the last game");
  const RecordedGame& g = *p.game();
  // Re-recording a changed game: the recorded numbers while it asks for the
  // same ranges, then numbers from the seed.
  if (p.drawsAnew) {
    if (p.drawIndex < g.draws.size() && g.draws[p.drawIndex].below == below) return g.draws[p.drawIndex++].value;
    p.drawIndex = g.draws.size();
    return numberBelow(runtime().random, below);
  }
  if (p.drawIndex >= g.draws.size()) exhausted("the game draws more numbers than the recording has");
  const RecordedDraw& draw = g.draws[p.drawIndex++];
  if (draw.below != below)
    outOfStep("the game draws a number below " + std::to_string(below) + ", the recording one below " +
              std::to_string(draw.below));
  return draw.value;
}

void recordDraw(int16_t below, int16_t value) {
  if (Recorder* r = activeRecorder()) r->game.draws.push_back({below, value});
}

int16_t replayDevice() { return player ? player->device : -1; }

bool replayAnswersFiles() { return player.has_value(); }

int replayOpen(const std::string& path) {
  const RecordedFile& file = recordedFile(path);
  const int handle = player->openFiles.open(file);
  if (handle >= 0) player->levelRead = true;
  return handle;
}

ssize_t replayRead(int handle, uint8_t* buffer, size_t size) { return player->openFiles.read(handle, buffer, size); }

int replayClose(int handle) { return player->openFiles.close(handle); }

bool replayFileMissing(const std::string& path) {
  const RecordedFile& file = recordedFile(path);
  return file.failedStep == FileStep::open && file.error == ENOENT;
}

// A file is recorded the first time a game reads it; the game reads its
// levels more than once.
void recordOpen(const std::string& path, int file, int error) {
  if (!activeRecorder()) return;
  RecordedGame& game = recorder->game;
  if (file >= 0) recorder->levelRead = true;
  const std::string name = fileName(path);
  for (const RecordedFile& known : game.files)
    if (known.name == name) return;
  game.files.push_back({name, {}, file < 0 ? FileStep::open : FileStep::none, file < 0 ? uint32_t(error) : 0});
  if (file >= 0) recorder->openFiles[file] = game.files.size() - 1;
}

void recordRead(int file, const uint8_t* buffer, ssize_t count, int error) {
  if (!activeRecorder() || !recorder->openFiles.contains(file)) return;
  Recorder& r = *recorder;
  RecordedFile& recorded = r.game.files[r.openFiles[file]];
  if (count >= 0) {
    // A level file with a line of endless length would make a recording no
    // reader takes.
    r.gameFileBytes += static_cast<uint64_t>(count);
    if (r.written + r.gameFileBytes > largestReplay) return r.stop("the files read would make it larger than a replay may be");
    recorded.bytes.insert(recorded.bytes.end(), buffer, buffer + count);
    return;
  }
  recorded.failedStep = FileStep::read;
  recorded.error = uint32_t(error);
}

void recordClose(int file, int result, int error) {
  if (!activeRecorder() || !recorder->openFiles.contains(file)) return;
  if (result != 0) {
    RecordedFile& recorded = recorder->game.files[recorder->openFiles[file]];
    recorded.failedStep = FileStep::close;
    recorded.error = uint32_t(error);
  }
  recorder->openFiles.erase(file);
}

void noteGameStart() {
  if (activeRecorder()) {
    recorder->inGame = true;
    recorder->game.players = static_cast<int16_t>(recorder->lastKeyOutsideGames - '0');
  }
  if (player) {
    if (!player->game()) outOfStep("a game after the last one");
    player->inGame = true;
    if (player->started < 0) player->started = runtime().host->nowMicros();
  }
}

void noteScreenCleared() {
  if (Recorder* r = activeRecorder(); r && r->inGame) r->checkpoint();
  if (player && player->inGame) checkpointHere();
}

void noteGameEnd() {
  const bool recording = activeRecorder() && recorder->inGame, playing = player && player->inGame;
  if (ending || (!recording && !playing)) return;
  const GameEnd end{currentScores(), screenHash(runtime().screen)};
  if (recording) {
    recorder->game.finished = true;
    recorder->game.scores = end.scores;
    recorder->game.screenHash = end.screenHash;
    recorder->writeGame();
  }
  if (!playing) return;
  Player& p = *player;
  const RecordedGame& g = *p.game();
  if (!p.drawsAnew) {
    if (end.scores != g.scores)
      outOfStep("the game ends with scores " + scoresText(end.scores) + ", the recording with " +
                scoresText(g.scores));
    if (end.screenHash != g.screenHash) outOfStep("the final scores' picture differs from the recording's");
    if (p.checkpointIndex != g.checkpoints.size()) outOfStep("the game ends before the recording's last checkpoint");
  }
  p.ends.push_back(end);
  ++p.gameIndex;
  p.inGame = false;
  p.look = 0;
  p.keyIndex = p.codeIndex = p.drawIndex = p.checkpointIndex = 0;
  p.levelRead = false;
  p.openFiles.clear();
}

void finishReplay() {
  if (ending) return;
  ending = true;
  if (activeRecorder()) recorder->finish();
  if (player && player->replay.cutShort && !wentOutOfStep && player->gameIndex == player->replay.games.size())
    std::fprintf(stderr, "%s: %s: the recording was cut short after game %zu\n", player->program.c_str(),
                 player->path.c_str(), player->replay.games.size());
  // Figures of a replay that went out of step would look like a success.
  if (player && player->pace == Pace::noWaits && player->started >= 0 && !wentOutOfStep) {
    const Player& p = *player;
    const double seconds = double(runtime().host->nowMicros() - p.started) / 1e6;
    std::printf("%llu ticks in %.3f s: %.0f ticks a second\n", static_cast<unsigned long long>(p.ticks), seconds,
                seconds > 0 ? double(p.ticks) / seconds : 0.0);
    for (size_t i = 0; i < p.ends.size(); ++i)
      std::printf("game %zu: %s\n", i + 1, scoresText(p.ends[i].scores).c_str());
    std::fflush(stdout);
  }
}

int endReplays(int status) {
  if (!recorder) return status;
  if (status != 0) recorder->removeIfEmpty();
  return recorder->failed && status == 0 ? 2 : status;
}

int64_t pacedWaitMicros(int16_t ms) {
  return player && player->pace == Pace::noWaits ? 0 : int64_t{ms} * 1000;
}

bool replayHidesScreen() { return player && !player->inGame; }

}  // namespace platform

void readScoresWith(std::vector<int16_t> (*reader)()) { platform::scoreReader = reader; }
