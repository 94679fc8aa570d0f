// A relay of UDP on loopback that makes each joiner's link to the host a
// slow and lossy one, as a real network between machines far apart: for the
// tests and benchmarks of online play over real sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <queue>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

namespace impaired {

struct Impairment {
  int64_t delayMicros = 25'000;  // each way
  int64_t jitterMicros = 4'000;  // added, up to this
  double loss = 0.05, duplication = 0.01;
};

inline int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

inline int boundSocket() {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  const sockaddr_in a = loopback(0);
  if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    std::perror("relay socket");
    std::exit(1);
  }
  return s;
}

inline uint16_t portOf(int socket) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length);
  return ntohs(a.sin_port);
}

// Between each joiner and the host: a socket the joiner sends to, and one of
// its own towards the host, so that the host sees every joiner apart. Every
// datagram either way is delayed, jittered, lost or doubled as a seeded
// random source of that direction decides.
class Relay {
 public:
  Relay(uint16_t hostPort, int links, Impairment impairment, uint32_t seed)
      : host_(loopback(hostPort)), impairment_(impairment) {
    for (int i = 0; i < links; ++i) {
      Link& l = links_.emplace_back();
      l.front = boundSocket();
      l.up = boundSocket();
      l.toHost.seed(seed * 8 + uint32_t(i) * 2);
      l.toJoiner.seed(seed * 8 + uint32_t(i) * 2 + 1);
    }
    thread_ = std::thread([this] { run(); });
  }
  ~Relay() {
    stop_ = true;
    thread_.join();
    for (const Link& l : links_) {
      ::close(l.front);
      ::close(l.up);
    }
  }
  uint16_t joinerPort(int link) const { return portOf(links_[size_t(link)].front); }
  // From now on, links of another kind.
  void impair(const Impairment& impairment) {
    const std::lock_guard<std::mutex> hold(impairmentHeld_);
    impairment_ = impairment;
  }

 private:
  struct Link {
    int front = -1, up = -1;
    std::optional<sockaddr_in> joiner;
    std::mt19937 toHost, toJoiner;
  };
  struct Datagram {
    int64_t due;
    uint64_t order;
    int socket;
    sockaddr_in to;
    std::vector<uint8_t> bytes;
    bool operator>(const Datagram& other) const {
      return std::tie(due, order) > std::tie(other.due, other.order);
    }
  };

  void run() {
    std::vector<pollfd> watched;
    for (const Link& l : links_) {
      watched.push_back({l.front, POLLIN, 0});
      watched.push_back({l.up, POLLIN, 0});
    }
    while (!stop_) {
      int64_t wait = 5'000;  // the stop is looked at this often
      if (!flying_.empty()) wait = std::clamp<int64_t>(flying_.top().due - nowMicros(), 0, wait);
      const timespec timeout{0, long(wait * 1000)};
      if (::ppoll(watched.data(), watched.size(), &timeout, nullptr) > 0)
        for (size_t i = 0; i < links_.size(); ++i) {
          Link& l = links_[i];
          if (watched[2 * i].revents & POLLIN) fromJoiner(l);
          if (watched[2 * i + 1].revents & POLLIN) fromHost(l);
        }
      for (const int64_t now = nowMicros(); !flying_.empty() && flying_.top().due <= now; flying_.pop()) {
        const Datagram& d = flying_.top();
        ::sendto(d.socket, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to), sizeof d.to);
      }
    }
  }

  void fromJoiner(Link& l) {
    sockaddr_in from{};
    for (std::vector<uint8_t> bytes; receive(l.front, bytes, from);) {
      l.joiner = from;
      pass(l.toHost, l.up, host_, bytes);
    }
  }

  void fromHost(Link& l) {
    sockaddr_in from{};
    for (std::vector<uint8_t> bytes; receive(l.up, bytes, from);)
      if (l.joiner) pass(l.toJoiner, l.front, *l.joiner, bytes);
  }

  static bool receive(int socket, std::vector<uint8_t>& bytes, sockaddr_in& from) {
    bytes.resize(65536);
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) return false;
    bytes.resize(size_t(got));
    return true;
  }

  void pass(std::mt19937& random, int socket, const sockaddr_in& to, const std::vector<uint8_t>& bytes) {
    std::uniform_real_distribution<double> chance(0, 1);
    const Impairment impairment = [this] {
      const std::lock_guard<std::mutex> hold(impairmentHeld_);
      return impairment_;
    }();
    std::uniform_int_distribution<int64_t> jitter(0, impairment.jitterMicros);
    if (chance(random) < impairment.loss) return;
    const int copies = chance(random) < impairment.duplication ? 2 : 1;
    for (int c = 0; c < copies; ++c)
      flying_.push({nowMicros() + impairment.delayMicros + jitter(random), sent_++, socket, to, bytes});
  }

  sockaddr_in host_;
  std::mutex impairmentHeld_;
  Impairment impairment_;
  std::vector<Link> links_;
  std::priority_queue<Datagram, std::vector<Datagram>, std::greater<>> flying_;
  uint64_t sent_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace impaired
