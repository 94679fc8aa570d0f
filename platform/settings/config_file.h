// The configuration file, zigwurm.toml: the players' steering keys and the
// speed. Read, never written.
#pragma once

#include <optional>
#include <string>

#include "inputs/key_bindings.h"

namespace platform {

struct ConfigFile {
  SteeringTable<int> keys = defaultSteeringKeys;  // by USB usage
  std::optional<int> speedPercent;
};

inline constexpr int slowestSpeed = 10, fastestSpeed = 400;

// The settings of the file, or one line naming the file, the line and the
// problem. A file that is not there holds no settings and is no error.
struct ConfigRead {
  std::optional<ConfigFile> settings;
  std::string error;
};
ConfigRead readConfigFile(const std::string& path);

}  // namespace platform
