// Feeds arbitrary bytes to the network messages and sessions. Read as one
// message, what decodes must encode to bytes that decode to the same message.
// As packets, they come to sessions in the states where a peer's packets
// matter: a host in a game with two joiners and a spectator, beside two
// machines that have not said hello; the same host once one joiner lost its
// link and came back to its seat, which it is caught up with; a joiner in a
// game; a spectator in a game; a joiner that came back to its seat in a game
// and plays from a tick the host named; a joiner that waits for its welcome. Each
// plays its ticks as the game does. Whatever comes, a session must not crash,
// must send only messages that decode and go on their kind's channel, and
// must hold keys for a window of ticks, not for all that it was sent.
//
// The packets are the bytes twice over: whole, once reliably and once not,
// from each peer the session hears; then split, each packet a control byte, a
// length byte and that many bytes (those left, at the end). The control
// byte's bit 0 makes the packet reliable, bits 1-2 pick the host's sender
// from its first four peers, bits 3-4 are the ticks played after the packet, and the top
// three bits all set cut the sender's link after it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "online/net_messages.h"
#include "online/net_session.h"
#include "online/net_transport.h"

namespace {

namespace net = platform::net;
using net::Session;
using Event = net::TransportEvent;

constexpr uint64_t rules = 42;
constexpr int64_t tickMicros = 20'000;
// The host's two joiners in its game and a spectator, then two machines that
// have not said hello, with room for one of them to play.
constexpr std::array<net::PeerId, 5> hostPeers{2, 3, 6, 4, 5};

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "net session: %s\n", what);
  std::abort();
}

void roundTrip(std::span<const uint8_t> bytes) {
  const std::optional<net::Message> message = net::decode(bytes);
  if (!message) return;
  const std::optional<net::Message> again = net::decode(net::encode(*message));
  if (!again) fault("a message it read, written back, does not decode");
  if (*again != *message) fault("a message written and read back changed");
}

// Events come from a queue that the fuzzer fills; what the session sends is
// checked and dropped. A link the session ends is gone at the next poll.
class QueueTransport final : public net::Transport {
 public:
  void arrive(Event event) { events_.push_back(std::move(event)); }
  void send(net::PeerId peer, bool reliable, std::span<const uint8_t> bytes) override {
    const std::optional<net::Message> message = net::decode(bytes);
    if (!message) fault("a session sent a message that does not decode");
    if (net::goesReliably(*message) != reliable) fault("a session sent a message on the other channel");
    if (const auto* welcome = std::get_if<net::Welcome>(&*message)) tokens[peer] = welcome->token;
  }
  std::optional<Event> poll(int64_t) override {
    if (events_.empty()) return std::nullopt;
    Event event = std::move(events_.front());
    events_.pop_front();
    return event;
  }
  void disconnect(net::PeerId peer) override { arrive({Event::Kind::disconnected, peer, {}, true}); }
  void flush(int64_t) override {}
  std::string peerName(net::PeerId peer) const override { return "peer " + std::to_string(peer); }

  std::map<net::PeerId, uint64_t> tokens;  // of the seats it gave

 private:
  std::deque<Event> events_;
};

// A session and the game around it, on a clock of its own.
struct Machine {
  QueueTransport transport;
  int64_t now = 0;
  Session session;
  std::vector<net::PeerId> peers;  // whom its packets come from
  uint32_t tick = 1;
  bool typed = false;
  bool showsTitle = false;

  Machine(Session::Role role, std::vector<net::PeerId> from, uint64_t token = 0)
      : session(role, transport, [this] { return now; }, rules, {}, token), peers(std::move(from)) {}

  void hear(net::PeerId from, std::span<const uint8_t> bytes, bool reliable) {
    transport.arrive({Event::Kind::received, from, {bytes.begin(), bytes.end()}, reliable});
  }
  void hear(net::PeerId from, const net::Message& message) {
    hear(from, net::encode(message), net::goesReliably(message));
  }

  // A tick of the game: the title answers a welcome and takes a game that
  // starts; in a game, a key is typed and the tick played once every
  // machine's keys are here.
  void play() {
    now += tickMicros;
    session.pump();
    session.takeNotices();
    if (session.welcome() && !showsTitle) {
      session.showingTitle();
      showsTitle = true;
    }
    if (session.takeGameStart()) {
      tick = 1;
      typed = false;
    }
    if (!session.inGame()) return;
    if (!typed) {
      if (tick % net::ticksBetweenHashes == 0) session.screenHash(tick, tick * 0x9E3779B97F4A7C15u);
      session.typed(tick, {{'a', 0}});
      typed = true;
    }
    if (session.ready(tick)) {
      if (session.merged(tick).size() > net::mostMachines * net::mostTickKeys) fault("a tick of too many keys");
      ++tick;
      typed = false;
    }
    // Keys are taken for a window of ticks ahead of the one played. A joiner
    // drops them once the host has played them too, at most the delay and a
    // tick behind its own; the host keeps what its joiners say they still
    // need, which may reach back to the first tick.
    const Session::HeldKeys held = session.heldKeys();
    const bool joiner = session.role() == Session::Role::joiner;
    if (held.ticks &&
        (held.newest > tick + net::ticksAhead || (joiner && held.oldest + session.delay() + 1 < tick)))
      fault("a session holds keys outside its window of ticks");
  }
};

std::unique_ptr<Machine> hostInAGame() {
  auto m = std::make_unique<Machine>(Session::Role::host, std::vector(hostPeers.begin(), hostPeers.end()));
  for (const net::PeerId peer : hostPeers) m->transport.arrive({Event::Kind::connected, peer, {}, true});
  for (size_t i = 0; i < 3; ++i) {
    m->hear(hostPeers[i], net::Hello{net::protocolVersion, rules, i == 2});
    m->hear(hostPeers[i], net::Ready{});
  }
  m->session.pump();
  m->session.startGame(4, 1, 0, {});
  return m;
}

// Peer 2 lost its link 20 ticks into the game and came back as peer 7.
std::unique_ptr<Machine> hostWithAMachineBack() {
  std::unique_ptr<Machine> m = hostInAGame();
  for (int t = 0; t < 20; ++t) m->play();
  m->transport.arrive({Event::Kind::disconnected, hostPeers[0], {}, true});
  m->play();
  constexpr net::PeerId back = 7;
  m->transport.arrive({Event::Kind::connected, back, {}, true});
  m->hear(back, net::Hello{net::protocolVersion, rules, false, m->transport.tokens[hostPeers[0]]});
  m->hear(back, net::Ready{});
  m->play();
  m->peers[0] = back;
  return m;
}

std::unique_ptr<Machine> joinerInAGame() {
  auto m = std::make_unique<Machine>(Session::Role::joiner, std::vector{net::hostPeer});
  m->hear(net::hostPeer, net::Welcome{.player = 2, .files = {}});
  m->hear(net::hostPeer,
          net::GameStart{.game = 1, .players = 4, .seed = 1, .delay = 6, .machines = {1, 2, 3}, .files = {}});
  m->play();
  return m;
}

std::unique_ptr<Machine> spectatorInAGame() {
  auto m = std::make_unique<Machine>(Session::Role::spectator, std::vector{net::hostPeer});
  m->hear(net::hostPeer, net::Welcome{.player = 0, .files = {}});
  m->hear(net::hostPeer, net::GameStart{.game = 1, .players = 4, .seed = 1, .delay = 6, .machines = {1, 2, 3},
                                        .files = {}, .watched = true});
  m->hear(net::hostPeer, net::Watched{1, 1, 40, {{3, {{'a', 0}}}}});
  m->play();
  return m;
}

// Caught up with the first 40 ticks, it plays from tick 45.
std::unique_ptr<Machine> joinerComingBack() {
  auto m = std::make_unique<Machine>(Session::Role::joiner, std::vector{net::hostPeer}, 0x5EA7);
  m->hear(net::hostPeer, net::Welcome{.player = 2, .files = {}, .token = 0x5EA8});
  m->hear(net::hostPeer, net::GameStart{.game = 1, .players = 4, .seed = 1, .delay = 6, .machines = {1, 2, 3},
                                        .files = {}, .watched = true});
  m->hear(net::hostPeer, net::Watched{1, 1, 40, {{3, {{'a', 0}}}}});
  m->hear(net::hostPeer, net::MachineBack{1, 2, 45});
  m->play();
  return m;
}

std::unique_ptr<Machine> joinerAwaitingItsWelcome() {
  return std::make_unique<Machine>(Session::Role::joiner, std::vector{net::hostPeer});
}

std::array<std::unique_ptr<Machine>, 6> machines() {
  return {hostInAGame(), hostWithAMachineBack(), joinerInAGame(), spectatorInAGame(), joinerComingBack(),
          joinerAwaitingItsWelcome()};
}

struct Packet {
  uint8_t control;
  std::span<const uint8_t> bytes;
};

std::vector<Packet> split(std::span<const uint8_t> input) {
  std::vector<Packet> packets;
  while (input.size() >= 2) {
    const size_t length = std::min<size_t>(input[1], input.size() - 2);
    packets.push_back({input[0], input.subspan(2, length)});
    input = input.subspan(2 + length);
  }
  return packets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  roundTrip(input);
  for (const auto& m : machines()) {
    for (const net::PeerId from : m->peers)
      for (const bool reliable : {true, false}) {
        m->hear(from, input, reliable);
        for (int t = 0; t < 3; ++t) m->play();
      }
    m->session.end();
  }
  const std::vector<Packet> packets = split(input);
  for (const auto& m : machines()) {
    for (const Packet& p : packets) {
      const net::PeerId from = m->peers[(p.control >> 1 & 3) % m->peers.size()];
      m->hear(from, p.bytes, p.control & 1);
      if ((p.control & 0xE0) == 0xE0) m->transport.arrive({Event::Kind::disconnected, from, {}, true});
      for (int t = 0; t < (p.control >> 3 & 3); ++t) m->play();
    }
    m->session.end();
  }
  return 0;
}
