// An online session, seen from one machine: the host, which runs the title
// and relays, or a joining machine. Games are played in lockstep: each
// machine types keys at its look at tick T that every machine applies at tick
// T + delay, merged in player order, and waits for the others' keys of a tick
// before it plays it. Machines that watch are sent the game's start and its
// merged keys from its first tick, whenever they come, and play them without
// waits until they are where the game is; no player waits for them. A player
// machine that lost its link comes back to its seat with its token: it is
// caught up as one that watches, then plays from a tick the host names. While
// a machine is away, the host gives every other its keys as empty. Nothing
// here blocks: the caller pumps and waits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "online/net_messages.h"
#include "online/net_transport.h"

namespace platform::net {

// Ticks between screen hashes that the machines compare: a second, soon
// enough to end a game out of step; a hash reads the whole screen.
inline constexpr uint32_t ticksBetweenHashes = 50;
// Bad packets a peer may send before it is sent away.
inline constexpr int mostBadPackets = 50;
// Keys for a tick further ahead than this of the tick played next are no one's
// to send: dropped.
inline constexpr uint32_t ticksAhead = 256;
// A connection that has not said hello this long after it came is sent away,
// and one that is not at its title this long: places are few.
inline constexpr int64_t helloMicros = 2'000'000, readyMicros = 10'000'000;
// A machine awaited this long is named to the player; this long, and the host
// drops it, or a joiner whose host it is has lost its host.
inline constexpr int64_t awaitedNoticeMicros = 3'000'000, awaitedDropMicros = 5'000'000;

// Machines that watch a session, at most, besides its four that play.
inline constexpr size_t mostWatchers = 8;
// Ticks of a game's keys a watching machine is sent ahead of what it played:
// what waits for it in the host's sockets stays a few dozen kilobytes.
inline constexpr uint32_t watchWindow = 4 * mostWatchedTicks;
// The host keeps the game's keys from its first tick for the machines that
// come to watch it, up to this many ticks that have keys (a few megabytes at
// the most; a game of an hour at 50 ticks a second has 180,000 ticks, most of
// them without keys). Past it the oldest half goes: the game takes no new
// watching machine, and one that still needed those ticks is let go.
inline constexpr size_t mostKeptKeyedTicks = size_t{1} << 18;
// A watching machine this many ticks behind the keys it has plays without
// waits, until it is at most a few behind, where it follows at the game's
// pace: a jump of a few ticks now and then, when keys come in a bunch.
inline constexpr uint32_t catchUpBehind = 8, followBehind = 2;
// A seat whose machine is gone is kept this long for it to come back to.
inline constexpr int64_t seatKeptMicros = 60'000'000;

// The input delay for the longest way a machine's keys travel to another: a
// tick of 20 ms per 20 ms, rounded up, and one more.
uint8_t inputDelay(int64_t wayMicros);

class Session {
 public:
  // A joiner that the host makes a spectator, the session full, is one from its welcome.
  enum class Role { host, joiner, spectator };
  using Clock = std::function<int64_t()>;  // microseconds

  // A host welcomes each joiner with `run`: its pace, first level and the
  // session's files. A joiner or a spectator says hello at once; a joiner
  // that comes back to its seat gives its token.
  Session(Role role, Transport& transport, Clock clock, uint64_t rules, Welcome run = {}, uint64_t token = 0);

  Role role() const { return role_; }
  // Handles every event that arrives within `waitMicros`, then sends what is due.
  void pump(int64_t waitMicros = 0);
  // Lines for the player: machines that joined, left or were refused.
  std::vector<std::string> takeNotices();

  // A joiner's answer to its hello; a lost host; the host's end of the session.
  const std::optional<Welcome>& welcome() const { return welcome_; }
  const std::optional<Refusal>& refused() const { return refused_; }
  bool hostLost() const { return hostLost_; }
  bool ended() const { return ended_; }
  uint8_t player() const { return player_; }
  // What gives this machine's seat back to it, should it lose its link: 0 for none.
  uint64_t token() const { return welcome_ ? welcome_->token : 0; }

  // A joiner shows the title: it plays from the next game on, its player
  // steered by the computer at that skill, or not.
  void showingTitle(uint8_t computerSkill = 0);
  // The host's title was answered: a game of `players` starts with the
  // machines that are ready, and is sent to them. The host's computer steers
  // the players no machine took, at these skills.
  GameStart startGame(uint8_t players, uint32_t seed, uint32_t draws, std::vector<RecordedFile> files,
                      ComputerSkills computerSkills = {});
  // A joiner: the host's next game, once it has come.
  bool hasGameStart() const { return gameStart_.has_value(); }
  std::optional<GameStart> takeGameStart();
  // The host leaves the title with Escape, or a machine ends its program.
  void end();

  // In a game: the keys this machine typed before its look at `tick`.
  void typed(uint32_t tick, std::vector<PcKey> keys);
  void screenHash(uint32_t tick, uint64_t hash);
  // Every machine's keys for `tick` are here (or its machine has left). Asked
  // while this machine waits: the machines it waits for are watched.
  bool ready(uint32_t tick);
  // Those keys in player order; the tick is played.
  std::vector<PcKey> merged(uint32_t tick);
  const std::optional<OutOfStep>& outOfStep() const { return outOfStep_; }
  // The host's key left the final scores: sent to the joiners, or come from the host.
  void leaveScores(uint8_t code);
  std::optional<uint8_t> scoresLeft() const;
  // The host: every other machine has played each tick this one played, and
  // needs none of its keys again. Asked while the host waits, as ready().
  bool othersCaughtUp();
  void endGame();
  bool inGame() const { return game_.has_value(); }
  uint8_t delay() const { return game_ ? game_->delay : 0; }

  // Machines other than this one: their players, and whether each plays in a game.
  size_t readyMachines() const;
  // What this machine's player is shown of the others. The host: the machines
  // at their titles, by player, with where they are.
  struct Joined {
    uint8_t player = 0;
    std::string where;
    int64_t silentMicros = 0;  // since something last came from it
  };
  std::vector<Joined> joined() const;
  // How long nothing has come from the machine of `player`, which this one
  // hears directly (a joiner hears only the host), else 0.
  int64_t silentMicros(uint8_t player) const;
  // The players of the game under way whose machines are away from it.
  std::vector<uint8_t> awayFromTheGame() const;
  // The host: machines that watch, at their titles or in a game.
  size_t watching() const;
  // A machine far behind the game it watches, or comes back to, plays without waits.
  bool catchingUp() const;
  // Whether what comes should end this machine's rests at once. In a game a
  // machine takes the others' keys at its next look, but for a host with
  // more than one other machine, which passes them on. Round trips are the
  // network's: a pong that the host awaits, and the host's next ping, end a
  // rest.
  bool wantsWakes() const;
  uint64_t badPackets() const { return badPackets_; }
  // Keys held, every machine's: for how many ticks, the oldest and the newest
  // (0 when none). What the session's memory grows with.
  struct HeldKeys {
    size_t ticks = 0;
    uint32_t oldest = 0, newest = 0;
  };
  HeldKeys heldKeys() const;

 private:
  struct Remote {
    PeerId peer = 0;
    int64_t since = 0;   // when it came
    int64_t heard = 0;   // when something last came from it
    uint8_t player = 0;  // 0 until welcomed
    bool ready = false;
    uint8_t computerSkill = 0;
    int badPackets = 0;
    std::vector<int64_t> roundTrips{};  // the newest few
    uint64_t token = 0;  // a player's, for its seat
    // A machine that watches, or that came back to a game under way and is
    // fed it as one that watches until it plays from `backAt`: the game whose
    // start it was sent, the ticks of it sent and the tick it plays next, and
    // when that last rose.
    bool watches = false;
    bool catchesUp = false;
    uint32_t backAt = 0;
    uint32_t watchedGame = 0, sentThrough = 0, watchNeeds = 1;
    int64_t progressed = 0;
    bool toldOutOfStep = false;
  };
  // The host's: the merged keys of the game under way, or the last, from its
  // first tick, for the machines that come to watch it. Ticks without keys
  // are not held.
  struct KeptGame {
    std::optional<GameStart> start;
    uint32_t from = 1, through = 0;  // the ticks held
    bool ended = false;
    std::vector<uint32_t> ticks, ends;  // each tick with keys, and where its keys end
    std::vector<PcKey> keys;
  };
  // The keys of a watched game that came and are not played.
  struct WatchedGame {
    uint32_t game = 0, through = 0;
    std::map<uint32_t, std::vector<PcKey>> keys;
  };
  struct Game {
    uint32_t number = 0;
    uint8_t delay = 1;
    std::vector<uint8_t> machines;
    uint32_t next = 1;                                        // the next tick to play
    std::array<std::map<uint32_t, std::vector<PcKey>>, 5> keys;  // each player's, by tick
    std::array<uint32_t, 5> known{};                          // every tick up to this is here
    std::array<bool, 5> away{};                               // its machine is gone
    std::array<uint32_t, 5> needs{};                          // what each peer plays next
    std::map<uint32_t, uint64_t> hashes;                      // this machine's
    std::array<std::optional<Checkpoint>, 5> theirHashes;     // the newest of each
    // A joiner's game under way that comes as Watched, until the tick the
    // host names for this machine to play from.
    bool watched = false;
    uint32_t backAt = 0;
    bool plays(uint8_t player) const;
    bool watchedAt(uint32_t tick) const { return watched && (!backAt || tick < backAt); }
  };

  void send(PeerId peer, const Message& message);
  void sendToJoiners(const Message& message);
  void sendInputs();
  // The host: the newest tick for which every machine's keys are here.
  uint32_t completeTick() const;
  void received(PeerId peer, const std::vector<uint8_t>& data, bool reliable);
  void bad(PeerId peer);
  void handle(PeerId peer, const Message& message);
  void hostHears(Remote& from, const Message& message);
  void joinerHears(PeerId peer, const Message& message);
  void hello(PeerId peer, const Hello& m);
  void inputs(PeerId peer, const Inputs& m);
  // What each kind of machine does about the watching ones.
  void keepForWatchers(uint32_t tick, const std::vector<PcKey>& keys);
  void feedWatchers();
  void feed(Remote& r);
  void watcherSays(Remote& from, const Inputs& m);
  void watched(PeerId peer, const Watched& m);
  // The host: a machine that comes back, once caught up, plays from a tick
  // none of the host's keys were sent for yet.
  void comeBack(Remote& r);
  // A joiner hears that the machine of `player` is back, or that itself
  // plays from `tick`, what came before it watched.
  void machineBack(PeerId peer, const MachineBack& m);
  void playFrom(uint32_t tick);
  // The host: whose seat the token is, its machine's old link let go; 0 for none.
  uint8_t seatOf(uint64_t token, PeerId peer);
  // The host: every tick of an away machine that the host typed its own keys
  // for has empty keys for that machine.
  void fillAway();
  std::vector<PcKey> mergedWatched(uint32_t tick);
  void store(uint8_t player, const MachineInputs& m);
  void compareHashes(uint8_t player);
  // This machine waits at `tick` for the machines of these players: a wait
  // that goes on names them, then lets them go.
  void awaiting(uint32_t tick, const std::vector<uint8_t>& players);
  // A joiner hears that the machine of `player` is away.
  void machineLeft(uint8_t player);
  void machineGone(PeerId peer);
  void notice(const std::string& line);
  // Of machines refused or sent away: a flood of them is one line a second.
  void admissionNotice(const std::string& line);
  // The host: connections that took too long to say hello or show their title.
  void sendAwayLate();
  void sendAway(PeerId peer, const std::string& why);
  Remote* remote(PeerId peer);
  Remote* remoteOf(uint8_t player);
  uint8_t freePlayer() const;
  static bool welcomed(const Remote& r) { return r.player || r.watches; }
  // The longest way keys travel: from a joiner to the host, or through the
  // host from one joiner to another.
  int64_t longestWayMicros() const;

  Role role_;
  Transport& transport_;
  Clock clock_;
  uint64_t rules_;
  Welcome run_;
  uint8_t player_ = 1;
  std::vector<Remote> remotes_;
  std::optional<Welcome> welcome_;
  std::optional<Refusal> refused_;
  bool hostLost_ = false, ended_ = false;
  std::optional<GameStart> gameStart_;
  // Of gameStart_'s machines, by player: away, and this machine's tick to play from.
  std::array<bool, 5> awayBeforeStart_{};
  uint32_t backBeforeStart_ = 0;
  struct Seat {
    uint8_t player = 0;
    uint64_t token = 0;
    int64_t until = 0;
  };
  std::vector<Seat> seats_;  // the host's, of machines gone
  std::optional<Game> game_;
  uint32_t games_ = 0;
  std::optional<OutOfStep> outOfStep_;
  std::optional<Inputs> playedToEnd_;  // a joiner's, of its last game
  std::optional<ScoresLeft> scoresLeft_;  // for the game of its number
  KeptGame kept_;
  WatchedGame watched_;
  bool catchingUp_ = false;
  std::optional<Checkpoint> ownNewestHash_;
  struct Wait {
    uint32_t tick = 0;
    int64_t since = 0;
    bool named = false;
  };
  std::optional<Wait> wait_;
  int64_t lastInputsSent_ = 0, lastPing_ = 0;
  size_t pongsAwaited_ = 0;  // of the last pings
  int64_t pingHeard_ = INT64_MIN / 2;  // a joiner's, from its host
  uint32_t relayed_ = 0;  // the complete tick when the host last sent
  uint64_t badPackets_ = 0;
  std::vector<std::string> notices_;
  int64_t lastAdmissionNotice_ = INT64_MIN / 2;
  uint64_t unsaidAdmissions_ = 0;
};

}  // namespace platform::net
