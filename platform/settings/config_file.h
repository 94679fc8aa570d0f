// The configuration file, zigwurm.toml: the players' steering keys and the
// speed. Read, never written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "controls/key_bindings.h"
#include "settings/skill.h"

namespace platform {

struct ConfigFile {
  SteeringTable<int> keys = defaultSteeringKeys;  // by USB usage
  std::optional<int> speedPercent;
  std::optional<int> soundDevice;  // the sound menu's answer, given once for every start
  std::array<Skill, steeringPlayers> computerSkills{};  // players the computer steers
};

inline constexpr int slowestSpeed = 10, fastestSpeed = 400;

// Far more than any settings anyone writes by hand.
inline constexpr size_t largestConfigFile = size_t{1} << 20;

// The settings of the file, or one line naming the file, the line and the
// problem. A file that is not there holds no settings and is no error, unless
// it must exist (named on the command line).
struct ConfigRead {
  std::optional<ConfigFile> settings;
  std::string error;
};
ConfigRead readConfigFile(const std::string& path, bool mustExist = false);

// The player's settings folder: $XDG_CONFIG_HOME/zigwurm (~/.config/zigwurm);
// empty when neither variable gives an absolute path.
std::string configFolder();

}  // namespace platform
