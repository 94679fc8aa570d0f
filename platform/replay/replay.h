// Recording a run and playing it back, as the command line asks: the
// recorder (replay/recorder.h) around whatever answers the run, or a
// playback (replay/playback.h) in its place. docs/replays.md tells how.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "replay/replay_file.h"
#include "services/screen.h"
#include "settings/options.h"

namespace platform {

class Playback;

enum class Pace {
  recorded,  // the game's own waits; the final scores stay two seconds
  noWaits,   // a timedemo: every wait returns at once
};

// What the command line asks: to record the run, to replay a file or to time
// its replay; or nothing.
void startReplays(const std::string& program, const Options& options);

// Records the run into a new file, written as the run goes and completed at
// every way out. A name that is taken, or a file that cannot be made, ends
// the program with one line on stderr and status 2. A write that fails later
// stops the recording with one line; the games go on, and the run ends with
// status 2.
void recordRun(const std::string& program, const std::string& path);

// Plays the games of the file and then ends the program, with music on the
// device (0 silent), at the recorded pace unless `speedPercent` is given.
// A file that is no replay ends the program with one
// line on stderr and status 2; so does a game that goes out of step with it.
void replayRun(const std::string& program, const std::string& path, Pace pace, int16_t device,
               std::optional<int> speedPercent = std::nullopt);

// For tests: plays a replay already read at once. With `rerecordInto` the run
// is recorded into that new file, keys and files as before, and the numbers
// as before while the game asks for the same ranges, then drawn from the
// recorded seed.
Playback& replayForTest(const Replay& replay, const std::string& rerecordInto = {});

// How a game ended: its scores and its final picture.
struct GameEnd {
  std::vector<int16_t> scores;
  uint64_t screenHash;
};
GameEnd gameEndHere();

uint64_t screenHash(const IndexedScreen& screen);

// Where the recorded run checks the whole screen: at the first look of each
// level and every looksBetweenCheckpoints looks.
bool checkpointDue(uint32_t look, bool& levelRead);

}  // namespace platform
