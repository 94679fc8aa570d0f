// Whether two machines' recordings of one online session hold the same games:
//   replay_games_equal A.zwr B.zwr
// Exit 0 when both hold the same whole games, at least one, byte for byte;
// 1 when they differ, are cut short or hold none; 2 when a file cannot be read.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "replay/replay_file.h"

namespace {

std::vector<uint8_t> bytesOf(const platform::RecordedGame& game) {
  std::vector<uint8_t> bytes;
  platform::encodeGame(bytes, game);
  return bytes;
}

std::optional<platform::Replay> readReplay(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay_games_equal: %s cannot be opened\n", path);
    return std::nullopt;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  try {
    return platform::decodeReplay(bytes);
  } catch (const platform::ReplayFileError& e) {
    std::fprintf(stderr, "replay_games_equal: %s: %s\n", path, e.what());
    return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: replay_games_equal A.zwr B.zwr\n", stderr);
    return 2;
  }
  const std::optional<platform::Replay> first = readReplay(argv[1]), second = readReplay(argv[2]);
  if (!first || !second) return 2;
  const platform::Replay &a = *first, &b = *second;
  if (a.cutShort || b.cutShort || a.games.empty()) {
    std::fprintf(stderr, "replay_games_equal: a recording is cut short or holds no game\n");
    return 1;
  }
  if (a.games.size() != b.games.size() || a.speedPercent != b.speedPercent || a.firstLevel != b.firstLevel) {
    std::fprintf(stderr, "replay_games_equal: %zu games against %zu, or another pace or first level\n",
                 a.games.size(), b.games.size());
    return 1;
  }
  for (size_t g = 0; g < a.games.size(); ++g)
    if (bytesOf(a.games[g]) != bytesOf(b.games[g])) {
      std::fprintf(stderr, "replay_games_equal: game %zu differs\n", g + 1);
      return 1;
    }
  std::printf("the same %zu games in both, of", a.games.size());
  for (const platform::RecordedGame& game : a.games) std::printf(" %u", game.looks);
  std::printf(" ticks\n");
  return 0;
}
