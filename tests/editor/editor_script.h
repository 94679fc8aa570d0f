// Helpers for the editor's tests: a scratch current directory, the editor
// started on the headless host, scripted clicks and save answers, level files
// as bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "headless_host.h"
#include "keyboard.h"

// Makes a fresh directory the current one for the test's life, then removes it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_, previous_;
};

// A fresh headless platform, the mouse services started and the editor's start
// screen drawn, as leveledit does before its first pass. An exit step given
// here is registered before the mouse services, so it runs after them.
platform::HeadlessHost& startEditor(ExitStep earlierStep = nullptr);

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

// A level file: the grid bytes, then each number as a CR LF line.
std::string levelBytes(const std::string& grid, const std::array<int, 12>& numbers);
// A short account of a level file for failure messages: its size, the grid's
// walls by offset and what follows the grid.
std::string describeLevel(const std::string& bytes);
std::string emptyGrid();
// The whole file, or "<missing>".
std::string fileBytes(const std::string& name);
bool fileExists(const std::string& name);
void writeFile(const std::string& name, const std::string& bytes);
