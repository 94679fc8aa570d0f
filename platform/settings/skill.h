// How well the computer steers a player, as the command line and the
// settings file name it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class Skill : int8_t { none, easy, normal, hard };

// "easy", "normal" or "hard".
inline std::optional<Skill> skillNamed(std::string_view name) {
  if (name == "easy") return Skill::easy;
  if (name == "normal") return Skill::normal;
  if (name == "hard") return Skill::hard;
  return std::nullopt;
}

inline std::string_view skillName(Skill skill) {
  switch (skill) {
    case Skill::easy: return "easy";
    case Skill::normal: return "normal";
    case Skill::hard: return "hard";
    default: return "";
  }
}

}  // namespace platform
