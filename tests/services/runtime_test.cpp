#include <gtest/gtest.h>

#include <cstdlib>

#include "console.h"
#include "graphics.h"
#include "services/runtime.h"
#include "test_support.h"

namespace {

TEST(Timing, WaitMsTakesExactlyThatLongOnTheVirtualClock) {
  auto& host = startHeadless();
  const int64_t before = host.nowMicros();
  waitMs(20);
  const int64_t waited = host.nowMicros() - before;
  EXPECT_GE(waited, 20'000);
  EXPECT_LT(waited, 20'100);
  waitMs(1000);
  EXPECT_GE(host.nowMicros() - before, 1'020'000);
}

// As a game's tick: draws, waits 20 ms, looks at the keyboard.
void playTick(int16_t row) {
  drawLine(0, row, 10, row);
  waitMs(20);
  keyWaiting();
}

// What a tick drew must show early in its wait: shown at the end, the present
// would lengthen every tick. Presents are held to one a display refresh, so
// one just before the first tick puts the first few later in their waits.
TEST(Timing, WhatATickDrewShowsAtTheStartOfItsWait) {
  auto& host = startHeadless();
  drawLine(0, 0, 10, 0);
  const int presents = host.presents();
  keyWaiting();
  ASSERT_EQ(host.presents(), presents + 1);
  for (int16_t tick = 1; tick <= 10; ++tick) {
    const int64_t start = host.nowMicros();
    playTick(tick);
    if (tick > 6) {
      EXPECT_LT(host.lastPresentAt() - start, 100) << "tick " << tick;
    }
  }
}

// Every wake and every look for input costs a system call or more: a tick
// sleeps once, and asks for input only when it looks at the keyboard.
TEST(Timing, ATickWakesOnceAndAsksForInputOnce) {
  auto& host = startHeadless();
  for (int16_t tick = 1; tick <= 10; ++tick) playTick(tick);
  const int sleeps = host.sleeps(), polls = host.polls();
  for (int16_t tick = 11; tick <= 20; ++tick) playTick(tick);
  EXPECT_EQ(host.sleeps() - sleeps, 10);
  EXPECT_EQ(host.polls() - polls, 10);
}

// A program that only waits, short waits one after another, still sees the
// window closed.
TEST(Timing, ShortWaitsInARowKeepTheWindowAnswering) {
  EXPECT_EXIT(
      {
        startHeadless().closeWindowAt(100'000);
        for (int i = 0; i < 100; ++i) waitMs(20);
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
