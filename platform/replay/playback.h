// Playing a recording back: the recording answers the keys, the numbers and
// the files as the run answered them, and checks the screen where the run
// took its checkpoints, so that a game that goes its own way is found out.
#pragma once

#include <random>

#include "replay/replay.h"
#include "run/source.h"

namespace platform {

class Playback final : public Source {
 public:
  // `speedPercent` is the pace the command line asks for, else the recorded
  // one holds. Music plays on `device` (0 silent).
  Playback(const std::string& program, const std::string& path, Replay replay, Pace pace, int16_t device,
           std::optional<int> speedPercent = std::nullopt);

  // Re-recording: while the game asks for the ranges recorded the numbers are
  // the recording's, then they come from the recorded seed; a game that ends
  // sooner leaves its final scores with the recorded key. Nothing is checked.
  void drawAnew() { drawsAnew_ = true; }

  // How each game ended, and the ticks played, the final scores' waits not counted.
  const std::vector<GameEnd>& gameEnds() const { return ends_; }
  uint64_t ticks() const { return ticks_; }

  void keysAsked(bool look) override;
  bool keyWaiting() override;
  std::optional<uint8_t> nextKey() override;
  int openFile(const std::string& path) override;
  ssize_t readFile(int file, uint8_t* buffer, size_t size) override;
  int closeFile(int file) override;
  bool fileMissing(const std::string& path) override;
  uint32_t seed() const override { return replay_.seed; }
  void seedRandom() override { random_.seed(replay_.seed); }
  int16_t randomBelow(int16_t n) override;
  std::optional<int16_t> musicDevice() const override { return device_; }
  RunTerms terms() const override;
  void polled() override {}
  void titleShown() override {}
  void gameStarted() override;
  void screenCleared() override;
  void gameEnded() override;
  void runEnding() override;
  int runEnded(int status) override { return status; }

 private:
  const RecordedGame* game() const { return gameIndex_ < replay_.games.size() ? &replay_.games[gameIndex_] : nullptr; }
  bool atFinalScores() const { return inGame_ && game()->finished && look_ == game()->looks; }
  [[noreturn]] void outOfStep(const std::string& what);
  [[noreturn]] void endOfRecording();
  [[noreturn]] void exhausted(const std::string& what);
  void hold();
  void checkpointHere();
  const RecordedFile& recordedFile(const std::string& path);

  std::string program_, path_;
  Replay replay_;
  Pace pace_;
  int16_t device_;
  std::optional<int> speedPercent_;
  bool drawsAnew_ = false;
  std::mt19937 random_;
  size_t gameIndex_ = 0;
  bool inGame_ = false;
  bool levelRead_ = false;  // a level begins: the next look is a checkpoint
  uint32_t look_ = 0;
  size_t keyIndex_ = 0, codeIndex_ = 0, drawIndex_ = 0, checkpointIndex_ = 0;
  FilesInMemory openFiles_;
  uint64_t ticks_ = 0;
  int64_t started_ = -1;
  std::vector<GameEnd> ends_;
  bool ending_ = false;
  bool wentOutOfStep_ = false;
};

}  // namespace platform
