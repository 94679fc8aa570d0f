#include "online/net_transport.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "hosts/real_clock.h"
#include "online/net_messages.h"

namespace platform::net {
namespace {

// Three joiners and eight spectators, and room to refuse others: a place
// that was asked for and never taken is free again soon, and no address holds
// more than a few, so that no one shuts the others out with a few packets;
// the machines of a home behind one router have room, and a few more.
constexpr size_t mostPeers = 256;
constexpr size_t mostPeersOfAnAddress = 16;
// A connection half made: the joiner's answer is a round trip away, of 1 s on
// the slowest link that plays.
constexpr enet_uint32 halfOpenMillis = 3000;
constexpr size_t channels = 2;   // 0 reliable, 1 unreliable
// A peer from which nothing at all came for this long is gone. A reliable
// message may go unanswered for longer on a lossy link that still carries
// keys 50 times a second: ENet lets that link be.
constexpr int64_t silenceMicros = 5'000'000;
constexpr enet_uint32 unansweredMillis = 30'000;

bool enetStarted() {
  static const bool started = [] {
    if (enet_initialize() != 0) return false;
    std::atexit(enet_deinitialize);
    return true;
  }();
  return started;
}

class EnetTransport : public Transport {
 public:
  EnetTransport(ENetHost* host, PeerId firstId) : host_(host), nextId_(firstId) {
    // Larger packets are dropped by ENet before they are put together.
    host_->maximumPacketSize = largestMessage;
    host_->maximumWaitingData = 4 * largestMessage;
    host_->duplicatePeers = mostPeersOfAnAddress;
  }
  ~EnetTransport() override { enet_host_destroy(host_); }

  PeerId add(ENetPeer* peer) {
    const PeerId id = nextId_++;
    // Never null, which is a peer of no one's yet.
    peer->data = reinterpret_cast<void*>(uintptr_t{id} + 1);
    peers_[id] = {peer, realMicros()};
    enet_peer_timeout(peer, 0, unansweredMillis, unansweredMillis);
    return id;
  }

  void send(PeerId peer, bool reliable, std::span<const uint8_t> bytes) override {
    const auto found = peers_.find(peer);
    if (found == peers_.end()) return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                            reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (packet && enet_peer_send(found->second.enet, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
  }

  std::optional<TransportEvent> poll(int64_t waitMicros) override {
    // A poll after one that found something hands on the rest of what that
    // service read: the socket is read once for what came at once, and what
    // comes meanwhile waits for the next poll.
    if (handingOn_) {
      ENetEvent event;
      while (enet_host_check_events(host_, &event) > 0)
        if (auto e = translate(event)) return e;
      handingOn_ = false;
      if (waitMicros <= 0) return std::nullopt;
    }
    const int64_t until = realMicros() + waitMicros;
    for (;;) {
      if (auto gone = silentPeer()) return gone;
      const int64_t left = until - realMicros();
      ENetEvent event;
      const int got = enet_host_service(host_, &event, left > 0 ? enet_uint32((left + 999) / 1000) : 0);
      limitHalfOpen();
      if (got <= 0) return std::nullopt;
      if (auto e = translate(event)) {
        handingOn_ = true;
        return e;
      }
      if (realMicros() >= until) return std::nullopt;
    }
  }

  void disconnect(PeerId peer) override {
    const auto found = peers_.find(peer);
    if (found == peers_.end()) return;
    // The other end's ENet drops whatever it has received and not yet handed
    // on when the disconnection comes, such as a leaver's last keys: the
    // disconnection waits for the acknowledgement of a ping sent after them.
    enet_peer_ping(found->second.enet);
    enet_peer_disconnect_later(found->second.enet, 0);
  }

  void flush(int64_t waitMicros) override {
    enet_host_flush(host_);
    const int64_t until = realMicros() + waitMicros;
    // Disconnections that were asked for finish while the host is serviced;
    // other events found now are of no more use.
    while (realMicros() < until && anyConnected()) poll(until - realMicros());
  }

  std::string peerName(PeerId peer) const override {
    const auto found = peers_.find(peer);
    if (found == peers_.end()) return "?";
    char ip[64] = "?";
    enet_address_get_host_ip(&found->second.enet->address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(found->second.enet->address.port);
  }

  // The socket: once it can be read, a poll takes what came.
  int descriptor() const override { return host_->socket; }

  Traffic traffic() const { return {host_->totalSentData, host_->totalReceivedData}; }

 private:
  struct Peer {
    ENetPeer* enet = nullptr;
    int64_t heard = 0;  // when anything last came from it
  };

  bool anyConnected() const {
    for (const auto& [id, peer] : peers_)
      if (peer.enet->state != ENET_PEER_STATE_DISCONNECTED) return true;
    return false;
  }

  // A peer that went silent is gone, whatever ENet waits for.
  std::optional<TransportEvent> silentPeer() {
    const int64_t now = realMicros();
    for (auto& [id, peer] : peers_) {
      if (now - peer.heard < silenceMicros) continue;
      TransportEvent e{TransportEvent::Kind::disconnected, id, {}, false};
      peer.enet->data = nullptr;
      enet_peer_disconnect_now(peer.enet, 0);
      peers_.erase(id);
      return e;
    }
    return std::nullopt;
  }

  // The places asked for but not yet taken, which ENet would hold for 30 s.
  // A connection is asked for by a packet: a service that received none made
  // no new one, and the host's places need no look.
  void limitHalfOpen() {
    if (host_->totalReceivedPackets == packetsLooked_) return;
    packetsLooked_ = host_->totalReceivedPackets;
    for (ENetPeer* peer = host_->peers; peer < host_->peers + host_->peerCount; ++peer)
      if (!peer->data && peer->state != ENET_PEER_STATE_DISCONNECTED && peer->timeoutMaximum != halfOpenMillis)
        enet_peer_timeout(peer, 0, halfOpenMillis, halfOpenMillis);
  }

  static PeerId idOf(const ENetPeer* peer) { return PeerId(uintptr_t(peer->data) - 1); }

  std::optional<TransportEvent> translate(ENetEvent& event) {
    TransportEvent e;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        e.kind = TransportEvent::Kind::connected;
        e.peer = event.peer->data ? idOf(event.peer) : add(event.peer);
        return e;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (!event.peer->data) return std::nullopt;  // let go of already
        e.kind = TransportEvent::Kind::disconnected;
        e.peer = idOf(event.peer);
        peers_.erase(e.peer);
        event.peer->data = nullptr;
        return e;
      case ENET_EVENT_TYPE_RECEIVE:
        if (!event.peer->data) {
          enet_packet_destroy(event.packet);
          return std::nullopt;
        }
        e.kind = TransportEvent::Kind::received;
        e.peer = idOf(event.peer);
        if (const auto found = peers_.find(e.peer); found != peers_.end()) found->second.heard = realMicros();
        e.reliable = event.channelID == 0;
        e.data.assign(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        return e;
      case ENET_EVENT_TYPE_NONE: break;
    }
    return std::nullopt;
  }

  ENetHost* host_;
  std::map<PeerId, Peer> peers_;
  enet_uint32 packetsLooked_ = 0;
  bool handingOn_ = false;
  PeerId nextId_;
};

}  // namespace

std::unique_ptr<Transport> enetListen(uint16_t port, std::string& error) {
  if (!enetStarted()) return error = "the network could not be started", nullptr;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  ENetHost* host = enet_host_create(&address, mostPeers, channels, 0, 0);
  if (!host) return error = "UDP port " + std::to_string(port) + " cannot be had", nullptr;
  return std::make_unique<EnetTransport>(host, hostPeer + 1);
}

std::unique_ptr<Transport> enetConnect(const std::string& hostName, uint16_t port, int64_t waitMicros,
                                       std::string& error) {
  if (!enetStarted()) return error = "the network could not be started", nullptr;
  ENetAddress address{};
  if (enet_address_set_host(&address, hostName.c_str()) != 0) return error = "no such host", nullptr;
  address.port = port;
  // One socket for the whole wait: ENet says the request again, at longer and
  // longer intervals, until the host answers, however slow the link. A host
  // that turns it away is asked again, a moment later.
  ENetHost* host = enet_host_create(nullptr, 1, channels, 0, 0);
  if (!host) return error = "the network could not be started", nullptr;
  auto transport = std::make_unique<EnetTransport>(host, hostPeer);
  const int64_t until = realMicros() + waitMicros;
  while (realMicros() < until) {
    ENetPeer* peer = enet_host_connect(host, &address, channels, 0);
    if (!peer) return error = "the network could not be started", nullptr;
    const auto leftMillis = [until] { return enet_uint32(std::max<int64_t>(until - realMicros(), 0) / 1000); };
    enet_peer_timeout(peer, 0, leftMillis(), leftMillis());
    for (bool asking = true; asking && realMicros() < until;) {
      ENetEvent event;
      // ENet says the request again only between waits of its own.
      const int got = enet_host_service(host, &event, std::min<enet_uint32>(leftMillis(), 50));
      if (got < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      if (got == 0) continue;
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        transport->add(peer);
        return transport;
      }
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        asking = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }
  error = "no answer";
  return nullptr;
}

Traffic enetTraffic(const Transport& transport) {
  const auto* enet = dynamic_cast<const EnetTransport*>(&transport);
  return enet ? enet->traffic() : Traffic{};
}

std::vector<std::string> reachableAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return addresses;
  for (const ifaddrs* a = all; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP))
      continue;
    char text[INET_ADDRSTRLEN];
    if (::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text))
      addresses.emplace_back(text);
  }
  ::freeifaddrs(all);
  return addresses;
}

}  // namespace platform::net
