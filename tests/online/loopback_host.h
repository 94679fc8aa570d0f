// A host's session on a UDP port of loopback, pumped in a thread of its own
// while a test plays the other machines.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "free_port.h"
#include "online/net_session.h"
#include "online/net_transport.h"

inline int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The host's session, pumped in a thread of its own while the test plays the others.
class LoopbackHost {
 public:
  static constexpr uint64_t rules = 42;
  LoopbackHost() : port_(freePort()) {
    std::string error;
    transport_ = platform::net::enetListen(port_, error);
    if (!transport_) throw std::runtime_error(error);
    thread_ = std::thread([this] {
      platform::net::Session host(platform::net::Session::Role::host, *transport_, nowMicros, rules);
      while (!stop_) host.pump(1'000);
      notices_ = host.takeNotices();
      host.end();
    });
  }
  ~LoopbackHost() { stopped(); }
  uint16_t port() const { return port_; }
  // Its lines, once it has stopped.
  const std::vector<std::string>& stopped() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return notices_;
  }

 private:
  uint16_t port_;
  std::unique_ptr<platform::net::Transport> transport_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::string> notices_;
};

