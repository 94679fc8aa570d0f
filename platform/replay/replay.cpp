#include "replay/replay.h"

#include <cstdio>
#include <cstdlib>

#include "program.h"
#include "replay/playback.h"
#include "replay/recorder.h"
#include "run/final_scores.h"
#include "run/named_file.h"
#include "services/runtime.h"

namespace platform {
namespace {

[[noreturn]] void fileError(const std::string& program, const std::string& path, const std::string& why) {
  std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), path.c_str(), why.c_str());
  std::exit(2);
}

Replay readReplay(const std::string& program, const std::string& path) {
  NamedFileBytes read = readNamedFile(path, largestReplay);
  if (!read.bytes) fileError(program, path, namedFileProblem(read.error, largestReplay));
  try {
    Replay replay = decodeReplay(*read.bytes);
    if (replay.cutShort && replay.games.empty()) fileError(program, path, "cut short before its first game");
    return replay;
  } catch (const ReplayFileError& error) {
    fileError(program, path, error.what());
  }
}

}  // namespace

void startReplays(const std::string& program, const Options& options) {
  if (!options.record.empty()) recordRun(program, options.record);
  // At the recorded pace, unless the command line asks for another; silent
  // unless it names a device.
  const std::optional<int> speed = options.speedGiven ? std::optional(options.run.speedPercent) : std::nullopt;
  const int16_t device = std::max<int16_t>(options.run.soundDevice, 0);
  if (!options.replay.empty()) replayRun(program, options.replay, Pace::recorded, device, speed);
  if (!options.timedemo.empty()) replayRun(program, options.timedemo, Pace::noWaits, device, speed);
}

void recordRun(const std::string& program, const std::string& path) {
  useSource(std::make_unique<Recorder>(std::move(runtime().source), program, path));
}

void replayRun(const std::string& program, const std::string& path, Pace pace, int16_t device,
               std::optional<int> speedPercent) {
  useSource(std::make_unique<Playback>(program, path, readReplay(program, path), pace, device, speedPercent));
}

Playback& replayForTest(const Replay& replay, const std::string& rerecordInto) {
  auto owned = std::make_unique<Playback>("replay", "test", replay, Pace::recorded, 0);
  Playback& playback = *owned;
  useSource(std::move(owned));
  if (!rerecordInto.empty()) {
    playback.drawAnew();
    recordRun("replay", rerecordInto);
  }
  return playback;
}

GameEnd gameEndHere() {
  return {finalScoresShown(), screenHash(runtime().screen)};
}

uint64_t screenHash(const IndexedScreen& screen) {
  // Eight colour numbers a step, each step a bijection of the hash so far,
  // so that one changed pixel always changes the result; fast enough to take
  // every second of an online game.
  uint64_t hash = 0x9E3779B97F4A7C15;
  const auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9;
    hash ^= hash >> 31;
  };
  for (int y = 0; y < screenHeight; ++y) {
    const uint8_t* row = screen.row(y);
    for (int x = 0; x < screenWidth; x += 8) {
      // Spelt out, the eight are one load on a little-endian machine.
      const uint8_t* c = row + x;
      mix(uint64_t{c[0]} | uint64_t{c[1]} << 8 | uint64_t{c[2]} << 16 | uint64_t{c[3]} << 24 | uint64_t{c[4]} << 32 |
          uint64_t{c[5]} << 40 | uint64_t{c[6]} << 48 | uint64_t{c[7]} << 56);
    }
  }
  for (const Rgb6& c : screen.palette()) mix(uint64_t{c.red} | uint64_t{c.green} << 8 | uint64_t{c.blue} << 16);
  return hash;
}

bool checkpointDue(uint32_t look, bool& levelRead) {
  const bool due = look % looksBetweenCheckpoints == 0 || levelRead;
  levelRead = false;
  return due;
}

}  // namespace platform

