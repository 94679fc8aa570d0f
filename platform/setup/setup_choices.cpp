/*
 * Turns the setup choices into a short text file, one setting to a line, and back. settings() is
 * the one list of keys and their order: the writer prints it, and the reader takes from it which
 * keys are known and which are missing. readSetting holds the rules for each value and serves both
 * ways, since saving first runs the choices through it and refuses what loading would refuse.
 * Reading is all or nothing: one faulty line gives the defaults and a problem, not a mixture.
 */
#include "setup/setup_choices.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "data_files.h"
#include "run/kept_file.h"
#include "settings/config_file.h"

namespace platform {
namespace {

constexpr std::string_view kind = "setup";
constexpr int version = 1;

// By Seat and by PlayMode.
constexpr std::string_view seatNames[] = {"person", "pad", "computer", "nobody"};
// The order must be that of PlayMode, because a name's place here is cast to the enum and back.
constexpr std::string_view modeNames[] = {"local", "host", "join"};

std::string playerKey(size_t player) { return "player" + std::to_string(player + 1); }

// A skill is written for the computer alone, as in "computer easy"; for the other seats it is
// dropped and reads back as normal.
std::string seatText(PlayerChoice choice) {
  const std::string seat(seatNames[size_t(choice.seat)]);
  return choice.seat == Seat::computer ? seat + " " + std::string(skillName(choice.skill)) : seat;
}

// Each line of the file but the first, in the order written: its key, then
// its value.
std::vector<std::pair<std::string, std::string>> settings(const SetupChoices& choices) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (size_t p = 0; p < choices.players.size(); ++p) lines.emplace_back(playerKey(p), seatText(choices.players[p]));
  lines.emplace_back("speed", std::to_string(choices.speedPercent));
  lines.emplace_back("levels", choices.levelFolder);
  lines.emplace_back("music", std::to_string(choices.musicDevice));
  lines.emplace_back("mode", modeNames[size_t(choices.mode)]);
  lines.emplace_back("join", choices.joinAddress);
  return lines;
}

// Nothing when the value names no seat. "computer" needs its skill: "computer hard" gives the
// computer at hard, while "computer" alone is refused.
std::optional<PlayerChoice> playerChoiceOf(std::string_view value) {
  for (const Seat seat : {Seat::person, Seat::pad, Seat::nobody})
    if (value == seatNames[size_t(seat)]) return PlayerChoice{seat};
  const std::string_view computer = "computer ";
  if (!value.starts_with(computer)) return std::nullopt;
  if (const auto skill = skillNamed(value.substr(computer.size()))) return PlayerChoice{Seat::computer, *skill};
  return std::nullopt;
}

// The fault of a levels folder, or nothing when it can be kept. An empty one passes, as it stands
// for the game's own levels; whether the folder exists is not asked here.
std::optional<std::string> levelFolderFault(std::string_view folder) {
  if (folder.empty()) return std::nullopt;
  if (folder.front() != '/') return "the levels folder is not an absolute path";
  // The cast keeps bytes from 128 up, as in UTF-8 names, from counting as control characters where
  // char is signed.
  const auto control = [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; };
  if (std::any_of(folder.begin(), folder.end(), control)) return "the levels folder holds a control character";
  if (folder.size() > longestLevelFolder) return "the levels folder is longer than a path may be";
  return std::nullopt;
}

// A line's fault, or nothing and its choice in `choices`.
std::optional<std::string> readSetting(std::string_view key, std::string_view value, SetupChoices& choices) {
  for (size_t p = 0; p < choices.players.size(); ++p) {
    if (key != playerKey(p)) continue;
    const auto choice = playerChoiceOf(value);
    if (!choice) return std::string(key) + " is person, pad, computer easy, computer normal, computer hard or nobody";
    choices.players[p] = *choice;
    return std::nullopt;
  }
  // The last branch takes whatever key is left, so callers must pass only keys that settings()
  // gives. A new setting needs a branch of its own before it.
  if (key == "speed") {
    const auto speed = wholeNumber(value, slowestSpeed, fastestSpeed);
    if (!speed) return "the speed is not a whole number of per cent from 10 to 400";
    choices.speedPercent = *speed;
  } else if (key == "levels") {
    if (const auto fault = levelFolderFault(value)) return fault;
    choices.levelFolder = value;
  } else if (key == "music") {
    const auto device = wholeNumber(value, 0, 9);
    if (!device) return "the music device is not a whole number from 0 (silent) to 9";
    choices.musicDevice = *device;
  } else if (key == "mode") {
    const auto mode = std::find(std::begin(modeNames), std::end(modeNames), value);
    if (mode == std::end(modeNames)) return "the mode is not local, host or join";
    // The place in the list is the mode's value: "host" is at 1, which is PlayMode::host.
    choices.mode = PlayMode(mode - std::begin(modeNames));
  } else {  // join
    if (value.size() > longestJoinAddress || !std::all_of(value.begin(), value.end(), printable))
      return "the address to join is not at most 100 printable ASCII characters";
    choices.joinAddress = value;
  }
  return std::nullopt;
}

// The first choice that the file cannot hold, in its line's words.
std::optional<std::string> unwritable(const SetupChoices& choices) {
  // Only the faults matter here; what is read goes into a scratch copy that is thrown away.
  SetupChoices written;
  for (const auto& [key, value] : settings(choices))
    if (auto fault = readSetting(key, value, written)) return fault;
  return std::nullopt;
}

}  // namespace

// Searches from the back for the last player who is not nobody. With person, nobody, computer,
// nobody it stops at the third, and the distance to rend is 3; if all are nobody it reaches rend
// and gives 0.
int16_t playerCount(const SetupChoices& choices) {
  const auto last = std::find_if(choices.players.rbegin(), choices.players.rend(),
                                 [](PlayerChoice choice) { return choice.seat != Seat::nobody; });
  return int16_t(choices.players.rend() - last);
}

void normalise(SetupChoices& choices) {
  const int16_t count = playerCount(choices);
  // The count is taken before any seat changes. Nobody, nobody, pad, nobody has a count of 3, so
  // players 1 and 2 become persons and player 4 stays nobody.
  for (int16_t p = 0; p < count; ++p)
    if (choices.players[size_t(p)].seat == Seat::nobody) choices.players[size_t(p)] = {Seat::person};
}

SetupChoicesRead parseSetupChoices(std::string_view text) {
  SetupChoices choices;
  std::vector<std::string> keys, seen;
  // The keys do not depend on the values, so those of the default choices will do.
  for (const auto& [key, value] : settings(choices)) keys.push_back(key);
  const auto readLine = [&](std::string_view line) -> std::optional<std::string> {
    const size_t space = line.find(' ');
    const std::string key(line.substr(0, space));
    // A line without a space has an empty value, which is how an empty folder or address is
    // written.
    const std::string_view value = space == std::string_view::npos ? "" : line.substr(space + 1);
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
      return "not a setting of the setup: player1 to player4, speed, levels, music, mode and join";
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return "a second " + key + " line";
    seen.push_back(key);
    return readSetting(key, value, choices);
  };
  if (std::string problem = readKeptLines(text, kind, version, readLine); !problem.empty())
    return {{}, std::move(problem)};
  // The game writes every line, so a file without one was cut short.
  const auto end = std::to_string(std::count(text.begin(), text.end(), '\n') + 1);
  for (const std::string& key : keys)
    if (std::find(seen.begin(), seen.end(), key) == seen.end())
      return {{}, "line " + end + ": cut short: there is no " + key + " line"};
  // Each seat may be valid by itself and still leave a gap, so this waits until all the players
  // are read.
  normalise(choices);
  return {std::move(choices), ""};
}

std::string setupChoicesText(const SetupChoices& choices) {
  std::string text = keptFileHeader(kind, version) + "\n";
  // An empty value goes without the space too, so that the line is the key alone.
  for (const auto& [key, value] : settings(choices)) text += key + (value.empty() ? "" : " " + value) + "\n";
  return text;
}

std::string setupChoicesPath() {
  const std::string folder = playerStateFolder();
  return folder.empty() ? "" : folder + "/setup";
}

SetupChoicesRead loadSetupChoices(const std::string& path) {
  return loadKeptFile(path, largestSetupFile, parseSetupChoices);
}

std::string saveSetupChoices(const std::string& path, const SetupChoices& choices) {
  if (path.empty()) return "the setup cannot be saved: neither XDG_STATE_HOME nor HOME is an absolute path";
  const auto failed = [&path](const std::string& why) {
    return path + ": the setup cannot be saved (" + why + "); the file stays as it was";
  };
  // A choice that the file cannot hold would be refused at the next start,
  // and every other with it; a line end in a folder or an address would even
  // begin a line of its own.
  if (const auto fault = unwritable(choices)) return failed(*fault);
  // An error number other than 0 means that the file was not replaced, and strerror puts it into
  // words.
  if (const int error = replaceFileAtomically(path, setupChoicesText(choices))) return failed(std::strerror(error));
  return "";
}

}  // namespace platform
