/*
 * Checks how the setup choices are written as text, read back, brought into order and kept in a
 * file. The text tests pass strings straight between setupChoicesText and parseSetupChoices; the
 * file tests go through saveSetupChoices and loadSetupChoices in a scratch directory. Reading
 * reports a problem as a string that is empty on success, and the choices that come with a problem
 * are the defaults. Saving answers in the same way, and a save that fails has to leave the
 * folder's contents as they were.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "bad_files.h"
#include "environment.h"
#include "folder_contents.h"
#include "level_files.h"
#include "setup/setup_choices.h"

namespace {

using platform::PlayMode;
using platform::Seat;
using platform::SetupChoices;
using platform::Skill;

// A relative path, so it depends on the current directory: a test that saves or loads a file makes
// its ScratchDirectory first.
const std::string path = "zigwurm/setup";

// Gives the defaults with one change made to them. The parameter is a plain function pointer, so
// the lambdas passed here cannot capture anything.
SetupChoices with(void (*change)(SetupChoices&)) {
  SetupChoices choices;
  change(choices);
  return choices;
}

// Every field away from its default, most at an edge.
const SetupChoices varied = with([](SetupChoices& c) {
  // Only a computer's line names a skill in the file, so the person and the pad are given none
  // here.
  c.players = {{{Seat::pad}, {Seat::computer, Skill::hard}, {Seat::computer, Skill::easy}, {Seat::person}}};
  // The highest speed the reader takes, as 9 below is the highest music device.
  c.speedPercent = 400;
  // The folder has a space, an apostrophe and a letter of two UTF-8 bytes: a levels line runs to
  // its end and is neither split at spaces nor held to ASCII, unlike the address to join.
  c.levelFolder = "/home/anna/My Levels/J\xc3\xbcrgen's";
  c.musicDevice = 9;
  c.mode = PlayMode::join;
  c.joinAddress = "worms.example.org:7777";
});

// The defaults' file with the line of `key` in its place (line 2 player1, 3 to
// 5 the other players, 6 speed, 7 levels, 8 music, 9 mode, 10 join) as `line`.
std::string defaultsWith(const std::string& key, const std::string& line) {
  // The newline in front of the key makes it match at the start of a line only. The key must begin
  // one of the defaults' lines after the first: if it is not found, npos + 1 is 0 and the header
  // would be replaced instead. The line's own newline stays, so an empty `line` leaves an empty
  // line and the numbers of the later lines do not shift.
  std::string text = platform::setupChoicesText({});
  const size_t start = text.find("\n" + key) + 1;
  return text.replace(start, text.find('\n', start) - start, line);
}

// The text is spelled out in full, since a round trip alone would not notice a writer and a reader
// that changed together and could no longer read the files players already have.
TEST(SetupChoices, TheFileHoldsEveryChoiceALine) {
  EXPECT_EQ(platform::setupChoicesText({}),
            "zigwurm setup 1\n"
            "player1 person\n"
            "player2 computer normal\n"
            "player3 nobody\n"
            "player4 nobody\n"
            "speed 100\n"
            "levels\n"
            "music 1\n"
            "mode local\n"
            "join\n");
  EXPECT_EQ(platform::setupChoicesText(varied),
            "zigwurm setup 1\n"
            "player1 pad\n"
            "player2 computer hard\n"
            "player3 computer easy\n"
            "player4 person\n"
            "speed 400\n"
            "levels /home/anna/My Levels/J\xc3\xbcrgen's\n"
            "music 9\n"
            "mode join\n"
            "join worms.example.org:7777\n");
}

TEST(SetupChoices, ChoicesReadBackAsTheyWereWritten) {
  const SetupChoices edges[] = {
      {},
      varied,
      with([](SetupChoices& c) {
        c.players = {};
        c.speedPercent = 10;
        // The slash counts towards the length, so this path is exactly as long as a folder may be;
        // the damaged cases below have one character more.
        c.levelFolder = "/" + std::string(platform::longestLevelFolder - 1, 'a');
        c.musicDevice = 0;
        c.mode = PlayMode::host;
        // The longest address there may be, made of the last printable ASCII character.
        c.joinAddress = std::string(platform::longestJoinAddress, '~');
      }),
      // What was typed to join is kept whatever the mode, spaces too.
      with([](SetupChoices& c) { c.joinAddress = " my host "; }),
  };
  for (const SetupChoices& choices : edges) {
    const std::string text = platform::setupChoicesText(choices);
    const platform::SetupChoicesRead read = platform::parseSetupChoices(text);
    EXPECT_EQ(read.problem, "") << text;
    EXPECT_TRUE(read.choices == choices) << text;
  }
}

// The header still comes first; the settings after it are in reverse order, with comment lines
// between them.
TEST(SetupChoices, AFileMayOrderItsLinesAndHoldComments) {
  const platform::SetupChoicesRead read = platform::parseSetupChoices(
      "zigwurm setup 1\n# mine\njoin worms.example.org:7777\nmode join\nmusic 9\n"
      "levels /home/anna/My Levels/J\xc3\xbcrgen's\n#\nspeed 400\nplayer4 person\nplayer3 computer easy\n"
      "player2 computer hard\nplayer1 pad\n");
  EXPECT_EQ(read.problem, "");
  EXPECT_TRUE(read.choices == varied);
  // A levels line with its space but no folder names the game's own.
  EXPECT_EQ(platform::parseSetupChoices(defaultsWith("levels", "levels ")).problem, "");
}

// The count is the place of the last seat that is not nobody, gaps included: with only player 4 at
// a pad it is 4. Normalising then turns each nobody before that seat into a person and leaves
// those after it alone.
TEST(SetupChoices, ThePlayersThatPlayAreOneToTheLastThatIsNotNobody) {
  constexpr Seat person = Seat::person, pad = Seat::pad, computer = Seat::computer, nobody = Seat::nobody;
  const struct {
    std::array<Seat, 4> seats;
    int16_t count;
    std::array<Seat, 4> normalised;
  } cases[] = {
      {{person, computer, nobody, nobody}, 2, {person, computer, nobody, nobody}},
      {{nobody, nobody, nobody, nobody}, 0, {nobody, nobody, nobody, nobody}},
      {{person, nobody, nobody, nobody}, 1, {person, nobody, nobody, nobody}},
      {{nobody, nobody, nobody, pad}, 4, {person, person, person, pad}},
      {{pad, nobody, computer, nobody}, 3, {pad, person, computer, nobody}},
  };
  for (const auto& c : cases) {
    SetupChoices choices;
    for (size_t p = 0; p < 4; ++p) choices.players[p] = {c.seats[p]};
    EXPECT_EQ(platform::playerCount(choices), c.count) << testing::PrintToString(c.seats);
    // The file's reader keeps to the same rule as the screen.
    const SetupChoices read = platform::parseSetupChoices(platform::setupChoicesText(choices)).choices;
    // The text was made before this call and so still holds the gaps. That way `read` shows that
    // the reader fills them itself.
    platform::normalise(choices);
    for (size_t p = 0; p < 4; ++p) {
      EXPECT_EQ(choices.players[p].seat, c.normalised[p]) << testing::PrintToString(c.seats) << " player " << p + 1;
      EXPECT_EQ(read.players[p].seat, c.normalised[p]) << testing::PrintToString(c.seats) << " player " << p + 1;
    }
  }
}

TEST(SetupChoices, ADamagedFileIsTheDefaultsAndOneLineNamingTheLineAndTheFault) {
  // This text ends in "join" and a newline, so taking three characters off leaves "jo" as a tenth
  // line without an end.
  const std::string defaults = platform::setupChoicesText({});
  // Begins with a space because the cases put the line number and the player's name in front of
  // it.
  const std::string seatFault = " is person, pad, computer easy, computer normal, computer hard or nobody";
  const std::string unknown =
      "not a setting of the setup: player1 to player4, speed, levels, music, mode and join";
  const std::string speedFault = "line 6: the speed is not a whole number of per cent from 10 to 400";
  const std::string musicFault = "line 8: the music device is not a whole number from 0 (silent) to 9";
  const std::string joinFault = "line 10: the address to join is not at most 100 printable ASCII characters";
  // The levels case with a zero byte gives its length, 11, because a string made from the bare
  // literal would stop at that byte and lose the control character under test.
  const struct {
    std::string text, problem;
  } cases[] = {
      {"", "line 1: not a zigwurm setup file"},
      {"zigwurm scores 1\n", "line 1: not a zigwurm setup file"},
      {"zigwurm setup 2\n", "line 1: a setup file of another version, which this zigwurm does not read"},
      // Cut short within a line, and between two.
      {defaults.substr(0, defaults.size() - 3), "line 10: cut short: the last line has no end"},
      {defaults.substr(0, defaults.find("levels")), "line 7: cut short: there is no levels line"},
      {"zigwurm setup 1\n", "line 2: cut short: there is no player1 line"},
      {defaults + "colour red\n", "line 11: " + unknown},
      {defaultsWith("speed", "Speed 100"), "line 6: " + unknown},
      {defaultsWith("speed", ""), "line 6: " + unknown},
      {defaultsWith("player4", "player5 person"), "line 5: " + unknown},
      {defaults + "speed 100\n", "line 11: a second speed line"},
      {defaultsWith("player3", "player2 nobody"), "line 4: a second player2 line"},
      {defaultsWith("player1", "player1 computer"), "line 2: player1" + seatFault},
      {defaultsWith("player1", "player1 computer expert"), "line 2: player1" + seatFault},
      {defaultsWith("player2", "player2 computer  hard"), "line 3: player2" + seatFault},
      {defaultsWith("player2", "player2 Person"), "line 3: player2" + seatFault},
      {defaultsWith("player4", "player4 nobody "), "line 5: player4" + seatFault},
      {defaultsWith("speed", "speed fast"), speedFault},
      {defaultsWith("speed", "speed"), speedFault},
      {defaultsWith("speed", "speed  100"), speedFault},
      {defaultsWith("speed", "speed +100"), speedFault},
      {defaultsWith("speed", "speed 1e2"), speedFault},
      {defaultsWith("speed", "speed 9"), speedFault},
      {defaultsWith("speed", "speed 401"), speedFault},
      {defaultsWith("speed", "speed 99999999999999999999"), speedFault},
      {defaultsWith("speed", "speed 100\r"), speedFault},
      {defaultsWith("music", "music -0"), musicFault},
      {defaultsWith("music", "music -1"), musicFault},
      {defaultsWith("music", "music 10"), musicFault},
      {defaultsWith("mode", "mode online"), "line 9: the mode is not local, host or join"},
      {defaultsWith("mode", "mode"), "line 9: the mode is not local, host or join"},
      {defaultsWith("levels", "levels levels"), "line 7: the levels folder is not an absolute path"},
      {defaultsWith("levels", "levels ~/levels"), "line 7: the levels folder is not an absolute path"},
      {defaultsWith("levels", "levels  /levels"), "line 7: the levels folder is not an absolute path"},
      {defaultsWith("levels", "levels /my\tlevels"), "line 7: the levels folder holds a control character"},
      {defaultsWith("levels", "levels /levels\x7f"), "line 7: the levels folder holds a control character"},
      {defaultsWith("levels", std::string("levels /a\0b", 11)), "line 7: the levels folder holds a control character"},
      {defaultsWith("levels", "levels /" + std::string(platform::longestLevelFolder, 'a')),
       "line 7: the levels folder is longer than a path may be"},
      {defaultsWith("join", "join " + std::string(platform::longestJoinAddress + 1, 'a')), joinFault},
      {defaultsWith("join", "join h\xc3\xb6st"), joinFault},
      {defaultsWith("join", "join host\t7777"), joinFault},
  };
  for (const auto& c : cases) {
    const platform::SetupChoicesRead read = platform::parseSetupChoices(c.text);
    EXPECT_EQ(read.problem, c.problem) << testing::PrintToString(c.text);
    // A problem never comes with half-read choices: the caller gets the defaults and can go on
    // with them.
    EXPECT_TRUE(read.choices == SetupChoices{}) << testing::PrintToString(c.text);
  }
}

// A missing file is no fault, as there is none before the first save. The same holds for an empty
// path and for a folder that does not exist.
TEST(SetupFile, AFileThatIsNotThereGivesTheDefaults) {
  ScratchDirectory dir;
  for (const std::string& missing : {path, std::string(), std::string("no/such/folder/setup")}) {
    const platform::SetupChoicesRead read = platform::loadSetupChoices(missing);
    EXPECT_EQ(read.problem, "") << missing;
    EXPECT_TRUE(read.choices == SetupChoices{}) << missing;
  }
  // Loading must not create the file or its folder.
  EXPECT_EQ(folderContents(), (std::map<std::string, std::string>{}));
}

TEST(SetupFile, ChoicesSavedAreTheChoicesLoaded) {
  ScratchDirectory dir;
  // The folders are made, the player's own.
  ASSERT_EQ(platform::saveSetupChoices(path, varied), "");
  const platform::SetupChoicesRead read = platform::loadSetupChoices(path);
  EXPECT_EQ(read.problem, "");
  EXPECT_TRUE(read.choices == varied);
  // The permissions are compared whole: the owner may do everything, and group and others nothing.
  EXPECT_EQ(std::filesystem::status("zigwurm").permissions(), std::filesystem::perms::owner_all);
  // A save replaces the file and leaves nothing beside it.
  ASSERT_EQ(platform::saveSetupChoices(path, {}), "");
  // The whole folder is compared, so a temporary file left behind by the save would show as an
  // extra entry.
  EXPECT_EQ(folderContents(), (std::map<std::string, std::string>{{"zigwurm", "a folder"},
                                                                  {"zigwurm/setup", platform::setupChoicesText({})}}));
}

// A damaged file is only named: the defaults lose nothing, and the next save
// takes its place where it can.
TEST(SetupFile, ADamagedFileGivesTheDefaultsAndIsLeftForTheNextSave) {
  // Only the music line is wrong here, and still the load has to give the defaults for everything.
  const std::string badField = defaultsWith("music", "music loud");
  // `problem` is what the load reports after the path, and `save` is the answer of the save that
  // follows, empty where it succeeds. The huge file is refused for its size, not for its first
  // line, which is no header either. Opening a FIFO to read normally waits for a writer, so a load
  // that did not look at the kind of file first could hang here. A folder is the one thing in the
  // table that a save cannot replace.
  const struct {
    const char* what;
    void (*make)(const std::string& text);
    std::string text, problem, save;
  } cases[] = {
      {"a bad field", [](const std::string& text) { writeFile(path, text); }, badField,
       "line 8: the music device is not a whole number from 0 (silent) to 9", ""},
      {"cut short", [](const std::string& text) { writeFile(path, text); }, "zigwurm setup 1\nplay",
       "line 2: cut short: the last line has no end", ""},
      {"huge", [](const std::string&) { badFiles::writeRepeated(path, "#\n", platform::largestSetupFile + 1); }, "",
       "larger than 8192 bytes", ""},
      {"a FIFO", [](const std::string&) { badFiles::makeFifo(path); }, "", "not a plain file", ""},
      {"a folder", [](const std::string&) { badFiles::makeDirectory(path); }, "", "not a plain file",
       path + ": the setup cannot be saved (Is a directory); the file stays as it was"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    // The bad file is put there directly and not by a save, so its folder has to be made first.
    std::filesystem::create_directory("zigwurm");
    c.make(c.text);
    // Taken after the bad file is made and before the load, so that it shows whether the load
    // moved, deleted or rewrote anything.
    const auto before = folderContents();
    const platform::SetupChoicesRead read = platform::loadSetupChoices(path);
    EXPECT_EQ(read.problem, path + ": " + c.problem) << c.what;
    EXPECT_TRUE(read.choices == SetupChoices{}) << c.what;
    EXPECT_EQ(folderContents(), before) << c.what;
    EXPECT_EQ(platform::saveSetupChoices(path, varied), c.save) << c.what;
    // After a save that worked the file must load as the new choices; after one that failed the
    // folder must be as it was before the load.
    if (c.save.empty()) EXPECT_TRUE(platform::loadSetupChoices(path).choices == varied) << c.what;
    else EXPECT_EQ(folderContents(), before) << c.what;
  }
}

// What the folder held before a save that failed, it holds after.
class FailedSetupSave : public testing::Test {
 protected:
  // The fixture's members are built before SetUp runs, so this save already goes into the scratch
  // directory. Its choices are not the defaults, so an old file that got overwritten with defaults
  // would be noticed.
  void SetUp() override { ASSERT_EQ(platform::saveSetupChoices(path, varied), ""); }

  // The reason is the part in brackets: the system's error, or the fault that the reader would
  // report for the same choice, without a line number.
  void expectTheSaveFails(const SetupChoices& choices, const std::string& why) {
    const auto before = folderContents();
    EXPECT_EQ(platform::saveSetupChoices(path, choices),
              path + ": the setup cannot be saved (" + why + "); the file stays as it was");
    EXPECT_EQ(folderContents(), before);
  }

  ScratchDirectory dir;
};

// The scratch directory is opened to all so that another user can reach the folder inside it. That
// folder may be read but takes no new entries until its mode is set back at the end, which it
// needs before its file can be deleted.
TEST_F(FailedSetupSave, AReadOnlyFolderKeepsTheOldFile) {
  ::chmod(".", 0755);
  ::chmod("zigwurm", 0555);
  const auto before = folderContents();
  // Root writes in read-only folders: the save is tried as nobody.
  const auto save = [] {
    // EXPECT_EXIT runs this in a child process, so the change of user ends with the child and the
    // later steps keep their rights.
    badFiles::becomeNobody();
    // The child can hand back no string, so it prints the answer to stderr, where EXPECT_EXIT
    // matches it.
    std::fprintf(stderr, "%s\n", platform::saveSetupChoices(path, {}).c_str());
    std::exit(0);
  };
  // The message is matched as a regular expression: the brackets are escaped because they would
  // otherwise form a group.
  EXPECT_EXIT(save(), testing::ExitedWithCode(0),
              "^" + path + ": the setup cannot be saved \\(Permission denied\\); the file stays as it was\n$");
  // The child worked on the same files as this process, so a change it made would be seen here.
  EXPECT_EQ(folderContents(), before);
  ::chmod("zigwurm", 0700);
}

// The choices come from the setup screen; one that the file cannot hold is
// refused rather than written to be refused at the next start.
TEST_F(FailedSetupSave, ChoicesTheFileCannotHoldKeepTheOldFile) {
  // A computer with no skill has no wording in the file, which knows only easy, normal and hard.
  const struct {
    SetupChoices choices;
    std::string why;
  } cases[] = {
      {with([](SetupChoices& c) { c.speedPercent = 5; }), "the speed is not a whole number of per cent from 10 to 400"},
      {with([](SetupChoices& c) { c.levelFolder = "levels"; }), "the levels folder is not an absolute path"},
      {with([](SetupChoices& c) { c.players[2] = {Seat::computer, Skill::none}; }),
       "player3 is person, pad, computer easy, computer normal, computer hard or nobody"},
      // Either would begin a line of its own, which reads as another choice
      // or as a comment.
      {with([](SetupChoices& c) { c.joinAddress = "host\nspeed 400"; }),
       "the address to join is not at most 100 printable ASCII characters"},
      {with([](SetupChoices& c) { c.levelFolder = "/levels\n# mine"; }), "the levels folder holds a control character"},
  };
  // Every refused save leaves the old file in place, so the one file saved in SetUp serves all the
  // cases in turn.
  for (const auto& c : cases) expectTheSaveFails(c.choices, c.why);
}

// An absolute XDG_STATE_HOME wins over HOME, and an empty or relative one counts as unset. With
// neither usable the path is empty. A slash at the end is not doubled: "/state/" gives
// "/state/zigwurm/setup".
TEST(SetupFile, ItsPathIsInThePlayersStateFolder) {
  const struct {
    std::optional<std::string> home, stateHome;
    std::string path;
  } cases[] = {
      {"/home/anna", std::nullopt, "/home/anna/.local/state/zigwurm/setup"},
      {"/home/anna", "", "/home/anna/.local/state/zigwurm/setup"},
      // The XDG rules take a relative path as none.
      {"/home/anna", "state", "/home/anna/.local/state/zigwurm/setup"},
      {"/home/anna", "/state/", "/state/zigwurm/setup"},
      {std::nullopt, "/state", "/state/zigwurm/setup"},
      {"home/anna", std::nullopt, ""},
      {std::nullopt, "state", ""},
  };
  for (const auto& c : cases) {
    // Made anew for each case, since a variable left from the case before would change the result;
    // std::nullopt stands for one that is unset.
    ScopedEnvironment environment;
    environment.set("HOME", c.home);
    environment.set("XDG_STATE_HOME", c.stateHome);
    EXPECT_EQ(platform::setupChoicesPath(), c.path)
        << "HOME " << c.home.value_or("unset") << ", XDG_STATE_HOME " << c.stateHome.value_or("unset");
  }
  // An empty path is what setupChoicesPath gives when there is no folder to use. Loading from it
  // passes without a word, but saving has to say why the choices are not kept.
  EXPECT_EQ(platform::saveSetupChoices("", {}),
            "the setup cannot be saved: neither XDG_STATE_HOME nor HOME is an absolute path");
}

}  // namespace
