// The whole game program on the headless host, in a scratch directory that
// holds copies of the shipped data files, with the recording music kit.
#pragma once

#include <gtest/gtest.h>

#include "hosts/headless_host.h"
#include "level_files.h"
#include "music_recorder.h"
#include "shipped_data.h"
#include "test_support.h"

class ProgramTest : public ::testing::Test {
 protected:
  static constexpr int64_t second = 1'000'000;

  void SetUp() override {
    host = &startHeadless(false);
    musicRecorder::reset();
  }

  ScratchDirectory dir;
  platform::HeadlessHost* host = nullptr;
};
