// The ENet transport on loopback, where ENet's own ways show: a connection's
// end and what came before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "free_port.h"
#include "hosts/real_clock.h"
#include "online/net_transport.h"

namespace {

using platform::net::Transport;
using platform::net::TransportEvent;

// A machine that leaves sends its last keys unreliably and disconnects at
// once; the host may be busy until all of it has come. ENet drops what it has
// received and not yet handed on when a disconnection comes, so the keys
// would be lost, and the host would stop the leaver's keys before them.
TEST(EnetTransport, WhatCameBeforeADisconnectionIsHandedOnBeforeIt) {
  const uint16_t port = freePort();
  std::string error;
  const std::unique_ptr<Transport> host = platform::net::enetListen(port, error);
  ASSERT_TRUE(host) << error;
  // The host answers while the joiner waits for it; the joiner, serviced,
  // acknowledges the answer, and the host has it.
  std::atomic<bool> joined = false;
  std::thread hosting([&] {
    for (const int64_t until = platform::realMicros() + 5'000'000; !joined && platform::realMicros() < until;)
      if (const auto event = host->poll(1'000); event && event->kind == TransportEvent::Kind::connected) joined = true;
  });
  const std::unique_ptr<Transport> joiner = platform::net::enetConnect("127.0.0.1", port, 5'000'000, error);
  for (const int64_t until = platform::realMicros() + 5'000'000; joiner && !joined && platform::realMicros() < until;)
    joiner->poll(1'000);
  hosting.join();
  ASSERT_TRUE(joiner) << error;
  ASSERT_TRUE(joined);
  // What the joining left to acknowledge is acknowledged, as in a game long under way.
  for (const int64_t until = platform::realMicros() + 100'000; platform::realMicros() < until;) {
    host->poll(1'000);
    joiner->poll(1'000);
  }

  std::vector<std::vector<uint8_t>> sent;
  for (uint8_t n = 1; n <= 8; ++n) {
    sent.push_back({10, n});
    joiner->send(platform::net::hostPeer, false, sent.back());
  }
  joiner->flush(0);
  joiner->disconnect(platform::net::hostPeer);
  joiner->flush(0);
  // Everything is at the host before it looks.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<std::vector<uint8_t>> received;
  bool gone = false;
  for (const int64_t until = platform::realMicros() + 2'000'000; !gone && platform::realMicros() < until;) {
    if (const auto event = host->poll(1'000)) {
      if (event->kind == TransportEvent::Kind::received) received.push_back(event->data);
      gone = event->kind == TransportEvent::Kind::disconnected;
    }
    joiner->poll(0);
  }
  EXPECT_TRUE(gone);
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, sent);
}

}  // namespace
