// Machines over real ENet sockets through the tests' relay, which makes each
// joiner's link to the host slow and lossy.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../support/impairing_relay.h"
#include "loopback_host.h"

namespace {

namespace net = platform::net;
using net::Session;

struct Joiner {
  std::unique_ptr<net::Transport> transport;
  std::optional<Session> session;
  bool showsTitle = false;
};

// Once joined, a link that loses 30 % of its packets each way at 300 ms a
// round trip: a reliable message of ENet's own may go unanswered for seconds,
// while the session's come through many times a second. The link stays.
TEST(SlowLinks, ALossyLinkThatStillCarriesPacketsStays) {
  LoopbackHost host;
  constexpr int joiners = 3;
  impaired::Relay relay(host.port(), joiners, {150'000, 2'000, 0, 0}, 5);
  std::vector<Joiner> machines(joiners);
  for (int j = 0; j < joiners; ++j) {
    std::string error;
    machines[size_t(j)].transport = net::enetConnect("127.0.0.1", relay.joinerPort(j), 10'000'000, error);
    ASSERT_TRUE(machines[size_t(j)].transport) << error;
    Session& s = machines[size_t(j)].session.emplace(Session::Role::joiner, *machines[size_t(j)].transport,
                                                     nowMicros, LoopbackHost::rules);
    // Welcomed before the next one comes, as the others wait meanwhile.
    for (const int64_t until = nowMicros() + 5'000'000; nowMicros() < until && !s.welcome();) s.pump(1'000);
    ASSERT_TRUE(s.welcome()) << "joiner " << j + 1 << ": " << testing::PrintToString(host.stopped());
  }
  relay.impair({150'000, 2'000, 0.3, 0});
  for (const int64_t until = nowMicros() + 20'000'000; nowMicros() < until;)
    for (Joiner& j : machines) {
      Session& s = *j.session;
      s.pump(1'000);
      if (s.welcome() && !j.showsTitle) {
        s.showingTitle();
        j.showsTitle = true;
      }
    }
  for (size_t j = 0; j < machines.size(); ++j) {
    EXPECT_TRUE(machines[j].session->welcome()) << "joiner " << j + 1;
    EXPECT_FALSE(machines[j].session->hostLost()) << "joiner " << j + 1;
  }
  const std::vector<std::string>& lines = host.stopped();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("joined as player") != std::string::npos; }),
            joiners)
      << testing::PrintToString(lines);
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("left") != std::string::npos; }))
      << testing::PrintToString(lines);
}

}  // namespace
