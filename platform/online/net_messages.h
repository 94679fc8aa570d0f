// What machines in an online game say to each other. Every message is one
// packet: a kind byte, then its fields, little-endian, numbers as seven bits
// a byte. docs/network.md describes the bytes. Whatever a peer sends is read
// with bounds; a packet that breaks them decodes to nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "replay/replay_file.h"
#include "run/recorded_file.h"
#include "services/keyboard.h"

namespace platform::net {

inline constexpr uint16_t protocolVersion = 5;
inline constexpr uint16_t defaultPort = 26163;
// A game start carries the host's level and font files.
inline constexpr size_t largestMessage = size_t{1} << 20;
inline constexpr size_t largestFileName = 64;
inline constexpr size_t mostFiles = 100;
// A tick's keys: no more than the key queue holds.
inline constexpr size_t mostTickKeys = KeyQueue::capacity;
// Ticks between a key typed and its tick: a round trip of 4 s at the most.
inline constexpr uint8_t mostDelay = 100;
// Ticks of input that one message carries for a machine, from the tick its
// receiver needs: as far as a machine can run ahead of another, one delay for
// the keys it has and one for those it types, and a tick of each's own.
constexpr size_t inputWindow(uint8_t delay) { return 2 * size_t{delay} + 2; }
inline constexpr uint8_t mostMachines = 4;
// A game starts its generator at most this many draws on: a few dozen
// milliseconds to reach, and more than a session of thousands of games draws.
inline constexpr uint32_t mostDraws = uint32_t{1} << 24;
// A game's keys go to a machine that watches it in pieces of at most this
// many ticks: a few dozen kilobytes at the most.
inline constexpr uint32_t mostWatchedTicks = 4096;

// Joiner to host, first of all: a machine that means to play, or to watch. A
// machine that comes back to its seat gives the seat's token.
struct Hello {
  uint16_t version = protocolVersion;
  uint64_t rules = 0;
  bool watches = false;
  uint64_t token = 0;
  bool operator==(const Hello&) const = default;
};

// Host to joiner: its player number (0: it watches), the run's random seed, the host's pace
// and levels, and the files that every game of the session reads (the font).
// A player's machine is given the token that gives its seat back to it once,
// should it lose its link (0: none).
struct Welcome {
  uint8_t player = 0;
  uint32_t seed = 0;
  uint16_t speedPercent = 100;
  int16_t firstLevel = 1;
  std::vector<RecordedFile> files;
  uint64_t token = 0;
  bool operator==(const Welcome&) const = default;
};

// `late` comes after the welcome: the machine took too long to show its title.
enum class Refusal : uint8_t { full = 1, version = 2, rules = 3, late = 4, watchersFull = 5 };
struct Refused {
  Refusal why = Refusal::full;
  bool operator==(const Refused&) const = default;
};

// Skills of computer worms, as their numbers: 0 none, 1 easy, 2 normal, 3 hard.
inline constexpr uint8_t hardestSkill = 3;
using ComputerSkills = std::array<uint8_t, mostMachines>;

// Joiner to host: it shows the title and can play from the next game, its
// player steered by the computer at that skill, or not.
struct Ready {
  uint8_t computerSkill = 0;
  bool operator==(const Ready&) const = default;
};

// Host to joiners: a game begins, with all that decides it but the keys.
struct GameStart {
  uint32_t game = 0;
  uint8_t players = 1;  // the title's count
  // The game's random numbers: a generator of this seed after this many
  // draws, as the host's is when the game starts.
  uint32_t seed = 0;
  uint32_t draws = 0;
  uint16_t speedPercent = 100;
  int16_t firstLevel = 1;
  uint8_t delay = 1;                  // ticks between a key typed and its tick
  // Every machine plays the computer worms of the game, so that they see and
  // act at the same tick as they do at one keyboard.
  ComputerSkills computerSkills{};
  std::vector<uint8_t> machines;      // their player numbers, rising; the host's is 1
  std::vector<RecordedFile> files;    // the levels, by name
  // A game under way, whose keys come from its first tick as Watched: to a
  // machine that watches, or to one that comes back to its seat, until the
  // host names the tick from which it plays.
  bool watched = false;
  bool operator==(const GameStart&) const = default;
};

// Host to joiners: the host's key left the final scores.
struct ScoresLeft {
  uint32_t game = 0;
  uint8_t code = 0;
  bool operator==(const ScoresLeft&) const = default;
};

// Host to joiners: a machine is gone; in a game its keys stop from `tick`.
struct MachineLeft {
  uint32_t game = 0;
  uint8_t player = 0;
  uint32_t tick = 0;
  bool operator==(const MachineLeft&) const = default;
};

// Host to joiners: the machine of `player` came back to its seat, and plays
// from `tick`, its first keys a delay later.
struct MachineBack {
  uint32_t game = 0;
  uint8_t player = 0;
  uint32_t tick = 0;
  bool operator==(const MachineBack&) const = default;
};

// Host to joiners: a machine's screen differed from the host's at a tick.
// Player 0 is a watching machine's own, told to it alone.
struct OutOfStep {
  uint32_t game = 0;
  uint32_t tick = 0;
  uint8_t player = 0;
  bool operator==(const OutOfStep&) const = default;
};

// Host to joiners: the host left the title with Escape, or its program ended.
struct SessionEnd {
  bool operator==(const SessionEnd&) const = default;
};

// One machine's keys for ticks in a row from `firstTick`.
struct MachineInputs {
  uint8_t player = 0;
  uint32_t firstTick = 1;
  std::vector<std::vector<PcKey>> ticks;
  bool operator==(const MachineInputs&) const = default;
};

// Sent every tick, unreliably: the sender's next tick to play, the keys it
// knows, and its newest screen hash.
struct Inputs {
  uint32_t game = 0;
  uint32_t needs = 1;
  std::vector<MachineInputs> machines;
  std::optional<Checkpoint> checkpoint;  // look = the tick
  bool operator==(const Inputs&) const = default;
};

// Host to a machine that watches: the keys of `ticks` ticks in a row from
// `firstTick`, as the game merged them, each tick without keys left out.
struct WatchedTick {
  uint32_t tick = 0;
  std::vector<PcKey> keys;
  bool operator==(const WatchedTick&) const = default;
};
struct Watched {
  uint32_t game = 0;
  uint32_t firstTick = 1;
  uint32_t ticks = 0;
  std::vector<WatchedTick> keyed;  // rising, within the ticks
  bool operator==(const Watched&) const = default;
};

struct Ping {
  uint32_t stamp = 0;
  bool operator==(const Ping&) const = default;
};
struct Pong {
  uint32_t stamp = 0;
  bool operator==(const Pong&) const = default;
};

// Equal when every field is: a message read back from its bytes must equal
// the one written.
using Message = std::variant<Hello, Welcome, Refused, Ready, GameStart, ScoresLeft, MachineLeft, OutOfStep,
                             SessionEnd, Inputs, Ping, Pong, Watched, MachineBack>;

// Keys and pings go unreliably: a later one makes good one that is lost, and
// a ping's time is of no use late. All else goes reliably and in order, and a
// message that comes on the other channel is a bad packet.
bool goesReliably(const Message& message);

std::vector<uint8_t> encode(const Message& message);
std::optional<Message> decode(std::span<const uint8_t> bytes);

}  // namespace platform::net
