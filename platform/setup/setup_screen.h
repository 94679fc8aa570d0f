// The setup screen: who plays, how fast, on which levels, with which music,
// here or online, chosen with the keyboard, the mouse or a pad, in the game's
// own 640 x 480 picture and fonts.
#pragma once

#include <string>
#include <vector>

#include "controls/key_bindings.h"
#include "scores/high_scores.h"
#include "setup/setup_choices.h"

namespace platform {

// What the screen shows beside the choices.
struct SetupScreenFacts {
  KeyBindings keys;                       // each person's keys, as they were moved
  std::vector<std::string> soundDevices;  // the music's outputs 1, 2 ...
  std::vector<std::string> addresses;     // this machine's, for those who join its game
  HighScores scores;
  std::string notice;  // a line to show until the first key, such as a damaged file's
  int16_t firstLevel = 1;  // the level file a game begins with, which a level folder must hold
};

// Pads steer player 3 on the screen, whose keys are the arrows, so that their
// D-pad moves about as the keyboard's does; their A ('1') and B ('0') change
// a line's choice, and Start starts.
inline const std::vector<int> padSeatsOnSetupScreen{3, 3, 3, 3};

// Shows the screen until the player starts a game with `choices` (true) or
// leaves (false). The graphics are open; the screen is left as it is.
bool chooseOnSetupScreen(SetupChoices& choices, const SetupScreenFacts& facts);

}  // namespace platform
