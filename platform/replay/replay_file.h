// Replay files: what a recorded run of the game asked of the platform, game by
// game. docs/replays.md describes the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "run/recorded_file.h"

namespace platform {

inline constexpr uint8_t replayVersion = 2;

// Some 200 times a long four-player game with its levels and checkpoints: a
// larger file is neither read nor written.
inline constexpr size_t largestReplay = size_t{4} << 20;

// Where the recorded run checked the whole screen: at the start of each level,
// every 50 ticks, and before each clear of the screen in a game.
inline constexpr uint32_t looksBetweenCheckpoints = 50;

// The codes the game took from the key queue after one look at it.
struct RecordedKeys {
  uint32_t look;  // 1 for the game's first look at the keyboard
  std::vector<uint8_t> codes;
};

struct RecordedDraw {
  int16_t below;
  int16_t value;
};

// The whole screen's hash (screenHash) after a number of looks at the keyboard.
struct Checkpoint {
  uint32_t look;
  uint64_t hash;
  bool operator==(const Checkpoint&) const = default;
};

struct RecordedGame {
  int16_t players = 1;
  // Every look at the keyboard during the game: one a tick, and for a finished
  // game one more, the final scores' wait for a key.
  uint32_t looks = 0;
  std::vector<RecordedKeys> keys;
  std::vector<RecordedDraw> draws;
  std::vector<RecordedFile> files;
  std::vector<Checkpoint> checkpoints;
  // The final scores were shown and left with a key; else the run ended
  // during the game.
  bool finished = false;
  std::vector<int16_t> scores;  // when finished, one a player
  uint64_t screenHash = 0;      // the final scores' screen
};

struct Replay {
  uint32_t seed = 0;
  int16_t speedPercent = 100;  // the pace it was played at
  int16_t firstLevel = 1;      // the level file each game began with
  std::vector<RecordedGame> games;
  // The file ends without its end mark (the run was killed, the machine
  // stopped): `games` are the whole games before the cut.
  bool cutShort = false;
};

// Why a file is no replay, in a few words: "not a replay file", "truncated" …
class ReplayFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A whole replay file; throws ReplayFileError. A file cut short after its
// header gives the whole games before the cut.
Replay decodeReplay(std::span<const uint8_t> bytes);

// The pieces of a file in the order it is written: the header when the run's
// seed is known, a game when it ends, the end mark when the run ends.
void encodeHeader(std::vector<uint8_t>& out, uint32_t seed, int16_t speedPercent, int16_t firstLevel);
void encodeGame(std::vector<uint8_t>& out, const RecordedGame& game);
void encodeEnd(std::vector<uint8_t>& out);

}  // namespace platform
