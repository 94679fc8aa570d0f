// The messages between machines: each comes back as it was sent, and bytes
// that break a bound decode to nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "online/net_messages.h"

namespace {

using namespace platform::net;

// Builds sample messages, one builder for each of the larger kinds, and runs them through encode
// and decode. The first test compares what comes back with what went in. The second alters the
// same samples, before encoding or in the encoded bytes, and expects decode to return nothing,
// then tries values that lie exactly on a bound. The samples must therefore stay valid themselves,
// or a row of the second test would be refused for a reason other than the one it names.
GameStart someGameStart() {
  GameStart m;
  m.game = 300;
  m.players = 4;
  m.seed = 0xDEADBEEF;
  // The largest value decode takes: the second test sends one more and expects a refusal.
  m.draws = mostDraws;
  m.speedPercent = 150;
  m.firstLevel = 3;
  m.delay = 4;
  m.computerSkills = {0, 3, 0, 1};
  // The list has to begin with 1 and rise, but it may leave gaps, as here where 3 is absent.
  m.machines = {1, 2, 4};
  // One file that was read and one that failed to open. An error goes with a failed step and only
  // with one, so the second test breaks the rule from both sides: it clears the second file's
  // error and gives the first file one.
  m.files = {{"LEV3.DAT", {1, 2, 3}, platform::FileStep::none, 0},
             {"LEV4.DAT", {}, platform::FileStep::open, 2}};
  return m;
}

Inputs someInputs() {
  Inputs m;
  m.game = 7;
  m.needs = 1000;
  // Player 1's keys cover ticks 998 to 1000, with two keys at 999 and none on either side, so
  // empty ticks have to survive as well. Player 3 has a single tick, 1001.
  m.machines = {{1, 998, {{}, {{'w', 0}, {0, 72}}, {}}}, {3, 1001, {{{13, 0}}}}};
  m.checkpoint = platform::Checkpoint{990, 0x0123456789ABCDEF};
  return m;
}

// A watched game's keys from tick 4001: at its first tick, one tick on, and its last.
Watched someWatched() {
  return {12, 4001, mostWatchedTicks, {{4001, {{'w', 0}}}, {4003, {{0, 72}, {'[', 0}}}, {8096, {{13, 0}}}}};
}

TEST(Messages, EachKindComesBackAsItWasSent) {
  // A kind appears more than once where its flag, its token or an empty list needs trying apart
  // from the rest. The file of 3000 bytes has a length that does not fit in one byte.
  const std::vector<Message> messages{
      Hello{protocolVersion, 0x1122334455667788},
      Hello{protocolVersion, 1, true},
      Hello{protocolVersion, 1, false, 0xFFEEDDCCBBAA9988},
      Welcome{3, 0xFEEDF00D, 50, 2, {{"SANS.CHR", std::vector<uint8_t>(3000, 7), platform::FileStep::none, 0}}},
      Welcome{0, 1, 100, 1, {}},
      Welcome{4, 1, 100, 1, {}, 0x8000000000000001},
      Refused{Refusal::rules},
      Refused{Refusal::watchersFull},
      Ready{2},
      someGameStart(),
      [] {
        GameStart watched = someGameStart();
        // someGameStart leaves this flag at its default, so the set flag needs a message of its
        // own.
        watched.watched = true;
        return watched;
      }(),
      ScoresLeft{9, 0},
      MachineLeft{9, 4, 123456},
      MachineBack{9, 2, 654321},
      OutOfStep{9, 40, 2},
      OutOfStep{9, 50, 0},
      SessionEnd{},
      someInputs(),
      Ping{0xFFFFFFFF},
      Pong{17},
      someWatched(),
      Watched{1, 1, 1, {}},
  };
  for (const Message& m : messages) {
    // Kinds count from 1 while the variant's index counts from 0; a first byte of 0 is no kind, as
    // the second test checks.
    SCOPED_TRACE("kind " + std::to_string(m.index() + 1));
    const std::optional<Message> back = decode(encode(m));
    // Leaves the test on failure, since the next line reads the optional, which must not be empty.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, m);
  }
}

TEST(Messages, BytesOutOfBoundsDecodeToNothing) {
  // The message is taken by value, so a change never reaches another row. The change comes before
  // encoding, so encode has to write values beyond the bounds as they are and leave the refusal to
  // decode.
  const auto changed = [](Message m, const std::function<void(Message&)>& change) {
    change(m);
    return encode(m);
  };
  const auto start = [&](const std::function<void(GameStart&)>& change) {
    return changed(someGameStart(), [&](Message& m) { change(std::get<GameStart>(m)); });
  };
  const auto inputs = [&](const std::function<void(Inputs&)>& change) {
    return changed(someInputs(), [&](Message& m) { change(std::get<Inputs>(m)); });
  };
  const auto watched = [&](const std::function<void(Watched&)>& change) {
    return changed(someWatched(), [&](Message& m) { change(std::get<Watched>(m)); });
  };
  std::vector<uint8_t> watchesTwice = encode(Hello{protocolVersion, 1, true});
  // The flag is followed by the eight bytes of the token, which puts it ninth from the end. It
  // goes from 1 to 2, which is neither false nor true.
  watchesTwice[watchesTwice.size() - 9] = 2;
  std::vector<uint8_t> watchedTwice = encode(someGameStart());
  // The watched flag is the last byte of a game start; a field added after it would make this line
  // change something else.
  watchedTwice.back() = 2;
  std::vector<uint8_t> trailing = encode(Ping{1});
  trailing.push_back(0);
  std::vector<uint8_t> badMagic = encode(Hello{});
  // Byte 0 is the kind, so byte 1 is the first of the magic; one flipped bit is enough.
  badMagic[1] ^= 1;
  // Some rows change a second field to keep the fault single: the row with no watched ticks also
  // drops the keys, which would otherwise lie past the end.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"nothing", {}},
      {"an unknown kind", {0}},
      {"another unknown kind", {15, 0}},
      {"a byte after the fields", trailing},
      {"a hello without the magic", badMagic},
      {"a hello that watches twice", watchesTwice},
      {"a welcome making the joiner player 1", encode(Welcome{1, 7, 100, 1, {}})},
      {"a welcome to player 5", encode(Welcome{5, 7, 100, 1, {}})},
      {"a watching machine's welcome with a seat's token", encode(Welcome{0, 7, 100, 1, {}, 5})},
      {"a game watched twice", watchedTwice},
      {"player 0 back", encode(MachineBack{9, 0, 10})},
      {"player 5 back", encode(MachineBack{9, 5, 10})},
      {"a welcome at no pace", encode(Welcome{2, 7, 0, 1, {}})},
      {"a welcome at a pace of 9 %", encode(Welcome{2, 7, 9, 1, {}})},
      {"a welcome at a pace of 401 %", encode(Welcome{2, 7, 401, 1, {}})},
      {"a game at a pace of 9 %", start([](GameStart& m) { m.speedPercent = 9; })},
      {"a game at a pace of 401 %", start([](GameStart& m) { m.speedPercent = 401; })},
      {"a game from level 0", start([](GameStart& m) { m.firstLevel = 0; })},
      {"a machine past player 4", start([](GameStart& m) { m.machines = {1, 5}; })},
      {"a 101st file, the others good", start([](GameStart& m) {
         // Runs one past the limit: from the sample's 2 files to 101. Names go on from LEV5.DAT at
         // n = 2, because a repeated name would be refused on its own account.
         for (size_t n = m.files.size(); n <= mostFiles; ++n)
           m.files.push_back({"LEV" + std::to_string(n + 3) + ".DAT", {1}, platform::FileStep::none, 0});
       })},
      {"a refusal of no reason", {3, 0}},
      {"a refusal past the last reason", {3, 6}},
      {"out of step at player 5", encode(OutOfStep{9, 40, 5})},
      {"a computer skill past hard", encode(Ready{4})},
      {"a file name with a slash", start([](GameStart& m) { m.files[0].name = "../LEV1.DAT"; })},
      {"a hidden file name", start([](GameStart& m) { m.files[0].name = ".LEV1.DAT"; })},
      {"an empty file name", start([](GameStart& m) { m.files[0].name = ""; })},
      {"a file name of 65 bytes", start([](GameStart& m) { m.files[0].name = std::string(65, 'A'); })},
      {"a file twice", start([](GameStart& m) { m.files[1].name = m.files[0].name; })},
      {"a failed file without an error", start([](GameStart& m) { m.files[1].error = 0; })},
      {"an error without a failure", start([](GameStart& m) { m.files[0].error = 5; })},
      {"101 files", start([](GameStart& m) { m.files.resize(101, {"X", {}, platform::FileStep::open, 2}); })},
      {"machines not from the host's 1", start([](GameStart& m) { m.machines = {2, 3}; })},
      {"machines not rising", start([](GameStart& m) { m.machines = {1, 3, 2}; })},
      {"no delay", start([](GameStart& m) { m.delay = 0; })},
      {"a delay past 100 ticks", start([](GameStart& m) { m.delay = 101; })},
      {"a generator too far on to reach at once", start([](GameStart& m) { m.draws = mostDraws + 1; })},
      {"no players", start([](GameStart& m) { m.players = 0; })},
      {"a tick of 16 keys", inputs([](Inputs& m) { m.machines[0].ticks[1].resize(16, {'a', 0}); })},
      {"more ticks of keys than the longest delay's window",
       inputs([](Inputs& m) { m.machines[0].ticks.resize(platform::net::inputWindow(platform::net::mostDelay) + 1); })},
      {"5 machines' keys", inputs([](Inputs& m) { m.machines.resize(5, m.machines[1]); })},
      {"keys of player 0", inputs([](Inputs& m) { m.machines[0].player = 0; })},
      {"keys from tick 0", inputs([](Inputs& m) { m.machines[0].firstTick = 0; })},
      {"a tick far past any game", inputs([](Inputs& m) { m.needs = 1u << 31; })},
      {"no watched ticks", watched([](Watched& m) { m.ticks = 0, m.keyed.clear(); })},
      {"more watched ticks than a message holds", watched([](Watched& m) { ++m.ticks; })},
      {"watched from tick 0", watched([](Watched& m) { m.firstTick = 0; })},
      {"watched from a tick far past any game", watched([](Watched& m) { m.firstTick = (1u << 30) + 1; })},
      {"a watched tick past its ticks", watched([](Watched& m) { m.ticks = 8096 - 4001; })},
      {"watched ticks not rising", watched([](Watched& m) { std::swap(m.keyed[0], m.keyed[1]); })},
      {"a watched tick of 16 keys", watched([](Watched& m) { m.keyed[1].keys.resize(16, {'a', 0}); })},
      {"more watched ticks with keys than ticks", watched([](Watched& m) {
         // Two ticks from 4001 are 4001 and 4002, so a third entry can only repeat one of them.
         m.ticks = 2;
         m.keyed = {{4001, {}}, {4002, {}}, {4002, {}}};
       })},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode(c.bytes)) << c.what;
  // The bounds themselves are good, and so are 100 good files. A hello of
  // another version is read as far as its version, whatever follows, to be refused.
  EXPECT_TRUE(decode(watched([](Watched& m) {
    // The highest first tick allowed; one more is refused above. The ticks after it run beyond
    // this value, so the bound is on the first tick alone.
    m.firstTick = 1u << 30;
    // The sample's keys at 4001 to 8096 would lie before the new first tick.
    m.keyed.clear();
  })));
  std::vector<uint8_t> otherVersion = encode(Hello{protocolVersion + 1, 1, true});
  otherVersion.insert(otherVersion.end(), {7, 7, 7});
  // The flag was sent as true but is expected back as false, and the three extra bytes do no harm,
  // though one extra byte after a Ping does.
  const Message refusedHello = Hello{protocolVersion + 1, 1, false};
  EXPECT_EQ(decode(otherVersion), refusedHello);
  // 10 and, on the next line, 400 are the ends of the allowed pace; 9 and 401 are refused above.
  EXPECT_TRUE(decode(encode(Welcome{2, 7, 10, 1, {}})));
  EXPECT_TRUE(decode(start([](GameStart& m) { m.speedPercent = 400; })));
  EXPECT_TRUE(decode(start([](GameStart& m) {
    // Stops at the limit itself, where the row above goes one further: 98 files join the sample's
    // 2.
    for (size_t n = m.files.size(); n < mostFiles; ++n)
      m.files.push_back({"LEV" + std::to_string(n + 3) + ".DAT", {1}, platform::FileStep::none, 0});
  })));
  // Every message cut short anywhere is no message.
  for (const Message& m : {Message{someGameStart()}, Message{someInputs()}, Message{someWatched()}}) {
    const std::vector<uint8_t> whole = encode(m);
    // Stops short of the full size, at which the message is good. A cut may fall inside a number,
    // a list or just before the last byte, so decode may not fill in a missing end with defaults.
    for (size_t n = 0; n < whole.size(); ++n)
      EXPECT_FALSE(decode(std::span(whole.data(), n))) << "cut to " << n << " of " << whole.size();
  }
}

}  // namespace
