#include "setup/front_door.h"

#include <cstdio>
#include <optional>

#include "console.h"
#include "graphics.h"
#include "hosts/run_start.h"
#include "online/net_messages.h"
#include "online/net_transport.h"
#include "program.h"
#include "rules.h"
#include "run/final_scores.h"
#include "scores/scores_file.h"
#include "services/runtime.h"
#include "services/sound_devices.h"
#include "setup/name_entry.h"
#include "setup/setup_screen.h"

namespace platform {
namespace {

// The window stays open from one run to the next: the program's closing of
// its graphics leaves it for the setup screen.
class KeptWindow final : public Host {
 public:
  explicit KeptWindow(std::unique_ptr<Host> host) : host_(std::move(host)) {}

  bool openWindow() override { return host_->openWindow(); }
  void closeWindow() override {}
  void pollInput(Input& input, int64_t restUntil, int wake) override { host_->pollInput(input, restUntil, wake); }
  void present(IndexedScreen& screen, const CursorImage& cursor) override { host_->present(screen, cursor); }
  bool needsPresent() const override { return host_->needsPresent(); }
  int64_t nowMicros() override { return host_->nowMicros(); }
  bool sleepUntil(int64_t micros, int wake) override { return host_->sleepUntil(micros, wake); }
  void showNotice(const std::string& line) override { host_->showNotice(line); }
  void showError(const std::string& line) override { host_->showError(line); }
  void seatPads(const std::vector<int>& players) override { host_->seatPads(players); }
  void bindKeys(const KeyBindings& keys) override { host_->bindKeys(keys); }

 private:
  std::unique_ptr<Host> host_;
};

// What became of a run chosen here: whether its game began, and how a game
// here ended, for the table of the best.
struct GameOver {
  std::vector<int16_t> scores;
  int16_t level = 0;
};
struct RunSeen {
  bool local = false, started = false;
  std::optional<GameOver> over;
};

// A run chosen on the setup screen. A game here begins with the players
// chosen, so the title is answered with their number unseen, and after the
// game with Escape, which ends the run and brings the screen back; the start
// of the run, until the title, passes at once, unseen too. An online game
// keeps its title: its host starts it when the others are there.
class SetupRun final : public SourceAround {
 public:
  SetupRun(std::unique_ptr<Source> inner, const SetupChoices& choices, RunSeen& seen)
      : SourceAround(std::move(inner)),
        local_(choices.mode == PlayMode::local),
        players_(playerCount(choices)),
        musicDevice_(choices.musicDevice),
        seen_(seen) {
    seen_ = {.local = local_, .started = false, .over = std::nullopt};
  }

  bool keyWaiting() override { return answer() || inner().keyWaiting(); }
  std::optional<uint8_t> nextKey() override {
    const std::optional<uint8_t> key = answer();
    if (!key) return inner().nextKey();
    if (stage_ == Stage::title) stage_ = Stage::answered;
    return key;
  }

  std::optional<int16_t> musicDevice() const override { return musicDevice_; }

  RunTerms terms() const override {
    RunTerms terms = inner().terms();
    if (local_ && stage_ != Stage::playing) terms.hidesScreen = true;
    if (local_ && stage_ == Stage::starting) terms.waits = false;
    return terms;
  }

  void titleShown() override {
    inner().titleShown();
    stage_ = Stage::title;
  }
  void gameStarted() override {
    inner().gameStarted();
    seen_.started = true;
    stage_ = Stage::playing;
  }
  void gameEnded() override {
    inner().gameEnded();
    if (local_) seen_.over = GameOver{finalScoresShown(), levelReached()};
    stage_ = Stage::over;
  }

 private:
  enum class Stage { starting, title, answered, playing, over };

  std::optional<uint8_t> answer() const {
    if (!local_) return std::nullopt;
    if (stage_ == Stage::title) return uint8_t('0' + players_);
    if (stage_ == Stage::over) return escapeCode;
    return std::nullopt;
  }

  const bool local_;
  const int16_t players_;
  const int16_t musicDevice_;
  RunSeen& seen_;
  Stage stage_ = Stage::starting;
};

// The command line's options, with what the screen chose in place of theirs.
// The empty string, or why the choices cannot run.
std::string chosenOptions(const SetupChoices& choices, Options& options) {
  for (size_t p = 0; p < choices.players.size(); ++p)
    options.run.computerSkills[p] = choices.players[p].seat == Seat::computer ? choices.players[p].skill : Skill::none;
  options.run.speedPercent = choices.speedPercent;
  options.run.levelFolder = choices.levelFolder;
  options.run.soundDevice = choices.musicDevice;
  options.run.pauses = choices.mode == PlayMode::local;
  options.hostPort.reset();
  options.joinHost.clear();
  if (choices.mode == PlayMode::host) options.hostPort = net::defaultPort;
  if (choices.mode == PlayMode::join) {
    if (std::string problem = readJoinAddress(choices.joinAddress, options); !problem.empty())
      return "Join: the address " + problem + ".";
  }
  return "";
}

std::vector<int> padSeats(const SetupChoices& choices) {
  std::vector<int> seats;
  for (size_t p = 0; p < choices.players.size(); ++p)
    if (choices.players[p].seat == Seat::pad) seats.push_back(int(p + 1));
  return seats;
}

class FrontDoor {
 public:
  FrontDoor(const char* programName, const Options& options)
      : programName_(programName), commandLine_(options), choicesPath_(setupChoicesPath()) {
    SetupChoicesRead read = loadSetupChoices(choicesPath_);
    choices_ = read.choices;
    say(read.problem);
    HighScoresRead kept = loadHighScores(highScoresPath(), today());
    scores_ = std::move(kept.scores);
    say(kept.problem);
  }

  // The screen, on `host`, until it starts a run or the player leaves.
  void chooseAndStart(std::unique_ptr<Host> host) {
    RunSettings here = commandLine_.run;
    here.programName = programName_;
    // The settings file's computer players would type on the screen.
    here.computerSkills = {};
    installHost(std::move(host), std::move(here));
    installInterruptHandler();
    openGraphics(vgaDriver, vgaHighMode, "");
    if (!runtime().graphics.open) haltProgram(1);
    setBackgroundColour(1);
    // Names and paths are typed on the keys as they are labelled; moved keys
    // are for steering.
    runtime().host->bindKeys(KeyBindings{});
    if (seen_.local && !seen_.started) say("the game could not start: its music did not load");
    keepScores();
    runtime().host->seatPads(padSeatsOnSetupScreen);
    SetupScreenFacts facts{commandLine_.run.keys, soundDeviceNames(), net::reachableAddresses(), scores_, notice_,
                           commandLine_.run.firstLevel};
    // An output no longer there would play nowhere, unsaid.
    choices_.musicDevice = int16_t(std::min<size_t>(size_t(choices_.musicDevice), facts.soundDevices.size()));
    Options run;
    for (;;) {
      const bool start = chooseOnSetupScreen(choices_, facts);
      if (const std::string problem = saveSetupChoices(choicesPath_, choices_); !problem.empty()) say(problem);
      if (!start) haltProgram(0);
      run = commandLine_;
      facts.notice = chosenOptions(choices_, run);
      if (facts.notice.empty()) break;
    }
    notice_.clear();
    std::unique_ptr<Host> kept = std::move(runtime().host);
    kept->seatPads(padSeats(choices_));
    kept->bindKeys(commandLine_.run.keys);
    startRun(programName_, run, std::move(kept));
    useSource(std::make_unique<SetupRun>(std::move(runtime().source), choices_, seen_));
  }

  void next() {
    runExitSteps();
    chooseAndStart(std::move(runtime().host));
  }

 private:
  // A line for the player on the screen, and on stderr for a terminal.
  void say(const std::string& problem) {
    if (problem.empty()) return;
    std::fprintf(stderr, "%s: %s\n", programName_, problem.c_str());
    notice_ = problem;
  }

  // A name for each person whose score of the game just played made the
  // table, with the choices it was played with, which the screen has not
  // changed yet; the computer's scores are not kept. Each name is saved as it
  // is given, into the table as the file has it then, which another window
  // may have changed.
  void keepScores() {
    if (!seen_.over) return;
    const GameOver over = *std::exchange(seen_.over, std::nullopt);
    for (size_t p = 0; p < over.scores.size() && p < choices_.players.size(); ++p) {
      const Seat seat = choices_.players[p].seat;
      if ((seat != Seat::person && seat != Seat::pad) || !qualifies(scores_, over.scores[p])) continue;
      const auto player = int16_t(p + 1);
      const std::string name = askHighScoreName(player, over.scores[p], seat == Seat::pad);
      HighScoresRead kept = loadHighScores(highScoresPath(), today());
      say(kept.problem);
      scores_ = std::move(kept.scores);
      insertHighScore(scores_, HighScore{over.scores[p], choices_.speedPercent, over.level, today(), name});
      say(saveHighScores(highScoresPath(), scores_));
    }
  }

  const char* programName_;
  const Options commandLine_;
  const std::string choicesPath_;
  SetupChoices choices_;
  HighScores scores_;
  std::string notice_;
  RunSeen seen_;
};

std::unique_ptr<FrontDoor> frontDoor;

}  // namespace

void startFromSetupScreen(const char* programName, const Options& options, std::unique_ptr<Host> host) {
  frontDoor = std::make_unique<FrontDoor>(programName, options);
  frontDoor->chooseAndStart(std::make_unique<KeptWindow>(std::move(host)));
}

}  // namespace platform

bool nextRunChosen() {
  if (!platform::frontDoor) return false;
  platform::frontDoor->next();
  return true;
}
