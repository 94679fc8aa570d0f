/*
 * Turns each online message into one packet and back. encode puts a kind byte first, taken from
 * the alternative's place in the Message variant, and lets the matching put overload append the
 * fields. decode picks a reader by that byte, and the reader takes the fields in the order put
 * wrote them, so the two change together. A reader that meets a bad value marks the fault on the
 * shared ByteReader and may carry on; decode looks at the fault once at the end and then gives
 * nothing, so half-read messages never reach a caller.
 */
#include "online/net_messages.h"

#include "run/byte_fields.h"
#include "settings/config_file.h"

namespace platform::net {
namespace {

// The order is that of the alternatives in Message: encode sends the variant's index plus one,
// while decode switches on these names. Hello, at index 0, is 1 and MachineBack, at index 13, is
// 14. A new kind goes at the end of both lists, or the numbers of those after it shift.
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
  watchedKind,
  machineBackKind,
};

constexpr uint32_t helloMagic = 0x4E575A5A;  // "ZZWN"
constexpr uint32_t largestErrno = 4095;

// A host's files, which a joiner holds in memory by name: bare names, bytes
// that one message carries, and errnos of the system's range.
constexpr RecordedFilesForm messageFiles{.mostFiles = mostFiles, .longestName = largestFileName, .plainNames = true,
                                         .largestFile = largestMessage, .largestError = largestErrno,
                                         .errorWhenNone = true};

// A number out of range is still returned; the fault on the reader is what discards the message.
uint8_t playerNumber(ByteReader& in) {
  const uint8_t p = in.byte();
  if (p < 1 || p > mostMachines) in.fail("a player number");
  return p;
}

// A key with a code takes one byte, and one whose code is 0 takes two, the second being its scan.
// A scan beside a code that is not 0 is not sent and reads back as 0, so such a key would not come
// back equal.
void putKeys(ByteWriter& out, const std::vector<PcKey>& keys) {
  out.byte(static_cast<uint8_t>(keys.size()));
  for (const PcKey& k : keys) {
    out.byte(k.code);
    if (k.code == 0) out.byte(k.scan);
  }
}

std::vector<PcKey> readKeys(ByteReader& in) {
  // putKeys writes this count as a plain byte, while Watched writes the length of its list as a
  // number for the same count call. The two forms agree below 128, where a number of seven bits a
  // byte is a single byte.
  const size_t n = in.count(mostTickKeys, 1);
  std::vector<PcKey> keys;
  for (size_t i = 0; i < n && !in.failed(); ++i) {
    const uint8_t code = in.byte();
    keys.push_back({code, code == 0 ? in.byte() : uint8_t{0}});
  }
  return keys;
}

void put(ByteWriter& out, const Hello& m) {
  // The magic and version come first and at fixed widths, so that a host can read them from a
  // joiner of another version.
  out.fixed(helloMagic, 4);
  out.fixed(m.version, 2);
  out.fixed(m.rules, 8);
  out.byte(m.watches ? 1 : 0);
  out.fixed(m.token, 8);
}
void put(ByteWriter& out, const Welcome& m) {
  out.byte(m.player);
  out.fixed(m.seed, 4);
  out.number(m.speedPercent);
  out.number(static_cast<uint16_t>(m.firstLevel));
  putRecordedFiles(out, m.files, messageFiles);
  out.fixed(m.token, 8);
}
void put(ByteWriter& out, const Refused& m) { out.byte(static_cast<uint8_t>(m.why)); }
void put(ByteWriter& out, const Ready& m) { out.byte(m.computerSkill); }
void put(ByteWriter& out, const GameStart& m) {
  out.number(m.game);
  out.byte(m.players);
  out.fixed(m.seed, 4);
  out.number(m.draws);
  out.number(m.speedPercent);
  out.number(static_cast<uint16_t>(m.firstLevel));
  out.byte(m.delay);
  // No count goes before the skills: there is one for each of the mostMachines seats, and the
  // reader fills the same array.
  for (const uint8_t skill : m.computerSkills) out.byte(skill);
  out.blob(m.machines);
  putRecordedFiles(out, m.files, messageFiles);
  out.byte(m.watched ? 1 : 0);
}
void put(ByteWriter& out, const ScoresLeft& m) {
  out.number(m.game);
  out.byte(m.code);
}
// A machine's leaving or coming back.
void putSeat(ByteWriter& out, uint32_t game, uint8_t player, uint32_t tick) {
  out.number(game);
  out.byte(player);
  out.number(tick);
}
void put(ByteWriter& out, const MachineLeft& m) { putSeat(out, m.game, m.player, m.tick); }
void put(ByteWriter& out, const MachineBack& m) { putSeat(out, m.game, m.player, m.tick); }
// The tick goes before the player here, the other way round from putSeat, so the two layouts
// cannot share a writer or a reader.
void put(ByteWriter& out, const OutOfStep& m) {
  out.number(m.game);
  out.number(m.tick);
  out.byte(m.player);
}
void put(ByteWriter&, const SessionEnd&) {}
void put(ByteWriter& out, const Inputs& m) {
  out.number(m.game);
  out.number(m.needs);
  out.byte(static_cast<uint8_t>(m.machines.size()));
  for (const MachineInputs& machine : m.machines) {
    out.byte(machine.player);
    out.number(machine.firstTick);
    // The count fits in a byte because a reader takes at most inputWindow(mostDelay) ticks, 2 *
    // 100 + 2 = 202.
    out.byte(static_cast<uint8_t>(machine.ticks.size()));
    for (const auto& keys : machine.ticks) putKeys(out, keys);
  }
  out.byte(m.checkpoint ? 1 : 0);
  if (m.checkpoint) {
    out.number(m.checkpoint->look);
    out.fixed(m.checkpoint->hash, 8);
  }
}
void put(ByteWriter& out, const Watched& m) {
  out.number(m.game);
  out.number(m.firstTick);
  out.number(m.ticks);
  out.number(m.keyed.size());
  // Each keyed tick is sent as its distance from the earliest it could be. With firstTick 10,
  // ticks 10, 13 and 14 go as 0, 2 and 0. The ticks must rise and start no earlier than firstTick,
  // or the unsigned subtraction wraps.
  uint32_t next = m.firstTick;
  for (const WatchedTick& t : m.keyed) {
    out.number(t.tick - next);
    putKeys(out, t.keys);
    next = t.tick + 1;
  }
}
void put(ByteWriter& out, const Ping& m) { out.fixed(m.stamp, 4); }
void put(ByteWriter& out, const Pong& m) { out.fixed(m.stamp, 4); }

// Tick numbers stay far below the largest so that sums of them never wrap.
constexpr uint64_t largestTick = uint64_t{1} << 30;

Hello readHello(ByteReader& in) {
  if (in.fixed(4) != helloMagic) in.fail("no hello");
  Hello m;
  m.version = static_cast<uint16_t>(in.fixed(2));
  m.rules = in.fixed(8);
  // A hello of another version is read as far as its version, to be refused.
  if (m.version != protocolVersion) {
    // Taking the remaining bytes leaves nothing over, so decode accepts the message and its
    // receiver gets to see the version.
    in.bytes(in.left());
    return m;
  }
  const uint8_t watches = in.byte();
  if (watches > 1) in.fail("a hello's watching");
  m.watches = watches == 1;
  m.token = in.fixed(8);
  return m;
}

// The paces a run may be given and a recording may hold.
uint16_t pace(ByteReader& in) {
  const auto percent = static_cast<uint16_t>(in.number(UINT16_MAX));
  if (percent < slowestSpeed || percent > fastestSpeed) in.fail("a pace");
  return percent;
}

Welcome readWelcome(ByteReader& in) {
  Welcome m;
  m.player = in.byte();
  m.seed = static_cast<uint32_t>(in.fixed(4));
  m.speedPercent = pace(in);
  m.firstLevel = static_cast<int16_t>(in.number(INT16_MAX));
  // Player 1 is the host's; 0 a machine that watches, which has no seat.
  if (m.player == 1 || m.player > mostMachines || m.firstLevel < 1) in.fail("a welcome's player or level");
  m.files = readRecordedFiles(in, messageFiles);
  m.token = in.fixed(8);
  // A machine that watches has no seat.
  if (!m.player && m.token) in.fail("a watching machine's token");
  return m;
}

Refused readRefused(ByteReader& in) {
  const uint8_t why = in.byte();
  // The bounds are the first and last values of Refusal; a new reason needs the upper one raised
  // with it.
  if (why < 1 || why > 5) in.fail("a refusal");
  return {static_cast<Refusal>(why)};
}

uint8_t skill(ByteReader& in) {
  const uint8_t s = in.byte();
  if (s > hardestSkill) in.fail("a skill");
  return s;
}

Ready readReady(ByteReader& in) { return {skill(in)}; }

GameStart readGameStart(ByteReader& in) {
  GameStart m;
  m.game = static_cast<uint32_t>(in.number(UINT32_MAX));
  m.players = playerNumber(in);
  m.seed = static_cast<uint32_t>(in.fixed(4));
  m.draws = static_cast<uint32_t>(in.number(mostDraws));
  m.speedPercent = pace(in);
  m.firstLevel = static_cast<int16_t>(in.number(INT16_MAX));
  m.delay = in.byte();
  if (m.firstLevel < 1 || m.delay < 1 || m.delay > mostDelay) in.fail("a game's level or delay");
  for (uint8_t& s : m.computerSkills) s = skill(in);
  const auto machines = in.blob(mostMachines);
  m.machines.assign(machines.begin(), machines.end());
  // Player numbers rising from the host's 1.
  if (m.machines.empty() || m.machines[0] != 1) in.fail("no host among the machines");
  // Strict rising also rules out duplicates: 1, 3 passes, while 1, 3, 3 and 1, 5 do not.
  // OnlinePlay later indexes its arrays by these numbers.
  for (size_t i = 1; i < m.machines.size(); ++i)
    if (m.machines[i] <= m.machines[i - 1] || m.machines[i] > mostMachines) in.fail("machines not rising");
  m.files = readRecordedFiles(in, messageFiles);
  const uint8_t watched = in.byte();
  if (watched > 1) in.fail("a game's watching");
  m.watched = watched == 1;
  return m;
}

ScoresLeft readScoresLeft(ByteReader& in) {
  ScoresLeft m;
  m.game = static_cast<uint32_t>(in.number(UINT32_MAX));
  m.code = in.byte();
  return m;
}

// Mirrors putSeat for MachineLeft and MachineBack, which have the same three fields; decode names
// the type wanted.
template <typename Seat>
Seat readSeat(ByteReader& in) {
  Seat m;
  m.game = static_cast<uint32_t>(in.number(UINT32_MAX));
  m.player = playerNumber(in);
  m.tick = static_cast<uint32_t>(in.number(largestTick));
  return m;
}

OutOfStep readOutOfStep(ByteReader& in) {
  OutOfStep m;
  m.game = static_cast<uint32_t>(in.number(UINT32_MAX));
  m.tick = static_cast<uint32_t>(in.number(largestTick));
  // Read without playerNumber, which would refuse the 0 that stands for a watching machine.
  m.player = in.byte();
  if (m.player > mostMachines) in.fail("a player number");
  return m;
}

Inputs readInputs(ByteReader& in) {
  Inputs m;
  m.game = static_cast<uint32_t>(in.number(UINT32_MAX));
  m.needs = static_cast<uint32_t>(in.number(largestTick));
  const size_t machines = in.byte();
  if (machines > mostMachines) in.fail("too many machines");
  // A count that is too large does not leave the function; testing failed() here and in the loop
  // below keeps it from being acted on.
  for (size_t i = 0; i < machines && !in.failed(); ++i) {
    MachineInputs& machine = m.machines.emplace_back();
    machine.player = playerNumber(in);
    machine.firstTick = static_cast<uint32_t>(in.number(largestTick));
    const size_t ticks = in.byte();
    // Ticks count from 1, as playTick raises its counter before it first uses it, so a first tick
    // of 0 is refused.
    if (ticks > inputWindow(mostDelay) || machine.firstTick < 1) in.fail("ticks out of the window");
    for (size_t t = 0; t < ticks && !in.failed(); ++t) machine.ticks.push_back(readKeys(in));
  }
  const uint8_t hasCheckpoint = in.byte();
  if (hasCheckpoint > 1) in.fail("a screen hash");
  if (hasCheckpoint == 1) {
    const auto tick = static_cast<uint32_t>(in.number(largestTick));
    m.checkpoint = Checkpoint{tick, in.fixed(8)};
  }
  return m;
}

Watched readWatched(ByteReader& in) {
  Watched m;
  m.game = static_cast<uint32_t>(in.number(UINT32_MAX));
  m.firstTick = static_cast<uint32_t>(in.number(largestTick));
  m.ticks = static_cast<uint32_t>(in.number(mostWatchedTicks));
  if (m.firstTick < 1 || m.ticks < 1) in.fail("watched ticks");
  // A keyed tick takes at least two bytes, its distance and its count of keys, and there can be no
  // more of them than ticks.
  const size_t keyed = in.count(m.ticks, 2);
  uint64_t next = m.firstTick;
  const uint64_t end = uint64_t{m.firstTick} + m.ticks;
  for (size_t i = 0; i < keyed && !in.failed(); ++i) {
    // Undoes the distances that put wrote. With firstTick 10 and 5 ticks, end is 15: distances 0,
    // 2, 0 give 10, 13 and 14, and one more entry would be 15 or later and is refused. Since next
    // is always past the last tick, the list can only rise.
    const uint64_t tick = next + in.number(mostWatchedTicks);
    if (tick >= end) in.fail("a watched tick out of its ticks");
    m.keyed.push_back({static_cast<uint32_t>(tick), readKeys(in)});
    next = tick + 1;
  }
  return m;
}

}  // namespace

// Only the unreliable kinds are named, so a kind added to Message goes reliably unless it is
// listed here too.
bool goesReliably(const Message& message) {
  return !std::holds_alternative<Inputs>(message) && !std::holds_alternative<Ping>(message) &&
         !std::holds_alternative<Pong>(message);
}

std::vector<uint8_t> encode(const Message& message) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(message.index() + 1)};
  ByteWriter out(bytes);
  // The overload is chosen by the alternative's type, so a message type without a put does not
  // compile.
  std::visit([&out](const auto& m) { put(out, m); }, message);
  return bytes;
}

std::optional<Message> decode(std::span<const uint8_t> bytes) {
  // The empty case must go first: both bytes[0] and subspan(1) need at least one byte.
  if (bytes.empty() || bytes.size() > largestMessage) return std::nullopt;
  ByteReader in(bytes.subspan(1), ByteReader::OnFault::stick);
  Message m;
  switch (bytes[0]) {
    case helloKind: m = readHello(in); break;
    case welcomeKind: m = readWelcome(in); break;
    case refusedKind: m = readRefused(in); break;
    case readyKind: m = readReady(in); break;
    case gameStartKind: m = readGameStart(in); break;
    case scoresLeftKind: m = readScoresLeft(in); break;
    case machineLeftKind: m = readSeat<MachineLeft>(in); break;
    case outOfStepKind: m = readOutOfStep(in); break;
    case sessionEndKind: m = SessionEnd{}; break;
    case inputsKind: m = readInputs(in); break;
    case pingKind: m = Ping{static_cast<uint32_t>(in.fixed(4))}; break;
    case pongKind: m = Pong{static_cast<uint32_t>(in.fixed(4))}; break;
    case watchedKind: m = readWatched(in); break;
    case machineBackKind: m = readSeat<MachineBack>(in); break;
    default: return std::nullopt;
  }
  // Nothing may follow the fields.
  if (in.failed() || in.left() != 0) return std::nullopt;
  return m;
}

}  // namespace platform::net
