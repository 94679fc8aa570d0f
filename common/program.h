// How a program starts its platform: the real window, keyboard, mouse and
// clock of the desktop. Tests start the headless host instead.
#pragma once

#include <cstdint>
#include <vector>

// With the default options: for benchmarks and demonstrations.
void startPlatform(const char* programName);
// After reading the program's command line: --help, --version and a usage
// error end the program here, before any window opens.
void startPlatform(const char* programName, int argc, char** argv);

// After the program has run: with --setup, its run ends, and the setup
// screen chooses the next, or ends the program. True when the program is to
// run again, as it started.
bool nextRunChosen();

// A replay reports each game's final scores, and the table of best scores
// keeps them with the level the game ended on: the program says how to read
// them.
void readScoresWith(std::vector<int16_t> (*finalScores)(), int16_t (*finalLevel)());
