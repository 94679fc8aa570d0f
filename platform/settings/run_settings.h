// What a run was started with, beyond its host: from the command line and the
// settings file, or set by a test.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "controls/key_bindings.h"
#include "settings/skill.h"

namespace platform {

struct RunSettings {
  std::string programName = "zigwurm";  // names its screenshots
  int speedPercent = 100;               // the pace of the quiet game tick
  int16_t firstLevel = 1;               // the level file a game begins with
  std::string levelFolder;              // the one folder of level files, or none
  std::string levelFile;                // the editor's own, or none: LEV.DAT
  int16_t soundDevice = -1;             // the music's output without the menu, or -1
  KeyBindings keys;                     // who steers with which key, for the title's chart
  std::array<Skill, steeringPlayers> computerSkills{};  // the players the computer steers, and how well
  std::optional<uint32_t> seed;         // the run's random seed, else the clock's
  bool pauses = false;  // P and a pad's Start pause a game: games started from the setup screen
};

}  // namespace platform
