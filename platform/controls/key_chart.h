// The title's chart of who steers with which keys, when the settings moved some.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "settings/skill.h"
#include "controls/key_bindings.h"

namespace platform {

// What the chart calls player 1..4's keys, up, right, down and left: their
// old names, or the names of the keys they were moved to.
std::array<std::string, 4> steeringKeyLabels(const KeyBindings& bindings, int player);

// The chart's three lines for these bindings and computer players: `lines` as
// they are for the keys every player always had and no computer player, else
// four blocks, a player each, of the up key over the left and right keys over
// the down key, or of "COMPUTER" over its skill. With `ownPlayer` the machine
// steers only that player, by its player 1 keys or computer, or none
// (watchesOnly), and the other blocks are other machines'.
std::array<std::string, 3> keyChartLines(const KeyBindings& bindings, const std::array<Skill, 4>& computer,
                                         const std::array<std::string_view, 3>& lines, int ownPlayer = 0);

}  // namespace platform
