/*
 * Turns a command line into Options to run with, or into a text and an exit status.
 * parseCommandLine declares the options to CLI11, whose parse fills Options and, for the game,
 * GameArguments; checkGameArguments then refuses bad combinations, and joinSettings puts the
 * settings file beneath what was given. The later checks throw CLI11's own ValidationError, so
 * their faults and those of the parse are worded in one catch. parseCommandLine itself prints
 * nothing and ends nothing: readCommandLine does both.
 */
#include "settings/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "online/net_messages.h"
#include "scores/scores_file.h"
#include "settings/config_file.h"

namespace platform {
namespace {

struct ProgramText {
  const char* summary;
  const char* footer;
};

// Any name but "leveledit" gets the game's text.
ProgramText textOf(const std::string& program) {
  if (program == "leveledit")
    return {"Paints the walls and start positions of a zigwurm level with the mouse.",
            "With FILE, opens that level file, of any name, and saves it there; a FILE that\n"
            "is not there yet starts an empty arena. Without, Save writes LEV.DAT in the\n"
            "current folder. To play a level of your own: leveledit mylevels/LEV1.DAT,\n"
            "then zigwurm --levels mylevels.\n"
            "See leveledit(6)."};
  return {"Worms that eat numbers: one to four players at one keyboard, against the computer, or online.",
          "The levels LEV1.DAT, LEV2.DAT, ..., the music DIDAZOV.AVI and the font SANS.CHR\n"
          "are each read from the first of these folders that holds it: the current\n"
          "folder, $XDG_DATA_HOME/zigwurm (~/.local/share/zigwurm), the zigwurm folder in\n"
          "each of $XDG_DATA_DIRS (/usr/local/share:/usr/share), the installed game's own.\n"
          "The settings (moved keys, the speed) are read from\n"
          "$XDG_CONFIG_HOME/zigwurm/zigwurm.toml (~/.config/zigwurm/zigwurm.toml), and pad\n"
          "mappings from gamecontrollerdb.txt beside it. The best scores are kept in\n"
          "$XDG_DATA_HOME/zigwurm/scores. F12 saves a screenshot.\n"
          "See zigwurm(6)."};
}

// The game's settings: from the file named, which must be there, or from the
// player's own, which need not.
ConfigRead readGameConfig(const std::optional<std::string>& named) {
  if (named) {
    // Given its own words, since an error from readConfigFile would begin with the empty path.
    if (named->empty()) return {std::nullopt, "--config needs the name of a file"};
    return readConfigFile(*named, true);
  }
  const std::string folder = configFolder();
  // With no folder to look in, the game runs on the defaults, as it does when the file is missing.
  if (folder.empty()) return {ConfigFile{}, ""};
  return readConfigFile(folder + "/zigwurm.toml");
}

// A number as a person writes it, in a range; CLI11's own checks speak of
// INT and of ranges in brackets.
CLI::Validator wholeNumber(int low, int high) {
  // A CLI11 validator answers with an empty string for a good value and with the message for a bad
  // one. The empty description at the end adds nothing to the help text.
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character that does not belong to the number, so "12x"
        // leaves `end` before the x and is refused. It takes no leading blank or plus sign either.
        if (text.empty() || error == std::errc::invalid_argument || end != text.data() + text.size())
          return text + " is not a whole number";
        // On overflow from_chars leaves `value` at 0, which the range 0 to 9 of --sound would
        // accept, so the error code has to be tested as well.
        if (error == std::errc::result_out_of_range || value < low || value > high)
          return text + " is not from " + std::to_string(low) + " to " + std::to_string(high);
        return "";
      },
      "");
}

// What went wrong, in the user's words: the first argument that is no
// option (CLI11 lists them last first), or an option's missing value.
std::string usageProblem(const CLI::App& app, const CLI::ParseError& error, std::span<char* const> args) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    const std::vector<std::string> extras = app.remaining();
    // Goes through the arguments as typed, past the program's name, and stops at the first one
    // CLI11 left over: `zigwurm foo --bar` reports "did not expect foo".
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string word = args[i];
      if (std::find(extras.begin(), extras.end(), word) == extras.end()) continue;
      return word.starts_with("-") ? word + " is not an option" : "did not expect " + word;
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    // CLI11 begins this message with the option's name and a colon. The name leads back to the
    // option and its option_text, which gives "--speed needs PERCENT".
    const std::string what = error.what();
    const std::string name = what.substr(0, what.find(':'));
    for (const CLI::Option* option : app.get_options())
      if (option->check_name(name) && !option->get_option_text().empty())
        return name + " needs " + option->get_option_text();
  }
  // Other errors keep CLI11's wording, which for a ValidationError thrown below is the text given
  // there.
  return error.what();
}

// What the game's command line gave, before it is checked and joined with
// the settings file.
struct GameArguments {
  // Optional, so that an option left out differs from one given an empty value.
  std::optional<std::string> configFile, levelFolder;
  std::optional<int> speed, sound;
  std::optional<std::string> computerList, skill, hostPort, join, watch;
  // The option pointers here and below belong to the CLI::App and hold only while it lives. They
  // are kept to ask, through given(), whether an option was used.
  CLI::Option* speedOption = nullptr;
  std::array<CLI::Option*, 2> levelOptions{};  // --level, --levels
  CLI::Option* hostOption = nullptr;
  CLI::Option* watchOption = nullptr;
  CLI::Option* setupOption = nullptr;
  std::array<CLI::Option*, 4> chosenOnSetup{};  // --sound, --computer, --skill, --join
  std::array<CLI::Option*, 3> replayFiles{};  // --record, --replay, --timedemo: one at most
  bool scores = false;
};

// Takes null too: the game has no FILE option, and parseCommandLine asks about it all the same.
bool given(const CLI::Option* option) { return option && option->count() > 0; }

// CLI11 writes what it reads into `a` and `options`, which must stay put.
void addGameOptions(CLI::App& app, Options& options, GameArguments& a) {
  app.add_option("--config", a.configFile, "Read the settings from FILE instead of zigwurm.toml")->option_text("FILE");
  // disable_flag_override refuses a value on the flag, as in --scores=false.
  app.add_flag("--scores", a.scores, "Print the table of best scores and exit")->disable_flag_override();
  a.setupOption = app.add_flag("--setup", options.setup,
                               "Choose the players, speed, levels, music and online play on a setup screen, "
                               "which comes back after each game")
                      ->disable_flag_override();
  a.speedOption = app.add_option("--speed", a.speed, "The game's pace in per cent, 10 to 400 (100: as it always was)")
                      ->check(wholeNumber(slowestSpeed, fastestSpeed))
                      ->option_text("PERCENT");
  // The order counts: checkGameArguments unpacks the three by position as record, replay and
  // timedemo.
  a.replayFiles = {
      app.add_option("--record", options.record, "Record every game of the run into FILE, a new file")->option_text("FILE"),
      app.add_option("--replay", options.replay, "Show the games recorded in FILE, then end")->option_text("FILE"),
      app.add_option("--timedemo", options.timedemo, "Replay FILE without waits and print the ticks a second")
          ->option_text("FILE"),
  };
  a.chosenOnSetup[0] = app.add_option("--sound", a.sound, "Play the music on device N of the sound menu without asking (0 silent)")
      ->check(wholeNumber(0, 9))
      ->option_text("N");
  a.chosenOnSetup[1] = app.add_option("--computer", a.computerList, "The computer steers these players, such as 2,3,4")
      ->option_text("LIST");
  a.chosenOnSetup[2] = app.add_option("--skill", a.skill, "How well it steers them: easy, normal (the default) or hard")
      ->check(CLI::Validator(
          [](std::string& name) { return skillNamed(name) ? std::string() : name + " is not easy, normal or hard"; },
          ""))
      ->option_text("SKILL");
  // Also read by position: with --setup only the second, --levels, is refused.
  a.levelOptions = {
      app.add_option("--level", options.run.firstLevel, "Begin every game at level N, LEVN.DAT")
          ->check(wholeNumber(1, 999))
          ->option_text("N"),
      app.add_option("--levels", a.levelFolder, "Read the level files from DIR only: a level pack")->option_text("DIR"),
  };
  // The port may be left out, so whether the game is hosted is read from the option's count and
  // not from hostPort.
  a.hostOption = app.add_option("--host", a.hostPort,
                                "Host a game that others join over the network, on UDP port PORT (" +
                                    std::to_string(net::defaultPort) + " if none)")
                     ->expected(0, 1)
                     ->option_text("[PORT]");
  a.chosenOnSetup[3] = app.add_option("--join", a.join,
                 "Join the game hosted at HOST, on UDP port PORT (" + std::to_string(net::defaultPort) + " if none)")
      ->option_text("HOST[:PORT]");
  a.watchOption = app.add_option("--watch", a.watch,
                                 "Watch the game hosted at HOST, on UDP port PORT (" +
                                     std::to_string(net::defaultPort) + " if none), also in the middle of a game")
                      ->option_text("HOST[:PORT]");
}

// Player numbers 1 to 4, by commas, all at the one skill.
void readComputerPlayers(const std::string& list, const std::optional<std::string>& skill, Options& options) {
  // "2,4" first gives "2", which sets index 1, and drops two characters; then "4" sets index 3 and
  // ends the loop. An empty piece, as after the comma in "2,", is refused because its size is not
  // 1. A player named twice is simply set twice.
  for (std::string_view rest = list;;) {
    const std::string_view number = rest.substr(0, rest.find(','));
    if (number.size() != 1 || number[0] < '1' || number[0] > '4')
      throw CLI::ValidationError("--computer", std::string(number) + " is not a player from 1 to 4");
    // value() finds a skill here: --skill was checked during the parse, and its absence means
    // "normal".
    options.run.computerSkills[size_t(number[0] - '1')] = skillNamed(skill.value_or("normal")).value();
    // Equal lengths mean that no comma was left, so this was the last number.
    if (number.size() == rest.size()) return;
    rest.remove_prefix(number.size() + 1);
  }
}

std::string portProblem(const std::string& text) {
  // The check takes its text by a reference it may change, so it gets a copy. For "70000" the
  // answer reads "the port 70000 is not from 1 to 65535".
  std::string checked = text;
  const std::string problem = wholeNumber(1, 65535)(checked);
  return problem.empty() ? "" : "the port " + problem;
}

uint16_t portNamed(const std::string& text, const char* option) {
  if (const std::string problem = portProblem(text); !problem.empty()) throw CLI::ValidationError(option, problem);
  // After the check the text is digits within 1 to 65535, so stoi does not throw and the cast to
  // 16 bits loses nothing.
  return static_cast<uint16_t>(std::stoi(text));
}

// What CLI11 cannot check alone: options that exclude each other, and the
// values of lists and addresses.
void checkGameArguments(const GameArguments& a, Options& options) {
  const auto& [record, replay, timedemo] = a.replayFiles;
  if (options.setup) {
    // What may not go with --setup. --level is not in the list, so a first level can still be
    // given with it.
    std::vector<const CLI::Option*> chosen(a.chosenOnSetup.begin(), a.chosenOnSetup.end());
    chosen.insert(chosen.end(),
                  {a.speedOption, a.levelOptions[1], a.hostOption, a.watchOption, record, replay, timedemo});
    for (const CLI::Option* option : chosen)
      if (given(option)) throw CLI::ValidationError(option->get_name(), "not with --setup, whose screen chooses it");
  }
  // Each given() counts as 0 or 1, so the sum is the number of these options used.
  if (given(record) + given(replay) + given(timedemo) > 1)
    throw CLI::ValidationError("only one of --record, --replay and --timedemo");
  // A replay reads its levels from the recording.
  for (const CLI::Option* level : a.levelOptions)
    if (given(level) && (given(replay) || given(timedemo)))
      throw CLI::ValidationError(level->get_name(), "not with --replay or --timedemo, which play the recorded levels");
  // --skill is meant for the players of --computer, and does not reach those that the settings
  // file gives to the computer.
  if (a.skill && !a.computerList) throw CLI::ValidationError("--skill", "only with --computer");
  if (a.computerList) readComputerPlayers(*a.computerList, a.skill, options);
  const bool hosting = given(a.hostOption);
  // Must come before the addresses are read: --join and --watch both write joinHost and joinPort,
  // and after this test at most one of them is there.
  if (hosting + bool(a.join) + bool(a.watch) > 1) throw CLI::ValidationError("only one of --host, --join and --watch");
  if (hosting || a.join || a.watch)
    for (const CLI::Option* replaying : {replay, timedemo})
      if (given(replaying))
        throw CLI::ValidationError(replaying->get_name(), "not with --host, --join or --watch");
  // A machine that watches joins as one that plays does, to play nothing.
  for (const auto& [address, name] : {std::pair{a.join, "--join"}, std::pair{a.watch, "--watch"}}) {
    if (!address) continue;
    // The host decides the pace and the levels.
    for (const CLI::Option* hosts : {a.speedOption, a.levelOptions[0], a.levelOptions[1]})
      if (given(hosts))
        throw CLI::ValidationError(hosts->get_name(), std::string("not with ") + name + ": the host decides it");
    if (const std::string problem = readJoinAddress(*address, options); !problem.empty())
      throw CLI::ValidationError(name, problem);
  }
  options.watch = a.watch.has_value();
  // A bare --host, or one with an empty value, takes the default port.
  if (hosting) options.hostPort = a.hostPort && !a.hostPort->empty() ? portNamed(*a.hostPort, "--host") : net::defaultPort;
  if (a.levelFolder && !std::filesystem::is_directory(*a.levelFolder))
    throw CLI::ValidationError("--levels", *a.levelFolder + " is not a folder");
}

// The command line first, then the settings file.
void joinSettings(const GameArguments& a, const ConfigFile& config, Options& options) {
  options.run.keys = KeyBindings(config.keys);
  // With --speed 150 and speed = 80 in the file the pace is 150; without the option it is 80, and
  // with neither 100.
  options.run.speedPercent = a.speed.value_or(config.speedPercent.value_or(100));
  // True for the option alone: a speed from the settings file does not count as given.
  options.speedGiven = a.speed.has_value();
  // With neither source the device stays at -1, the default of RunSettings. Both sources allow
  // only 0 to 9, which fits 16 bits.
  if (a.sound) options.run.soundDevice = static_cast<int16_t>(*a.sound);
  else if (config.soundDevice) options.run.soundDevice = static_cast<int16_t>(*config.soundDevice);
  options.run.levelFolder = a.levelFolder.value_or("");
  // Decided player by player, so the two sources add up: --computer 2 with player3.computer in the
  // file leaves players 2 and 3 both to the computer.
  for (size_t p = 0; p < options.run.computerSkills.size(); ++p)
    if (options.run.computerSkills[p] == Skill::none) options.run.computerSkills[p] = config.computerSkills[p];
  // Set here because only the game comes this way; the editor keeps the default, false.
  options.pads = true;
  if (const std::string folder = configFolder(); !folder.empty()) options.padMappings = folder + "/gamecontrollerdb.txt";
}

}  // namespace

std::string readJoinAddress(const std::string& address, Options& options) {
  // Without a colon this is npos and substr takes the whole text as the host. "box:4000" splits
  // into the host "box" and the port 4000.
  const size_t colon = address.rfind(':');
  options.joinHost = address.substr(0, colon);
  if (options.joinHost.empty()) return "needs the name or address of the host";
  // Set before the port is looked at, so an address without one is complete at the next line.
  options.joinPort = net::defaultPort;
  if (colon == std::string::npos) return "";
  // A colon with nothing after it is an error, not the default port, as the empty text is no whole
  // number.
  if (std::string problem = portProblem(address.substr(colon + 1)); !problem.empty()) return problem;
  options.joinPort = static_cast<uint16_t>(std::stoi(address.substr(colon + 1)));
  return "";
}

CommandLine parseCommandLine(const std::string& program, std::span<char* const> args) {
  const ProgramText text = textOf(program);
  CLI::App app(text.summary, program);
  app.footer(text.footer);
  app.set_help_flag("-h,--help", "Show this help and exit")->disable_flag_override();
  app.set_version_flag("--version", program + " " ZIGWURM_VERSION, "Show the version and exit")
      ->disable_flag_override();
  // CLI11 keeps references into this and into `arguments` and writes through them during the
  // parse, so both have to live in this function until it is over.
  Options options;
  app.add_flag("--fullscreen", options.fullscreen, "Start in full screen (Alt+Enter toggles)")
      ->disable_flag_override();
  const bool game = program == "zigwurm";
  GameArguments arguments;
  CLI::Option* levelFile = nullptr;
  if (game) addGameOptions(app, options, arguments);
  // A positional is shown by its name alone.
  else levelFile = app.add_option("FILE", options.run.levelFile, "The level file to open and save, instead of LEV.DAT")
                       ->type_name("");
  try {
    // Throws for --help and --version as well as for errors. Both are kinds of ParseError in
    // CLI11, so their catches must stand before the general one.
    app.parse(static_cast<int>(args.size()), args.data());
    // Like --help, it ends the run before the rest is checked or the settings read.
    if (arguments.scores) {
      // A trouble with the scores file does not fail the run: the listing is still returned with
      // status 0, and the trouble goes into `problem` for stderr.
      const HighScoresRead kept = loadHighScores(highScoresPath(), today());
      return {std::nullopt, 0, highScoresListing(kept.scores),
              kept.problem.empty() ? "" : program + ": " + kept.problem + "\n"};
    }
    if (game) checkGameArguments(arguments, options);
    // Tells `leveledit ""`, an error, from no FILE at all, which leaves the name empty and is
    // allowed.
    if (given(levelFile) && options.run.levelFile.empty())
      throw CLI::ValidationError("FILE", "the level file needs a name");
  } catch (const CLI::CallForHelp&) {
    return {std::nullopt, 0, app.help(), ""};
  } catch (const CLI::CallForVersion& version) {
    return {std::nullopt, 0, std::string(version.what()) + "\n", ""};
  } catch (const CLI::ParseError& error) {
    return {std::nullopt, usageError,
            program + ": " + usageProblem(app, error, args) + " (try '" + program + " --help')\n", ""};
  }
  if (game) {
    // Read after the command line has passed, so a mistake there is reported before one in the
    // file.
    const ConfigRead config = readGameConfig(arguments.configFile);
    if (!config.settings) return {std::nullopt, usageError, program + ": " + config.error + "\n", ""};
    joinSettings(arguments, *config.settings, options);
  }
  return {options, 0, "", ""};
}

Options readCommandLine(const std::string& program, int argc, char** argv, ErrorShower alsoShow) {
  CommandLine line = parseCommandLine(program, std::span<char* const>(argv, static_cast<size_t>(argc)));
  // The only way back to the caller; all the paths below end the program.
  if (line.run) return *line.run;
  // Empty except when --scores had trouble with its file. It is written before the main text.
  std::fputs(line.problem.c_str(), stderr);
  FILE* out = line.status == 0 ? stdout : stderr;
  // Help sent to a full disk is no help: say so, and fail.
  if (std::fputs(line.text.c_str(), out) < 0 || std::fflush(out) != 0) {
    // Said only when stdout failed: if stderr itself cannot be written, there is nowhere left to
    // say it.
    if (out == stdout) std::fprintf(stderr, "%s: standard output: %s\n", program.c_str(), std::strerror(errno));
    std::exit(usageError);
  }
  // Handed on after the text is on stderr, and not for help, the version or the scores, whose
  // status is 0.
  if (line.status != 0 && alsoShow) alsoShow(program, line.text);
  std::exit(line.status);
}

}  // namespace platform
