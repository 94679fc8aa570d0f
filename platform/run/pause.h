// Pausing a game, as games started from the setup screen may: P, or a pad's
// Start, holds the game at its look at the keys, and again lets it go on.
// It goes around the run as it happens and inside any recorder, which never
// learns of it: the keys that pause are taken out of the key queue before
// anything answers them, and no look is asked while the game is held, so a
// paused game's recording is the same as if it had never paused.
#pragma once

#include <memory>

#include "run/source.h"
#include "services/screen.h"

namespace platform {

class Pause final : public SourceAround {
 public:
  explicit Pause(std::unique_ptr<Source> inner) : SourceAround(std::move(inner)) {}

  void keysAsked(bool look) override;
  bool keyWaiting() override;
  std::optional<uint8_t> nextKey() override;
  void gameStarted() override;
  void gameEnded() override;

 private:
  void holdOnPauseKey();
  void hold();

  bool inGame_ = false;
  // The game's look at the keys in a tick: at the title, and on the final
  // scores after their first look, P and Start mean what they always meant.
  bool looking_ = false;
  IndexedScreen picture_;  // what the window shows while the game is held
};

// How the music of a held game stops where it is (true) and plays on from
// there (false). The module player kit is a library of its own, which the
// editor goes without: musicInit sets this.
extern void (*holdMusic)(bool held);

}  // namespace platform
