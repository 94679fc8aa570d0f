// Online play: the game of this machine in a session of two to four. The
// host runs the title; every machine plays each game from the host's seed,
// pace and files, and the key queue of each tick gets every machine's keys,
// so the game code never knows. A joining machine steers its own player with
// its player 1 keys and first pad; a watching one steers nothing, and plays
// what it missed of a game without waits.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "computer/computer_worms.h"
#include "online/net_session.h"
#include "online/seat_file.h"
#include "replay/replay_file.h"
#include "run/random_numbers.h"
#include "run/source.h"
#include "services/overlay.h"
#include "settings/options.h"

namespace platform {

// Ends of an online game that are not the player's choice: this machine
// could not host or join, was refused, lost its host, or went out of step.
inline constexpr int onlineFailed = 200;

// The command line hosts or joins an online game.
bool playsOnline(const Options& options);

// Hosts, joins or watches as the command line asks, around the run's source: a joiner
// takes the host's pace and first level. One that cannot ends the program
// with one line and status onlineFailed.
void startOnline(const std::string& program, const Options& options);

// The rules this build plays by, which a host compares with each joiner's: a
// session that stands in for another machine of this build names the same.
uint64_t rulesIdentity();

class OnlinePlay final : public Source {
 public:
  // Until its title the run is the one it holds, `live`: the device menu is
  // this machine's own.
  OnlinePlay(const std::string& program, std::unique_ptr<Source> live);
  // Hosts or joins, as the run's source: the session reads the data files.
  void connect(const Options& options);

  void keysAsked(bool look) override;
  bool keyWaiting() override;
  std::optional<uint8_t> nextKey() override;
  int openFile(const std::string& path) override;
  ssize_t readFile(int file, uint8_t* buffer, size_t size) override;
  int closeFile(int file) override;
  bool fileMissing(const std::string& path) override;
  // The run's seed is the host's: every game draws from it.
  uint32_t seed() const override { return seed_; }
  void seedRandom() override { random_.seed(seed()); }
  int16_t randomBelow(int16_t n) override;
  std::optional<int16_t> musicDevice() const override { return live_->musicDevice(); }
  RunTerms terms() const override;
  // Whenever the host is polled the session takes what came, answers pings
  // and passes keys on.
  void polled() override;
  // The device menu is answered: from here the session answers the keys.
  void titleShown() override;
  void gameStarted() override { live_->gameStarted(); }
  // A level begins: its picture is cleared first.
  void screenCleared() override;
  void gameEnded() override;
  void runEnding() override { live_->runEnding(); }
  // The others are told.
  int runEnded(int status) override;

 private:
  bool hosting() const { return session_->role() == net::Session::Role::host; }
  bool answersFiles() const { return !hosting() || inGame_; }
  void say(const std::string& line);
  [[noreturn]] void endProgram(const std::string& line, int status, bool shown = true);
  [[noreturn]] void fail(const std::string& line) { endProgram(line, onlineFailed); }
  [[noreturn]] void hostEnded() { endProgram("the host ended the session", 0); }
  // The player's own choice, which the window need not explain.
  [[noreturn]] void leave() { endProgram("this machine leaves the session", 0, false); }
  // Why the session ends, in the window a while, or in a box before there is one.
  void showEnd(const std::string& line);
  // The window's words for where the session stands.
  void showWords();
  void showWordsWhenDue();
  std::string ownKeys() const;
  // Where this machine's worm first shows on a level's picture, marked a while.
  void lookForOwnWorm();
  void host(uint16_t port);
  void join(const std::string& host, uint16_t port, bool watch);
  void pump(int64_t waitMicros);
  template <typename Done>
  void pumpUntil(Done done);
  std::vector<PcKey> typedKeys();
  void playTick();
  bool keyHere();
  std::vector<RecordedFile> levelFiles() const;
  void beginGame(const net::GameStart& start);
  const RecordedFile* fileNamed(const std::string& path) const;

  std::unique_ptr<Source> live_;
  std::string program_, where_;  // the host as the joiner named it
  uint16_t port_ = 0;            // the host's
  std::vector<std::string> addresses_;
  std::string lastNotice_;
  std::unique_ptr<SeatClaim> seat_;  // a joiner's, held while the program runs
  std::unique_ptr<net::Transport> transport_;
  std::optional<net::Session> session_;
  bool atTitle_ = false;
  bool leaving_ = false;  // a joiner's Escape: the program ends
  bool ending_ = false;   // on its way out: the session is not pumped again
  uint32_t seed_ = 0;
  // The host's pace and first level, as the welcome and each game give them.
  int speedPercent_ = 100;
  int16_t firstLevel_ = 1;
  std::vector<RecordedFile> sessionFiles_, gameFiles_;
  FilesInMemory openFiles_;
  // The game under way.
  bool inGame_ = false;
  std::vector<uint8_t> machines_;
  uint32_t tick_ = 0;
  RunRandom random_;
  ComputerPlayers computerPlayers_;  // the game's, which every machine plays
  KeyQueue keys_;  // every machine's, as each tick merges them
  bool atFinalScores_ = false;
  // This machine's worm, marked at the start of each level.
  int ownWormLooks_ = 0;  // ticks left to find it in
  std::optional<Overlay> ownWorm_;
  int64_t ownWormUntil_ = 0;
  int64_t wordsShownAt_ = INT64_MIN / 2;  // on the host's clock
  int64_t pumpedAt_ = INT64_MIN / 2;      // on the session's clock
  // Of the game's players, by number: away when the words were last made,
  // and until when one that came back is said to be.
  std::array<bool, 5> wasAway_{};
  std::array<int64_t, 5> backUntil_{};
};

}  // namespace platform
