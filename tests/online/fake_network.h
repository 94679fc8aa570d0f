// Machines of one test process joined by a network of its own: a virtual
// clock, and links that delay, jitter, lose, duplicate and reorder packets as
// a seeded random source decides. The reliable channel arrives whole and in
// order, late when the link is slow, as ENet makes it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "online/net_transport.h"

struct LinkTraits {
  int64_t delayMicros = 0;   // one way
  int64_t jitterMicros = 0;  // added, up to this
  double loss = 0, duplication = 0, reordering = 0;
};

class FakeNetwork {
 public:
  FakeNetwork(LinkTraits traits, uint32_t seed) : traits_(traits), random_(seed) {}

  int64_t now() const { return now_; }
  void advance(int64_t micros) { now_ += micros; }

  // Machine 0 is the host; the others join it as they are added.
  platform::net::Transport& machine(int node);
  void connect(int node);
  // The machine is gone: its host hears so, and its packets go nowhere.
  void cut(int node);
  // For that long from that time the machine's packets are lost, but for the
  // reliable ones, which come when it is over, as ENet sends them again.
  void outage(int node, int64_t fromMicros, int64_t micros) { outages_[node] = {fromMicros, fromMicros + micros}; }

 private:
  friend class FakeEnd;
  struct Packet {
    int64_t at;
    uint64_t order;
    int to;
    platform::net::TransportEvent event;
  };

  void send(int from, int to, bool reliable, std::span<const uint8_t> bytes);
  std::optional<platform::net::TransportEvent> next(int node);
  double chance() { return std::uniform_real_distribution<double>(0, 1)(random_); }
  int64_t delay() {
    return traits_.delayMicros +
           (traits_.jitterMicros ? std::uniform_int_distribution<int64_t>(0, traits_.jitterMicros)(random_) : 0);
  }

  LinkTraits traits_;
  std::mt19937 random_;
  int64_t now_ = 0;
  uint64_t sent_ = 0;
  std::vector<Packet> flying_;
  std::map<std::pair<int, int>, int64_t> lastReliable_;
  std::map<int, std::unique_ptr<platform::net::Transport>> ends_;
  std::vector<int> cut_;
  std::map<int, std::pair<int64_t, int64_t>> outages_;  // from, until
};

class FakeEnd : public platform::net::Transport {
 public:
  FakeEnd(FakeNetwork& network, int node) : network_(network), node_(node) {}
  // The host knows a joiner by its node; a joiner knows the host as hostPeer.
  void send(platform::net::PeerId peer, bool reliable, std::span<const uint8_t> bytes) override {
    network_.send(node_, node_ == 0 ? int(peer) : 0, reliable, bytes);
  }
  std::optional<platform::net::TransportEvent> poll(int64_t) override { return network_.next(node_); }
  void disconnect(platform::net::PeerId peer) override {
    if (node_ == 0) network_.cut(int(peer));
  }
  void flush(int64_t) override {}
  std::string peerName(platform::net::PeerId peer) const override { return "node " + std::to_string(peer); }

 private:
  FakeNetwork& network_;
  int node_;
};

inline platform::net::Transport& FakeNetwork::machine(int node) {
  auto& end = ends_[node];
  if (!end) end = std::make_unique<FakeEnd>(*this, node);
  return *end;
}

inline void FakeNetwork::connect(int node) {
  flying_.push_back({now_, sent_++, 0, {platform::net::TransportEvent::Kind::connected, platform::net::PeerId(node), {}, true}});
}

inline void FakeNetwork::cut(int node) {
  if (std::find(cut_.begin(), cut_.end(), node) != cut_.end()) return;
  cut_.push_back(node);
  flying_.push_back(
      {now_, sent_++, 0, {platform::net::TransportEvent::Kind::disconnected, platform::net::PeerId(node), {}, true}});
}

inline void FakeNetwork::send(int from, int to, bool reliable, std::span<const uint8_t> bytes) {
  if (std::find(cut_.begin(), cut_.end(), from) != cut_.end() || std::find(cut_.begin(), cut_.end(), to) != cut_.end())
    return;
  const platform::net::PeerId as = to == 0 ? platform::net::PeerId(from) : platform::net::hostPeer;
  Packet packet{now_ + delay(), sent_++, to,
                {platform::net::TransportEvent::Kind::received, as, {bytes.begin(), bytes.end()}, reliable}};
  const auto outage = outages_.find(from);
  const bool out = outage != outages_.end() && now_ >= outage->second.first && now_ < outage->second.second;
  if (reliable) {
    // Whole and in order: never before the one sent ahead of it.
    int64_t& last = lastReliable_[{from, to}];
    packet.at = std::max({packet.at, last, out ? outage->second.second + traits_.delayMicros : 0});
    last = packet.at;
    flying_.push_back(std::move(packet));
    return;
  }
  if (out || chance() < traits_.loss) return;
  if (chance() < traits_.reordering) packet.at += traits_.delayMicros + traits_.jitterMicros + 5'000;
  if (chance() < traits_.duplication) {
    Packet twin = packet;
    twin.at = now_ + delay();
    twin.order = sent_++;
    flying_.push_back(std::move(twin));
  }
  flying_.push_back(std::move(packet));
}

inline std::optional<platform::net::TransportEvent> FakeNetwork::next(int node) {
  auto due = flying_.end();
  for (auto p = flying_.begin(); p != flying_.end(); ++p)
    if (p->to == node && p->at <= now_ && (due == flying_.end() || std::tie(p->at, p->order) < std::tie(due->at, due->order)))
      due = p;
  if (due == flying_.end()) return std::nullopt;
  platform::net::TransportEvent event = std::move(due->event);
  flying_.erase(due);
  return event;
}
