// The whole game program on the headless host, in a scratch directory that
// holds copies of the shipped data files, with the recording music kit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "hosts/headless_host.h"
#include "level_files.h"
#include "music_recorder.h"
#include "test_support.h"

class ProgramTest : public ::testing::Test {
 protected:
  static constexpr int64_t second = 1'000'000;

  void SetUp() override {
    host = &startHeadless(false);
    musicRecorder::reset();
  }

  // Copies every shipped data file but those named.
  static void copyShippedData(std::initializer_list<std::string> except = {}) {
    for (const auto& entry : std::filesystem::directory_iterator(SHIPPED_DATA_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name == "CMakeLists.txt" || std::find(except.begin(), except.end(), name) != except.end()) continue;
      std::filesystem::copy_file(entry.path(), name, std::filesystem::copy_options::overwrite_existing);
    }
  }

  ScratchDirectory dir;
  platform::HeadlessHost* host = nullptr;
};
