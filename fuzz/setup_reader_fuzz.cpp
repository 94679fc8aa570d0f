// Feeds arbitrary bytes to the reader of the setup's file and checks that it
// either refuses them in one line naming the line and gives the defaults, or
// reads choices that the setup screen could have made, with no nobody below a
// player who plays, that the writer writes back as the same choices.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "run/kept_file.h"
#include "setup/setup_choices.h"

namespace {

// libFuzzer takes the abort as a crash and keeps the input that led to it; a plain return would
// count as a pass.
[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "setup reader: %s\n", what);
  std::abort();
}

bool printable(const std::string& text) { return std::all_of(text.begin(), text.end(), platform::printable); }

// The cast matters where char is signed: byte 0xC3 would be -61, below ' ', and a folder name in
// UTF-8 would count as holding control characters. With the cast only 0 to 31 and 127 fail.
bool noControl(const std::string& text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; });
}

void checkChoices(const platform::SetupChoices& choices) {
  using platform::Seat;
  const int16_t count = platform::playerCount(choices);
  for (int16_t p = 0; p < int16_t(choices.players.size()); ++p) {
    const platform::PlayerChoice player = choices.players[size_t(p)];
    if (player.seat > Seat::nobody) fault("a seat of no name");
    if (player.seat == Seat::computer && (player.skill < platform::Skill::easy || player.skill > platform::Skill::hard))
      fault("a computer of no skill");
    if (player.seat != Seat::computer && player.skill != platform::Skill::normal) fault("a skill for no computer");
    // With a count of 2, players[0] and players[1] must both be taken, while a nobody in
    // players[2] passes.
    if (p < count && player.seat == Seat::nobody) fault("a nobody below a player who plays");
  }
  if (choices.speedPercent < 10 || choices.speedPercent > 400) fault("a speed out of its bounds");
  if (choices.musicDevice < 0 || choices.musicDevice > 9) fault("a music device out of its bounds");
  if (choices.mode > platform::PlayMode::join) fault("a mode of no name");
  // An empty folder passes, and testing for it first keeps front() off an empty string, where it
  // is undefined.
  if (!choices.levelFolder.empty() &&
      (choices.levelFolder.front() != '/' || choices.levelFolder.size() > platform::longestLevelFolder ||
       !noControl(choices.levelFolder)))
    fault("a levels folder that is no absolute path");
  if (choices.joinAddress.size() > platform::longestJoinAddress || !printable(choices.joinAddress))
    fault("an address no one can type");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const platform::SetupChoicesRead read = platform::parseSetupChoices(bytes);
  if (!read.problem.empty()) {
    // Choices taken from the lines before the bad one must not survive a refusal.
    if (!(read.choices == platform::SetupChoices{})) fault("a refused file with choices");
    // A newline anywhere in the problem fails, even one at its end.
    if (!read.problem.starts_with("line ") || read.problem.find('\n') != std::string::npos)
      fault("a refusal that is not one line naming its line");
    return 0;
  }
  checkChoices(read.choices);
  // The choices are compared, not the bytes, so an accepted input may differ from the text the
  // writer gives for it.
  const platform::SetupChoicesRead again = platform::parseSetupChoices(platform::setupChoicesText(read.choices));
  if (!again.problem.empty()) fault("choices written are refused");
  if (!(again.choices == read.choices)) fault("choices written and read back changed");
  return 0;
}
