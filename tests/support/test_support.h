// Shared set-up for tests that run program code on the headless host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "hosts/headless_host.h"
#include "services/screen.h"

// A fresh platform on a headless host, its graphics screen open (unless asked
// not to) and the console on it. The host stays owned by the platform.
platform::HeadlessHost& startHeadless(bool openScreen = true);

// The run as it happens from here on, its numbers drawn from this seed.
void useSeed(uint32_t seed);

// The screen of the running platform.
const platform::IndexedScreen& currentScreen();

// Counts the pixels of a rectangle (inclusive) that have the colour.
int countColour(int x1, int y1, int x2, int y2, int colour);

// Whether the screen shows the text in the 8 x 8 glyphs magnified by the
// size, with its top-left at the point: glyph pixels in the colour, the rest
// of each glyph's box in the background colour.
bool showsText(int x, int y, std::string_view text, int colour, int size = 1, int background = 0);

// Writes the screen as an indexed PNG under the test's output folder and
// returns its path, for a person to look at.
std::string saveScreen(const std::string& name);

// Compares the screen's colour numbers (or another picture's, such as what the
// host was given to show) with the golden image tests/data/golden/NAME.png.
// On a mismatch writes NAME-actual.png in the current folder. To make or renew
// a golden image after a deliberate change of the picture, run the test with
// ZIGWURM_UPDATE_GOLDEN=1 and look at the result.
::testing::AssertionResult matchesGolden(const std::string& name,
                                         const platform::IndexedScreen& picture = currentScreen());
