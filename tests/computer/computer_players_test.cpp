// The computer players at the real game's screens, as the runtime owns them.
#include <array>
#include <optional>

#include "computer/computer_worms.h"
#include "controls/key_bindings.h"
#include "game_fixture.h"

namespace {

using platform::PcKey;
using platform::Skill;

class ComputerPlayers : public GameTest {
 protected:
  // The first key the players type while every worm heads for the right-hand
  // border, a few cells away, in a game of four.
  std::optional<PcKey> firstKeyTyped(const std::array<Skill, 4>& skills) {
    writeLevel(1, levelGrid(), {{74, 10, right}, {74, 20, right}, {74, 30, right}, {74, 40, right}});
    startGame(4);
    putFood(1, 10, 50);
    platform::ComputerPlayers players(skills);
    platform::KeyQueue keys;
    for (int tick = 0; tick < 4; ++tick) {
      players.look(currentScreen(), 1, keys);
      if (keys.waiting()) return PcKey{keys.take(), keys.waiting() ? keys.take() : uint8_t{0}};
      playTick();
    }
    return std::nullopt;
  }
};

// Each turns its own worm from the border with its own player's keys.
TEST_F(ComputerPlayers, TurnEachWormFromTheBorderByItsOwnPlayersKeys) {
  for (const Skill skill : {Skill::easy, Skill::normal, Skill::hard})
    for (size_t p = 0; p < 4; ++p) {
      SCOPED_TRACE(testing::Message() << platform::skillName(skill) << " player " << p + 1);
      SetUp();
      std::array<Skill, 4> skills{};
      skills[p] = skill;
      const std::optional<PcKey> key = firstKeyTyped(skills);
      ASSERT_TRUE(key);
      const auto& own = platform::steeringCodes[p];
      // Up or down; the queue gives back a plain key's code alone.
      const auto same = [&key](PcKey k) { return k.code == 0 ? *key == k : key->code == k.code; };
      EXPECT_TRUE(same(own[0]) || same(own[2])) << "typed " << int(key->code) << "+" << int(key->scan);
    }
}

TEST_F(ComputerPlayers, NoneTypeNothing) { EXPECT_FALSE(firstKeyTyped({})); }

}  // namespace
