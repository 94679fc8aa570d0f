#include "online/net_messages.h"

#include <algorithm>
#include <set>
#include <string>

namespace platform::net {
namespace {

enum Kind : uint8_t {
  helloKind = 1,
  welcomeKind,
  refusedKind,
  readyKind,
  gameStartKind,
  scoresLeftKind,
  machineLeftKind,
  outOfStepKind,
  sessionEndKind,
  inputsKind,
  pingKind,
  pongKind,
};

constexpr uint32_t helloMagic = 0x4E575A5A;  // "ZZWN"
constexpr uint32_t largestErrno = 4095;

class Writer {
 public:
  explicit Writer(Kind kind) { bytes.push_back(kind); }
  void byte(uint8_t b) { bytes.push_back(b); }
  void fixed(uint64_t n, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(n >> (8 * i)));
  }
  void number(uint64_t n) {
    for (; n >= 0x80; n >>= 7) bytes.push_back(static_cast<uint8_t>(n | 0x80));
    bytes.push_back(static_cast<uint8_t>(n));
  }
  void blob(std::span<const uint8_t> b) {
    number(b.size());
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  std::vector<uint8_t> bytes;
};

// Reading past the end, or a field out of its bounds, makes the packet bad;
// the first fault sticks and every later read gives zeros.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool bad() const { return bad_; }
  bool atEnd() const { return pos_ == bytes_.size(); }
  size_t left() const { return bytes_.size() - pos_; }
  void fail() { bad_ = true; }

  uint8_t byte() {
    if (bad_ || pos_ >= bytes_.size()) return fail(), 0;
    return bytes_[pos_++];
  }
  uint64_t fixed(int count) {
    uint64_t n = 0;
    for (int i = 0; i < count; ++i) n |= uint64_t{byte()} << (8 * i);
    return n;
  }
  uint64_t number(uint64_t limit) {
    uint64_t n = 0;
    for (int shift = 0; shift <= 35; shift += 7) {
      const uint8_t b = byte();
      n |= uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) {
        if (n > limit) fail();
        return bad_ ? 0 : n;
      }
    }
    fail();
    return 0;
  }
  std::span<const uint8_t> blob(size_t limit) {
    const size_t n = static_cast<size_t>(number(limit));
    if (bad_ || n > left()) return fail(), std::span<const uint8_t>{};
    const auto taken = bytes_.subspan(pos_, n);
    pos_ += n;
    return taken;
  }
  // A count of entries of at least `entryBytes` each: never more than the
  // rest of the packet could hold, nor than `limit`.
  size_t count(size_t limit, size_t entryBytes) {
    const size_t n = static_cast<size_t>(number(limit));
    if (n > left() / entryBytes) fail();
    return bad_ ? 0 : n;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool bad_ = false;
};

uint8_t playerNumber(Reader& in) {
  const uint8_t p = in.byte();
  if (p < 1 || p > mostMachines) in.fail();
  return p;
}

void putKeys(Writer& out, const std::vector<PcKey>& keys) {
  out.byte(static_cast<uint8_t>(keys.size()));
  for (const PcKey& k : keys) {
    out.byte(k.code);
    if (k.code == 0) out.byte(k.scan);
  }
}

std::vector<PcKey> readKeys(Reader& in) {
  const size_t n = in.count(mostTickKeys, 1);
  std::vector<PcKey> keys;
  for (size_t i = 0; i < n && !in.bad(); ++i) {
    const uint8_t code = in.byte();
    keys.push_back({code, code == 0 ? in.byte() : uint8_t{0}});
  }
  return keys;
}

void put(Writer& out, const Hello& m) {
  out.fixed(helloMagic, 4);
  out.fixed(m.version, 2);
  out.fixed(m.rules, 8);
}
void putFiles(Writer& out, const std::vector<RecordedFile>& files) {
  out.number(files.size());
  for (const RecordedFile& f : files) {
    out.blob(std::span(reinterpret_cast<const uint8_t*>(f.name.data()), f.name.size()));
    out.blob(f.bytes);
    out.byte(static_cast<uint8_t>(f.failedStep));
    out.number(f.error);
  }
}

std::vector<RecordedFile> readFiles(Reader& in) {
  std::vector<RecordedFile> files;
  std::set<std::string> names;
  for (size_t n = in.count(mostFiles, 4); n > 0 && !in.bad(); --n) {
    RecordedFile& f = files.emplace_back();
    const auto name = in.blob(largestFileName);
    f.name.assign(name.begin(), name.end());
    // A bare name, looked up in memory: nothing a path could reach.
    const bool plain = std::all_of(f.name.begin(), f.name.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
             c == '-';
    });
    if (f.name.empty() || !plain || f.name[0] == '.' || !names.insert(f.name).second) in.fail();
    const auto bytes = in.blob(largestMessage);
    f.bytes.assign(bytes.begin(), bytes.end());
    const uint8_t step = in.byte();
    if (step > static_cast<uint8_t>(FileStep::close)) in.fail();
    f.failedStep = static_cast<FileStep>(step);
    f.error = static_cast<uint32_t>(in.number(largestErrno));
    if ((f.failedStep == FileStep::none) != (f.error == 0)) in.fail();
  }
  return files;
}

void put(Writer& out, const Welcome& m) {
  out.byte(m.player);
  out.number(m.speedPercent);
  out.number(static_cast<uint16_t>(m.firstLevel));
  putFiles(out, m.files);
}
void put(Writer& out, const Refused& m) { out.byte(static_cast<uint8_t>(m.why)); }
void put(Writer& out, const Ready& m) { out.byte(m.computer); }
void put(Writer& out, const GameStart& m) {
  out.number(m.game);
  out.byte(m.players);
  out.fixed(m.seed, 4);
  out.number(m.speedPercent);
  out.number(static_cast<uint16_t>(m.firstLevel));
  out.byte(m.delay);
  for (const uint8_t skill : m.computer) out.byte(skill);
  out.blob(m.machines);
  putFiles(out, m.files);
}
void put(Writer& out, const ScoresLeft& m) {
  out.number(m.game);
  out.byte(m.code);
}
void put(Writer& out, const MachineLeft& m) {
  out.number(m.game);
  out.byte(m.player);
  out.number(m.tick);
}
void put(Writer& out, const OutOfStep& m) {
  out.number(m.game);
  out.number(m.tick);
  out.byte(m.player);
}
void put(Writer&, const SessionEnd&) {}
void put(Writer& out, const Inputs& m) {
  out.number(m.game);
  out.number(m.needs);
  out.byte(static_cast<uint8_t>(m.machines.size()));
  for (const MachineInputs& machine : m.machines) {
    out.byte(machine.player);
    out.number(machine.firstTick);
    out.byte(static_cast<uint8_t>(machine.ticks.size()));
    for (const auto& keys : machine.ticks) putKeys(out, keys);
  }
  out.byte(m.checkpoint ? 1 : 0);
  if (m.checkpoint) {
    out.number(m.checkpoint->look);
    out.fixed(m.checkpoint->hash, 8);
  }
}
void put(Writer& out, const Ping& m) { out.fixed(m.stamp, 4); }
void put(Writer& out, const Pong& m) { out.fixed(m.stamp, 4); }

// Tick numbers stay far below the largest so that sums of them never wrap.
constexpr uint64_t largestTick = uint64_t{1} << 30;

Hello readHello(Reader& in) {
  if (in.fixed(4) != helloMagic) in.fail();
  Hello m;
  m.version = static_cast<uint16_t>(in.fixed(2));
  m.rules = in.fixed(8);
  return m;
}

Welcome readWelcome(Reader& in) {
  Welcome m;
  m.player = playerNumber(in);
  m.speedPercent = static_cast<uint16_t>(in.number(UINT16_MAX));
  m.firstLevel = static_cast<int16_t>(in.number(INT16_MAX));
  // Player 1 is the host's.
  if (m.player < 2 || m.speedPercent == 0 || m.firstLevel < 1) in.fail();
  m.files = readFiles(in);
  return m;
}

Refused readRefused(Reader& in) {
  const uint8_t why = in.byte();
  if (why < 1 || why > 3) in.fail();
  return {static_cast<Refusal>(why)};
}

uint8_t skill(Reader& in) {
  const uint8_t s = in.byte();
  if (s > hardestSkill) in.fail();
  return s;
}

Ready readReady(Reader& in) { return {skill(in)}; }

GameStart readGameStart(Reader& in) {
  GameStart m;
  m.game = static_cast<uint32_t>(in.number(UINT32_MAX));
  m.players = playerNumber(in);
  m.seed = static_cast<uint32_t>(in.fixed(4));
  m.speedPercent = static_cast<uint16_t>(in.number(UINT16_MAX));
  m.firstLevel = static_cast<int16_t>(in.number(INT16_MAX));
  m.delay = in.byte();
  if (m.speedPercent == 0 || m.firstLevel < 1 || m.delay < 1) in.fail();
  for (uint8_t& s : m.computer) s = skill(in);
  const auto machines = in.blob(mostMachines);
  m.machines.assign(machines.begin(), machines.end());
  // Player numbers rising from the host's 1.
  if (m.machines.empty() || m.machines[0] != 1) in.fail();
  for (size_t i = 1; i < m.machines.size(); ++i)
    if (m.machines[i] <= m.machines[i - 1] || m.machines[i] > mostMachines) in.fail();
  m.files = readFiles(in);
  return m;
}

ScoresLeft readScoresLeft(Reader& in) {
  ScoresLeft m;
  m.game = static_cast<uint32_t>(in.number(UINT32_MAX));
  m.code = in.byte();
  return m;
}

MachineLeft readMachineLeft(Reader& in) {
  MachineLeft m;
  m.game = static_cast<uint32_t>(in.number(UINT32_MAX));
  m.player = playerNumber(in);
  m.tick = static_cast<uint32_t>(in.number(largestTick));
  return m;
}

OutOfStep readOutOfStep(Reader& in) {
  OutOfStep m;
  m.game = static_cast<uint32_t>(in.number(UINT32_MAX));
  m.tick = static_cast<uint32_t>(in.number(largestTick));
  m.player = playerNumber(in);
  return m;
}

Inputs readInputs(Reader& in) {
  Inputs m;
  m.game = static_cast<uint32_t>(in.number(UINT32_MAX));
  m.needs = static_cast<uint32_t>(in.number(largestTick));
  const size_t machines = in.byte();
  if (machines > mostMachines) in.fail();
  for (size_t i = 0; i < machines && !in.bad(); ++i) {
    MachineInputs& machine = m.machines.emplace_back();
    machine.player = playerNumber(in);
    machine.firstTick = static_cast<uint32_t>(in.number(largestTick));
    const size_t ticks = in.byte();
    if (ticks > inputWindow || machine.firstTick < 1) in.fail();
    for (size_t t = 0; t < ticks && !in.bad(); ++t) machine.ticks.push_back(readKeys(in));
  }
  const uint8_t hasCheckpoint = in.byte();
  if (hasCheckpoint > 1) in.fail();
  if (hasCheckpoint == 1) {
    const auto tick = static_cast<uint32_t>(in.number(largestTick));
    m.checkpoint = Checkpoint{tick, in.fixed(8)};
  }
  return m;
}

}  // namespace

std::vector<uint8_t> encode(const Message& message) {
  Writer out(static_cast<Kind>(message.index() + 1));
  std::visit([&out](const auto& m) { put(out, m); }, message);
  return std::move(out.bytes);
}

std::optional<Message> decode(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > largestMessage) return std::nullopt;
  Reader in(bytes.subspan(1));
  Message m;
  switch (bytes[0]) {
    case helloKind: m = readHello(in); break;
    case welcomeKind: m = readWelcome(in); break;
    case refusedKind: m = readRefused(in); break;
    case readyKind: m = readReady(in); break;
    case gameStartKind: m = readGameStart(in); break;
    case scoresLeftKind: m = readScoresLeft(in); break;
    case machineLeftKind: m = readMachineLeft(in); break;
    case outOfStepKind: m = readOutOfStep(in); break;
    case sessionEndKind: m = SessionEnd{}; break;
    case inputsKind: m = readInputs(in); break;
    case pingKind: m = Ping{static_cast<uint32_t>(in.fixed(4))}; break;
    case pongKind: m = Pong{static_cast<uint32_t>(in.fixed(4))}; break;
    default: return std::nullopt;
  }
  // Nothing may follow the fields.
  if (in.bad() || !in.atEnd()) return std::nullopt;
  return m;
}

}  // namespace platform::net
