// A host over loopback and ENet clients of the test's own that take its places
// without playing: connection requests from sockets closed at once, and
// connections that never say hello. A machine that means to play still joins.
#include <enet/enet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loopback_host.h"
#include "online/net_session.h"
#include "online/net_transport.h"

namespace {

namespace net = platform::net;
using net::Session;

constexpr int64_t joinWaitMicros = 5'000'000;

ENetAddress address(const std::string& host, uint16_t port) {
  ENetAddress a{};
  enet_address_set_host(&a, host.c_str());
  a.port = port;
  return a;
}

// ENet clients on loopback addresses of their own, that the host sees as other machines.
struct Clients {
  std::vector<ENetHost*> hosts;
  ~Clients() {
    for (ENetHost* h : hosts) enet_host_destroy(h);
  }
  ENetHost* at(const std::string& from, size_t peers) {
    const ENetAddress bind = address(from, 0);
    ENetHost* h = enet_host_create(&bind, peers, 2, 0, 0);
    if (h) hosts.push_back(h);
    return h;
  }
  void service(int64_t micros) {
    for (const int64_t until = nowMicros() + micros; nowMicros() < until;)
      for (ENetHost* h : hosts) {
        ENetEvent event;
        while (enet_host_service(h, &event, 0) > 0)
          if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
  }
};

// Each from a socket of its own, closed as soon as the request is out.
void askAndVanish(const std::string& from, int count, uint16_t port) {
  const ENetAddress to = address("127.0.0.1", port);
  for (int n = 0; n < count; ++n) {
    Clients one;
    ENetHost* h = one.at(from, 1);
    ASSERT_NE(h, nullptr);
    enet_host_connect(h, &to, 2, 0);
    enet_host_flush(h);
  }
}

// A machine that means to play: joined, and welcomed, within a joiner's waits.
bool joins(uint16_t port) {
  std::string error;
  std::unique_ptr<net::Transport> transport = net::enetConnect("127.0.0.1", port, joinWaitMicros, error);
  if (!transport) return false;
  Session joiner(Session::Role::joiner, *transport, nowMicros, LoopbackHost::rules);
  for (const int64_t until = nowMicros() + joinWaitMicros; nowMicros() < until && !joiner.welcome();)
    joiner.pump(1'000);
  const bool welcomed = joiner.welcome().has_value();
  joiner.end();
  return welcomed;
}

TEST(Admission, RequestsFromSocketsClosedAtOnceShutNoOneOut) {
  const struct {
    const char* name;
    int addresses, eachAsks;
  } cases[] = {{"64 from one address", 1, 64}, {"every place, from many addresses", 40, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHost host;
    for (int a = 0; a < c.addresses; ++a) askAndVanish("127.0.0." + std::to_string(a + 2), c.eachAsks, host.port());
    EXPECT_TRUE(joins(host.port()));
  }
}

TEST(Admission, ConnectionsThatNeverSayHelloAreSentAway) {
  LoopbackHost host;
  Clients silent;
  ENetHost* many = silent.at("127.0.0.2", 64);
  ASSERT_NE(many, nullptr);
  const ENetAddress to = address("127.0.0.1", host.port());
  for (int n = 0; n < 64; ++n) enet_host_connect(many, &to, 2, 0);
  silent.service(500'000);
  EXPECT_TRUE(joins(host.port()));
  // They keep ENet alive, and are sent away all the same.
  silent.service(net::helloMicros);
  const std::vector<std::string>& lines = host.stopped();
  const auto sentAway = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("a machine at 127.0.0.2:", 0) == 0 &&
           line.find("said no hello within 2 s and was sent away") != std::string::npos;
  });
  EXPECT_NE(sentAway, lines.end()) << testing::PrintToString(lines);
  size_t connected = 0;
  for (ENetPeer* p = many->peers; p < many->peers + many->peerCount; ++p)
    connected += p->state == ENET_PEER_STATE_CONNECTED;
  EXPECT_EQ(connected, 0u);
}

}  // namespace
