// The computer players at the real game's screens, as the runtime owns them.
#include <array>
#include <optional>
#include <vector>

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

  // Players 1 and 2 start a game of two, one heading for the right-hand border
  // from (77, 10), the other in the open with the food up and behind it. At
  // the third look both worms' ways are known: the one's going on is fatal,
  // and the other wants to turn as long. What is in the queue after that
  // look, with a person's key pushed into it just before.
  std::vector<uint8_t> keysAfterThirdLook(int fatalPlayer, const std::array<Skill, 4>& skills,
                                          std::optional<PcKey> personsKey = std::nullopt) {
    const Start atBorder{77, 10, right}, inTheOpen{40, 40, right};
    writeLevel(1, levelGrid(), {fatalPlayer == 1 ? atBorder : inTheOpen, fatalPlayer == 1 ? inTheOpen : atBorder});
    startGame(2);
    putFood(1, 20, 20);
    platform::ComputerPlayers players(skills);
    platform::KeyQueue keys;
    for (int look = 1; look < 3; ++look) {
      players.look(currentScreen(), 1, keys);
      EXPECT_FALSE(keys.waiting()) << "at look " << look << ", before the worms' ways are known";
      playTick();
    }
    if (personsKey) keys.push(*personsKey);
    players.look(currentScreen(), 1, keys);
    std::vector<uint8_t> codes;
    while (keys.waiting()) codes.push_back(keys.take());
    return codes;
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

// One key a tick is taken: when two worms want to turn at once, the one that
// cannot go on gets it, whichever player it is.
TEST_F(ComputerPlayers, TypeTheTurnThatCannotWaitFirst) {
  for (const int fatal : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "player " << fatal << " at the border");
    SetUp();
    const std::vector<uint8_t> codes = keysAfterThirdLook(fatal, {Skill::hard, Skill::hard});
    const auto& own = platform::steeringCodes[size_t(fatal - 1)];
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_TRUE(codes[0] == own[0].code || codes[0] == own[2].code) << "typed " << int(codes[0]);
  }
}

// A key a person typed already waits for the tick: the computer types none
// over it, whoever's it is, though its worm must turn.
TEST_F(ComputerPlayers, TypeNothingOverAPersonsWaitingKey) {
  for (const int person : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "player " << person << "'s key waiting");
    SetUp();
    const PcKey up = platform::steeringCodes[size_t(person - 1)][0];
    std::array<Skill, 4> skills{};
    skills[0] = Skill::hard;  // player 1, at the border
    EXPECT_EQ(keysAfterThirdLook(1, skills, up), std::vector<uint8_t>{up.code});
  }
}

}  // namespace
