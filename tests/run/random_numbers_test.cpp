#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "console.h"
#include "run/random_numbers.h"
#include "services/runtime.h"
#include "test_support.h"

namespace {

// The same seed draws the same numbers on every machine: online play and
// recordings rely on it. These are the standard's Mersenne twister from seed 1,
// reduced by rejection.
TEST(Random, TheFirstDrawsOfASeedArePinned) {
  std::mt19937 random(1);
  ASSERT_EQ(std::mt19937(1)(), 1791095845u);
  const struct {
    int16_t below, number;
  } draws[] = {{76, 45}, {54, 5}, {9, 0}, {32767, 29123}, {2, 1}, {76, 1}, {54, 29}, {9, 5}, {32767, 5747}, {2, 0}};
  for (const auto& d : draws) EXPECT_EQ(platform::numberBelow(random, d.below), d.number) << d.below;
}

TEST(Random, RandomBelowCoversItsRangeUniformly) {
  startHeadless();
  seedRandom();
  std::array<int, 76> counts{};
  constexpr int draws = 76 * 2000;
  for (int i = 0; i < draws; ++i) {
    const int v = randomBelow(76);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 76);
    ++counts[v];
  }
  double chi = 0;
  for (int c : counts) chi += std::pow(c - 2000.0, 2) / 2000.0;
  EXPECT_LT(chi, 140.0);  // 75 degrees of freedom: far beyond p = 0.0001
  EXPECT_EQ(randomBelow(1), 0);
}

}  // namespace
