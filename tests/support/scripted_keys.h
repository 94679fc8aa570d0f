// Keys typed at a game's looks at the keyboard rather than at times of the
// headless host's clock, which tells no tick from another while a game is
// held (online machines waiting for each other, a paused game). Around the
// run's source, a look's keys go into the key queue before the source takes
// them from there; looks are counted as the recorder counts them, from each
// game's start.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "run/source.h"
#include "services/runtime.h"

class ScriptedKeys final : public platform::SourceAround {
 public:
  ScriptedKeys(std::unique_ptr<platform::Source> answers, std::multimap<uint32_t, uint8_t> keys)
      : SourceAround(std::move(answers)), keys_(std::move(keys)) {}

  void keysAsked(bool look) override {
    if (look && inGame_) {
      const auto [first, last] = keys_.equal_range(++looks_);
      for (auto key = first; key != last; ++key) platform::runtime().input.keys.push({key->second, 0});
    }
    inner().keysAsked(look);
  }
  void gameStarted() override {
    inGame_ = true;
    looks_ = 0;
    inner().gameStarted();
  }
  void gameEnded() override {
    inGame_ = false;
    inner().gameEnded();
  }

 private:
  std::multimap<uint32_t, uint8_t> keys_;  // codes by the look they come before
  bool inGame_ = false;
  uint32_t looks_ = 0;
};
