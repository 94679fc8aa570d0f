// Where a run's answers come from. The game asks the platform for keys, files
// and random numbers; the answers come from the player at the keyboard, from a
// recording, or from the machines of an online game, and a recorder may note
// them on the way. The services ask the one source chosen at start-up and
// never which one it is, so a new way of running a game adds a source, not a
// branch in every service.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// What a source decides about the run besides its answers. A source may
// change them between games, never during one, but for `waits`: a machine
// that watches an online game plays what it missed without them.
inline constexpr int watchesOnly = -1;

struct RunTerms {
  int speedPercent = 100;    // the pace of the quiet game tick
  int16_t firstLevel = 1;    // the level file a game begins with
  bool bareNames = false;    // data files are known by their names alone: no folder is searched
  bool waits = true;         // waits take their time; a timedemo's return at once
  bool hidesScreen = false;  // nothing is shown: a replay's title flashes by between its games
  bool needsModule = true;   // a game starts only once its module loads; a replay plays anywhere
  // The one player this machine steers, with its player 1 keys, when others
  // steer the rest (an online joiner's); 0 when it steers all, and
  // watchesOnly when none (a machine that watches an online game).
  int ownPlayer = 0;
  // The longest a wait for input rests at once, and a timed wait sleeps at
  // once: a source that does things by the clock keeps them short.
  int64_t longestRestMicros = 100'000, waitSliceMicros = 50'000;
  // A descriptor that can be read when answers have come to the source, or
  // -1: a rest or a sleep ends then, so that the source is polled at once,
  // and the wait goes on.
  int wake = -1;
};

class Source {
 public:
  virtual ~Source() = default;

  // The key queue. The game asks whether a key is waiting: the source is
  // told whether this is the tick's one look at the keys (`look`) or a wait
  // for a key, then it is asked before the host is polled and again after.
  // A key that is not there yet is nullopt.
  virtual void keysAsked(bool look) = 0;
  virtual bool keyWaiting() = 0;
  virtual std::optional<uint8_t> nextKey() = 0;

  // The data files, answered as the system answers: -1 or a count, with errno.
  virtual int openFile(const std::string& path) = 0;
  virtual ssize_t readFile(int file, uint8_t* buffer, size_t size) = 0;
  virtual int closeFile(int file) = 0;
  virtual bool fileMissing(const std::string& path) = 0;

  // The random source: the run's seed, known from the start, and the numbers
  // the game draws once seedRandom has started them.
  virtual uint32_t seed() const = 0;
  virtual void seedRandom() = 0;
  virtual int16_t randomBelow(int16_t n) = 0;

  // The music's output device when no menu is to ask for it.
  virtual std::optional<int16_t> musicDevice() const = 0;

  virtual RunTerms terms() const = 0;

  // What the run goes through. `polled`: the host was polled, as at every
  // wait and look, or a wait's sleep ended for what came on the terms'
  // `wake`; `titleShown`: the device menu is answered and the title comes; a
  // game starts and ends with its music; `screenCleared` just before the
  // game's picture is cleared; `runEnding` before the program's exit steps,
  // `runEnded` after them, with the status the program ends with.
  virtual void polled() = 0;
  virtual void titleShown() = 0;
  virtual void gameStarted() = 0;
  virtual void screenCleared() = 0;
  virtual void gameEnded() = 0;
  virtual void runEnding() = 0;
  virtual int runEnded(int status) = 0;
};

// A source around another that passes every question on: what goes around a
// run's source overrides only what it changes.
class SourceAround : public Source {
 public:
  explicit SourceAround(std::unique_ptr<Source> inner) : inner_(std::move(inner)) {}

  void keysAsked(bool look) override { inner_->keysAsked(look); }
  bool keyWaiting() override { return inner_->keyWaiting(); }
  std::optional<uint8_t> nextKey() override { return inner_->nextKey(); }
  int openFile(const std::string& path) override { return inner_->openFile(path); }
  ssize_t readFile(int file, uint8_t* buffer, size_t size) override { return inner_->readFile(file, buffer, size); }
  int closeFile(int file) override { return inner_->closeFile(file); }
  bool fileMissing(const std::string& path) override { return inner_->fileMissing(path); }
  uint32_t seed() const override { return inner_->seed(); }
  void seedRandom() override { inner_->seedRandom(); }
  int16_t randomBelow(int16_t n) override { return inner_->randomBelow(n); }
  std::optional<int16_t> musicDevice() const override { return inner_->musicDevice(); }
  RunTerms terms() const override { return inner_->terms(); }
  void polled() override { inner_->polled(); }
  void titleShown() override { inner_->titleShown(); }
  void gameStarted() override { inner_->gameStarted(); }
  void screenCleared() override { inner_->screenCleared(); }
  void gameEnded() override { inner_->gameEnded(); }
  void runEnding() override { inner_->runEnding(); }
  int runEnded(int status) override { return inner_->runEnded(status); }

 protected:
  Source& inner() const { return *inner_; }

 private:
  std::unique_ptr<Source> inner_;
};

struct RunSettings;

// The run as it happens, which every run starts from: the keys the players
// type (and the computer worms beside them), the files on the disk, numbers
// from the settings' seed or the clock's.
std::unique_ptr<Source> liveSource(const RunSettings& settings);

}  // namespace platform
