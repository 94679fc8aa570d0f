/*
 * Checks how a command line, together with the player's settings file, becomes either a run with
 * its options or an immediate end with a text and a status. Tests that write settings build a
 * ScratchConfig first, put their text into zigwurm/zigwurm.toml, call parse and look at the
 * CommandLine that comes back. In the tables that vary this file it is removed before each case,
 * so that no case sees the settings of the one before. Where the process itself must write and
 * exit, readCommandLine runs in a child process through EXPECT_EXIT.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "environment.h"
#include "level_files.h"
#include "scores/scores_file.h"
#include "settings/config_file.h"
#include "settings/options.h"

namespace {

using platform::parseCommandLine;

// A scratch folder as the current one and as $XDG_CONFIG_HOME, so that the
// player's own settings play no part; the configuration folder is ./zigwurm.
class ScratchConfig {
 public:
  // The old value is copied into a string, because the pointer from getenv may no longer hold once
  // setenv has changed the variable.
  ScratchConfig() : previous_(std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "") {
    // The members are built before this body runs, so the current folder is already the scratch
    // folder. The 1 makes setenv replace a value that is there.
    setenv("XDG_CONFIG_HOME", std::filesystem::current_path().c_str(), 1);
    std::filesystem::create_directory("zigwurm");
  }
  ~ScratchConfig() {
    // An empty string stands for a variable that was not set. One that was set but empty is
    // removed as well, which means the same under the XDG rules.
    if (previous_.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
  }

 private:
  // Members are destroyed after the destructor's body, so the variable has its old value again
  // before this folder object goes.
  ScratchDirectory dir_;
  std::string previous_;
};

// Gives parseCommandLine what main would: the program's path first, then the arguments. args is a
// copy, so the caller's table of cases stays as it is for the next program.
platform::CommandLine parse(const std::string& program, std::vector<std::string> args) {
  // The folder must not show up in messages, which are expected to begin with the bare program
  // name.
  args.insert(args.begin(), "/somewhere/bin/" + program);
  // The pointers lead into the strings of args, so they are taken only after the insert, which
  // moves those strings, and they hold only until parse returns. Unlike main's argv, the list has
  // no null pointer at its end.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return parseCommandLine(program, argv);
}

struct RunCase {
  std::vector<std::string> args;
  bool fullscreen;
};

TEST(CommandLine, OptionsToRunWith) {
  ScratchConfig config;
  // Giving the flag twice is no error and means the same as giving it once.
  const RunCase cases[] = {
      {{}, false},
      {{"--fullscreen"}, true},
      {{"--fullscreen", "--fullscreen"}, true},
  };
  for (const char* program : {"zigwurm", "leveledit"}) {
    for (const RunCase& c : cases) {
      const std::string name = std::string(program) + " " + ::testing::PrintToString(c.args);
      const platform::CommandLine line = parse(program, c.args);
      // The assertion leaves the test if there is no run, as the next line dereferences it; the
      // text then tells why.
      ASSERT_TRUE(line.run) << name << ": " << line.text;
      EXPECT_EQ(line.run->fullscreen, c.fullscreen) << name;
      // The text belongs to a command line that ends at once, so one that leads to a run must
      // leave it empty.
      EXPECT_EQ(line.text, "") << name;
    }
  }
}

// No case here may lead to a run: help and the version end with status 0, mistakes with 2. For
// example, --speed 9 must give "zigwurm: --speed: 9 is not from 10 to 400 (try 'zigwurm --help')"
// and a line end, and nothing else.
TEST(CommandLine, HelpVersionAndUsageErrorsEndAtOnce) {
  ScratchConfig config;
  const std::vector<std::string> both{"zigwurm", "leveledit"}, game{"zigwurm"}, editor{"leveledit"};
  // The parentheses are escaped because this becomes part of a regular expression. Faults in a
  // settings file, or in reaching the one that --config names, are expected without this hint.
  const std::string hint = " \\(try 'PROGRAM --help'\\)\n";
  const std::string only = "zigwurm: only one of --record, --replay and --timedemo" + hint;
  const std::string replayedLevels = ": not with --replay or --timedemo, which play the recorded levels" + hint;
  // The path before the configuration folder is left open, as it depends on where the scratch
  // folder is. The case that adds --speed 50 expects the same error: a valid option does not hide
  // a bad file.
  const std::string badSpeed = "zigwurm: [^\n]*/zigwurm/zigwurm.toml:1: speed must be [^\n]*\n";
  const struct {
    std::vector<std::string> programs;
    const char* file;  // the player's zigwurm.toml, or none
    std::vector<std::string> args;
    int status;
    // In these patterns [^\n]* stays within one line, while [^]* also runs across line ends, as
    // the long help texts need.
    std::string pattern;  // the whole text, as a regular expression; PROGRAM stands for the name
  } cases[] = {
      {game, nullptr, {"--help"}, 0, "[^\n]+\nUsage: zigwurm \\[OPTIONS\\]\n[^]*--fullscreen[^]*zigwurm\\(6\\)[^]*"},
      {editor, nullptr, {"--help"}, 0,
       "[^\n]+\nUsage: leveledit \\[OPTIONS\\] \\[FILE\\]\n[^]*\n  FILE +The level file [^]*--fullscreen[^]*leveledit\\(6\\)[^]*"},
      {both, nullptr, {"-h"}, 0, "[^\n]+\nUsage: PROGRAM [^]*"},
      {both, nullptr, {"--fullscreen", "--help"}, 0, "[^\n]+\nUsage: PROGRAM [^]*"},
      {both, nullptr, {"--version"}, 0, "PROGRAM [0-9]+\\.[0-9]+\\.[0-9]+\n"},
      {both, nullptr, {"--bogus"}, 2, "PROGRAM: --bogus is not an option" + hint},
      {both, nullptr, {"-x"}, 2, "PROGRAM: -x is not an option" + hint},
      {both, nullptr, {"--full"}, 2, "PROGRAM: --full is not an option" + hint},
      {game, nullptr, {"LEV3.DAT"}, 2, "zigwurm: did not expect LEV3.DAT" + hint},
      {editor, nullptr, {"LEV3.DAT", "LEV4.DAT"}, 2, "leveledit: did not expect LEV4.DAT" + hint},
      {editor, nullptr, {""}, 2, "leveledit: FILE: the level file needs a name" + hint},
      // The first stray word is named, not the last.
      {both, nullptr, {"--players", "2"}, 2, "PROGRAM: --players is not an option" + hint},
      {game, nullptr, {"2", "--players"}, 2, "zigwurm: did not expect 2" + hint},
      {both, nullptr, {"--fullscreen=no"}, 2, "PROGRAM: [^\n]*fullscreen[^\n]*" + hint},
      {both, nullptr, {"--version=2"}, 2, "PROGRAM: [^\n]*version[^\n]*" + hint},
      {both, nullptr, {"--help=2"}, 2, "PROGRAM: [^\n]*help[^\n]*" + hint},
      // The game's speed and settings file.
      {game, nullptr, {"--speed", "9"}, 2, "zigwurm: --speed: 9 is not from 10 to 400" + hint},
      {game, nullptr, {"--speed", "401"}, 2, "zigwurm: --speed: 401 is not from 10 to 400" + hint},
      {game, nullptr, {"--speed", "99999999999"}, 2, "zigwurm: --speed: 99999999999 is not from 10 to 400" + hint},
      {game, nullptr, {"--speed", "fast"}, 2, "zigwurm: --speed: fast is not a whole number" + hint},
      {game, nullptr, {"--speed", "50%"}, 2, "zigwurm: --speed: 50% is not a whole number" + hint},
      {game, nullptr, {"--speed"}, 2, "zigwurm: --speed needs PERCENT" + hint},
      {game, nullptr, {"--config"}, 2, "zigwurm: --config needs FILE" + hint},
      {game, nullptr, {"--config", ""}, 2, "zigwurm: --config needs the name of a file\n"},
      {game, nullptr, {"--config", "missing.toml"}, 2, "zigwurm: missing.toml: No such file or directory\n"},
      {game, nullptr, {"--config", "fifo.toml"}, 2, "zigwurm: fifo.toml: not a plain file\n"},
      {game, nullptr, {"--config", "huge.toml"}, 2, "zigwurm: huge.toml: larger than 1 MiB\n"},
      {game, "speed = 5\n", {}, 2, badSpeed},
      {game, "speed = 5\n", {"--speed", "50"}, 2, badSpeed},
      {game, "[player1]\nup = \"Nowhere\"\n", {}, 2, "zigwurm: [^\n]*zigwurm.toml:2: player1.up: no key [^\n]*\n"},
      // Replays: options that do not go together; the editor records nothing.
      {game, nullptr, {"--record"}, 2, "zigwurm: --record needs FILE" + hint},
      {game, nullptr, {"--record", "a", "--replay", "b"}, 2, only},
      {game, nullptr, {"--timedemo", "a", "--replay", "b"}, 2, only},
      {game, nullptr, {"--replay", "a", "--sound", "10"}, 2, "zigwurm: --sound: 10 is not from 0 to 9" + hint},
      {game, nullptr, {"--replay", "a", "--sound", "x"}, 2, "zigwurm: --sound: x is not a whole number" + hint},
      {game, "sound = 10\n", {}, 2, "zigwurm: [^\n]*zigwurm.toml:1: sound must be [^\n]*\n"},
      {editor, nullptr, {"--record", "a.zwr"}, 2, "leveledit: [^\n]*--record[^\n]*" + hint},
      // Levels: where a game begins and where the files are; a replay has its own.
      {game, nullptr, {"--level", "0"}, 2, "zigwurm: --level: 0 is not from 1 to 999" + hint},
      {game, nullptr, {"--level", "one"}, 2, "zigwurm: --level: one is not a whole number" + hint},
      {game, nullptr, {"--levels"}, 2, "zigwurm: --levels needs DIR" + hint},
      {game, nullptr, {"--levels", "nowhere"}, 2, "zigwurm: --levels: nowhere is not a folder" + hint},
      {game, nullptr, {"--levels", "fifo.toml"}, 2, "zigwurm: --levels: fifo.toml is not a folder" + hint},
      {game, nullptr, {"--level", "2", "--replay", "a"}, 2, "zigwurm: --level" + replayedLevels},
      {game, nullptr, {"--timedemo", "a", "--levels", "."}, 2, "zigwurm: --levels" + replayedLevels},
      {editor, nullptr, {"--level", "2"}, 2, "leveledit: --level is not an option" + hint},
      // Computer players: which and how well.
      {game, nullptr, {"--computer", "5"}, 2, "zigwurm: --computer: 5 is not a player from 1 to 4" + hint},
      {game, nullptr, {"--computer", "2,x"}, 2, "zigwurm: --computer: x is not a player from 1 to 4" + hint},
      {game, nullptr, {"--computer", "2,"}, 2, "zigwurm: --computer:  is not a player from 1 to 4" + hint},
      {game, nullptr, {"--computer", "2", "--skill", "great"}, 2, "zigwurm: --skill: great is not easy, normal or hard" + hint},
      {game, nullptr, {"--skill", "hard"}, 2, "zigwurm: --skill: only with --computer" + hint},
      {game, "[player2]\ncomputer = \"best\"\n", {}, 2,
       "zigwurm: [^\n]*zigwurm.toml:2: player2.computer must be \"easy\", \"normal\" or \"hard\"\n"},
      {editor, nullptr, {"--computer", "2"}, 2, "leveledit: --computer is not an option" + hint},
      // Online: one side of a session, a port a UDP port, and the host's pace and levels.
      {game, nullptr, {"--host", "--join", "a"}, 2, "zigwurm: only one of --host, --join and --watch" + hint},
      {game, nullptr, {"--watch", "a", "--join", "a"}, 2, "zigwurm: only one of --host, --join and --watch" + hint},
      {game, nullptr, {"--host", "--watch", "a"}, 2, "zigwurm: only one of --host, --join and --watch" + hint},
      {game, nullptr, {"--watch"}, 2, "zigwurm: --watch needs HOST\\[:PORT\\]" + hint},
      {game, nullptr, {"--watch", ":26163"}, 2, "zigwurm: --watch: needs the name or address of the host" + hint},
      {game, nullptr, {"--watch", "a:0"}, 2, "zigwurm: --watch: the port 0 is not from 1 to 65535" + hint},
      {game, nullptr, {"--watch", "a", "--levels", "."}, 2, "zigwurm: --levels: not with --watch: the host decides it" + hint},
      {game, nullptr, {"--watch", "a", "--timedemo", "b"}, 2, "zigwurm: --timedemo: not with --host, --join or --watch" + hint},
      {game, nullptr, {"--host", "0"}, 2, "zigwurm: --host: the port 0 is not from 1 to 65535" + hint},
      {game, nullptr, {"--host", "http"}, 2, "zigwurm: --host: the port http is not a whole number" + hint},
      {game, nullptr, {"--join"}, 2, "zigwurm: --join needs HOST\\[:PORT\\]" + hint},
      {game, nullptr, {"--join", ":26163"}, 2, "zigwurm: --join: needs the name or address of the host" + hint},
      {game, nullptr, {"--join", "a:65536"}, 2, "zigwurm: --join: the port 65536 is not from 1 to 65535" + hint},
      {game, nullptr, {"--join", "a", "--speed", "50"}, 2, "zigwurm: --speed: not with --join: the host decides it" + hint},
      {game, nullptr, {"--join", "a", "--level", "2"}, 2, "zigwurm: --level: not with --join: the host decides it" + hint},
      {game, nullptr, {"--host", "--replay", "a"}, 2, "zigwurm: --replay: not with --host, --join or --watch" + hint},
      {editor, nullptr, {"--host"}, 2, "leveledit: --host is not an option" + hint},
      // The setup screen chooses what these would.
      {game, nullptr, {"--setup", "--speed", "50"}, 2, "zigwurm: --speed: not with --setup, whose screen chooses it" + hint},
      {game, nullptr, {"--setup", "--computer", "2"}, 2, "zigwurm: --computer: not with --setup, whose screen chooses it" + hint},
      {game, nullptr, {"--setup", "--host"}, 2, "zigwurm: --host: not with --setup, whose screen chooses it" + hint},
      {game, nullptr, {"--setup", "--watch", "a"}, 2, "zigwurm: --watch: not with --setup, whose screen chooses it" + hint},
      {game, nullptr, {"--setup", "--record", "a"}, 2, "zigwurm: --record: not with --setup, whose screen chooses it" + hint},
      {editor, nullptr, {"--setup"}, 2, "leveledit: --setup is not an option" + hint},
  };
  // The pipe also serves the --levels case, as something that exists but is no folder.
  ASSERT_EQ(mkfifo("fifo.toml", 0600), 0);  // would wait for a writer for ever
  std::ofstream("huge.toml").close();
  // One byte more than the limit, set as a length so that no megabyte has to be written.
  std::filesystem::resize_file("huge.toml", platform::largestConfigFile + 1);
  for (const auto& c : cases) {
    // If there is no such file, as before the first case, remove just returns false.
    std::filesystem::remove("zigwurm/zigwurm.toml");
    if (c.file) writeFile("zigwurm/zigwurm.toml", c.file);
    for (const std::string& program : c.programs) {
      const std::string name = program + " " + ::testing::PrintToString(c.args) +
                               (c.file ? " with zigwurm.toml " + ::testing::PrintToString(c.file) : "");
      const platform::CommandLine line = parse(program, c.args);
      EXPECT_FALSE(line.run) << name;
      EXPECT_EQ(line.status, c.status) << name;
      // The name goes in before the pattern is compiled, so PROGRAM may stand anywhere in it, the
      // hint included.
      const std::string pattern = std::regex_replace(c.pattern, std::regex("PROGRAM"), program);
      // regex_match has to cover the whole text, so an extra line or a missing line end fails the
      // case; regex_search would let both pass.
      EXPECT_TRUE(std::regex_match(line.text, std::regex(pattern))) << name << " wrote:\n" << line.text;
    }
  }
}

// Help that went nowhere must not look like help given.
TEST(CommandLine, HelpOrVersionThatCannotBeWrittenEndsWithStatusTwo) {
  for (const char* option : {"--help", "--version"}) {
    // EXPECT_EXIT calls this in a child process, so only the child loses its standard output.
    const auto writeToAFullDisk = [option] {
      // argv needs characters that may be written to, which a string literal does not offer, hence
      // the two strings.
      std::string program = "zigwurm", word = option;
      char* argv[] = {program.data(), word.data()};
      // /dev/full can be opened, but writing to it fails as on a full disk. If even the opening
      // fails, abort ends the child by a signal, which ExitedWithCode(2) does not take for the
      // expected end.
      if (!std::freopen("/dev/full", "w", stdout)) std::abort();
      // This call must not return: it has to notice the failed write and exit with 2 by itself, or
      // EXPECT_EXIT fails.
      platform::readCommandLine("zigwurm", 2, argv);
    };
    EXPECT_EXIT(writeToAFullDisk(), testing::ExitedWithCode(2), "^zigwurm: standard output: No space left on device\n$")
        << option;
  }
}

// The option beats the file, and 100 holds when neither gives a speed: "speed = 200" yields 200
// alone and 30 together with --speed 30. The limits 10 and 400 are themselves allowed, and a value
// may follow a space or an equals sign.
TEST(CommandLine, TheGamesSpeedComesFromTheOptionOrTheFile) {
  ScratchConfig config;
  const struct {
    const char* file;  // the player's zigwurm.toml, or none
    std::vector<std::string> args;
    int speed;
  } cases[] = {
      {nullptr, {}, 100},
      {nullptr, {"--speed", "50"}, 50},
      {nullptr, {"--speed=400"}, 400},
      {nullptr, {"--speed", "10"}, 10},
      {"speed = 200\n", {}, 200},
      {"speed = 200\n", {"--speed", "30"}, 30},
      {"", {"--config", "other.toml"}, 150},
      {"speed = 200\n", {"--config", "other.toml", "--speed", "20"}, 20},
  };
  // This lies in the current folder and not in ./zigwurm, so it counts only where --config names
  // it, and the loop's remove leaves it alone.
  writeFile("other.toml", "speed = 150\n");
  for (const auto& c : cases) {
    std::filesystem::remove("zigwurm/zigwurm.toml");
    // A null pointer means no file at all, while the empty string writes a file without settings.
    if (c.file) writeFile("zigwurm/zigwurm.toml", c.file);
    const platform::CommandLine line = parse("zigwurm", c.args);
    ASSERT_TRUE(line.run) << ::testing::PrintToString(c.args) << ": " << line.text;
    EXPECT_EQ(line.run->run.speedPercent, c.speed) << ::testing::PrintToString(c.args);
  }
}

TEST(CommandLine, TheGamesKeysComeFromTheFileAndPadMappingsFromBesideIt) {
  ScratchConfig config;
  writeFile("zigwurm/zigwurm.toml", "[player3]\nup = \"Keypad 0\"\n");
  const platform::CommandLine line = parse("zigwurm", {});
  ASSERT_TRUE(line.run) << line.text;
  // The moved key is tested by using it: Keypad 0, which the file makes player 3's up, must
  // translate to scan 72.
  const auto moved = line.run->run.keys.translate(platform::usb::keypad0, {});
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->scan, 72);
  // The test makes no gamecontrollerdb.txt, so the path is passed on whether or not the file is
  // there.
  EXPECT_EQ(line.run->padMappings, (std::filesystem::current_path() / "zigwurm/gamecontrollerdb.txt").string());
}

// The sound menu is asked once in the settings or the command line, or at
// every start; the levels a game plays, and the file the editor edits.
TEST(CommandLine, TheSoundDeviceTheLevelsAndTheEditedFile) {
  ScratchConfig config;
  // --levels refuses a name that is not a folder, so the case that uses pack needs a real one.
  std::filesystem::create_directory("pack");
  const struct {
    const char* program;
    const char* file;  // the player's zigwurm.toml, or none
    std::vector<std::string> args;
    // Empty means that no device was chosen, and the run then holds -1. That must stay distinct
    // from 0, which chooses silence.
    std::optional<int16_t> sound;
    int16_t firstLevel;
    std::string levelFolder, levelFile;
  } cases[] = {
      {"zigwurm", nullptr, {}, std::nullopt, 1, "", ""},
      {"zigwurm", nullptr, {"--sound", "0"}, 0, 1, "", ""},
      {"zigwurm", "sound = 2\n", {}, 2, 1, "", ""},
      {"zigwurm", "sound = 2\n", {"--sound", "1"}, 1, 1, "", ""},
      {"zigwurm", nullptr, {"--level", "3"}, std::nullopt, 3, "", ""},
      {"zigwurm", nullptr, {"--levels", "pack", "--level=999"}, std::nullopt, 999, "pack", ""},
      {"leveledit", "sound = 2\n", {}, std::nullopt, 1, "", ""},
      {"leveledit", nullptr, {"mylevels/LEV1.DAT"}, std::nullopt, 1, "", "mylevels/LEV1.DAT"},
      {"leveledit", nullptr, {"--fullscreen", "any name"}, std::nullopt, 1, "", "any name"},
  };
  // The editor takes nothing from the settings file: with "sound = 2" the game gets device 2, but
  // leveledit still holds -1.
  for (const auto& c : cases) {
    std::filesystem::remove("zigwurm/zigwurm.toml");
    if (c.file) writeFile("zigwurm/zigwurm.toml", c.file);
    const std::string name = std::string(c.program) + " " + ::testing::PrintToString(c.args);
    const platform::CommandLine line = parse(c.program, c.args);
    ASSERT_TRUE(line.run) << name << ": " << line.text;
    EXPECT_EQ(line.run->run.soundDevice, c.sound.value_or(-1)) << name;
    EXPECT_EQ(line.run->run.firstLevel, c.firstLevel) << name;
    EXPECT_EQ(line.run->run.levelFolder, c.levelFolder) << name;
    EXPECT_EQ(line.run->run.levelFile, c.levelFile) << name;
  }
}

// The players the computer steers, from the command line or the settings.
TEST(CommandLine, ComputerPlayers) {
  // --computer wins over the file for the players it names: with player 3 easy in the file, "3,4"
  // and --skill hard make both players hard. Without --skill they play at normal.
  ScratchConfig config;
  using platform::Skill;
  const struct {
    const char* file;
    std::vector<std::string> args;
    // Indexed by the player's number less one: --computer 2,3,4 leaves entry 0 at none and sets
    // entries 1 to 3.
    std::array<Skill, 4> computer;
  } cases[] = {
      {nullptr, {}, {}},
      {nullptr, {"--computer", "2,3,4"}, {Skill::none, Skill::normal, Skill::normal, Skill::normal}},
      {nullptr, {"--computer=1", "--skill", "hard"}, {Skill::hard, Skill::none, Skill::none, Skill::none}},
      {"[player3]\ncomputer = \"easy\"\n", {}, {Skill::none, Skill::none, Skill::easy, Skill::none}},
      {"[player3]\ncomputer = \"easy\"\n", {"--computer", "3,4", "--skill", "hard"},
       {Skill::none, Skill::none, Skill::hard, Skill::hard}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove("zigwurm/zigwurm.toml");
    if (c.file) writeFile("zigwurm/zigwurm.toml", c.file);
    const platform::CommandLine line = parse("zigwurm", c.args);
    ASSERT_TRUE(line.run) << ::testing::PrintToString(c.args) << ": " << line.text;
    EXPECT_EQ(line.run->run.computerSkills, c.computer) << ::testing::PrintToString(c.args);
  }
}

// A pad's D-pad and Back would type into the editor's prompts.
TEST(CommandLine, OnlinePlay) {
  ScratchConfig config;
  const struct {
    std::vector<std::string> args;
    // Empty unless the game hosts. --host without a number gives 26163, and 65535, the highest UDP
    // port, is still accepted.
    std::optional<uint16_t> hostPort;
    // --join and --watch both fill this and joinPort; only the watch flag tells them apart. It is
    // empty when neither is given.
    std::string joinHost;
    // 26163 where the address names no port, and 0 when there is no host to connect to.
    uint16_t joinPort;
    // The default lets the rows that do not watch leave this value out.
    bool watch = false;
  } cases[] = {
      {{}, std::nullopt, "", 0},
      {{"--host"}, 26163, "", 0},
      {{"--host", "--computer", "3"}, 26163, "", 0},
      {{"--host", "4000", "--record", "a.zwr"}, 4000, "", 0},
      {{"--host=65535"}, 65535, "", 0},
      {{"--join", "192.168.1.20"}, std::nullopt, "192.168.1.20", 26163},
      {{"--join", "example.org:4000", "--computer", "1"}, std::nullopt, "example.org", 4000},
      {{"--watch", "192.168.1.20"}, std::nullopt, "192.168.1.20", 26163, true},
      {{"--watch", "example.org:4000", "--record", "seen.zwr"}, std::nullopt, "example.org", 4000, true},
  };
  for (const auto& c : cases) {
    const platform::CommandLine line = parse("zigwurm", c.args);
    ASSERT_TRUE(line.run) << ::testing::PrintToString(c.args) << ": " << line.text;
    EXPECT_EQ(line.run->hostPort, c.hostPort) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.run->joinHost, c.joinHost) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.run->joinPort, c.joinPort) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.run->watch, c.watch) << ::testing::PrintToString(c.args);
  }
}

TEST(CommandLine, PadsPlayTheGameAndAreNotOpenedByTheEditor) {
  ScratchConfig config;
  const platform::CommandLine game = parse("zigwurm", {}), editor = parse("leveledit", {});
  // Both runs are checked before either is dereferenced, and the texts show which of the two
  // failed.
  ASSERT_TRUE(game.run && editor.run) << game.text << editor.text;
  EXPECT_TRUE(game.run->pads);
  EXPECT_FALSE(editor.run->pads);
}

TEST(CommandLine, WithoutXdgConfigHomeTheFileIsInHome) {
  ScratchConfig config;
  // Copied before setenv changes HOME, since the pointer from getenv may not outlast that.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // Nothing here sets it again, because the destructor of config puts the old value back.
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", std::filesystem::current_path().c_str(), 1);
  // Unlike create_directory, this also makes the parent .config, which the scratch folder does not
  // have yet.
  std::filesystem::create_directories(".config/zigwurm");
  writeFile(".config/zigwurm/zigwurm.toml", "speed = 25\n");
  const platform::CommandLine line = parse("zigwurm", {});
  // HOME is restored before the assertion, because a failed assertion leaves the test at once and
  // later tests would see the scratch folder as home.
  setenv("HOME", home.c_str(), 1);
  ASSERT_TRUE(line.run) << line.text;
  EXPECT_EQ(line.run->run.speedPercent, 25);
}

TEST(CommandLine, OnlyTheGameHasSettings) {
  ScratchConfig config;
  writeFile("zigwurm/zigwurm.toml", "speed = 5\n");  // bad, and none of the editor's business
  const platform::CommandLine editor = parse("leveledit", {});
  EXPECT_TRUE(editor.run) << editor.text;
  // Both would be accepted by the game's option parser, as 50 is in range and the file exists, but
  // for the editor they are unknown options.
  for (const char* option : {"--speed=50", "--config=zigwurm/zigwurm.toml"})
    EXPECT_EQ(parse("leveledit", {option}).status, 2) << option;
  // The bad speed is still in the settings file, so this also shows that help is given whatever
  // that file holds.
  const std::string help = parse("zigwurm", {"--help"}).text;
  for (const char* word : {"--config FILE", "--speed PERCENT", "--record FILE", "--sound N ", "zigwurm.toml",
                           "gamecontrollerdb.txt", "F12"})
    EXPECT_NE(help.find(word), std::string::npos) << word << " in:\n" << help;
  // The option library's own notation means nothing to a player.
  for (const std::string& text : {help, parse("leveledit", {"--help"}).text})
    for (const char* notation : {"INT", "TEXT", " in ["})
      EXPECT_EQ(text.find(notation), std::string::npos) << notation << " in:\n" << text;
  EXPECT_EQ(parse("leveledit", {"--help"}).text.find("--speed"), std::string::npos);
}

TEST(CommandLine, ZigwurmRecordsAndReplays) {
  const struct {
    std::vector<std::string> args;
    // A case fills at most one of these, through the option of the same name, and the other two
    // must stay empty.
    std::string record, replay, timedemo;
    std::optional<int16_t> sound;
  } cases[] = {
      {{"--record", "a.zwr"}, "a.zwr", "", "", std::nullopt},
      {{"--record=a.zwr", "--fullscreen"}, "a.zwr", "", "", std::nullopt},
      {{"--replay", "b.zwr"}, "", "b.zwr", "", std::nullopt},
      {{"--replay", "b.zwr", "--sound", "2"}, "", "b.zwr", "", 2},
      {{"--sound=9", "--timedemo", "c.zwr"}, "", "", "c.zwr", 9},
      {{"--record", "a.zwr", "--sound", "1"}, "a.zwr", "", "", 1},
  };
  for (const auto& c : cases) {
    const std::string name = ::testing::PrintToString(c.args);
    // The test creates none of these files: parsing has only to pass their names on. A sound
    // device may be chosen along with a recording, a replay or a timedemo.
    const platform::CommandLine line = parse("zigwurm", c.args);
    ASSERT_TRUE(line.run) << name << ": " << line.text;
    EXPECT_EQ(line.run->record, c.record) << name;
    EXPECT_EQ(line.run->replay, c.replay) << name;
    EXPECT_EQ(line.run->timedemo, c.timedemo) << name;
    EXPECT_EQ(line.run->run.soundDevice, c.sound.value_or(-1)) << name;
  }
}

// --scores prints the table kept in the player's data folder and ends, a bad
// settings file or not, as --help does; a damaged table is named on stderr.
TEST(CommandLine, ScoresPrintsTheTableKept) {
  ScratchConfig config;
  ScopedEnvironment environment;
  // The data folder and the configuration folder now share ./zigwurm, which is why the table is
  // found at zigwurm/scores beside zigwurm.toml.
  environment.set("XDG_DATA_HOME", std::filesystem::current_path().string());
  // 1 is below the lowest speed of 10, so starting the game would end with status 2, but --scores
  // must not care.
  writeFile("zigwurm/zigwurm.toml", "speed = 1\n");
  const platform::HighScores kept = {{4520, 100, 6, std::chrono::year(2026) / 12 / 18, "Anna"}};
  const std::string damaged = "zigwurm scores 1\n4520 100 6 2026-12-18 Ann";
  const struct {
    std::optional<std::string> file;  // zigwurm/scores
    std::string text, problem;
  } cases[] = {
      {std::nullopt, "No scores kept yet.\n", ""},
      {platform::highScoresText(kept), platform::highScoresListing(kept), ""},
      {damaged, "No scores kept yet.\n",
       "zigwurm: " + platform::highScoresPath() + ": line 2: cut short: the last line has no end; set aside as "
       "scores.damaged-[0-9]{4}-[0-9]{2}-[0-9]{2}, and a new table begins\n"},
  };
  for (const auto& c : cases) {
    // Without this the first case, which expects no table, could find one, and no case may inherit
    // the table of another.
    std::filesystem::remove("zigwurm/scores");
    if (c.file) writeFile("zigwurm/scores", *c.file);
    const platform::CommandLine line = parse("zigwurm", {"--scores"});
    EXPECT_FALSE(line.run);
    // Even a damaged table leaves the status at 0; it is reported in problem, apart from the text.
    EXPECT_EQ(line.status, 0);
    EXPECT_EQ(line.text, c.text);
    // An empty pattern matches only an empty string, so the first two cases must report no problem
    // at all.
    EXPECT_TRUE(std::regex_match(line.problem, std::regex(c.problem))) << line.problem;
  }
  // The same once more through readCommandLine, which takes main's arguments and ends the process
  // itself, where parse only returns what there is to say.
  std::string program = "zigwurm", option = "--scores";
  char* argv[] = {program.data(), option.data()};
  // Written again because the last case of the loop expects its damaged table to have been set
  // aside.
  writeFile("zigwurm/scores", damaged);
  // EXPECT_EXIT compares the pattern with stderr only. The problem must be the one line there, and
  // the status still 0.
  EXPECT_EXIT(platform::readCommandLine("zigwurm", 2, argv), testing::ExitedWithCode(0),
              "^zigwurm: [^\n]*/zigwurm/scores: line 2: cut short[^\n]*\n$");
  // The option belongs to the game alone, so the editor treats it as a usage error.
  EXPECT_EQ(parse("leveledit", {"--scores"}).status, 2);
}

}  // namespace
