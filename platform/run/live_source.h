// The run as it happens: the keys the players type (and the computer worms
// beside them), the files on the disk, numbers from the run's seed.
#pragma once

#include <random>

#include "computer/computer_worms.h"
#include "run/source.h"

namespace platform {

struct RunSettings;

class LiveSource final : public Source {
 public:
  // The seed is the settings' or the clock's.
  explicit LiveSource(const RunSettings& settings);

  void keysAsked(bool look) override;
  bool keyWaiting() override;
  std::optional<uint8_t> nextKey() override;
  int openFile(const std::string& path) override;
  ssize_t readFile(int file, uint8_t* buffer, size_t size) override;
  int closeFile(int file) override;
  bool fileMissing(const std::string& path) override;
  uint32_t seed() const override { return seed_; }
  void seedRandom() override { random_.seed(seed_); }
  int16_t randomBelow(int16_t n) override;
  std::optional<int16_t> musicDevice() const override;
  RunTerms terms() const override;
  void polled() override {}
  void titleShown() override {}
  void gameStarted() override {}
  void screenCleared() override {}
  void gameEnded() override {}
  void runEnding() override {}
  int runEnded(int status) override { return status; }

 private:
  uint32_t seed_;
  std::mt19937 random_;
};

// A number from 0 to n - 1, every one as likely, from a generator whose
// sequence the standard fixes: the same seed draws the same numbers with any
// standard library on any machine. The library's own distributions differ.
inline int16_t numberBelow(std::mt19937& random, int16_t n) {
  const uint64_t range = static_cast<uint64_t>(n), outcomes = uint64_t{1} << 32;
  // The largest multiple of n that the generator's 32 bits reach; draws past
  // it would favour the small numbers, and are drawn again.
  const uint64_t fair = outcomes - outcomes % range;
  for (;;) {
    const uint64_t draw = random();
    if (draw < fair) return static_cast<int16_t>(draw % range);
  }
}

// The seed of a run that is given none: the clock's.
uint32_t clockSeed();

}  // namespace platform
