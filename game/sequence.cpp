// The game sequence: title, game, title again, each game with its music.
#include <cstdio>

#include "console.h"
#include "game.h"
#include "music.h"
#include "play.h"

namespace {

constexpr std::string_view musicProblem = "Problem loading MOD file.";

// Written on the level screen, which closes right after: stderr keeps it.
void reportMusicProblem() {
  consoleWriteLine(musicProblem);
  std::fprintf(stderr, "%.*s\n", int(musicProblem.size()), musicProblem.data());
}

void playOneGame() {
  prepareGame();
  int16_t status = 0;
  musicStart(status, musicDevice, mixRate, slideOption, endMode, moduleName);
  if (status != 0) {
    reportMusicProblem();
    quitRequested = true;
    return;
  }
  playGame();
  musicStop();
}

}  // namespace

void runGames() {
  for (;;) {
    const int16_t players = showTitle();
    if (!quitRequested) {
      game.playerCount = players;
      playOneGame();
    }
    if (quitRequested) return;
  }
}
