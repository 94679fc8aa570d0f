// The platform's key sources foresee which players a key steers, and where
// to: online play passes a joiner's keys on by it, and computer worms type
// by it. Every key a PC gives, from every heading, through the game's own
// handleKey: the headings it changes must be those the platform foresees.
#include <array>

#include "controls/steering.h"
#include "game_fixture.h"

namespace {

using platform::PcKey;

std::array<int16_t, 4> headings() {
  return {game.worms[1].heading, game.worms[2].heading, game.worms[3].heading, game.worms[4].heading};
}

// The headings after the key, as the platform foresees them.
std::array<int16_t, 4> foreseen(PcKey key, int16_t heading) {
  const platform::Steering steering = platform::steeringOf(key);
  std::array<int16_t, 4> after{};
  for (int p = 1; p <= 4; ++p) {
    const int16_t wanted = steering.direction[size_t(p - 1)];
    after[size_t(p - 1)] = steering.steers(p) && !platform::turnsBack(heading, wanted) ? wanted : heading;
  }
  return after;
}

class Steering : public GameTest {};

TEST_F(Steering, ThePlatformForeseesTheGamesTurnsOfEveryKey) {
  // A plain key's scan code never reaches the game, but the platform has it:
  // '8' comes with the scan code of the arrow up's second code.
  for (int code = 0; code <= 255; ++code)
    for (int scan = 0; scan <= 255; ++scan)
      for (int16_t heading = 0; heading <= left; ++heading) {
        const PcKey key{uint8_t(code), uint8_t(scan)};
        for (int16_t p = 1; p <= 4; ++p) game.worms[p].heading = heading;
        platform::runtime().input.keys.push(key);
        handleKey();
        EXPECT_EQ(headings(), foreseen(key, heading)) << "key " << code << "+" << scan << " from heading " << heading;
        ASSERT_FALSE(keyWaiting()) << "key " << code << "+" << scan;
      }
}

}  // namespace
