// Feeds arbitrary bytes to the replay-file reader and checks that it either
// refuses them with its own error or reads a replay that the writer writes
// back as a file the reader takes again, unchanged; then plays what it read on
// the headless host, where any end the game comes to is fine (out of step, a
// run-time error, the last game played) but a crash, a hang or a sanitizer
// report is not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "game.h"
#include "hosts/headless_host.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "program.h"
#include "services/runtime.h"

namespace {

struct ProgramEnded {
  int status;
};

std::vector<uint8_t> written(const platform::Replay& replay) {
  std::vector<uint8_t> bytes;
  platform::encodeHeader(bytes, replay.seed, replay.speedPercent, replay.firstLevel);
  for (const platform::RecordedGame& game : replay.games) platform::encodeGame(bytes, game);
  if (!replay.cutShort) platform::encodeEnd(bytes);
  return bytes;
}

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "replay reader: %s\n", what);
  std::abort();
}

void play(const platform::Replay& replay) {
  // A game without its worms' limits could only hang the fuzzer, never fail it:
  // the headless host gives up on a program that waits for nothing.
  auto host = std::make_unique<platform::HeadlessHost>();
  host->setIdleLimit(10'000'000);
  platform::installHost(std::move(host));
  game = GameState{};
  readScoresWith(finalScores, finalLevel);
  platform::replayForTest(replay);
  try {
    zigwurmMain();
    haltProgram(0);
  } catch (const ProgramEnded&) {
  }
}

}  // namespace

// haltProgram, renamed by the linker: ends the replay instead of the process.
extern "C" [[noreturn]] void __wrap__Z11haltProgrami(int status) { throw ProgramEnded{status}; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No sound card; the replay's files come from the recording, wherever this runs.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Replay replay;
  try {
    replay = platform::decodeReplay({data, size});
  } catch (const platform::ReplayFileError&) {
    return 0;
  }
  for (const platform::RecordedGame& game : replay.games)
    if (game.finished && game.scores.size() != size_t(game.players)) fault("a finished game without a score each");
  const std::vector<uint8_t> bytes = written(replay);
  try {
    if (written(platform::decodeReplay(bytes)) != bytes) fault("a replay written and read back changed");
  } catch (const platform::ReplayFileError&) {
    fault("a replay it read, written back, is refused");
  }
  play(replay);
  return 0;
}
