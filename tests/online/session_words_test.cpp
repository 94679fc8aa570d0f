// What a game says of the machines it waits for or lost: only a silence of a
// second or more, counted down to the time-out, and every machine away or
// just back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/session_words.h"

namespace {

using platform::Absence;
using platform::Presence;
constexpr Presence here = Presence::here, away = Presence::away, back = Presence::back;

// Keeps the texts in their order and drops whatever else a line carries, so the tests compare
// wording and sequence alone.
std::vector<std::string> textsOf(const platform::Overlay& words) {
  std::vector<std::string> texts;
  for (const platform::OverlayLine& line : words.lines) texts.push_back(line.text);
  return texts;
}

TEST(GameWords, NameTheMachinesAwaitedAndGone) {
  // The seconds shown are what is left of 5 s, rounded up and held at 0: a silence of 1'000'000
  // leaves 4 s, 4'500'000 leaves half a second and reads 1 s, 6'000'000 reads 0 s. A joiner's
  // words call player 1 the host. The last row's lines come in the order 2, 4, 3, so they are not
  // sorted by player.
  const struct {
    const char* what;
    bool hosting;
    std::vector<Absence> absences;
    std::vector<std::string> texts;
  } cases[] = {
      {"a host heard within a second", false, {{1, 999'999, here}}, {}},
      {"a host silent for a second", false, {{1, 1'000'000, here}}, {"Waiting for the host... 4 s"}},
      {"a host silent for 4.5 s", false, {{1, 4'500'000, here}}, {"Waiting for the host... 1 s"}},
      {"a host silent past the time-out", false, {{1, 6'000'000, here}}, {"Waiting for the host... 0 s"}},
      {"a joiner away, seen by another", false, {{1, 0, here}, {3, 0, away}}, {"Player 3 is away."}},
      {"the host waits for one, another is away, a third back",
       true,
       {{2, 2'000'000, here}, {4, 0, away}, {3, 0, back}},
       {"Waiting for player 2's machine... 3 s", "Player 4 is away.", "Player 3 is back."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::Overlay words = platform::gameWords(c.hosting, c.absences);
    EXPECT_EQ(textsOf(words), c.texts);
  }
}

TEST(TitleWords, TheHostSaysHowToJoinWhoHasWhoIsSilentAndHowManyWatch) {
  // With no address given the command falls back to THIS-MACHINE, and with no watchers there is no
  // line about them.
  EXPECT_EQ(textsOf(platform::hostTitleWords(26163, {}, {}, 0)),
            (std::vector<std::string>{"Others join with zigwurm --join THIS-MACHINE:26163", "No machine has joined yet."}));
  // Here a silence counts up and is rounded down: 2'500'000 reads 2 s, and 999'999 is left out.
  EXPECT_EQ(textsOf(platform::hostTitleWords(5000, {"10.0.0.2", "192.168.1.4"}, {{2, "10.0.0.7:4000", 999'999}, {4, "10.0.0.9:4001", 2'500'000}}, 3)),
            (std::vector<std::string>{"Others join with zigwurm --join 10.0.0.2:5000", "or at 192.168.1.4:5000",
                                      "Player 2: the machine at 10.0.0.7:4000",
                                      "Player 4: the machine at 10.0.0.9:4001, silent for 2 s",
                                      "3 machines watch."}));
}

}  // namespace
