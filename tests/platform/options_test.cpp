/*
 * Checks what parseCommandLine makes of the arguments of zigwurm and leveledit. The result holds
 * either options to run with and an empty text, or no options but an exit status and the text to
 * print: 0 for help and version, 2 for a usage error. One helper builds the arguments; accepted
 * options are then compared field by field, and most refusals by matching their whole text.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "options.h"

namespace {

using platform::parseCommandLine;

// The program's path goes in front as argv[0], while messages are expected to begin with the bare
// name. The arguments are taken by value because argv needs writable characters, and the insertion
// must come before the pointers are taken, as it moves the strings.
platform::CommandLine parse(const std::string& program, std::vector<std::string> args) {
  args.insert(args.begin(), "/somewhere/bin/" + program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return parseCommandLine(program, argv);
}

struct RunCase {
  std::vector<std::string> args;
  bool fullscreen;
};

TEST(CommandLine, OptionsToRunWith) {
  const RunCase cases[] = {
      {{}, false},
      {{"--fullscreen"}, true},
      {{"--fullscreen", "--fullscreen"}, true},
  };
  for (const char* program : {"zigwurm", "leveledit"}) {
    for (const RunCase& c : cases) {
      const std::string name = std::string(program) + " " + ::testing::PrintToString(c.args);
      const platform::CommandLine line = parse(program, c.args);
      // Ends the test on failure, since the next line reads through run.
      ASSERT_TRUE(line.run) << name << ": " << line.text;
      EXPECT_EQ(line.run->fullscreen, c.fullscreen) << name;
      EXPECT_EQ(line.text, "") << name;
    }
  }
}

// Also serves the replay options further down, where the name is written out and nothing is
// replaced.
struct EndCase {
  std::vector<std::string> args;
  int status;
  std::string pattern;  // the whole text, as a regular expression; PROGRAM stands for the name
};

TEST(CommandLine, HelpVersionAndUsageErrorsEndAtOnce) {
  const std::string hint = " \\(try 'PROGRAM --help'\\)\n";
  // The pattern [^]* runs across line breaks, while an error's pattern excludes them and so holds
  // it to one line. A shortened --full is refused, not completed to --fullscreen, and --help wins
  // over an option before it.
  const EndCase cases[] = {
      {{"--help"}, 0, "[^\n]+\nUsage: PROGRAM \\[OPTIONS\\]\n[^]*--fullscreen[^]*PROGRAM\\(6\\)[^]*"},
      {{"-h"}, 0, "[^\n]+\nUsage: PROGRAM [^]*"},
      {{"--fullscreen", "--help"}, 0, "[^\n]+\nUsage: PROGRAM [^]*"},
      {{"--version"}, 0, "PROGRAM [0-9]+\\.[0-9]+\\.[0-9]+\n"},
      {{"--bogus"}, 2, "PROGRAM: [^\n]*--bogus" + hint},
      {{"-x"}, 2, "PROGRAM: [^\n]*-x" + hint},
      {{"--full"}, 2, "PROGRAM: [^\n]*--full" + hint},
      {{"LEV3.DAT"}, 2, "PROGRAM: [^\n]*LEV3.DAT" + hint},
      {{"--fullscreen=no"}, 2, "PROGRAM: [^\n]*fullscreen[^\n]*" + hint},
      {{"--version=2"}, 2, "PROGRAM: [^\n]*version[^\n]*" + hint},
      {{"--help=2"}, 2, "PROGRAM: [^\n]*help[^\n]*" + hint},
  };
  for (const std::string program : {"zigwurm", "leveledit"}) {
    for (const EndCase& c : cases) {
      const std::string name = program + " " + ::testing::PrintToString(c.args);
      const platform::CommandLine line = parse(program, c.args);
      EXPECT_FALSE(line.run) << name;
      EXPECT_EQ(line.status, c.status) << name;
      // With zigwurm under test, PROGRAM\(6\) becomes zigwurm\(6\) and matches zigwurm(6).
      const std::string pattern = std::regex_replace(c.pattern, std::regex("PROGRAM"), program);
      EXPECT_TRUE(std::regex_match(line.text, std::regex(pattern))) << name << " wrote:\n" << line.text;
    }
  }
}

TEST(CommandLine, ZigwurmRecordsAndReplays) {
  // A value may be the next argument or follow an equals sign. Each row sets just one of the three
  // file names, and sound stays 0 when not given.
  const struct {
    std::vector<std::string> args;
    std::string record, replay, timedemo;
    int16_t sound;
  } cases[] = {
      {{"--record", "a.zwr"}, "a.zwr", "", "", 0},
      {{"--record=a.zwr", "--fullscreen"}, "a.zwr", "", "", 0},
      {{"--replay", "b.zwr"}, "", "b.zwr", "", 0},
      {{"--replay", "b.zwr", "--sound", "2"}, "", "b.zwr", "", 2},
      {{"--sound=9", "--timedemo", "c.zwr"}, "", "", "c.zwr", 9},
  };
  for (const auto& c : cases) {
    const std::string name = ::testing::PrintToString(c.args);
    const platform::CommandLine line = parse("zigwurm", c.args);
    ASSERT_TRUE(line.run) << name << ": " << line.text;
    EXPECT_EQ(line.run->record, c.record) << name;
    EXPECT_EQ(line.run->replay, c.replay) << name;
    EXPECT_EQ(line.run->timedemo, c.timedemo) << name;
    EXPECT_EQ(line.run->sound, c.sound) << name;
  }
}

TEST(CommandLine, ReplayOptionsThatDoNotGoTogetherAreUsageErrors) {
  const std::string hint = " \\(try 'zigwurm --help'\\)\n";
  // The highest sound accepted above is 9, so 10 is the first number past it. A sound alone or
  // with --record is refused even though 1 is a valid number, because only a playback can use it.
  const EndCase cases[] = {
      {{"--record"}, 2, "zigwurm: [^\n]*--record[^\n]*" + hint},
      {{"--record", "a", "--replay", "b"}, 2, "zigwurm: only one of --record, --replay and --timedemo" + hint},
      {{"--timedemo", "a", "--replay", "b"}, 2, "zigwurm: only one of --record, --replay and --timedemo" + hint},
      {{"--sound", "1"}, 2, "zigwurm: --sound: only with --replay or --timedemo" + hint},
      {{"--record", "a", "--sound", "1"}, 2, "zigwurm: --sound: only with --replay or --timedemo" + hint},
      {{"--replay", "a", "--sound", "10"}, 2, "zigwurm: [^\n]*--sound[^\n]*" + hint},
      {{"--replay", "a", "--sound", "x"}, 2, "zigwurm: [^\n]*--sound[^\n]*" + hint},
  };
  for (const EndCase& c : cases) {
    const std::string name = ::testing::PrintToString(c.args);
    const platform::CommandLine line = parse("zigwurm", c.args);
    EXPECT_FALSE(line.run) << name;
    EXPECT_EQ(line.status, c.status) << name;
    EXPECT_TRUE(std::regex_match(line.text, std::regex(c.pattern))) << name << " wrote:\n" << line.text;
  }
  // The editor records nothing.
  EXPECT_EQ(parse("leveledit", {"--record", "a.zwr"}).status, 2);
}

}  // namespace
