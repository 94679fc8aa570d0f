#include "replay/playback.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "console.h"
#include "rules.h"
#include "run/file_names.h"
#include "run/random_numbers.h"
#include "services/runtime.h"

namespace platform {
namespace {

constexpr int64_t finalScoresMicros = 2'000'000;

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

}  // namespace

Playback::Playback(const std::string& program, const std::string& path, Replay replay, Pace pace, int16_t device,
                   std::optional<int> speedPercent)
    : program_(program), path_(path), replay_(std::move(replay)), pace_(pace), device_(device),
      speedPercent_(speedPercent), random_(replay_.seed) {}

[[noreturn]] void Playback::outOfStep(const std::string& what) {
  wentOutOfStep_ = true;
  std::fprintf(stderr, "%s: %s: out of step in game %zu at tick %u: %s\n", program_.c_str(), path_.c_str(),
               gameIndex_ + 1, look_, what.c_str());
  haltProgram(2);
}

// The picture stays a while, or until a key; a timedemo does not wait.
void Playback::hold() {
  if (pace_ == Pace::noWaits) return;
  Host& host = *runtime().host;
  const int64_t until = host.nowMicros() + finalScoresMicros;
  for (;;) {
    serviceHost(false);
    const int64_t now = host.nowMicros();
    if (now >= until || liveKeyPressed()) return;
    host.sleepUntil(std::min(until, now + 10'000), -1);
  }
}

// A run that ended during a game ends its replay there, every check of the
// recording having matched.
[[noreturn]] void Playback::endOfRecording() {
  std::fprintf(stderr, "%s: %s: game %zu was cut short in the recording after tick %u, and ends there\n",
               program_.c_str(), path_.c_str(), gameIndex_ + 1, game()->looks);
  hold();
  haltProgram(0);
}

// The recording ran out of answers: past the last tick of a game cut short
// that is its end; anywhere else the game has gone its own way.
[[noreturn]] void Playback::exhausted(const std::string& what) {
  const RecordedGame* g = game();
  if (g && !g->finished && look_ >= g->looks) endOfRecording();
  outOfStep(what);
}

// The screen where the recording took a checkpoint.
void Playback::checkpointHere() {
  if (drawsAnew_) return;
  const RecordedGame& g = *game();
  if (checkpointIndex_ >= g.checkpoints.size()) exhausted("the recording has no checkpoint here");
  const Checkpoint& c = g.checkpoints[checkpointIndex_++];
  if (c.look != look_) outOfStep("the recording's checkpoint is at tick " + std::to_string(c.look));
  if (c.hash != screenHash(runtime().screen)) outOfStep("the screen differs from the recording's checkpoint");
}

const RecordedFile& Playback::recordedFile(const std::string& path) {
  if (!game()) outOfStep("the game reads " + fileNameOf(path) + " after the last game");
  const RecordedFile* file = fileNamed(game()->files, path);
  if (!file) exhausted("the game reads " + fileNameOf(path) + ", which the recording does not have");
  return *file;
}

void Playback::keysAsked(bool look) {
  liveKeyPressed();
  if (!inGame_) return;
  const RecordedGame& g = *game();
  if (look) {
    ++look_;
    if (keyIndex_ < g.keys.size() && g.keys[keyIndex_].look < look_) outOfStep("the game left recorded keys untaken");
    if (look_ > g.looks) exhausted("the game goes on after its final scores");
    if (!atFinalScores()) ++ticks_;
    if (checkpointDue(look_, levelRead_)) checkpointHere();
  } else if (!atFinalScores()) {
    // The game waits for a key: only the final scores do that.
    if (!g.finished && look_ == g.looks) endOfRecording();
    if (!drawsAnew_ || !g.finished) outOfStep("the game waits for a key where the recording goes on");
    // Re-recording a game that now ends sooner: its final key leaves the scores.
    look_ = g.looks;
    keyIndex_ = g.keys.size() - 1;
    codeIndex_ = 0;
  }
  if (atFinalScores()) hold();
}

bool Playback::keyWaiting() {
  if (!inGame_ || atFinalScores()) return true;  // the title: the next game's players, or Escape
  const RecordedGame& g = *game();
  return keyIndex_ < g.keys.size() && g.keys[keyIndex_].look == look_;
}

std::optional<uint8_t> Playback::nextKey() {
  liveKeyPressed();
  if (!inGame_) return game() ? static_cast<uint8_t>('0' + game()->players) : escapeCode;
  const RecordedGame& g = *game();
  if (keyIndex_ >= g.keys.size() || g.keys[keyIndex_].look != look_)
    outOfStep("the game takes a key the recording does not have");
  const RecordedKeys& keys = g.keys[keyIndex_];
  const uint8_t code = keys.codes[codeIndex_++];
  if (codeIndex_ == keys.codes.size()) {
    ++keyIndex_;
    codeIndex_ = 0;
  }
  return code;
}

int Playback::openFile(const std::string& path) {
  const int handle = openFiles_.open(recordedFile(path));
  if (handle >= 0) levelRead_ = true;
  return handle;
}

ssize_t Playback::readFile(int file, uint8_t* buffer, size_t size) { return openFiles_.read(file, buffer, size); }

int Playback::closeFile(int file) { return openFiles_.close(file); }

bool Playback::fileMissing(const std::string& path) { return missingWhenRead(recordedFile(path)); }

int16_t Playback::randomBelow(int16_t below) {
  if (!game()) outOfStep("a number drawn after the last game");
  const RecordedGame& g = *game();
  if (drawsAnew_) {
    // The generator goes along with the recorded numbers, so that a game
    // that now draws on where its recording ends draws what the run drew.
    const int16_t drawn = numberBelow(random_, below);
    if (drawIndex_ < g.draws.size() && g.draws[drawIndex_].below == below) return g.draws[drawIndex_++].value;
    drawIndex_ = g.draws.size();
    return drawn;
  }
  if (drawIndex_ >= g.draws.size()) exhausted("the game draws more numbers than the recording has");
  const RecordedDraw& draw = g.draws[drawIndex_++];
  if (draw.below != below)
    outOfStep("the game draws a number below " + std::to_string(below) + ", the recording one below " +
              std::to_string(draw.below));
  return draw.value;
}

RunTerms Playback::terms() const {
  RunTerms terms;
  terms.speedPercent = speedPercent_.value_or(replay_.speedPercent);
  terms.firstLevel = replay_.firstLevel;
  terms.bareNames = true;
  terms.waits = pace_ != Pace::noWaits;
  terms.hidesScreen = !inGame_;
  terms.needsModule = false;
  return terms;
}

void Playback::gameStarted() {
  if (!game()) outOfStep("a game after the last one");
  inGame_ = true;
  if (started_ < 0) started_ = runtime().host->nowMicros();
}

void Playback::screenCleared() {
  if (inGame_) checkpointHere();
}

void Playback::gameEnded() {
  if (ending_ || !inGame_) return;
  const GameEnd end = gameEndHere();
  const RecordedGame& g = *game();
  if (!drawsAnew_) {
    if (end.scores != g.scores)
      outOfStep("the game ends with scores " + scoresText(end.scores) + ", the recording with " + scoresText(g.scores));
    if (end.screenHash != g.screenHash) outOfStep("the final scores' picture differs from the recording's");
    if (checkpointIndex_ != g.checkpoints.size()) outOfStep("the game ends before the recording's last checkpoint");
  }
  ends_.push_back(end);
  ++gameIndex_;
  inGame_ = false;
  look_ = 0;
  keyIndex_ = codeIndex_ = drawIndex_ = checkpointIndex_ = 0;
  levelRead_ = false;
  openFiles_.clear();
}

void Playback::runEnding() {
  if (ending_) return;
  ending_ = true;
  if (replay_.cutShort && !wentOutOfStep_ && gameIndex_ == replay_.games.size())
    std::fprintf(stderr, "%s: %s: the recording was cut short after game %zu\n", program_.c_str(), path_.c_str(),
                 replay_.games.size());
  // Figures of a replay that went out of step would look like a success.
  if (pace_ == Pace::noWaits && started_ >= 0 && !wentOutOfStep_) {
    const double seconds = double(runtime().host->nowMicros() - started_) / 1e6;
    std::printf("%llu ticks in %.3f s: %.0f ticks a second\n", static_cast<unsigned long long>(ticks_), seconds,
                seconds > 0 ? double(ticks_) / seconds : 0.0);
    for (size_t i = 0; i < ends_.size(); ++i) std::printf("game %zu: %s\n", i + 1, scoresText(ends_[i].scores).c_str());
    std::fflush(stdout);
  }
}

}  // namespace platform
