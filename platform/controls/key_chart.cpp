/*
 * Builds the title's three chart lines by adding one block of fixed width per player to each line.
 * A block shows key labels, a computer's skill or another machine's player, and the caller's own
 * lines are returned when nothing differs from the defaults. The function at the end feeds in the
 * current settings and the source's own player.
 */
#include "controls/key_chart.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "console.h"
#include "services/runtime.h"

namespace platform {
namespace {

// What the chart always called each player's keys, in the order up, right,
// down, left.
constexpr std::string_view keptLabels[steeringPlayers][4] = {
    {"W", "D", "S", "A"},
    {"[", "ENT", "'", ";"},
    {"UP", "RIGHT", "DOWN", "LEFT"},
    {"8", "6", "5", "4"},
};

// Four blocks side by side in 76 of the console's 80 columns.
constexpr size_t blockWidth = 19, longestLabel = 9;

std::string labelOf(int usage) {
  // SDL numbers its scancodes as the USB usages, so the cast needs no table.
  std::string name = SDL_GetScancodeName(SDL_Scancode(usage));
  if (name.starts_with("Keypad ")) name = "KP " + name.substr(7);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  // Two labels of 9 and the space between them just fill a block of 19.
  return name.substr(0, longestLabel);
}

std::string centred(const std::string& text) {
  // "UP" gets 8 spaces before it and 9 after. The min keeps the unsigned difference from wrapping
  // on a longer text, which the resize then cuts.
  const size_t left = (blockWidth - std::min(text.size(), blockWidth)) / 2;
  std::string block = std::string(left, ' ') + text;
  block.resize(blockWidth, ' ');
  return block;
}

}  // namespace

std::array<std::string, 4> steeringKeyLabels(const KeyBindings& bindings, int player) {
  const size_t p = size_t(player - 1);
  std::array<std::string, 4> labels;
  for (size_t d = 0; d < 4; ++d) {
    const int usage = bindings.keys()[p][d];
    // Decided key by key, so an unmoved Enter stays "ENT" beside a moved neighbour. SDL's name for
    // it would read "RETURN".
    labels[d] = usage == defaultSteeringKeys[p][d] ? std::string(keptLabels[p][d]) : labelOf(usage);
  }
  return labels;
}

std::array<std::string, 3> keyChartLines(const KeyBindings& bindings, const std::array<Skill, 4>& computer,
                                         const std::array<std::string_view, 3>& lines, int ownPlayer) {
  const bool byComputer = std::any_of(computer.begin(), computer.end(), [](Skill s) { return s != Skill::none; });
  if (bindings.keys() == defaultSteeringKeys && !byComputer && !ownPlayer)
    return {std::string(lines[0]), std::string(lines[1]), std::string(lines[2])};
  std::array<std::string, 3> chart;
  for (int p = 0; p < steeringPlayers; ++p) {
    // A nonzero ownPlayer outside 1 to 4 matches no block, and all four then show another machine.
    if (ownPlayer && p + 1 != ownPlayer) {
      chart[0] += centred("OTHER");
      chart[1] += centred("MACHINE");
      chart[2] += centred("");
      continue;
    }
    // This machine's own player goes by its player 1 keys and computer.
    const int steerer = ownPlayer ? 0 : p;
    if (computer[size_t(steerer)] != Skill::none) {
      std::string skill(skillName(computer[size_t(steerer)]));
      std::transform(skill.begin(), skill.end(), skill.begin(), [](unsigned char c) { return char(std::toupper(c)); });
      chart[0] += centred("COMPUTER");
      chart[1] += centred(skill);
      chart[2] += centred("");
      continue;
    }
    const std::array<std::string, 4> label = steeringKeyLabels(bindings, steerer + 1);
    chart[0] += centred(label[0]);
    chart[1] += centred(label[3] + " " + label[1]);
    chart[2] += centred(label[2]);
  }
  // On a line of spaces alone the search gives npos, and adding 1 wraps it to 0, so the whole line
  // is erased.
  for (std::string& line : chart) line.erase(line.find_last_not_of(' ') + 1);
  return chart;
}

}  // namespace platform

KeyChart steeringKeyChart(const std::array<std::string_view, 3>& lines) {
  return platform::keyChartLines(platform::runtime().settings.keys, platform::runtime().settings.computerSkills, lines,
                                 platform::source().terms().ownPlayer);
}
