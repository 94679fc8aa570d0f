#include "replay/replay_file.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>

namespace platform {
namespace {

constexpr std::string_view magic = "ZWREPLAY";
constexpr uint8_t gameMark = 'G', endMark = 'E';

void putByte(std::vector<uint8_t>& out, uint8_t b) { out.push_back(b); }

// Seven bits a byte, low first; the top bit says another byte follows.
void putNumber(std::vector<uint8_t>& out, uint64_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<uint8_t>(n | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<uint8_t>(n));
}

void putFixed(std::vector<uint8_t>& out, uint64_t n, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
}

void putBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

[[noreturn]] void fail(const std::string& why) { throw ReplayFileError(why); }

// The file ends where more should follow: a run that was cut short, if the
// header is whole.
class Truncated : public ReplayFileError {
 public:
  Truncated() : ReplayFileError("truncated") {}
};

// The fewest bytes each entry can take, so that no count can promise more
// entries than the rest of the file holds.
constexpr size_t keyEntryBytes = 3, drawBytes = 2, fileEntryBytes = 4, checkpointBytes = 9;

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t left() const { return bytes_.size() - pos_; }

  uint8_t byte() {
    if (left() < 1) throw Truncated();
    return bytes_[pos_++];
  }

  uint64_t fixed(int count) {
    uint64_t n = 0;
    for (int i = 0; i < count; ++i) n |= uint64_t{byte()} << (8 * i);
    return n;
  }

  uint64_t number(uint64_t limit) {
    uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t b = byte();
      if (shift > 56) fail("inconsistent: a number too large");
      n |= uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) break;
    }
    if (n > limit) fail("inconsistent: a number too large");
    return n;
  }

  // A count of entries that each take at least `entryBytes`: never more than
  // the rest of the file could hold. The entries are stored as they are read,
  // never made ready from the count.
  size_t count(size_t entryBytes) {
    const uint64_t n = number(UINT32_MAX);
    if (n > left() / entryBytes) throw Truncated();
    return static_cast<size_t>(n);
  }

  std::span<const uint8_t> bytes(size_t count) {
    if (left() < count) throw Truncated();
    const auto taken = bytes_.subspan(pos_, count);
    pos_ += count;
    return taken;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

RecordedGame readGame(Reader& in, size_t number) {
  const std::string which = " in game " + std::to_string(number);
  RecordedGame game;
  const uint8_t players = in.byte();
  if (players < 1 || players > 4)
    fail("inconsistent: " + std::to_string(players) + " players" + which);
  game.players = players;
  game.looks = static_cast<uint32_t>(in.number(UINT32_MAX));

  uint64_t look = 0;
  for (size_t n = in.count(keyEntryBytes); n > 0; --n) {
    RecordedKeys& keys = game.keys.emplace_back();
    const uint64_t gap = in.number(UINT32_MAX);
    if (gap == 0) fail("inconsistent: two key entries for one look" + which);
    look += gap;
    if (look > game.looks) fail("inconsistent: keys past the end" + which);
    keys.look = static_cast<uint32_t>(look);
    const uint8_t codes = in.byte();
    if (codes == 0) fail("inconsistent: a key entry without keys" + which);
    const auto taken = in.bytes(codes);
    keys.codes.assign(taken.begin(), taken.end());
  }

  for (size_t n = in.count(drawBytes); n > 0; --n) {
    RecordedDraw& draw = game.draws.emplace_back();
    draw.below = static_cast<int16_t>(in.number(INT16_MAX));
    draw.value = static_cast<int16_t>(in.number(INT16_MAX));
    if (draw.below < 2 || draw.value >= draw.below)
      fail("inconsistent: a number drawn out of its range" + which);
  }

  std::set<std::string> names;
  for (size_t n = in.count(fileEntryBytes); n > 0; --n) {
    RecordedFile& file = game.files.emplace_back();
    const auto name = in.bytes(in.byte());
    file.name.assign(name.begin(), name.end());
    if (file.name.empty() || !names.insert(file.name).second)
      fail("inconsistent: a file without a name, or twice" + which);
    const auto bytes = in.bytes(in.count(1));
    file.bytes.assign(bytes.begin(), bytes.end());
    const uint8_t step = in.byte();
    if (step > static_cast<uint8_t>(FileStep::close)) fail("inconsistent: a file's step" + which);
    file.failedStep = static_cast<FileStep>(step);
    if (file.failedStep != FileStep::none) {
      file.error = static_cast<uint32_t>(in.number(INT32_MAX));
      if (file.error == 0) fail("inconsistent: a file failed without an error" + which);
    }
  }

  look = 0;
  for (size_t n = in.count(checkpointBytes); n > 0; --n) {
    look += in.number(UINT32_MAX);
    if (look > game.looks) fail("inconsistent: a checkpoint past the end" + which);
    game.checkpoints.push_back({static_cast<uint32_t>(look), in.fixed(8)});
  }

  const uint8_t finished = in.byte();
  if (finished > 1) fail("inconsistent: the end of game " + std::to_string(number));
  game.finished = finished == 1;
  if (game.finished) {
    // The final scores are left with a key at the last look.
    if (game.keys.empty() || game.keys.back().look != game.looks)
      fail("inconsistent: no key leaves the final scores" + which);
    for (int p = 0; p < game.players; ++p) game.scores.push_back(static_cast<int16_t>(in.fixed(2)));
    game.screenHash = in.fixed(8);
  }
  return game;
}

}  // namespace

Replay decodeReplay(std::span<const uint8_t> bytes) {
  if (bytes.size() < magic.size() || !std::equal(magic.begin(), magic.end(), bytes.begin()))
    fail("not a replay file");
  Reader in(bytes.subspan(magic.size()));
  Replay replay;
  try {
    const uint8_t version = in.byte();
    if (version > replayVersion)
      fail("made by a newer zigwurm (replay version " + std::to_string(version) + ")");
    if (version == 0) fail("not a replay file");
    if (version < replayVersion)
      fail("made by an older zigwurm (replay version " + std::to_string(version) + "), which this one cannot play");
    replay.seed = static_cast<uint32_t>(in.fixed(4));
    replay.speedPercent = static_cast<int16_t>(in.fixed(2));
    replay.firstLevel = static_cast<int16_t>(in.fixed(2));
  } catch (const Truncated&) {
    fail("truncated");
  }
  if (replay.speedPercent < 10 || replay.speedPercent > 400)
    fail("inconsistent: a speed of " + std::to_string(replay.speedPercent) + " %");
  if (replay.firstLevel < 1 || replay.firstLevel > 999)
    fail("inconsistent: a first level of " + std::to_string(replay.firstLevel));
  for (;;) {
    // A run killed at once leaves the games it had written, without an end.
    if (in.left() == 0) {
      replay.cutShort = true;
      break;
    }
    const uint8_t mark = in.byte();
    if (mark == endMark) break;
    if (mark != gameMark) fail("inconsistent: no game where one should start");
    if (!replay.games.empty() && !replay.games.back().finished)
      fail("inconsistent: game " + std::to_string(replay.games.size() + 1) + " follows one cut short");
    try {
      replay.games.push_back(readGame(in, replay.games.size() + 1));
    } catch (const Truncated&) {
      replay.cutShort = true;
      break;
    }
  }
  if (in.left() != 0 && !replay.cutShort) fail("inconsistent: bytes after the end");
  return replay;
}

void encodeHeader(std::vector<uint8_t>& out, uint32_t seed, int16_t speedPercent, int16_t firstLevel) {
  putBytes(out, std::span(reinterpret_cast<const uint8_t*>(magic.data()), magic.size()));
  putByte(out, replayVersion);
  putFixed(out, seed, 4);
  putFixed(out, static_cast<uint16_t>(speedPercent), 2);
  putFixed(out, static_cast<uint16_t>(firstLevel), 2);
}

void encodeGame(std::vector<uint8_t>& out, const RecordedGame& game) {
  putByte(out, gameMark);
  putByte(out, static_cast<uint8_t>(game.players));
  putNumber(out, game.looks);
  putNumber(out, game.keys.size());
  uint32_t look = 0;
  for (const RecordedKeys& keys : game.keys) {
    putNumber(out, keys.look - look);
    look = keys.look;
    putByte(out, static_cast<uint8_t>(keys.codes.size()));
    putBytes(out, keys.codes);
  }
  putNumber(out, game.draws.size());
  for (const RecordedDraw& draw : game.draws) {
    putNumber(out, static_cast<uint64_t>(draw.below));
    putNumber(out, static_cast<uint64_t>(draw.value));
  }
  putNumber(out, game.files.size());
  for (const RecordedFile& file : game.files) {
    putByte(out, static_cast<uint8_t>(file.name.size()));
    putBytes(out, std::span(reinterpret_cast<const uint8_t*>(file.name.data()), file.name.size()));
    putNumber(out, file.bytes.size());
    putBytes(out, file.bytes);
    putByte(out, static_cast<uint8_t>(file.failedStep));
    if (file.failedStep != FileStep::none) putNumber(out, file.error);
  }
  putNumber(out, game.checkpoints.size());
  uint32_t checkedAt = 0;
  for (const Checkpoint& checkpoint : game.checkpoints) {
    putNumber(out, checkpoint.look - checkedAt);
    checkedAt = checkpoint.look;
    putFixed(out, checkpoint.hash, 8);
  }
  putByte(out, game.finished ? 1 : 0);
  if (game.finished) {
    for (const int16_t score : game.scores) putFixed(out, static_cast<uint16_t>(score), 2);
    putFixed(out, game.screenHash, 8);
  }
}

void encodeEnd(std::vector<uint8_t>& out) { putByte(out, endMark); }

int FilesInMemory::open(const RecordedFile& file) {
  if (file.failedStep == FileStep::open) {
    errno = static_cast<int>(file.error);
    return -1;
  }
  open_.push_back({&file, 0});
  return static_cast<int>(open_.size() - 1);
}

ssize_t FilesInMemory::read(int handle, uint8_t* buffer, size_t size) {
  Open& open = open_.at(static_cast<size_t>(handle));
  const std::vector<uint8_t>& bytes = open.file->bytes;
  if (open.read == bytes.size() && open.file->failedStep == FileStep::read) {
    errno = static_cast<int>(open.file->error);
    return -1;
  }
  const size_t n = std::min(size, bytes.size() - open.read);
  std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(open.read), n, buffer);
  open.read += n;
  return static_cast<ssize_t>(n);
}

int FilesInMemory::close(int handle) {
  const RecordedFile& file = *open_.at(static_cast<size_t>(handle)).file;
  if (file.failedStep != FileStep::close) return 0;
  errno = static_cast<int>(file.error);
  return -1;
}

}  // namespace platform
