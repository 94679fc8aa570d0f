/*
 * Records what a game gets from outside itself, namely keys, drawn numbers and file contents, then
 * plays it back in the same order and stops the program when the game departs from it. Two
 * file-wide optionals hold the state: the record functions append to the recorder's current game,
 * and the replay functions answer from the player's current game through cursors that move
 * forward. noteGameStart and noteGameEnd bracket each game, and finishReplay completes the
 * recording. Several replay functions use the player unchecked, so callers must first know that a
 * replay is active. Both optionals are set during a re-recording.
 */
#include "inputs/replay.h"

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
#include "services/named_file.h"
#include "services/runtime.h"

namespace platform {
namespace {

constexpr uint8_t escapeCode = 27;
constexpr int64_t finalScoresMicros = 2'000'000;

std::vector<int16_t> (*scoreReader)() = nullptr;
// Set once finishReplay begins, so that a second call does nothing and noteGameEnd no longer acts.
// stopReplays clears it.
bool ending = false;

std::vector<int16_t> currentScores() { return scoreReader ? scoreReader() : std::vector<int16_t>{}; }

// The run as the recorder sees it: between games it gathers what the next
// game reads before its music starts, and the key that started it.
struct Recorder {
  std::string program, path;
  FILE* file = nullptr;
  // Write errors do not stop the run; they are remembered here and reported once, in finish.
  bool failed = false;
  uint32_t seed = 0;  // the run's, chosen when the recording starts
  bool inGame = false;
  uint8_t lastKeyOutsideGames = 0;
  RecordedGame game;
  // Holds indexes, not pointers, because game.files may move its entries as it grows.
  std::map<int, size_t> openFiles;  // a file being read for the first time: its entry in the game

  // Flushes each time, so games already written do not wait in the buffer for the run to end.
  void write(const std::vector<uint8_t>& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
      failed = true;
  }

  void writeGame() {
    std::vector<uint8_t> bytes;
    encodeGame(bytes, game);
    write(bytes);
    // The next game starts from an empty record at once, because its files and draws may arrive
    // before noteGameStart. openFiles must go too, since its indexes point into the old file list.
    game = RecordedGame{};
    openFiles.clear();
    inGame = false;
  }

  void finish() {
    // A game being set up when the run ended (its first level unreadable,
    // say) is kept too: its replay ends the same way.
    const bool settingUp = !game.files.empty() && lastKeyOutsideGames >= '1' && lastKeyOutsideGames <= '4';
    // noteGameStart has not run for this game, so the player count comes from the key here: '3'
    // gives 3.
    if (settingUp && !inGame) game.players = static_cast<int16_t>(lastKeyOutsideGames - '0');
    if (inGame || settingUp) writeGame();
    std::vector<uint8_t> end;
    encodeEnd(end);
    write(end);
    if (std::fclose(file) != 0) failed = true;
    // A null file tells finishReplay and stopReplays that there is nothing left to close.
    file = nullptr;
    if (failed) std::fprintf(stderr, "%s: %s: the recording could not be written whole\n", program.c_str(), path.c_str());
  }
};

struct Player {
  std::string program, path;
  Replay replay;
  Pace pace = Pace::recorded;
  int16_t device = 0;
  bool drawsAnew = false;  // re-recording: the numbers come from the seed
  size_t gameIndex = 0;
  bool inGame = false;
  // Counts the game's key checks in the current game. Recorded keys are stamped with this count,
  // which makes it the clock of the replay.
  uint32_t look = 0;
  // keyIndex picks a group of keys taken at one look, codeIndex a code within that group, and
  // drawIndex the next drawn number.
  size_t keyIndex = 0, codeIndex = 0, drawIndex = 0;
  struct OpenFile {
    // Points into replay.games, which must therefore stay unchanged while the player runs.
    const RecordedFile* file;
    size_t read;
  };
  std::vector<OpenFile> openFiles;  // the game's handles are their places here
  uint64_t ticks = 0;
  // Time of the first game's start, or -1 before it.
  int64_t started = -1;
  std::vector<GameEnd> ends;

  const RecordedGame* game() const {
    return gameIndex < replay.games.size() ? &replay.games[gameIndex] : nullptr;
  }
  // In a finished game the last recorded look belongs to the final scores: with looks at 500, this
  // turns true when look reaches 500.
  bool atFinalScores() const { return inGame && game()->finished && look == game()->looks; }
};

std::optional<Recorder> recorder;
std::optional<Player> player;

[[noreturn]] void fileError(const std::string& program, const std::string& path, const std::string& why) {
  std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), path.c_str(), why.c_str());
  std::exit(2);
}

[[noreturn]] void outOfStep(const std::string& what) {
  const Player& p = *player;
  std::fprintf(stderr, "%s: %s: out of step in game %zu at tick %u: %s\n", p.program.c_str(), p.path.c_str(),
               p.gameIndex + 1, p.look, what.c_str());
  haltProgram(2);
}

std::string scoresText(const std::vector<int16_t>& scores) {
  std::string text;
  // Puts a space before every score but the first, so 12 and 7 become "12 7".
  for (const int16_t s : scores) text += (text.empty() ? "" : " ") + std::to_string(s);
  return text;
}

// Live keys only stop a replay (Escape) or cut a hold short.
bool liveKeyPressed() {
  KeyQueue& keys = runtime().input.keys;
  bool any = false;
  // Empties the whole queue, so old keys cannot cut a later hold short.
  while (keys.waiting()) {
    const uint8_t code = keys.take();
    // A zero code brings a second one with it. Taking both keeps that second code from being read
    // as Escape when it happens to be 27.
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
    // Sleeps at most 10 ms at a time, so the host is serviced and live keys are noticed during the
    // hold.
    host.sleepUntil(std::min(until, now + 10'000));
  }
}

// A run that ended during a game ends its replay there.
[[noreturn]] void endOfRecording() {
  hold();
  haltProgram(0);
}

// The recording ran out of answers: where it was cut short that is its end,
// anywhere else the game has gone its own way.
[[noreturn]] void exhausted(const std::string& what) {
  if (!player->game() || !player->game()->finished) endOfRecording();
  outOfStep(what);
}

// Data files are known by their names: a replay finds them wherever it runs.
std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

const RecordedFile& recordedFile(const std::string& path) {
  const std::string name = fileName(path);
  // recordedFile never returns without an entry: both ways of failing end the program, so callers
  // use the reference unchecked.
  if (!player->game()) outOfStep("the game reads " + name + " after the last game");
  for (const RecordedFile& file : player->game()->files)
    if (file.name == name) return file;
  exhausted("the game reads " + name + ", which the recording does not have");
}

// Far more than hours of play: a larger file (/dev/zero, say) is read no further.
constexpr size_t longestReplay = size_t{64} << 20;

std::vector<uint8_t> readFile(const std::string& program, const std::string& path) {
  NamedFileBytes read = readNamedFile(path, longestReplay);
  // fileError does not return, so the bytes are present below.
  if (!read.bytes) fileError(program, path, namedFileProblem(read.error, longestReplay));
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

// The header goes out at once, so that a file that takes no bytes (a full
// disk, /dev/full) is found out before the run begins.
void startRecorder(const std::string& program, const std::string& path, uint32_t seed) {
  const NamedFile made = openNamedFile(path, noSizeLimit, O_WRONLY | O_CREAT | O_TRUNC);
  if (made.fd < 0) fileError(program, path, namedFileProblem(made.error, noSizeLimit));
  FILE* file = ::fdopen(made.fd, "wb");
  if (!file) fileError(program, path, std::strerror(errno));
  std::vector<uint8_t> header;
  encodeHeader(header, seed);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size() || std::fflush(file) != 0) {
    // Saved first, because fclose may change errno.
    const int error = errno;
    std::fclose(file);
    fileError(program, path, std::strerror(error));
  }
  recorder.emplace();
  recorder->program = program;
  recorder->path = path;
  recorder->file = file;
  recorder->seed = seed;
}

}  // namespace

// Drops both states without writing the end mark; a recording that should be complete must go
// through finishReplay first.
void stopReplays() {
  if (recorder && recorder->file) std::fclose(recorder->file);
  recorder.reset();
  player.reset();
  ending = false;
}

void startReplays(const std::string& program, const Options& options) {
  if (!options.record.empty()) recordRun(program, options.record);
  if (!options.replay.empty()) replayRun(program, options.replay, Pace::recorded, options.sound);
  // startPlayer replaces any existing player, so if both options are set the timedemo is the one
  // that runs.
  if (!options.timedemo.empty()) replayRun(program, options.timedemo, Pace::noWaits, options.sound);
}

void recordRun(const std::string& program, const std::string& path) {
  // Keeps the low 32 bits of the clock count as the seed.
  startRecorder(program, path,
                static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void replayRun(const std::string& program, const std::string& path, Pace pace, int16_t device) {
  try {
    startPlayer(program, path, decodeReplay(readFile(program, path)), pace, device);
  } catch (const ReplayFileError& error) {
    fileError(program, path, error.what());
  }
}

void replayForTest(const Replay& replay, const std::string& rerecordInto) {
  startPlayer("replay", "test", replay, Pace::recorded, 0);
  if (rerecordInto.empty()) return;
  // Numbers are now drawn from the seed, and noteGameEnd skips its comparison, since scores and
  // picture may differ from the old recording.
  player->drawsAnew = true;
  startRecorder("replay", rerecordInto, replay.seed);
}

const std::vector<GameEnd>& replayedGameEnds() { return player->ends; }

// The palette is hashed as well, so the same colour numbers shown in other colours give another
// hash.
uint64_t screenHash(const IndexedScreen& screen) {
  // FNV-1a over the colour numbers, then the palette.
  uint64_t hash = 0xcbf29ce484222325;
  const auto add = [&hash](uint8_t b) { hash = (hash ^ b) * 0x100000001b3; };
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) add(screen.row(y)[x]);
  for (const Rgb6& c : screen.palette())
    for (const uint8_t b : {c.red, c.green, c.blue}) add(b);
  return hash;
}

bool replayAnswersKeys() { return player.has_value(); }

// With look true the game is checking for a key in passing, which advances the clock; with look
// false it is about to wait for one. A key stamped 12 is reported from the 12th look until its
// codes are taken.
bool replayKeyWaiting(bool look) {
  Player& p = *player;
  liveKeyPressed();
  if (!p.inGame) return true;  // the title: the next game's players, or Escape
  const RecordedGame& g = *p.game();
  if (look) {
    ++p.look;
    // The current group is older than this look, so the game passed a moment at which the
    // recording took a key.
    if (p.keyIndex < g.keys.size() && g.keys[p.keyIndex].look < p.look)
      outOfStep("the game left recorded keys untaken");
    if (p.look > g.looks) exhausted("the game goes on after its final scores");
    // Looks at the final scores are left out, so the timedemo's rate covers play alone.
    if (!p.atFinalScores()) ++p.ticks;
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
  // Between games the answer is the digit that starts the next one, '2' for two players, and
  // Escape once no games are left. No cursor moves here; noteGameEnd advances gameIndex.
  if (!p.inGame) return p.game() ? static_cast<uint8_t>('0' + p.game()->players) : escapeCode;
  const RecordedGame& g = *p.game();
  if (p.keyIndex >= g.keys.size() || g.keys[p.keyIndex].look != p.look)
    outOfStep("the game takes a key the recording does not have");
  const RecordedKeys& keys = g.keys[p.keyIndex];
  const uint8_t code = keys.codes[p.codeIndex++];
  // The group is used up, so move to the next. A group must hold at least one code, which
  // recordKey ensures by adding one as it creates the group.
  if (p.codeIndex == keys.codes.size()) {
    ++p.keyIndex;
    p.codeIndex = 0;
  }
  return code;
}

void recordKeyWaiting(bool look) {
  // Counts before the key is taken, so recordKey stamps it with the look that found it. Waits that
  // are not looks leave the count alone.
  if (recorder && recorder->inGame && look) ++recorder->game.looks;
}

void recordKey(uint8_t code) {
  if (!recorder) return;
  Recorder& r = *recorder;
  if (!r.inGame) {
    r.lastKeyOutsideGames = code;
    return;
  }
  std::vector<RecordedKeys>& keys = r.game.keys;
  // Codes taken at the same look share a group: 0 and then 5 at look 7 are stored as one group
  // with look 7 and two codes.
  if (keys.empty() || keys.back().look != r.game.looks) keys.push_back({r.game.looks, {}});
  keys.back().codes.push_back(code);
}

uint32_t replaySeed(uint32_t liveSeed) {
  // The player's seed comes first; in a re-recording the recorder was given the same one.
  if (player) return player->replay.seed;
  return recorder ? recorder->seed : liveSeed;
}

bool replayDrawsNumbers() { return player && !player->drawsAnew; }

int16_t replayDraw(int16_t below) {
  Player& p = *player;
  // Needs a current game but not a started one, because draws made before noteGameStart belong to
  // the game about to begin.
  if (!p.game()) outOfStep("a number drawn after the last game");
  const RecordedGame& g = *p.game();
  if (p.drawIndex >= g.draws.size()) exhausted("the game draws more numbers than the recording has");
  const RecordedDraw& draw = g.draws[p.drawIndex++];
  // The limit serves as a check: a request below 6 where the recording has one below 4 shows that
  // the game took another path, even if the value would fit.
  if (draw.below != below)
    outOfStep("the game draws a number below " + std::to_string(below) + ", the recording one below " +
              std::to_string(draw.below));
  return draw.value;
}

void recordDraw(int16_t below, int16_t value) {
  if (recorder) recorder->game.draws.push_back({below, value});
}

int16_t replayDevice() { return player ? player->device : -1; }

bool replayAnswersFiles() { return player.has_value(); }

int replayOpen(const std::string& path) {
  const RecordedFile& file = recordedFile(path);
  if (file.failedStep == FileStep::open) {
    // Failures are reported as the system call would, with -1 and errno. No handle is used up.
    errno = static_cast<int>(file.error);
    return -1;
  }
  player->openFiles.push_back({&file, 0});
  return static_cast<int>(player->openFiles.size() - 1);
}

ssize_t replayRead(int handle, uint8_t* buffer, size_t size) {
  Player::OpenFile& open = player->openFiles.at(static_cast<size_t>(handle));
  const std::vector<uint8_t>& bytes = open.file->bytes;
  // A recorded read failure comes after the bytes that preceded it. With 10 bytes and reads of 8,
  // the results are 8, 2, and then -1, or 0 if no failure was recorded.
  if (open.read == bytes.size() && open.file->failedStep == FileStep::read) {
    errno = static_cast<int>(open.file->error);
    return -1;
  }
  const size_t n = std::min(size, bytes.size() - open.read);
  std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(open.read), n, buffer);
  open.read += n;
  return static_cast<ssize_t>(n);
}

int replayClose(int handle) {
  const RecordedFile& file = *player->openFiles.at(static_cast<size_t>(handle)).file;
  // The entry stays in openFiles, since removing it would shift the handles after it. noteGameEnd
  // clears them all.
  if (file.failedStep != FileStep::close) return 0;
  errno = static_cast<int>(file.error);
  return -1;
}

bool replayFileMissing(const std::string& path) {
  // A file the recording does not have ends the program in recordedFile instead of counting as
  // missing.
  const RecordedFile& file = recordedFile(path);
  return file.failedStep == FileStep::open && file.error == ENOENT;
}

// A file is recorded the first time a game reads it; the game reads its
// levels more than once.
void recordOpen(const std::string& path, int file, int error) {
  if (!recorder) return;
  RecordedGame& game = recorder->game;
  const std::string name = fileName(path);
  for (const RecordedFile& known : game.files)
    if (known.name == name) return;
  game.files.push_back({name, {}, file < 0 ? FileStep::open : FileStep::none, file < 0 ? uint32_t(error) : 0});
  // Only a first successful open is entered, so recordRead and recordClose ignore later opens of
  // the same name and the bytes are not stored twice.
  if (file >= 0) recorder->openFiles[file] = game.files.size() - 1;
}

void recordRead(int file, const uint8_t* buffer, ssize_t count, int error) {
  if (!recorder || !recorder->openFiles.contains(file)) return;
  RecordedFile& recorded = recorder->game.files[recorder->openFiles[file]];
  if (count >= 0) {
    recorded.bytes.insert(recorded.bytes.end(), buffer, buffer + count);
    return;
  }
  // Bytes read earlier are kept, so the replay can deliver them before it fails.
  recorded.failedStep = FileStep::read;
  recorded.error = uint32_t(error);
}

void recordClose(int file, int result, int error) {
  if (!recorder || !recorder->openFiles.contains(file)) return;
  if (result != 0) {
    RecordedFile& recorded = recorder->game.files[recorder->openFiles[file]];
    recorded.failedStep = FileStep::close;
    recorded.error = uint32_t(error);
  }
  // The system may give this descriptor number to another file, whose reads must not land in this
  // entry.
  recorder->openFiles.erase(file);
}

void noteGameStart() {
  if (recorder) {
    recorder->inGame = true;
    recorder->game.players = static_cast<int16_t>(recorder->lastKeyOutsideGames - '0');
  }
  if (player) {
    if (!player->game()) outOfStep("a game after the last one");
    player->inGame = true;
    // Set for the first game only, so the timedemo's time runs across all games and the gaps
    // between them.
    if (player->started < 0) player->started = runtime().host->nowMicros();
  }
}

void noteGameEnd() {
  const bool recording = recorder && recorder->inGame, playing = player && player->inGame;
  if (ending || (!recording && !playing)) return;
  // Taken once, before writeGame clears the record, so the recording and the replay's check use
  // the same result.
  const GameEnd end{currentScores(), screenHash(runtime().screen)};
  if (recording) {
    recorder->game.finished = true;
    recorder->game.scores = end.scores;
    recorder->game.screenHash = end.screenHash;
    // In a re-recording the game is written before the player moves on to its next one.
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
  }
  p.ends.push_back(end);
  // From here g no longer names the current game. The cursors and open files below belong to the
  // finished game and must start afresh.
  ++p.gameIndex;
  p.inGame = false;
  p.look = 0;
  p.keyIndex = p.codeIndex = p.drawIndex = 0;
  p.openFiles.clear();
}

void finishReplay() {
  if (ending) return;
  ending = true;
  if (recorder && recorder->file) recorder->finish();
  // Prints timings for a timedemo in which at least one game started.
  if (player && player->pace == Pace::noWaits && player->started >= 0) {
    const Player& p = *player;
    const double seconds = double(runtime().host->nowMicros() - p.started) / 1e6;
    std::printf("%llu ticks in %.3f s: %.0f ticks a second\n", static_cast<unsigned long long>(p.ticks), seconds,
                seconds > 0 ? double(p.ticks) / seconds : 0.0);
    for (size_t i = 0; i < p.ends.size(); ++i)
      std::printf("game %zu: %s\n", i + 1, scoresText(p.ends[i].scores).c_str());
    std::fflush(stdout);
  }
}

int64_t pacedWaitMicros(int16_t ms) {
  // Widened before multiplying, as the result can exceed 16 bits: 500 ms becomes 500000. A
  // timedemo gets 0.
  return player && player->pace == Pace::noWaits ? 0 : int64_t{ms} * 1000;
}

bool replayHidesScreen() { return player && !player->inGame; }

}  // namespace platform

// Until a reader is set, currentScores gives an empty list, which noteGameEnd then records or
// compares.
void readScoresWith(std::vector<int16_t> (*reader)()) { platform::scoreReader = reader; }
