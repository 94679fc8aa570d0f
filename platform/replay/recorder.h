// Recording a run: around any source, the recorder notes what the game asks
// of the platform (the seed and every number drawn, the key queue's answers,
// the data files' bytes) as that source answers it. A game is what plays
// between the music's start and stop; its ticks are the game's looks at the
// keyboard, one a tick.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>

#include "replay/replay_file.h"
#include "run/source.h"

namespace platform {

class Recorder final : public Source {
 public:
  // Makes the file and writes its header: a name that is taken, or a file
  // that cannot be made, ends the program with one line on stderr and status 2.
  Recorder(std::unique_ptr<Source> answers, const std::string& program, const std::string& path);
  // A recorder let go of without the run's end (a new host) closes its file
  // as it stands.
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void keysAsked(bool look) override;
  bool keyWaiting() override { return answers_->keyWaiting(); }
  std::optional<uint8_t> nextKey() override;
  int openFile(const std::string& path) override;
  ssize_t readFile(int file, uint8_t* buffer, size_t size) override;
  int closeFile(int file) override;
  bool fileMissing(const std::string& path) override;
  uint32_t seed() const override { return answers_->seed(); }
  void seedRandom() override { answers_->seedRandom(); }
  int16_t randomBelow(int16_t n) override;
  std::optional<int16_t> musicDevice() const override { return answers_->musicDevice(); }
  RunTerms terms() const override { return answers_->terms(); }
  void polled() override { answers_->polled(); }
  void titleShown() override { answers_->titleShown(); }
  void gameStarted() override;
  void screenCleared() override;
  void gameEnded() override;
  void runEnding() override;
  int runEnded(int status) override;

 private:
  bool recording() const { return file_ >= 0; }
  void stop(const std::string& why);
  void write(const std::vector<uint8_t>& bytes);
  void writeGame();
  void checkpoint();
  void noteOpen(const std::string& path, int file, int error);
  void removeIfEmpty();

  std::unique_ptr<Source> answers_;
  std::string program_, path_;
  int file_ = -1;       // closed when the recording stops
  dev_t device_ = 0;    // the file it made, so that only that one is removed
  ino_t inode_ = 0;
  uint64_t written_ = 0;  // bytes on disk, all of them whole pieces
  size_t gamesWritten_ = 0;
  bool failed_ = false;  // stopped early: the run ends with status 2
  bool ending_ = false;  // game ends after the run's end are the exit steps'
  // Between games it gathers what the next game reads before its music
  // starts, and the key that started it.
  bool inGame_ = false;
  bool levelRead_ = false;  // a level begins: the next look is a checkpoint
  uint8_t lastKeyOutsideGames_ = 0;
  RecordedGame game_;
  uint64_t gameFileBytes_ = 0;
  std::map<int, size_t> openFiles_;  // a file being read for the first time: its entry in the game
};

}  // namespace platform
