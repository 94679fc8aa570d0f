// The game's random numbers: a generator whose sequence the standard fixes,
// so that the same seed draws the same numbers with any standard library on
// any machine (the library's own distributions differ).
#pragma once

#include <cstdint>
#include <random>

namespace platform {

// The run's generator, counting its draws, so that a machine that joins an
// online game starts its numbers where the host's are.
class RunRandom {
 public:
  using result_type = std::mt19937::result_type;
  static constexpr result_type min() { return std::mt19937::min(); }
  static constexpr result_type max() { return std::mt19937::max(); }

  explicit RunRandom(uint32_t seed = std::mt19937::default_seed) : engine_(seed) {}
  void seed(uint32_t seed) { startAt(seed, 0); }
  // As a generator of `seed` is after `draws` draws.
  void startAt(uint32_t seed, uint64_t draws) {
    engine_.seed(seed);
    engine_.discard(draws);
    seed_ = seed;
    draws_ = draws;
  }
  uint32_t startSeed() const { return seed_; }
  uint64_t draws() const { return draws_; }
  result_type operator()() {
    ++draws_;
    return engine_();
  }

 private:
  std::mt19937 engine_;
  uint32_t seed_ = std::mt19937::default_seed;
  uint64_t draws_ = 0;
};

// A number from 0 to n - 1, every one as likely.
template <typename Generator>
int16_t numberBelow(Generator& random, int16_t n) {
  const uint64_t range = static_cast<uint64_t>(n), outcomes = uint64_t{1} << 32;
  // The largest multiple of n that the generator's 32 bits reach; draws past
  // it would favour the small numbers, and are drawn again.
  const uint64_t fair = outcomes - outcomes % range;
  for (;;) {
    const uint64_t draw = random();
    if (draw < fair) return static_cast<int16_t>(draw % range);
  }
}

}  // namespace platform
