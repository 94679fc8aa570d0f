#include "online/net_transport.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "hosts/real_clock.h"
#include "online/net_messages.h"

namespace platform::net {
namespace {

// Three joiners, room to refuse others, and room for attempts to join: each
// holds a place until it times out, answered or not, and a host that was busy
// hears a machine's every attempt of its 5 s at once.
constexpr size_t mostPeers = 64;
constexpr size_t channels = 2;   // 0 reliable, 1 unreliable
// A peer silent this long is gone: ENet ends the connection.
constexpr enet_uint32 silenceMillis = 5000;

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
  }
  ~EnetTransport() override { enet_host_destroy(host_); }

  PeerId add(ENetPeer* peer) {
    const PeerId id = nextId_++;
    peer->data = reinterpret_cast<void*>(uintptr_t{id});
    peers_[id] = peer;
    enet_peer_timeout(peer, 0, silenceMillis, silenceMillis);
    return id;
  }

  void send(PeerId peer, bool reliable, std::span<const uint8_t> bytes) override {
    const auto found = peers_.find(peer);
    if (found == peers_.end()) return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                            reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (packet && enet_peer_send(found->second, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
  }

  std::optional<TransportEvent> poll(int64_t waitMicros) override {
    const int64_t until = realMicros() + waitMicros;
    for (;;) {
      const int64_t left = until - realMicros();
      ENetEvent event;
      const int got = enet_host_service(host_, &event, left > 0 ? enet_uint32((left + 999) / 1000) : 0);
      if (got <= 0) return std::nullopt;
      if (auto e = translate(event)) return e;
      if (realMicros() >= until) return std::nullopt;
    }
  }

  void disconnect(PeerId peer) override {
    const auto found = peers_.find(peer);
    if (found == peers_.end()) return;
    enet_peer_disconnect_later(found->second, 0);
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
    enet_address_get_host_ip(&found->second->address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(found->second->address.port);
  }

  // The socket: once it can be read, a poll takes what came.
  int descriptor() const override { return host_->socket; }

  Traffic traffic() const { return {host_->totalSentData, host_->totalReceivedData}; }

 private:
  bool anyConnected() const {
    for (const auto& [id, peer] : peers_)
      if (peer->state != ENET_PEER_STATE_DISCONNECTED) return true;
    return false;
  }

  std::optional<TransportEvent> translate(ENetEvent& event) {
    TransportEvent e;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        e.kind = TransportEvent::Kind::connected;
        e.peer = event.peer->data ? PeerId(uintptr_t(event.peer->data)) : add(event.peer);
        return e;
      case ENET_EVENT_TYPE_DISCONNECT:
        e.kind = TransportEvent::Kind::disconnected;
        e.peer = PeerId(uintptr_t(event.peer->data));
        peers_.erase(e.peer);
        event.peer->data = nullptr;
        return e;
      case ENET_EVENT_TYPE_RECEIVE:
        e.kind = TransportEvent::Kind::received;
        e.peer = PeerId(uintptr_t(event.peer->data));
        e.reliable = event.channelID == 0;
        e.data.assign(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        return e;
      case ENET_EVENT_TYPE_NONE: break;
    }
    return std::nullopt;
  }

  ENetHost* host_;
  std::map<PeerId, ENetPeer*> peers_;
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
  // A host not up yet hears nothing of the first attempt, and ENet says it
  // again only after a while: a new attempt every half second finds the host
  // soon after it is up.
  constexpr int64_t attemptMicros = 500'000;
  const int64_t until = realMicros() + waitMicros;
  while (realMicros() < until) {
    ENetHost* host = enet_host_create(nullptr, 1, channels, 0, 0);
    if (!host) return error = "the network could not be started", nullptr;
    auto transport = std::make_unique<EnetTransport>(host, hostPeer);
    ENetPeer* peer = enet_host_connect(host, &address, channels, 0);
    if (!peer) return error = "the network could not be started", nullptr;
    const int64_t attemptEnds = std::min(until, realMicros() + attemptMicros);
    for (int64_t left = attemptEnds - realMicros(); left > 0; left = attemptEnds - realMicros()) {
      ENetEvent event;
      const int got = enet_host_service(host, &event, enet_uint32((left + 999) / 1000));
      if (got < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        break;
      }
      if (got == 0) continue;
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        transport->add(peer);
        return transport;
      }
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
    }
  }
  error = "no answer";
  return nullptr;
}

Traffic enetTraffic(const Transport& transport) {
  const auto* enet = dynamic_cast<const EnetTransport*>(&transport);
  return enet ? enet->traffic() : Traffic{};
}

}  // namespace platform::net
