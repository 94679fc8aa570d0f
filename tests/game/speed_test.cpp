// --speed scales the quiet tick's wait and nothing else.
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace {

class Speed : public GameTest {
 protected:
  static void setSpeed(int percent) { platform::runtime().settings.speedPercent = percent; }
};

TEST_F(Speed, ScalesTheWaitOfAQuietTick) {
  writeLevel(1, levelGrid());
  // The wait is 20,000 microseconds times 100 over the percentage, rounded down: 30 % gives
  // 66,666.
  const struct {
    int percent;
    int64_t wait;
  } cases[] = {{100, 20'000}, {50, 40'000}, {200, 10'000}, {10, 200'000}, {400, 5'000}, {30, 66'666}};
  for (const auto& c : cases) {
    setSpeed(c.percent);
    startGame(1);
    const int64_t took = timedTick();
    // Beside the wait, a few polls of the virtual clock.
    EXPECT_GE(took, c.wait) << c.percent << " %";
    EXPECT_LT(took, c.wait + 100) << c.percent << " %";
  }
}

TEST_F(Speed, LeavesATickWithAnEventAndOtherWaitsAlone) {
  writeLevel(1, levelGrid());
  setSpeed(400);
  startGame(1);
  // Food under the head makes this an eating tick; a quiet one at 400 % would take 5,000
  // microseconds.
  putFood(1, game.worms[1].column[1], game.worms[1].row[1]);
  EXPECT_LT(timedTick(), 100) << "something happened: no wait";
  const int64_t before = host->nowMicros();
  // If the speed scaled this wait too, it would last only 250,000 microseconds.
  waitMs(1000);  // start-up's
  EXPECT_LT(host->nowMicros() - before, 1'000'100);
  EXPECT_GE(host->nowMicros() - before, 1'000'000);
}

}  // namespace
