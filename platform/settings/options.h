// The command line of both programs, read before anything else is started, so
// that --help, --version and a usage error never open a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "computer/computer_worms.h"
#include "controls/key_bindings.h"

namespace platform {

// What the programs can be asked to do differently. With no option they
// behave as they always did.
struct Options {
  bool fullscreen = false;
  // The game's own, from --speed or the configuration file.
  int speedPercent = 100;
  bool speedGiven = false;  // on the command line, which a replay's own pace yields to
  KeyBindings keys;
  // Pads steer the game's players; the editor has no use for them.
  bool pads = false;
  std::string padMappings;  // SDL's game controller mappings, if the file is there
  // zigwurm only: the file to record the run into, to replay at its pace, or
  // to replay as fast as it goes; and the sound device (0 silent), which
  // otherwise the menu asks for, or a replay plays silently.
  std::string record, replay, timedemo;
  std::optional<int16_t> sound;
  // zigwurm only: the level file each game begins with, and the one folder
  // the level files come from.
  int16_t firstLevel = 1;
  std::string levelFolder;
  // zigwurm only: the players the computer steers, and how well.
  std::array<Skill, 4> computer{};
  // zigwurm only: host an online game on this UDP port, or join the one at
  // joinHost:joinPort.
  std::optional<uint16_t> hostPort;
  std::string joinHost;
  uint16_t joinPort = 0;
  // leveledit only: the level file to open and save, instead of LEV.DAT.
  std::string levelFile;
};

// The outcome of reading a command line: the options to run with, or the
// status to end with at once and the text to show first (on stdout for status
// 0, on stderr otherwise).
struct CommandLine {
  std::optional<Options> run;
  int status = 0;
  std::string text;
};

// Exit status of a usage error.
inline constexpr int usageError = 2;

// `program` is "zigwurm" or "leveledit"; args[0] is the program as started.
// The game also reads its configuration file, where a bad setting is a usage
// error too.
CommandLine parseCommandLine(const std::string& program, std::span<char* const> args);

// Parses the command line; on --help, --version or a usage error writes the
// text and ends the program, a usage error handed to `alsoShow` too if given.
using ErrorShower = void (*)(const std::string& program, const std::string& text);
Options readCommandLine(const std::string& program, int argc, char** argv, ErrorShower alsoShow = nullptr);

}  // namespace platform
