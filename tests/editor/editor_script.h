// Helpers for the editor's tests: the editor started on the headless host,
// scripted clicks and save answers, level files as bytes. The scratch current
// directory and level-file bytes come from the shared level-file helpers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console.h"
#include "hosts/headless_host.h"
#include "level_files.h"
#include "services/keyboard.h"

// A fresh headless platform, the mouse services started and the editor's start
// screen drawn, as leveledit does before its first pass, on the level file
// named if one is. An exit step given here is registered before the mouse
// services, so it runs after them.
platform::HeadlessHost& startEditor(ExitStep earlierStep = nullptr, const std::string& levelFile = "");

// The left button pressed at (x, y) at time t and released `held` later.
void click(platform::HeadlessHost& host, int64_t t, int16_t x, int16_t y, int64_t held = 1000);

// Runs passes up to time t, where the button is held on a spot that does
// nothing, so that no pass is left waiting; then lets it go. Passes do not wait
// for a release: while a button is held they follow each other.
void runPassesUntil(platform::HeadlessHost& host, int64_t t);

inline constexpr platform::PcKey upKey{0, 72}, rightKey{0, 77}, downKey{0, 80}, leftKey{0, 75};

// One player's answers: a click for the start position, then keys.
struct StartAnswer {
  int16_t x, y;
  std::vector<platform::PcKey> keys;
};
// Scripts the answers of a save from time t on, 10 ms apart; returns a time after them.
int64_t answerSave(platform::HeadlessHost& host, int64_t t, const std::vector<StartAnswer>& answers);

// A short account of a level file for failure messages: its size, the grid's
// walls by offset and what follows the grid.
std::string describeLevel(const std::string& bytes);
// The whole file, or "<missing>".
std::string fileBytes(const std::string& name);
bool fileExists(const std::string& name);
// Every path in the current folder and below, links not followed, with its
// type, permissions and owner and a file's bytes (a level's as describeLevel
// gives them) or a link's target: two of these differ when an entry was made,
// removed, replaced or written.
std::map<std::string, std::string> folderContents();
