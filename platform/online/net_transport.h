// How machines in an online game reach each other: packets on a reliable,
// ordered channel and an unreliable one. ENet carries them between machines;
// tests put a transport of their own in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::net {

using PeerId = uint32_t;
// A joining machine's one connection, to the host.
inline constexpr PeerId hostPeer = 0;

struct TransportEvent {
  enum class Kind { connected, received, disconnected };
  Kind kind = Kind::received;
  PeerId peer = 0;
  std::vector<uint8_t> data;
  bool reliable = false;
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual void send(PeerId peer, bool reliable, std::span<const uint8_t> bytes) = 0;
  // The next event, waiting up to `waitMicros` of real time for one.
  virtual std::optional<TransportEvent> poll(int64_t waitMicros) = 0;
  // Ends a connection once what was sent to it has gone.
  virtual void disconnect(PeerId peer) = 0;
  // Sends what waits, and lets disconnections finish, for up to that long.
  virtual void flush(int64_t waitMicros) = 0;
  virtual std::string peerName(PeerId peer) const = 0;
  // A descriptor that can be read once something has come, for a wait to
  // watch; -1 for a transport that has none.
  virtual int descriptor() const { return -1; }
};

// A machine that others join: listens on UDP `port` of every address.
// Nullptr, with the reason in `error`, when the port cannot be had.
std::unique_ptr<Transport> enetListen(uint16_t port, std::string& error);
// Joins the machine at `host`:`port`; the connection is `hostPeer`. Nullptr, with
// the reason, when it cannot be reached within `waitMicros`.
std::unique_ptr<Transport> enetConnect(const std::string& host, uint16_t port, int64_t waitMicros,
                                       std::string& error);
// The bytes an ENet transport has sent and received, UDP payloads whole.
struct Traffic {
  uint64_t sent = 0, received = 0;
};
Traffic enetTraffic(const Transport& transport);

// This machine's IPv4 addresses but loopback, for those who join its game.
std::vector<std::string> reachableAddresses();

}  // namespace platform::net
