// Feeds arbitrary bytes to the replay-file reader and checks that it either
// refuses them with its own error or reads a replay that the writer writes
// back as a file the reader takes again, unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "inputs/replay_file.h"

namespace {

std::vector<uint8_t> written(const platform::Replay& replay) {
  std::vector<uint8_t> bytes;
  platform::encodeHeader(bytes, replay.seed, replay.speedPercent);
  for (const platform::RecordedGame& game : replay.games) platform::encodeGame(bytes, game);
  if (!replay.cutShort) platform::encodeEnd(bytes);
  return bytes;
}

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "replay reader: %s\n", what);
  std::abort();
}

}  // namespace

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
  return 0;
}
