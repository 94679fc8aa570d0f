#include "online/net_session.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <utility>

#include "controls/steering.h"

namespace platform::net {
namespace {

constexpr int64_t tickMicros = 20'000;
constexpr int64_t pingMicros = 200'000;
// A game's delay is chosen at its start: its pings keep the round trips fresh
// for the next, and each wakes both ends.
constexpr int64_t gamePingMicros = 1'000'000;
// How long before a game's next ping is due a joiner wakes for what comes.
constexpr int64_t pingAwaitedMicros = 100'000;
constexpr size_t roundTripsKept = 16;
// Before any round trip is measured: a slow link's.
constexpr int64_t unmeasuredOneWayMicros = 100'000;

// A visitor of the kinds it names, and of every other by its generic call.
template <typename... Calls>
struct Overloaded : Calls... {
  using Calls::operator()...;
};
// Clang 14 deduces no aggregate's arguments without a guide.
template <typename... Calls>
Overloaded(Calls...) -> Overloaded<Calls...>;

std::string refusalText(Refusal why) {
  switch (why) {
    case Refusal::full: return "the game has four machines already";
    case Refusal::watchersFull:
      return "the game has " + std::to_string(mostWatchers) + " machines watching already";
    case Refusal::version: return "it speaks another version of the network game";
    case Refusal::rules: return "it plays by other rules (another version of zigwurm)";
    case Refusal::late:
      return "it was not at its title within " + std::to_string(readyMicros / 1'000'000) + " s";
  }
  return "refused";
}

// A joiner's machine types for its own player alone: any other key, Escape
// among them, would steer another's worm or end everyone's game.
std::vector<PcKey> ownSteering(uint8_t player, const std::vector<PcKey>& keys) {
  std::vector<PcKey> own;
  std::copy_if(keys.begin(), keys.end(), std::back_inserter(own),
               [player](const PcKey& k) { return steeringOf(k).steers(player); });
  return own;
}

}  // namespace

uint8_t inputDelay(int64_t wayMicros) {
  const int64_t ticks = (std::max<int64_t>(wayMicros, 0) + tickMicros - 1) / tickMicros + 1;
  return static_cast<uint8_t>(std::min<int64_t>(ticks, mostDelay));
}

namespace {

// A token no other machine can guess, from the system's own source of them.
uint64_t newToken() {
  std::random_device source;
  uint64_t token = 0;
  while (!token) token = (uint64_t(source()) << 32) | source();
  return token;
}

}  // namespace

bool Session::Game::plays(uint8_t player) const {
  return std::find(machines.begin(), machines.end(), player) != machines.end();
}

Session::Session(Role role, Transport& transport, Clock clock, uint64_t rules, Welcome run, uint64_t token)
    : role_(role), transport_(transport), clock_(std::move(clock)), rules_(rules), run_(std::move(run)) {
  if (role_ != Role::host) {
    player_ = 0;
    remotes_.push_back(Remote{.peer = hostPeer, .since = clock_(), .heard = clock_(), .player = 1, .ready = true});
    send(hostPeer, Hello{protocolVersion, rules_, role_ == Role::spectator, role_ == Role::joiner ? token : 0});
  }
}

std::vector<std::string> Session::takeNotices() { return std::exchange(notices_, {}); }

void Session::notice(const std::string& line) { notices_.push_back(line); }

// An empty line says only how many went unsaid.
void Session::admissionNotice(const std::string& line) {
  const int64_t now = clock_();
  if (now - lastAdmissionNotice_ < 1'000'000) {
    unsaidAdmissions_ += !line.empty();
    return;
  }
  if (unsaidAdmissions_ == 1) notice("and 1 more machine was refused or sent away in a second");
  else if (unsaidAdmissions_)
    notice("and " + std::to_string(unsaidAdmissions_) + " more machines were refused or sent away in a second");
  if (!line.empty()) notice(line);
  unsaidAdmissions_ = 0;
  lastAdmissionNotice_ = now;
}

void Session::sendAwayLate() {
  const int64_t now = clock_();
  std::erase_if(seats_, [now](const Seat& seat) { return seat.until <= now; });
  std::vector<PeerId> silent, late;
  for (const Remote& r : remotes_) {
    if (!welcomed(r) && now - r.since >= helloMicros) silent.push_back(r.peer);
    else if (welcomed(r) && !r.ready && now - r.since >= readyMicros) late.push_back(r.peer);
  }
  for (const PeerId peer : silent)
    sendAway(peer, "said no hello within " + std::to_string(helloMicros / 1'000'000) + " s and was sent away");
  for (const PeerId peer : late) {
    send(peer, Refused{Refusal::late});
    sendAway(peer, "was refused: " + refusalText(Refusal::late));
  }
}

// A machine that was never in a game: no other is told.
void Session::sendAway(PeerId peer, const std::string& why) {
  admissionNotice("a machine at " + transport_.peerName(peer) + " " + why);
  transport_.disconnect(peer);
  std::erase_if(remotes_, [peer](const Remote& r) { return r.peer == peer; });
}

Session::Remote* Session::remote(PeerId peer) {
  for (Remote& r : remotes_)
    if (r.peer == peer) return &r;
  return nullptr;
}

Session::Remote* Session::remoteOf(uint8_t player) {
  for (Remote& r : remotes_)
    if (r.player == player) return &r;
  return nullptr;
}

// A seat kept for its machine to come back to is no other's.
uint8_t Session::freePlayer() const {
  for (uint8_t p = 2; p <= mostMachines; ++p)
    if (std::none_of(remotes_.begin(), remotes_.end(), [p](const Remote& r) { return r.player == p; }) &&
        std::none_of(seats_.begin(), seats_.end(), [p](const Seat& seat) { return seat.player == p; }))
      return p;
  return 0;
}

Session::HeldKeys Session::heldKeys() const {
  HeldKeys held;
  if (!game_) return held;
  for (const auto& byTick : game_->keys) {
    if (byTick.empty()) continue;
    held.oldest = held.ticks ? std::min(held.oldest, byTick.begin()->first) : byTick.begin()->first;
    held.newest = std::max(held.newest, byTick.rbegin()->first);
    held.ticks += byTick.size();
  }
  return held;
}

std::vector<Session::Joined> Session::joined() const {
  std::vector<Joined> machines;
  for (const Remote& r : remotes_)
    if (r.ready && r.player) machines.push_back({r.player, transport_.peerName(r.peer), clock_() - r.heard});
  std::sort(machines.begin(), machines.end(), [](const Joined& a, const Joined& b) { return a.player < b.player; });
  return machines;
}

int64_t Session::silentMicros(uint8_t player) const {
  for (const Remote& r : remotes_)
    if (r.player == player) return clock_() - r.heard;
  return 0;
}

std::vector<uint8_t> Session::awayFromTheGame() const {
  std::vector<uint8_t> away;
  if (game_)
    std::copy_if(game_->machines.begin(), game_->machines.end(), std::back_inserter(away),
                 [this](uint8_t p) { return game_->away[p]; });
  return away;
}

bool Session::wantsWakes() const {
  // A joiner in a game takes its host's keys at its looks; the host's next
  // ping, due a second after the last, it answers at once.
  if (role_ != Role::host) return !game_ || clock_() - pingHeard_ >= gamePingMicros - pingAwaitedMicros;
  if (!game_ || pongsAwaited_) return true;
  const size_t others = size_t(std::count_if(game_->machines.begin(), game_->machines.end(), [this](uint8_t p) {
    return p != player_ && !game_->away[p];
  }));
  return others > 1;
}

size_t Session::readyMachines() const {
  return size_t(std::count_if(remotes_.begin(), remotes_.end(), [](const Remote& r) { return r.ready && r.player; }));
}

size_t Session::watching() const {
  return size_t(std::count_if(remotes_.begin(), remotes_.end(), [](const Remote& r) { return r.watches; }));
}

void Session::send(PeerId peer, const Message& message) {
  transport_.send(peer, goesReliably(message), encode(message));
}

void Session::sendToJoiners(const Message& message) {
  const std::vector<uint8_t> bytes = encode(message);
  for (const Remote& r : remotes_)
    if (welcomed(r)) transport_.send(r.peer, goesReliably(message), bytes);
}

void Session::pump(int64_t waitMicros) {
  // Once something came, what else waits is taken without waiting.
  for (int64_t wait = waitMicros; std::optional<TransportEvent> event = transport_.poll(wait); wait = 0) {
    switch (event->kind) {
      case TransportEvent::Kind::connected:
        if (role_ == Role::host) remotes_.push_back(Remote{.peer = event->peer, .since = clock_(), .heard = clock_()});
        break;
      case TransportEvent::Kind::disconnected: machineGone(event->peer); break;
      case TransportEvent::Kind::received: received(event->peer, event->data, event->reliable); break;
    }
  }
  const int64_t now = clock_();
  if (role_ == Role::host) sendAwayLate();
  if (unsaidAdmissions_ && now - lastAdmissionNotice_ >= 1'000'000) admissionNotice({});
  if (role_ == Role::host && now - lastPing_ >= (game_ ? gamePingMicros : pingMicros)) {
    lastPing_ = now;
    pongsAwaited_ = 0;
    for (const Remote& r : remotes_)
      if (welcomed(r)) {
        send(r.peer, Ping{static_cast<uint32_t>(now)});
        ++pongsAwaited_;
      }
  }
  if (role_ == Role::host) feedWatchers();
  // The host passes on a tick as soon as every machine's keys for it are
  // here; a machine that waits for others says again what it has.
  if (game_ && (completeTick() > relayed_ || now - lastInputsSent_ >= tickMicros)) sendInputs();
  if (playedToEnd_ && now - lastInputsSent_ >= tickMicros) {
    lastInputsSent_ = now;
    send(hostPeer, *playedToEnd_);
  }
  // Out now, not at the next poll, which may be a tick away.
  transport_.flush(0);
}

void Session::received(PeerId peer, const std::vector<uint8_t>& data, bool reliable) {
  if (Remote* r = remote(peer)) r->heard = clock_();
  std::optional<Message> message = decode(data);
  if (!message || reliable != goesReliably(*message)) return bad(peer);
  handle(peer, *message);
}

void Session::bad(PeerId peer) {
  ++badPackets_;
  Remote* r = remote(peer);
  if (r && ++r->badPackets == mostBadPackets) {
    admissionNotice(transport_.peerName(peer) + " sent too many bad packets and was sent away");
    transport_.disconnect(peer);
  }
}

void Session::handle(PeerId peer, const Message& message) {
  Remote* from = remote(peer);
  if (!from) return;
  if (role_ == Role::host) return hostHears(*from, message);
  // A joiner hears only its host.
  joinerHears(peer, message);
}

void Session::hostHears(Remote& from, const Message& message) {
  const PeerId peer = from.peer;
  // Nothing before the hello.
  if (!welcomed(from) && !std::holds_alternative<Hello>(message)) return bad(peer);
  std::visit(Overloaded{
                 [&](const Hello& m) { hello(peer, m); },
                 [&](const Ready& m) {
                   if (from.ready) return bad(peer);
                   from.ready = true;
                   from.computerSkill = m.computerSkill;
                   if (from.watches) return notice("a machine at " + transport_.peerName(peer) + " watches");
                   // Back to a game under way that it can be caught up with.
                   if (game_ && game_->plays(from.player) && game_->away[from.player] && kept_.start &&
                       kept_.start->game == game_->number && kept_.from == 1) {
                     from.catchesUp = true;
                     notice("a machine at " + transport_.peerName(peer) + " came back as player " +
                            std::to_string(from.player) + " and catches up");
                     return feedWatchers();
                   }
                   notice("a machine at " + transport_.peerName(peer) + " joined as player " +
                          std::to_string(from.player));
                 },
                 [&](const Inputs& m) { from.watches || from.catchesUp ? watcherSays(from, m) : inputs(peer, m); },
                 [&](const Ping& m) { send(peer, Pong{m.stamp}); },
                 [&](const Pong& m) {
                   // Stamps wrap at 32 bits; one that is no ping's of the last seconds is dropped.
                   const uint32_t trip = static_cast<uint32_t>(clock_()) - m.stamp;
                   if (trip >= 10'000'000) return;
                   if (pongsAwaited_) --pongsAwaited_;
                   from.roundTrips.push_back(trip);
                   if (from.roundTrips.size() > roundTripsKept) from.roundTrips.erase(from.roundTrips.begin());
                 },
                 [&](const auto&) { bad(peer); },
             },
             message);
}

void Session::joinerHears(PeerId peer, const Message& message) {
  std::visit(Overloaded{
                 [&](const Welcome& m) {
                   if (welcome_ || refused_ || (role_ == Role::spectator && m.player)) return bad(peer);
                   welcome_ = m;
                   player_ = m.player;
                   // A machine that came to play, where four play already.
                   if (!m.player && role_ == Role::joiner) {
                     role_ = Role::spectator;
                     notice(refusalText(Refusal::full) + ": this machine watches");
                   }
                 },
                 [&](const Refused& m) {
                   if (refused_ || (welcome_ && m.why != Refusal::late)) return bad(peer);
                   refused_ = m.why;
                   notice(transport_.peerName(peer) + " refused to let this machine join: " + refusalText(m.why));
                 },
                 [&](const GameStart& m) {
                   if (!welcome_ || (role_ == Role::spectator && !m.watched)) return bad(peer);
                   gameStart_ = m;
                   awayBeforeStart_.fill(false);
                   backBeforeStart_ = 0;
                   // The host sends a spectator the next game once it played all of the last.
                   if (m.watched) watched_ = WatchedGame{m.game, 0, {}};
                 },
                 // A spectator behind hears it before it comes to the final scores.
                 [&](const ScoresLeft& m) { scoresLeft_ = m; },
                 [&](const MachineLeft& m) {
                   if (game_ && game_->number == m.game) machineLeft(m.player);
                   // A game come but not yet taken: it starts without the machine.
                   else if (gameStart_ && gameStart_->game == m.game) awayBeforeStart_[m.player] = true;
                   notice("player " + std::to_string(m.player) + "'s machine left");
                 },
                 [&](const MachineBack& m) { machineBack(peer, m); },
                 [&](const OutOfStep& m) {
                   if (game_ && game_->number == m.game && !outOfStep_) outOfStep_ = m;
                 },
                 [&](const SessionEnd&) { ended_ = true; },
                 [&](const Inputs& m) { inputs(peer, m); },
                 [&](const Watched& m) { watched(peer, m); },
                 [&](const Ping& m) {
                   send(peer, Pong{m.stamp});
                   pingHeard_ = clock_();
                 },
                 [&](const auto&) { bad(peer); },
             },
             message);
}

void Session::hello(PeerId peer, const Hello& m) {
  if (welcomed(*remote(peer))) return bad(peer);
  const bool sameGame = m.version == protocolVersion && m.rules == rules_;
  // A token that is no seat's, or a stale one's, joins as any machine does.
  const uint8_t seat = sameGame && !m.watches ? seatOf(m.token, peer) : 0;
  // A fifth machine that came to play watches, if it can.
  const bool watches = !seat && (m.watches || !freePlayer());
  std::optional<Refusal> why;
  if (m.version != protocolVersion) why = Refusal::version;
  else if (m.rules != rules_) why = Refusal::rules;
  else if (watches && watching() >= mostWatchers) why = m.watches ? Refusal::watchersFull : Refusal::full;
  if (why) {
    send(peer, Refused{*why});
    return sendAway(peer, "was refused: " + refusalText(*why));
  }
  Remote& r = *remote(peer);
  r.player = seat ? seat : watches ? 0 : freePlayer();
  r.watches = watches;
  r.token = r.player ? newToken() : 0;
  run_.player = r.player;
  run_.token = r.token;
  send(peer, run_);
}

uint8_t Session::seatOf(uint64_t token, PeerId peer) {
  if (!token) return 0;
  // Its old link, which it lost before the host heard so.
  const auto old = std::find_if(remotes_.begin(), remotes_.end(),
                                [&](const Remote& r) { return r.token == token && r.peer != peer; });
  if (old != remotes_.end()) {
    const PeerId oldPeer = old->peer;
    transport_.disconnect(oldPeer);
    machineGone(oldPeer);
  }
  const auto seat = std::find_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.token == token; });
  if (seat == seats_.end()) return 0;
  const uint8_t player = seat->player;
  seats_.erase(seat);
  return player;
}

void Session::showingTitle(uint8_t computerSkill) {
  if (role_ != Role::host && welcome_) send(hostPeer, Ready{computerSkill});
}

int64_t Session::longestWayMicros() const {
  std::vector<int64_t> oneWay;
  for (const Remote& r : remotes_) {
    if (!r.ready || !r.player) continue;
    oneWay.push_back(r.roundTrips.empty() ? unmeasuredOneWayMicros
                                          : *std::min_element(r.roundTrips.begin(), r.roundTrips.end()) / 2);
  }
  std::sort(oneWay.rbegin(), oneWay.rend());
  if (oneWay.empty()) return 0;
  return oneWay[0] + (oneWay.size() > 1 ? oneWay[1] : 0);
}

GameStart Session::startGame(uint8_t players, uint32_t seed, uint32_t draws, std::vector<RecordedFile> files,
                             ComputerSkills computerSkills) {
  GameStart start;
  start.game = ++games_;
  start.players = players;
  start.seed = seed;
  start.draws = draws;
  start.speedPercent = run_.speedPercent;
  start.firstLevel = run_.firstLevel;
  start.delay = inputDelay(longestWayMicros());
  start.machines.push_back(1);
  start.computerSkills = computerSkills;
  for (uint8_t p = 2; p <= mostMachines; ++p) {
    if (const Remote* r = remoteOf(p); r && r->ready) {
      start.machines.push_back(p);
      start.computerSkills[p - 1] = r->computerSkill;
    }
  }
  start.files = std::move(files);
  const Message message = start;
  const std::vector<uint8_t> bytes = encode(message);
  for (const Remote& r : remotes_)
    if (r.ready && r.player) transport_.send(r.peer, goesReliably(message), bytes);
  gameStart_ = start;
  kept_ = KeptGame{};
  kept_.start = start;
  kept_.start->watched = true;
  feedWatchers();
  return *takeGameStart();
}

std::optional<GameStart> Session::takeGameStart() {
  if (!gameStart_) return std::nullopt;
  GameStart start = std::move(*gameStart_);
  gameStart_.reset();
  playedToEnd_.reset();
  // Not emplace(): clang 14 judges Game, a nested class with member
  // initializers, not default-constructible and refuses it.
  game_ = Game{};
  game_->number = start.game;
  game_->delay = start.delay;
  game_->machines = start.machines;
  // No machine could have typed for the first ticks: they are empty.
  game_->known.fill(start.delay);
  game_->needs.fill(1);
  ownNewestHash_.reset();
  wait_.reset();
  relayed_ = 0;
  catchingUp_ = false;
  game_->watched = start.watched;
  for (uint8_t p = 1; p <= mostMachines; ++p)
    if (awayBeforeStart_[p]) machineLeft(p);
  awayBeforeStart_.fill(false);
  if (backBeforeStart_) playFrom(std::exchange(backBeforeStart_, 0));
  return start;
}

void Session::end() {
  if (role_ == Role::host) sendToJoiners(SessionEnd{});
  for (const Remote& r : remotes_) transport_.disconnect(r.peer);
  transport_.flush(1'000'000);
}

void Session::typed(uint32_t tick, std::vector<PcKey> keys) {
  if (!game_) return;
  Game& g = *game_;
  const uint32_t at = tick + g.delay;
  // The keys of a machine that watches steer nothing; it says what it played now and then.
  if (g.watchedAt(tick)) {
    if (clock_() - lastInputsSent_ >= tickMicros) sendInputs();
    return;
  }
  if (at > g.known[player_]) {
    // As the host will keep them.
    g.keys[player_][at] = role_ == Role::joiner ? ownSteering(player_, keys) : std::move(keys);
    g.known[player_] = at;
  }
  if (role_ == Role::host) fillAway();
  if (role_ == Role::joiner || completeTick() > relayed_) sendInputs();
}

uint32_t Session::completeTick() const {
  if (role_ != Role::host || !game_) return 0;
  const Game& g = *game_;
  uint32_t complete = UINT32_MAX;
  for (uint8_t p : g.machines) complete = std::min(complete, g.known[p]);
  return complete;
}

void Session::fillAway() {
  Game& g = *game_;
  for (uint8_t p : g.machines)
    if (g.away[p]) g.known[p] = std::max(g.known[p], g.known[player_]);
}

void Session::screenHash(uint32_t tick, uint64_t hash) {
  if (!game_) return;
  ownNewestHash_ = Checkpoint{tick, hash};
  if (role_ != Role::host) return;
  game_->hashes[tick] = hash;
  while (game_->hashes.size() > 64) game_->hashes.erase(game_->hashes.begin());
  for (uint8_t p : game_->machines)
    if (p != 1) compareHashes(p);
}

void Session::compareHashes(uint8_t player) {
  Game& g = *game_;
  const std::optional<Checkpoint>& theirs = g.theirHashes[player];
  if (!theirs || outOfStep_) return;
  const auto ours = g.hashes.find(theirs->look);
  if (ours == g.hashes.end() || ours->second == theirs->hash) return;
  outOfStep_ = OutOfStep{g.number, theirs->look, player};
  sendToJoiners(*outOfStep_);
}

void Session::sendInputs() {
  Game& g = *game_;
  lastInputsSent_ = clock_();
  relayed_ = completeTick();
  if (g.watchedAt(g.next)) return send(hostPeer, Inputs{g.number, g.next, {}, ownNewestHash_});
  // For each peer, the keys of each machine from the tick it plays next, as
  // far as they are known: a lost packet is made good by the next, however
  // long a burst of them was lost.
  const auto block = [&g](uint8_t machine, uint32_t from) -> std::optional<MachineInputs> {
    MachineInputs m{machine, std::max(from, uint32_t(g.delay) + 1), {}};
    for (uint32_t t = m.firstTick; t <= g.known[machine] && m.ticks.size() < inputWindow(g.delay); ++t)
      m.ticks.push_back(g.keys[machine].count(t) ? g.keys[machine][t] : std::vector<PcKey>{});
    if (m.ticks.empty()) return std::nullopt;
    return m;
  };
  for (const Remote& r : remotes_) {
    if (!r.player || !g.plays(r.player) || g.away[r.player]) continue;
    Inputs message{g.number, g.next, {}, std::nullopt};
    if (role_ != Role::host) {
      // From what the host plays next, of the keys this machine still holds.
      const uint32_t from = uint32_t(std::max<int64_t>(g.needs[1], int64_t(g.next) - g.delay - 1));
      if (auto b = block(player_, from)) message.machines.push_back(*b);
      message.checkpoint = ownNewestHash_;
    } else {
      for (uint8_t p : g.machines)
        if (p != r.player)
          if (auto b = block(p, g.needs[r.player])) message.machines.push_back(*b);
    }
    send(r.peer, message);
  }
}

void Session::inputs(PeerId peer, const Inputs& m) {
  // One that comes back is sent keys from the tick it plays from, which it learns reliably.
  if (!game_ || m.game != game_->number || (game_->watched && !game_->backAt)) return;
  Game& g = *game_;
  const Remote& from = *remote(peer);
  if (!g.plays(from.player)) return bad(peer);
  g.needs[from.player] = std::max(g.needs[from.player], m.needs);
  for (const MachineInputs& machine : m.machines) {
    // A joiner speaks for itself; the host for every other machine.
    const bool theirs = role_ == Role::host ? machine.player == from.player
                                            : machine.player != player_ && g.plays(machine.player);
    if (!theirs) return bad(peer);
    store(machine.player, machine);
  }
  if (role_ == Role::host && m.checkpoint) {
    if (!g.theirHashes[from.player] || m.checkpoint->look > g.theirHashes[from.player]->look)
      g.theirHashes[from.player] = m.checkpoint;
    compareHashes(from.player);
  }
}

void Session::store(uint8_t player, const MachineInputs& m) {
  Game& g = *game_;
  for (size_t i = 0; i < m.ticks.size(); ++i) {
    const uint32_t tick = m.firstTick + uint32_t(i);
    if (tick <= g.known[player] || tick < g.next || tick > g.next + ticksAhead) continue;
    const bool fromAJoiner = role_ == Role::host && player != player_;
    g.keys[player].emplace(tick, fromAJoiner ? ownSteering(player, m.ticks[i]) : m.ticks[i]);
  }
  while (g.keys[player].count(g.known[player] + 1)) ++g.known[player];
}

bool Session::ready(uint32_t tick) {
  if (!game_) return false;
  const Game& g = *game_;
  // No wait of a watching machine's is anyone's concern: its host lets it go.
  if (g.watchedAt(tick)) return watched_.game == g.number && tick <= watched_.through;
  std::vector<uint8_t> awaited;
  std::copy_if(g.machines.begin(), g.machines.end(), std::back_inserter(awaited),
               [&g, tick](uint8_t p) { return tick > g.known[p]; });
  awaiting(tick, awaited);
  return awaited.empty();
}

void Session::awaiting(uint32_t tick, const std::vector<uint8_t>& players) {
  if (players.empty() || !wait_ || wait_->tick != tick) {
    wait_.reset();
    if (!players.empty()) wait_ = Wait{tick, clock_(), false};
    return;
  }
  const int64_t waited = clock_() - wait_->since;
  const auto machineOf = [this](uint8_t p) {
    return p == 1 && role_ == Role::joiner ? std::string("the host")
                                            : "player " + std::to_string(p) + "'s machine";
  };
  if (waited >= awaitedNoticeMicros && !wait_->named) {
    wait_->named = true;
    for (uint8_t p : players) {
      const Remote* r = role_ == Role::host ? remoteOf(p) : nullptr;
      notice("waiting for " + machineOf(p) + (r ? " at " + transport_.peerName(r->peer) : std::string()));
    }
  }
  if (waited < awaitedDropMicros) return;
  wait_.reset();
  // A joiner waits for another joiner's keys as the host does, and the host
  // lets that machine go: only its host is a joiner's to give up.
  if (role_ == Role::joiner) {
    if (std::find(players.begin(), players.end(), 1) != players.end()) hostLost_ = true;
    return;
  }
  for (uint8_t p : players)
    if (const Remote* r = remoteOf(p)) {
      const PeerId peer = r->peer;
      notice(machineOf(p) + " sent nothing for " + std::to_string(awaitedDropMicros / 1'000'000) +
             " s and was let go");
      transport_.disconnect(peer);
      machineGone(peer);
    }
}

std::vector<PcKey> Session::merged(uint32_t tick) {
  Game& g = *game_;
  if (g.watchedAt(tick)) return mergedWatched(tick);
  std::vector<PcKey> keys;
  for (uint8_t p : g.machines) {
    const auto found = g.keys[p].find(tick);
    if (found != g.keys[p].end()) keys.insert(keys.end(), found->second.begin(), found->second.end());
  }
  g.next = tick + 1;
  // What a peer still needs is kept, to be sent again: the host's relayed
  // keys, and a joiner's own, which it may have played before the host had
  // them. The host has played every tick more than the delay behind a joiner's,
  // for it typed the keys of that joiner's last tick then.
  uint32_t keep = g.next;
  for (const Remote& r : remotes_)
    if (r.player && g.plays(r.player) && !g.away[r.player]) keep = std::min(keep, g.needs[r.player]);
  if (role_ == Role::joiner) keep = uint32_t(std::max<int64_t>(keep, int64_t(g.next) - g.delay - 1));
  // A joiner that says it needs ticks from long ago is not to be believed:
  // no machine in the game lags that far, and the host's memory stays bounded.
  keep = uint32_t(std::max<int64_t>(keep, int64_t(g.next) - ticksAhead));
  for (auto& byTick : g.keys) byTick.erase(byTick.begin(), byTick.lower_bound(keep));
  if (role_ == Role::host) keepForWatchers(tick, keys);
  return keys;
}

bool Session::othersCaughtUp() {
  if (!game_) return true;
  const Game& g = *game_;
  std::vector<uint8_t> awaited;
  std::copy_if(g.machines.begin(), g.machines.end(), std::back_inserter(awaited),
               [&](uint8_t p) { return p != player_ && !g.away[p] && g.needs[p] < g.next; });
  awaiting(g.next, awaited);
  return awaited.empty();
}

void Session::leaveScores(uint8_t code) {
  if (role_ == Role::host && game_) sendToJoiners(ScoresLeft{game_->number, code});
}

void Session::endGame() {
  // Until the next game a joiner says it played this one to its end: the host
  // keeps the game's keys for it until it has heard so.
  if (role_ != Role::host && game_) playedToEnd_ = Inputs{game_->number, game_->next, {}, std::nullopt};
  game_.reset();
  wait_.reset();
  // The watching machines are sent the rest of it, whatever they played;
  // those that came back play the next game as every other.
  if (role_ == Role::host && kept_.start) {
    kept_.ended = true;
    feedWatchers();
  }
  for (Remote& r : remotes_) {
    r.catchesUp = false;
    r.backAt = 0;
  }
}

void Session::machineLeft(uint8_t player) {
  Game& g = *game_;
  if (g.plays(player) && player != player_) g.away[player] = true;
}

void Session::machineGone(PeerId peer) {
  Remote* r = remote(peer);
  if (!r) return;
  if (role_ != Role::host) {
    // A host that ended the session, or refused this machine, sends it away
    // next: it is not lost.
    hostLost_ = !ended_ && !refused_;
  } else if (r->watches) {
    if (r->ready) notice("a machine at " + transport_.peerName(peer) + " watches no more");
  } else if (r->player) {
    const uint8_t player = r->player;
    seats_.push_back({player, r->token, clock_() + seatKeptMicros});
    remotes_.erase(remotes_.begin() + (r - remotes_.data()));
    // One that was still catching up had not come back to the game.
    if (game_ && game_->plays(player) && game_->away[player]) return;
    uint32_t tick = 0;
    if (game_ && game_->plays(player)) {
      tick = game_->known[player] + 1;
      game_->away[player] = true;
      fillAway();
    }
    sendToJoiners(MachineLeft{game_ ? game_->number : 0, player, tick});
    notice("player " + std::to_string(player) + "'s machine left");
    return;
  }
  remotes_.erase(remotes_.begin() + (r - remotes_.data()));
}

}  // namespace platform::net

namespace platform::net {

std::optional<uint8_t> Session::scoresLeft() const {
  if (!game_ || !scoresLeft_ || scoresLeft_->game != game_->number) return std::nullopt;
  return scoresLeft_->code;
}

bool Session::catchingUp() const {
  if (!game_ || !game_->watched || game_->backAt || watched_.game != game_->number) return false;
  return watched_.through > game_->next - 1 + (catchingUp_ ? followBehind : catchUpBehind);
}

// The host: each tick's merged keys are kept, from the game's first, for the
// machines that come to watch it.
void Session::keepForWatchers(uint32_t tick, const std::vector<PcKey>& keys) {
  KeptGame& k = kept_;
  k.through = tick;
  if (!keys.empty()) {
    k.ticks.push_back(tick);
    k.keys.insert(k.keys.end(), keys.begin(), keys.end());
    k.ends.push_back(uint32_t(k.keys.size()));
  }
  if (k.ticks.size() > mostKeptKeyedTicks) {
    const size_t half = k.ticks.size() / 2;
    const uint32_t keysGone = k.ends[half - 1];
    k.from = k.ticks[half - 1] + 1;
    k.ticks.erase(k.ticks.begin(), k.ticks.begin() + ptrdiff_t(half));
    k.ends.erase(k.ends.begin(), k.ends.begin() + ptrdiff_t(half));
    for (uint32_t& end : k.ends) end -= keysGone;
    k.keys.erase(k.keys.begin(), k.keys.begin() + keysGone);
    std::vector<PeerId> behind;
    for (const Remote& r : remotes_)
      if (r.watches && r.watchedGame == k.start->game && r.sentThrough + 1 < k.from) behind.push_back(r.peer);
    for (const PeerId peer : behind) {
      notice("a machine at " + transport_.peerName(peer) + " that watches fell too far behind and was let go");
      transport_.disconnect(peer);
      std::erase_if(remotes_, [peer](const Remote& r) { return r.peer == peer; });
    }
  }
  feedWatchers();
}

// What each watching machine is sent: a game's start once it played all of
// the last it watched, then the game's keys from its first tick, a window
// ahead of what it played. One that plays nothing of what it was sent is let
// go, as a player's machine that sends nothing is.
void Session::feedWatchers() {
  if (!kept_.start) return;
  std::vector<PeerId> stalled;
  for (Remote& r : remotes_) {
    if (!(r.watches || r.catchesUp) || !r.ready) continue;
    feed(r);
    if (r.watchedGame && r.watchNeeds <= r.sentThrough && clock_() - r.progressed >= awaitedDropMicros)
      stalled.push_back(r.peer);
  }
  for (const PeerId peer : stalled) {
    notice("a machine at " + transport_.peerName(peer) + " that watches played nothing for " +
           std::to_string(awaitedDropMicros / 1'000'000) + " s and was let go");
    transport_.disconnect(peer);
    // One that came back leaves its seat as it left it before.
    if (remote(peer)->player) machineGone(peer);
    else std::erase_if(remotes_, [peer](const Remote& r) { return r.peer == peer; });
  }
}

void Session::comeBack(Remote& r) {
  Game& g = *game_;
  const uint8_t p = r.player;
  // The others give it no keys before this tick, which may be played before
  // they hear of it: they play its keys as empty until they come.
  const uint32_t tick = g.known[player_] + 1;
  g.away[p] = false;
  g.known[p] = tick + g.delay - 1;
  g.needs[p] = tick;
  g.theirHashes[p].reset();
  r.backAt = tick;
  sendToJoiners(MachineBack{g.number, p, tick});
  notice("player " + std::to_string(p) + "'s machine is back from tick " + std::to_string(tick));
}

void Session::feed(Remote& r) {
  const KeptGame& k = kept_;
  const uint32_t game = k.start->game;
  const int64_t now = clock_();
  if (r.watchedGame != game) {
    // A game whose first ticks are gone can no longer be caught up.
    if (k.ended || k.from != 1 || (r.watchedGame && r.watchNeeds <= r.sentThrough)) return;
    send(r.peer, *k.start);
    r.watchedGame = game;
    r.sentThrough = 0;
    r.watchNeeds = 1;
    r.progressed = now;
    r.toldOutOfStep = false;
    // Who is away, that it waits for no one's keys that will not come.
    if (game_ && game_->number == game)
      for (uint8_t p : game_->machines)
        if (game_->away[p] && p != r.player) send(r.peer, MachineLeft{game, p, game_->known[p] + 1});
  }
  // Caught up, it plays its player again: what it says it played left it
  // for a round trip ago.
  if (r.catchesUp && !r.backAt && game_ && game_->number == game) {
    const int64_t trip = r.roundTrips.empty() ? 2 * unmeasuredOneWayMicros
                                              : *std::min_element(r.roundTrips.begin(), r.roundTrips.end());
    if (r.watchNeeds + catchUpBehind + uint32_t(trip / tickMicros) > k.through) comeBack(r);
  }
  uint32_t upTo = k.ended ? k.through : std::min(k.through, r.watchNeeds + watchWindow - 1);
  if (r.backAt) upTo = std::min(upTo, r.backAt - 1);
  // It had played all it was sent: from now it has something to play.
  if (upTo > r.sentThrough && r.watchNeeds > r.sentThrough) r.progressed = now;
  while (r.sentThrough < upTo) {
    Watched m{game, r.sentThrough + 1, std::min(upTo - r.sentThrough, mostWatchedTicks), {}};
    for (auto at = std::lower_bound(k.ticks.begin(), k.ticks.end(), m.firstTick);
         at != k.ticks.end() && *at < m.firstTick + m.ticks; ++at) {
      const size_t i = size_t(at - k.ticks.begin());
      const auto keys = k.keys.begin() + (i ? k.ends[i - 1] : 0);
      m.keyed.push_back({*at, {keys, k.keys.begin() + k.ends[i]}});
    }
    send(r.peer, m);
    r.sentThrough += m.ticks;
  }
  if (r.catchesUp && r.backAt && r.sentThrough + 1 >= r.backAt) r.catchesUp = false;
}

// A watching machine says what it plays next and its newest screen hash: it
// alone hears that it differs.
void Session::machineBack(PeerId peer, const MachineBack& m) {
  if (m.player == player_) {
    if (role_ != Role::joiner || m.tick < 1) return bad(peer);
    if (game_ && game_->number == m.game) {
      if (!game_->watched || game_->backAt || m.tick < game_->next) return bad(peer);
      playFrom(m.tick);
    } else if (gameStart_ && gameStart_->game == m.game && gameStart_->watched) {
      backBeforeStart_ = m.tick;
    } else {
      return;
    }
    return notice("this machine plays player " + std::to_string(player_) + " again from tick " +
                  std::to_string(m.tick));
  }
  if (game_ && game_->number == m.game) game_->away[m.player] = false;
  else if (gameStart_ && gameStart_->game == m.game) awayBeforeStart_[m.player] = false;
  notice("player " + std::to_string(m.player) + "'s machine is back");
}

void Session::playFrom(uint32_t tick) {
  Game& g = *game_;
  g.backAt = tick;
  for (uint8_t p : g.machines) g.known[p] = std::max(g.known[p], tick - 1);
  g.known[player_] = tick + g.delay - 1;
  for (auto& byTick : g.keys) byTick.clear();
}

void Session::watcherSays(Remote& from, const Inputs& m) {
  if (!m.machines.empty()) return bad(from.peer);
  if (!from.watchedGame || m.game != from.watchedGame) return;
  // It cannot have played what it was not sent: what waits for it stays a window.
  const uint32_t needs = std::min(m.needs, from.sentThrough + 1);
  if (needs > from.watchNeeds) {
    from.watchNeeds = needs;
    from.progressed = clock_();
  }
  if (!m.checkpoint || !game_ || game_->number != m.game || from.toldOutOfStep) return;
  const auto ours = game_->hashes.find(m.checkpoint->look);
  if (ours == game_->hashes.end() || ours->second == m.checkpoint->hash) return;
  from.toldOutOfStep = true;
  send(from.peer, OutOfStep{m.game, m.checkpoint->look, 0});
}

// A spectator: the keys of the game it watches, in order, on the reliable channel.
void Session::watched(PeerId peer, const Watched& m) {
  WatchedGame& w = watched_;
  if (!w.game || m.game != w.game || m.firstTick != w.through + 1 ||
      w.keys.size() + m.keyed.size() > mostKeptKeyedTicks)
    return bad(peer);
  for (const WatchedTick& t : m.keyed) w.keys.emplace(t.tick, t.keys);
  w.through += m.ticks;
}

std::vector<PcKey> Session::mergedWatched(uint32_t tick) {
  Game& g = *game_;
  g.next = tick + 1;
  std::vector<PcKey> keys;
  if (const auto found = watched_.keys.find(tick); found != watched_.keys.end()) keys = std::move(found->second);
  watched_.keys.erase(watched_.keys.begin(), watched_.keys.upper_bound(tick));
  catchingUp_ = catchingUp();
  return keys;
}

}  // namespace platform::net
