// The command line of both programs, read before anything else is started, so
// that --help, --version and a usage error never open a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "settings/run_settings.h"

namespace platform {

// What the programs can be asked to do differently. With no option they
// behave as they always did.
struct Options {
  // The run's own settings: the pace (--speed or the configuration file), the
  // moved keys, the first level and the level folder, the sound device, the
  // computer players; the editor's level file.
  RunSettings run;
  bool fullscreen = false;
  bool speedGiven = false;  // on the command line, which a replay's own pace yields to
  // Pads steer the game's players; the editor has no use for them.
  bool pads = false;
  std::string padMappings;  // SDL's game controller mappings, if the file is there
  // zigwurm only: the file to record the run into, to replay at its pace, or
  // to replay as fast as it goes. A replay plays silently unless the run has
  // a sound device.
  std::string record, replay, timedemo;
  // zigwurm only: host an online game on this UDP port, or join the one at
  // joinHost:joinPort, to play or, with `watch`, to watch.
  std::optional<uint16_t> hostPort;
  std::string joinHost;
  uint16_t joinPort = 0;
  bool watch = false;
  // zigwurm only: choose the run on the setup screen, and come back to it
  // after each game.
  bool setup = false;
};

// HOST or HOST:PORT into the options' joinHost and joinPort: empty, or what
// is wrong with it.
std::string readJoinAddress(const std::string& address, Options& options);

// The outcome of reading a command line: the options to run with, or the
// status to end with at once and the text to show first (on stdout for status
// 0, on stderr otherwise), after a line for stderr that --scores may give.
struct CommandLine {
  std::optional<Options> run;
  int status = 0;
  std::string text;
  std::string problem;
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
