/*
 * Packs a recorded run into bytes and unpacks it again. The writing side appends to a buffer in
 * three kinds of piece: one header, then a piece for each game, then a lone end mark, so a run can
 * be stored as it goes. The reading side checks the magic, the version and the settings before it
 * walks the games, and holds every value to its range. Both sides must keep the same field order
 * and widths, since fields carry no names. A file that stops early still yields its whole games,
 * flagged as cut short.
 */
#include "replay/replay_file.h"

#include <algorithm>
#include <string_view>

#include "run/byte_fields.h"

namespace platform {
namespace {

constexpr std::string_view magic = "ZWREPLAY";
constexpr uint8_t gameMark = 'G', endMark = 'E';

// The fewest bytes each entry can take, so that no count can promise more
// entries than the rest of the file holds.
constexpr size_t keyEntryBytes = 3, drawBytes = 2, checkpointBytes = 9;

// The files a game read, by any name the system gave them; their bytes are
// bounded by the file's.
constexpr RecordedFilesForm replayFiles{.mostFiles = UINT32_MAX, .longestName = UINT8_MAX, .plainNames = false,
                                        .largestFile = UINT32_MAX, .largestError = INT32_MAX, .errorWhenNone = false};

RecordedGame readGame(ByteReader& in, size_t number) {
  const std::string which = " in game " + std::to_string(number);
  RecordedGame game;
  const uint8_t players = in.byte();
  if (players < 1 || players > 4) in.fail(std::to_string(players) + " players" + which);
  game.players = players;
  game.looks = static_cast<uint32_t>(in.number(UINT32_MAX));

  // Looks are stored as gaps from the entry before: gaps 5 and 3 mean looks 5 and 8. The sum is
  // kept in 64 bits so that it cannot wrap before it is compared with game.looks.
  uint64_t look = 0;
  for (size_t n = in.count(UINT32_MAX, keyEntryBytes); n > 0; --n) {
    RecordedKeys& keys = game.keys.emplace_back();
    const uint64_t gap = in.number(UINT32_MAX);
    if (gap == 0) in.fail("two key entries for one look" + which);
    look += gap;
    if (look > game.looks) in.fail("keys past the end" + which);
    keys.look = static_cast<uint32_t>(look);
    const uint8_t codes = in.byte();
    if (codes == 0) in.fail("a key entry without keys" + which);
    const auto taken = in.bytes(codes);
    keys.codes.assign(taken.begin(), taken.end());
  }

  for (size_t n = in.count(UINT32_MAX, drawBytes); n > 0; --n) {
    RecordedDraw& draw = game.draws.emplace_back();
    draw.below = static_cast<int16_t>(in.number(INT16_MAX));
    draw.value = static_cast<int16_t>(in.number(INT16_MAX));
    // The value must lie in 0 to below - 1, so below 6 admits 0 to 5.
    if (draw.below < 2 || draw.value >= draw.below) in.fail("a number drawn out of its range" + which);
  }

  game.files = readRecordedFiles(in, replayFiles, which);

  // The gaps start again from zero. Unlike with keys a gap of 0 is allowed, because the recorder
  // also takes a checkpoint when the screen is cleared, perhaps at the look of the last one.
  look = 0;
  for (size_t n = in.count(UINT32_MAX, checkpointBytes); n > 0; --n) {
    look += in.number(UINT32_MAX);
    if (look > game.looks) in.fail("a checkpoint past the end" + which);
    game.checkpoints.push_back({static_cast<uint32_t>(look), in.fixed(8)});
  }

  const uint8_t finished = in.byte();
  if (finished > 1) in.fail("the end of game " + std::to_string(number));
  game.finished = finished == 1;
  if (game.finished) {
    // The final scores are left with a key at the last look.
    if (game.keys.empty() || game.keys.back().look != game.looks)
      in.fail("no key leaves the final scores" + which);
    // No count of scores is stored; the player count read above says how many follow.
    for (int p = 0; p < game.players; ++p) game.scores.push_back(static_cast<int16_t>(in.fixed(2)));
    game.screenHash = in.fixed(8);
  }
  return game;
}

// What follows the magic; the reader raises its faults.
Replay readReplay(ByteReader& in) {
  Replay replay;
  // The version is judged before any other field, as the layout of the rest depends on it.
  const uint8_t version = in.byte();
  if (version > replayVersion)
    throw ReplayFileError("made by a newer zigwurm (replay version " + std::to_string(version) + ")");
  if (version == 0) throw ReplayFileError("not a replay file");
  if (version < replayVersion)
    throw ReplayFileError("made by an older zigwurm (replay version " + std::to_string(version) +
                          "), which this one cannot play");
  replay.seed = static_cast<uint32_t>(in.fixed(4));
  replay.speedPercent = static_cast<int16_t>(in.fixed(2));
  replay.firstLevel = static_cast<int16_t>(in.fixed(2));
  if (replay.speedPercent < 10 || replay.speedPercent > 400)
    in.fail("a speed of " + std::to_string(replay.speedPercent) + " %");
  if (replay.firstLevel < 1 || replay.firstLevel > 999)
    in.fail("a first level of " + std::to_string(replay.firstLevel));
  for (;;) {
    // A run killed at once leaves the games it had written, without an end.
    if (in.left() == 0) {
      replay.cutShort = true;
      break;
    }
    const uint8_t mark = in.byte();
    if (mark == endMark) break;
    if (mark != gameMark) in.fail("no game where one should start");
    // Only the last game may be unfinished.
    if (!replay.games.empty() && !replay.games.back().finished)
      in.fail("game " + std::to_string(replay.games.size() + 1) + " follows one cut short");
    // A file cut short in a game, once its header is whole, gives the games before.
    try {
      // The game is added only once readGame returns, so one that breaks off halfway leaves
      // nothing in the list.
      replay.games.push_back(readGame(in, replay.games.size() + 1));
    } catch (const ByteFaultError& error) {
      // Running out of bytes is forgiven here; a value out of its range still rejects the whole
      // file.
      if (error.fault != ByteFault::truncated) throw;
      replay.cutShort = true;
      break;
    }
  }
  // A cut inside a game may leave bytes unread, so this test holds only for a file with its end
  // mark.
  if (in.left() != 0 && !replay.cutShort) in.fail("bytes after the end");
  return replay;
}

}  // namespace

Replay decodeReplay(std::span<const uint8_t> bytes) {
  // The size is compared first, so that std::equal never reads past a short file.
  if (bytes.size() < magic.size() || !std::equal(magic.begin(), magic.end(), bytes.begin()))
    throw ReplayFileError("not a replay file");
  ByteReader in(bytes.subspan(magic.size()), ByteReader::OnFault::raise);
  try {
    return readReplay(in);
  } catch (const ByteFaultError& error) {
    // Callers then have one exception type to catch for any bad file.
    throw ReplayFileError(error.what());
  }
}

void encodeHeader(std::vector<uint8_t>& bytes, uint32_t seed, int16_t speedPercent, int16_t firstLevel) {
  ByteWriter out(bytes);
  out.bytes(bytesOf(magic));
  out.byte(replayVersion);
  out.fixed(seed, 4);
  out.fixed(static_cast<uint16_t>(speedPercent), 2);
  out.fixed(static_cast<uint16_t>(firstLevel), 2);
}

void encodeGame(std::vector<uint8_t>& bytes, const RecordedGame& game) {
  ByteWriter out(bytes);
  out.byte(gameMark);
  out.byte(static_cast<uint8_t>(game.players));
  out.number(game.looks);
  out.number(game.keys.size());
  uint32_t look = 0;
  for (const RecordedKeys& keys : game.keys) {
    // Entries must be in rising order of look, or the unsigned difference wraps; the reader also
    // refuses a difference of 0.
    out.number(keys.look - look);
    look = keys.look;
    out.byte(static_cast<uint8_t>(keys.codes.size()));
    out.bytes(keys.codes);
  }
  out.number(game.draws.size());
  for (const RecordedDraw& draw : game.draws) {
    out.number(static_cast<uint64_t>(draw.below));
    out.number(static_cast<uint64_t>(draw.value));
  }
  putRecordedFiles(out, game.files, replayFiles);
  out.number(game.checkpoints.size());
  uint32_t checkedAt = 0;
  for (const Checkpoint& checkpoint : game.checkpoints) {
    out.number(checkpoint.look - checkedAt);
    checkedAt = checkpoint.look;
    out.fixed(checkpoint.hash, 8);
  }
  out.byte(game.finished ? 1 : 0);
  if (game.finished) {
    // The cast keeps the 16 bits of a negative score: -1 goes out as 65535 and the reader's cast
    // makes it -1 again.
    for (const int16_t score : game.scores) out.fixed(static_cast<uint16_t>(score), 2);
    out.fixed(game.screenHash, 8);
  }
}

// Without this mark a file of whole games decodes as cut short.
void encodeEnd(std::vector<uint8_t>& bytes) { bytes.push_back(endMark); }

}  // namespace platform
