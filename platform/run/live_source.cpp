/*
 * Answers what the game asks of the platform from the machine itself: the runtime's key queue, the
 * disk and a seeded generator. The players' keys and the computer worms' share that one queue, so
 * the game takes both in the same way. The seed is settled once, at construction, and both the
 * generator and the computer worms work from it. The calls that mark the stages of a run do
 * nothing here.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "computer/computer_worms.h"
#include "run/named_file.h"
#include "run/random_numbers.h"
#include "run/source.h"
#include "services/runtime.h"

namespace platform {
namespace {

class LiveSource final : public Source {
 public:
  explicit LiveSource(const RunSettings& settings)
      : seed_(settings.seed.value_or(
            static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()))),
        random_(seed_),
        computerPlayers_(settings.computerSkills) {}

  // Computer worms type their keys as the game looks at the keyboard.
  void keysAsked(bool look) override {
    Runtime& rt = runtime();
    // Only a look lets the computer worms type; they are given the screen as it stands and the
    // queue their keys go into.
    if (look) computerPlayers_.look(rt.screen, seed_, rt.input.keys);
  }

  bool keyWaiting() override { return runtime().input.keys.waiting(); }

  std::optional<uint8_t> nextKey() override {
    KeyQueue& keys = runtime().input.keys;
    // The queue is asked first, so that an empty one gives nullopt and take() is called only when
    // a key waits.
    if (!keys.waiting()) return std::nullopt;
    return keys.take();
  }

  // The level files are read no further than a level holds, so any size will
  // do; what is not a plain file is denied, as DOS denied a directory.
  int openFile(const std::string& path) override { return openPlainFile(path, O_RDONLY); }
  ssize_t readFile(int file, uint8_t* buffer, size_t size) override { return ::read(file, buffer, size); }
  int closeFile(int file) override { return ::close(file); }
  bool fileMissing(const std::string& path) override {
    struct stat st;
    // Only ENOENT counts as missing: a path that fails for another reason, such as a folder that
    // may not be searched, does not.
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
  }

  uint32_t seed() const override { return seed_; }
  // Starts the sequence over from the same seed, so the draws after each call repeat those after
  // the last.
  void seedRandom() override { random_.seed(seed_); }
  int16_t randomBelow(int16_t n) override { return numberBelow(random_, n); }

  std::optional<int16_t> musicDevice() const override {
    // A negative device number means none; 0 is a device.
    const int16_t device = runtime().settings.soundDevice;
    return device >= 0 ? std::optional(device) : std::nullopt;
  }

  RunTerms terms() const override {
    const RunSettings& settings = runtime().settings;
    RunTerms terms;
    terms.speedPercent = settings.speedPercent;
    terms.firstLevel = settings.firstLevel;
    return terms;
  }

  void polled() override {}
  void titleShown() override {}
  void gameStarted() override {}
  void screenCleared() override {}
  void gameEnded() override {}
  void runEnding() override {}
  int runEnded(int status) override { return status; }

 private:
  // Declared before random_, which is seeded from it: members are initialised in the order of
  // their declaration.
  uint32_t seed_;
  std::mt19937 random_;
  ComputerPlayers computerPlayers_;
};

}  // namespace

std::unique_ptr<Source> liveSource(const RunSettings& settings) { return std::make_unique<LiveSource>(settings); }

}  // namespace platform
