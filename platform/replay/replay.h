// Recording a run and playing it back. The recorder notes what the game asks
// of the platform (the seed and every number drawn, the key queue's answers,
// the data files' bytes) and the player gives those answers back, so the game
// code never knows. A game is what plays between the music's start and stop;
// its ticks are the game's looks at the keyboard, one a tick.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay_file.h"
#include "services/screen.h"
#include "settings/options.h"

namespace platform {

enum class Pace {
  recorded,  // the game's own waits; the final scores stay two seconds
  noWaits,   // a timedemo: every wait returns at once
};

// What the command line asks: to record the run, to replay a file or to time
// its replay; or nothing.
void startReplays(const std::string& program, const Options& options);

// Records the run into a new file, written as the run goes and completed at
// every way out; the run's random seed is chosen here. A name that is taken,
// or a file that cannot be made, ends the program with one line on stderr and
// status 2. A write that fails later stops the recording with one line; the
// games go on, and the run ends with status 2.
void recordRun(const std::string& program, const std::string& path);

// Plays the games of the file and then ends the program, with music on the
// device (0 silent). A file that is no replay ends the program with one line
// on stderr and status 2; so does a game that goes out of step with it.
void replayRun(const std::string& program, const std::string& path, Pace pace, int16_t device);

// For tests: plays a replay already read at once, noting how each game ends.
// With `rerecordInto` the run is recorded into that new file, keys and files
// as before, and the numbers as before while the game asks for the same
// ranges, then drawn from the recorded seed.
void replayForTest(const Replay& replay, const std::string& rerecordInto = {});

// Forgets any recording or replay: a new host starts without one.
void stopReplays();

// How a replayed game ended.
struct GameEnd {
  std::vector<int16_t> scores;
  uint64_t screenHash;
};
const std::vector<GameEnd>& replayedGameEnds();
// The ticks replayed so far, the final scores' waits not counted.
uint64_t replayedTicks();

uint64_t screenHash(const IndexedScreen& screen);

// What the services ask.
bool replayAnswersKeys();
bool replayKeyWaiting(bool look);  // a look: the first poll after other work
uint8_t replayNextKey();
void recordKeyWaiting(bool look);
void recordKey(uint8_t code);
uint32_t replaySeed(uint32_t liveSeed);
// The level file a game begins with: the recorded one in a replay.
int16_t replayFirstLevel(int16_t liveFirstLevel);
bool replayDrawsNumbers();
int16_t replayDraw(int16_t below);
void recordDraw(int16_t below, int16_t value);
// The device menu's answer when a replay skips the menu, else -1.
int16_t replayDevice();
bool replayAnswersFiles();
int replayOpen(const std::string& path);
ssize_t replayRead(int file, uint8_t* buffer, size_t size);
int replayClose(int file);
bool replayFileMissing(const std::string& path);
void recordOpen(const std::string& path, int file, int error);
void recordRead(int file, const uint8_t* buffer, ssize_t count, int error);
void recordClose(int file, int result, int error);
void noteGameStart();
// A game clears the screen for its next level or its final scores: the
// picture before it is a checkpoint.
void noteScreenCleared();
void noteGameEnd();
// The run is ending: a game under way is written cut short, the file closed,
// a timedemo's figures printed. Game ends after this are the exit steps'.
void finishReplay();
// The status the run ends with: a recording that stopped early turns a
// normal end into 2. A run that fails before its first game removes the
// recording it made.
int endReplays(int status);
// The waits: a timedemo waits for nothing.
int64_t pacedWaitMicros(int16_t ms);
// Between a replay's games nothing is shown: the title is answered at once.
bool replayHidesScreen();

}  // namespace platform
