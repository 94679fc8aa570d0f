/*
 * Turns the settings file into a ConfigFile, or into one line saying what is wrong and where.
 * readConfigFile fetches the bytes, lets toml++ parse them and passes the table to readSettings,
 * which hands each top-level entry to the reader for its name. A reader returns nothing when the
 * entry is good, or a Problem, and the first Problem ends the reading. Steering keys go into the
 * config at once and are also noted as MovedKey, because clashes can be judged only when all the
 * moves are known.
 */
#include "settings/config_file.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <toml++/toml.h>
#include <vector>

#include "run/named_file.h"

namespace platform {
namespace {

// The file's names of the directions, in the game's order.
constexpr const char* directionNames[] = {"up", "right", "down", "left"};

// Why a key steers no one, whatever the file says; nullptr when it may.
const char* keptKeyUse(int usage) {
  if (usage == usb::escape) return "ends the game";
  if (usage == usb::f12) return "takes screenshots";
  // Held while another player presses a key, Ctrl+[ would type Escape and
  // Alt+Enter toggle full screen.
  if (usage >= usb::leftCtrl && usage <= usb::rightGui) return "modifies other keys";
  // With them all moved, no key could choose a sound device or the players.
  if (usage == usb::digit0 || (usage >= usb::digit1 && usage <= usb::digit1 + 3))
    return "answers the sound menu and the title";
  return nullptr;
}

struct Problem {
  int line;
  std::string text;
};

// A key the file moved: which player's which direction, and where it says so.
struct MovedKey {
  int player, direction, line;
};

// Players and directions count from 0 inside and players from 1 in the file: player 0, direction 1
// is "player1.right".
std::string actionName(int player, int direction) {
  return "player" + std::to_string(player + 1) + "." + directionNames[direction];
}

int lineOf(const toml::node& node) { return int(node.source().begin.line); }

std::optional<Problem> readSpeed(const toml::node& value, ConfigFile& config) {
  // value_exact converts nothing, so 100.0 or "100" is refused like any other wrong type. The
  // range is checked on the 64-bit number, before the cast to int could cut it.
  const auto speed = value.value_exact<int64_t>();
  if (!speed || *speed < slowestSpeed || *speed > fastestSpeed)
    return Problem{lineOf(value), "speed must be a whole number of percent from 10 to 400"};
  config.speedPercent = int(*speed);
  return std::nullopt;
}

std::optional<Problem> readSound(const toml::node& value, ConfigFile& config) {
  const auto device = value.value_exact<int64_t>();
  if (!device || *device < 0 || *device > 9)
    return Problem{lineOf(value), "sound must be the number of a device of the sound menu, 0 (silence) to 9"};
  // Stays unset when the file has no such line, which joinSettings tells apart from 0, silence.
  config.soundDevice = int(*device);
  return std::nullopt;
}

std::optional<Problem> readPlayer(int player, const toml::node& value, ConfigFile& config,
                                  std::vector<MovedKey>& moved) {
  const std::string name = "player" + std::to_string(player + 1);
  const toml::table* table = value.as_table();
  if (!table) return Problem{lineOf(value), name + " must be a table of up, left, right and down"};
  // A toml++ table runs in the order of its keys, not of the file, so of several bad entries the
  // one reported need not be the topmost, and `moved` is not yet sorted by line.
  for (const auto& [key, entry] : *table) {
    if (key.str() == "computer") {
      const auto skill = entry.value_exact<std::string>();
      if (!skill || !skillNamed(*skill))
        return Problem{lineOf(entry), name + ".computer must be \"easy\", \"normal\" or \"hard\""};
      config.computerSkills[size_t(player)] = *skillNamed(*skill);
      continue;
    }
    const auto direction = std::find(std::begin(directionNames), std::end(directionNames), key.str());
    if (direction == std::end(directionNames))
      return Problem{lineOf(entry), "unknown setting " + name + "." + std::string(key.str()) +
                                        " (a player has up, left, right, down and computer)"};
    // The place in directionNames is the column of the key table: "down" gives 2.
    const int d = int(direction - std::begin(directionNames));
    const auto keyName = entry.value_exact<std::string>();
    if (!keyName)
      return Problem{lineOf(entry), actionName(player, d) + " must be a key name in quotes, such as \"I\" or \"Keypad 8\""};
    // SDL numbers its scancodes by the USB keyboard usages, so the result can be tested by
    // keptKeyUse and stored in the key table as it is.
    const SDL_Scancode usage = SDL_GetScancodeFromName(keyName->c_str());
    if (usage == SDL_SCANCODE_UNKNOWN)
      return Problem{lineOf(entry), actionName(player, d) + ": no key is named \"" + *keyName + "\""};
    if (const char* use = keptKeyUse(usage))
      return Problem{lineOf(entry), actionName(player, d) + ": \"" + *keyName + "\" " + use + " and cannot steer"};
    // Replaces the default key of this one direction; directions the file does not name keep
    // theirs.
    config.keys[player][d] = usage;
    moved.push_back({player, d, lineOf(entry)});
  }
  return std::nullopt;
}

// A key given to two steerings: named at the later of the lines that give it,
// or at the one line if the other steering kept its own key.
std::optional<Problem> findTwice(const ConfigFile& config, std::vector<MovedKey> moved) {
  std::sort(moved.begin(), moved.end(), [](const MovedKey& a, const MovedKey& b) { return a.line < b.line; });
  // 0 stands for a steering the file did not move. Lines count from 1, so it sorts before every
  // real one.
  const auto lineOfMove = [&](int player, int direction) {
    for (const MovedKey& m : moved)
      if (m.player == player && m.direction == direction) return m.line;
    return 0;
  };
  for (const MovedKey& m : moved) {
    const int usage = config.keys[m.player][m.direction];
    for (int p = 0; p < steeringPlayers; ++p)
      for (int d = 0; d < 4; ++d) {
        if ((p == m.player && d == m.direction) || config.keys[p][d] != usage || lineOfMove(p, d) > m.line) continue;
        return Problem{m.line, actionName(m.player, m.direction) + ": \"" + SDL_GetScancodeName(SDL_Scancode(usage)) +
                                   "\" is already " + actionName(p, d) + "'s key (move " + actionName(p, d) +
                                   " to another key too)"};
      }
  }
  return std::nullopt;
}

std::optional<Problem> readSettings(const toml::table& file, ConfigFile& config) {
  // Shared by all the players, so that findTwice also sees clashes between them. As it runs after
  // the loop, two steerings may swap keys.
  std::vector<MovedKey> moved;
  for (const auto& [key, value] : file) {
    std::optional<Problem> problem;
    const std::string_view name = key.str();
    if (name == "speed") {
      problem = readSpeed(value, config);
    } else if (name == "sound") {
      problem = readSound(value, config);
    } else if (name.size() == 7 && name.starts_with("player") && name[6] >= '1' && name[6] <= '4') {
      problem = readPlayer(name[6] - '1', value, config, moved);
    } else {
      problem = Problem{lineOf(value), "unknown setting " + std::string(name) + " (there are speed, sound and player1 to player4)"};
    }
    // The config may be half filled by now; readConfigFile drops it when there is a problem.
    if (problem) return problem;
  }
  return findTwice(config, std::move(moved));
}

std::string_view trimmed(std::string_view text) {
  // The carriage return counts as blank, so lines ending in CR LF compare like the others.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool isSteering(std::string_view name) {
  // The length is tested first, so that the characters at 6 and 7 exist.
  if (name.size() < 9 || !name.starts_with("player") || name[6] < '1' || name[6] > '4' || name[7] != '.') return false;
  return std::find(std::begin(directionNames), std::end(directionNames), name.substr(8)) != std::end(directionNames);
}

std::string inQuotes(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A key name written bare, as in `up = I`, is no TOML value, and toml++ then
// speaks of floats or booleans; the line itself shows what was meant.
std::optional<std::string> unquotedKeyName(std::string_view text, int errorLine) {
  // After a parse error there is no table to ask, so this walks the raw text to the failing line
  // and remembers the last [table] header passed on the way.
  std::string_view table, line;
  int number = 0;
  for (size_t start = 0; start <= text.size() && number < errorLine;) {
    // Without a further line end the line runs to the end of the text; start then lies beyond it
    // and the loop stops.
    const size_t end = std::min(text.find('\n', start), text.size());
    line = trimmed(text.substr(start, end - start));
    if (++number < errorLine && line.starts_with('[') && !line.starts_with("[[") && line.ends_with(']'))
      table = trimmed(line.substr(1, line.size() - 2));
    start = end + 1;
  }
  const size_t equals = line.find('=');
  if (number != errorLine || equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = trimmed(line.substr(0, equals));
  std::string_view value = line.substr(equals + 1);
  value = trimmed(value.substr(0, value.find('#')));
  // A string gone wrong gets toml++'s words; a lone quote is a key's name.
  if (value.empty() || ((value.front() == '"' || value.front() == '\'') && value.size() > 1)) return std::nullopt;
  // `up = I` under [player1] and a bare `player1.up = I` both come to player1.up. Names that steer
  // no one are left to toml++'s own words.
  const std::string name = table.empty() ? std::string(key) : std::string(table) + "." + std::string(key);
  if (!isSteering(name)) return std::nullopt;
  return name + ": a key name goes in quotes, as in " + std::string(key) + " = " + inQuotes(value);
}

// The file's own words may hold line ends and other controls; the error stays
// one line.
std::string oneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    // Where char is signed, the bytes of UTF-8 letters are negative and would be escaped as
    // controls without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      line += c;
    } else {
      // Room for four characters such as \x1b and the closing zero.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      line += c == '\n' ? "\\n" : escaped;
    }
  }
  return line;
}

}  // namespace

std::string configFolder() {
  // The XDG rules take absolute paths only; a relative one counts as unset.
  const auto absolute = [](const char* path) { return path && path[0] == '/'; };
  const char *configHome = std::getenv("XDG_CONFIG_HOME"), *home = std::getenv("HOME");
  if (absolute(configHome)) return (std::filesystem::path(configHome) / "zigwurm").lexically_normal();
  if (absolute(home)) return (std::filesystem::path(home) / ".config/zigwurm").lexically_normal();
  return "";
}

ConfigRead readConfigFile(const std::string& path, bool mustExist) {
  const NamedFileBytes read = readNamedFile(path, largestConfigFile);
  // Only a missing file may pass for an empty one; a file that is there but cannot be read is an
  // error even when it need not exist.
  if (!read.bytes && read.error == ENOENT && !mustExist) return {ConfigFile{}, ""};
  if (!read.bytes) return {std::nullopt, oneLine(path + ": " + namedFileProblem(read.error, largestConfigFile))};
  // A view into read.bytes, which must outlive the parsing and the catch below, where the text is
  // searched again.
  const std::string_view text(reinterpret_cast<const char*>(read.bytes->data()), read.bytes->size());
  ConfigFile config;
  std::optional<Problem> problem;
  try {
    const toml::table file = toml::parse(text, path);
    problem = readSettings(file, config);
  } catch (const toml::parse_error& error) {
    const int line = int(error.source().begin.line);
    problem = Problem{line, unquotedKeyName(text, line).value_or(std::string(error.description()))};
  }
  if (problem) return {std::nullopt, oneLine(path + ":" + std::to_string(problem->line) + ": " + problem->text)};
  return {config, ""};
}

}  // namespace platform
