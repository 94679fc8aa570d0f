// What the player last chose on the setup screen (zigwurm --setup): who plays
// each player and how, kept between runs in a file of the player's state
// folder (docs/setup.md). Unlike the best scores, nothing is lost by starting
// from the defaults, so a damaged file is only named, then replaced at the
// next save.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/skill.h"

namespace platform {

// Who plays a player: a person at the keyboard, a pad, the computer, or no one.
enum class Seat : uint8_t { person, pad, computer, nobody };

struct PlayerChoice {
  Seat seat = Seat::nobody;
  Skill skill = Skill::normal;  // the computer's, and kept only for it
  bool operator==(const PlayerChoice&) const = default;
};

enum class PlayMode : uint8_t { local, host, join };

inline constexpr size_t longestJoinAddress = 100;
// PATH_MAX less its ending NUL.
inline constexpr size_t longestLevelFolder = 4095;

struct SetupChoices {
  std::array<PlayerChoice, 4> players{{{Seat::person}, {Seat::computer, Skill::normal}, {}, {}}};
  int16_t speedPercent = 100;  // 10 to 400, as --speed takes it
  std::string levelFolder;     // empty: the game's own levels; else an absolute path
  int16_t musicDevice = 1;     // 0 silent, 1 to 9 the sound devices in the system's order
  PlayMode mode = PlayMode::local;
  std::string joinAddress;  // as typed to join, HOST or HOST:PORT: at most 100 printable ASCII characters
  bool operator==(const SetupChoices&) const = default;
};

// The players that play are 1 to this one, the last that is not nobody; 0
// when no one plays.
int16_t playerCount(const SetupChoices& choices);

// A nobody below a player who plays becomes a person, so that the players
// that play are always 1 to playerCount. The file's reader and the setup
// screen both keep to it.
void normalise(SetupChoices& choices);

// The choices, or the defaults and why the text is none: "line N: " and the
// fault, one line.
struct SetupChoicesRead {
  SetupChoices choices;
  std::string problem;
};
SetupChoicesRead parseSetupChoices(std::string_view text);
std::string setupChoicesText(const SetupChoices& choices);

// A level folder as long as a path may be, with every other line at its
// longest, fits twice over.
inline constexpr size_t largestSetupFile = size_t{8} << 10;

// playerStateFolder()/setup, or empty when there is no such folder.
std::string setupChoicesPath();

// The choices kept at `path`: the defaults when the file is not there (nor
// `path`). A file that cannot be read (a folder, a FIFO, one too large) or
// that holds no choices gives the defaults, and `problem` is one line that
// names the file and the fault; the file is left where it is.
SetupChoicesRead loadSetupChoices(const std::string& path);

// Writes the choices in place of the file at `path`, making its folders if
// need be: a new file beside it, made durable, then renamed over it. Empty, or
// one line that says why not, the file as it was.
std::string saveSetupChoices(const std::string& path, const SetupChoices& choices);

}  // namespace platform
