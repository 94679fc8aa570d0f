// A recording's numbers against its seed.
#pragma once

#include <gtest/gtest.h>

#include <random>

#include "replay/replay_file.h"
#include "run/random_numbers.h"

// The numbers its games drew are those its seed gives, one game after
// another, as a run draws them: the seed is the one its games drew from.
inline ::testing::AssertionResult drawsComeFromItsSeed(const platform::Replay& replay) {
  std::mt19937 random(replay.seed);
  for (size_t g = 0; g < replay.games.size(); ++g) {
    const std::vector<platform::RecordedDraw>& draws = replay.games[g].draws;
    for (size_t i = 0; i < draws.size(); ++i)
      if (platform::numberBelow(random, draws[i].below) != draws[i].value)
        return ::testing::AssertionFailure() << "game " << g + 1 << ", number " << i + 1 << " of " << draws.size()
                                             << " is not the seed's";
  }
  return ::testing::AssertionSuccess();
}
