// A scripted TCP server on a loopback port for the client's tests. Each
// connection runs the test's handler on its own thread; the handler reads
// what the client sends and answers with bytes split at chosen offsets, with
// delays, and closes early or holds the connection as the script says.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/loopback_listen.h"

namespace velto::testing {

class LoopbackServer;

// One accepted connection, as the handler sees it.
class Conn {
 public:
  Conn(int fd, LoopbackServer& server) : fd_(fd), server_(server) {}

  // Reads up to and including the empty line of a request (CR LF CR LF);
  // returns what arrived, also when the client closed first.
  std::string ReadHeader() {
    std::string got;
    while (got.find("\r\n\r\n") == std::string::npos && got.size() < 1 << 20) {
      char c = 0;
      if (!ReadByte(c)) break;
      got.push_back(c);
    }
    return got;
  }

  // Reads exactly `n` bytes (fewer when the client closed).
  std::string Read(std::size_t n) {
    std::string got;
    char c = 0;
    while (got.size() < n && ReadByte(c)) got.push_back(c);
    return got;
  }

  // Sends `bytes` in pieces of `piece` bytes (0: at once), pausing `pause_ms`
  // between pieces.
  void Send(std::string_view bytes, std::size_t piece = 0, int pause_ms = 0) {
    if (piece == 0) piece = bytes.size() ? bytes.size() : 1;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::string_view part = bytes.substr(at, piece);
      std::size_t sent = 0;
      while (sent < part.size()) {
        const ssize_t n = ::send(fd_, part.data() + sent, part.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
      }
      if (pause_ms > 0 && at + piece < bytes.size()) Pause(pause_ms);
    }
  }

  // Sends the pieces of `bytes` cut at the given offsets, pausing between.
  void SendCut(std::string_view bytes, const std::vector<std::size_t>& cuts, int pause_ms) {
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      if (cut <= from || cut >= bytes.size()) continue;
      Send(bytes.substr(from, cut - from));
      Pause(pause_ms);
      from = cut;
    }
    Send(bytes.substr(from));
  }

  // Waits `ms` milliseconds, or less when the server stops.
  void Pause(int ms);
  // Keeps a text for the test (the request, usually).
  void Record(std::string text);
  // Makes the close that follows the handler a reset (RST) instead of an
  // orderly end.
  void ResetOnClose() {
    const linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  // Keeps the connection open until the client closes it or the server stops.
  void HoldUntilClientCloses() {
    char c = 0;
    while (ReadByte(c)) {
    }
  }

 private:
  bool ReadByte(char& c);

  int fd_;
  LoopbackServer& server_;
};

class LoopbackServer {
 public:
  using Handler = std::function<void(Conn&)>;

  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listen_fd_ = ListenLoopback(128, port_);
    accept_thread_ = std::thread([this] { AcceptLoop(); });
  }

  ~LoopbackServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    stop_cv_.notify_all();
    accept_thread_.join();
    for (std::thread& t : workers_) t.join();
    ::close(listen_fd_);
  }

  std::uint16_t port() const { return port_; }
  int connections() const { return connections_; }
  bool stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
  }
  // Waits up to `ms`; true when the server is stopping.
  bool WaitStop(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return stop_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
  }

  // What the handlers recorded (the requests, usually).
  void Record(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(text));
  }
  std::vector<std::string> Records() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }

 private:
  void AcceptLoop() {
    while (!stopping()) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++connections_;
      workers_.emplace_back([this, fd] {
        Conn conn(fd, *this);
        handler_(conn);
        ::close(fd);
      });
    }
  }

  Handler handler_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread accept_thread_;
  std::vector<std::thread> workers_;
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  std::vector<std::string> records_;
};

inline void Conn::Pause(int ms) { server_.WaitStop(ms); }
inline void Conn::Record(std::string text) { server_.Record(std::move(text)); }

inline bool Conn::ReadByte(char& c) {
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, 20);
    if (r == 0) {
      if (server_.stopping()) return false;
      continue;
    }
    if (r < 0) return false;
    return ::recv(fd_, &c, 1, 0) == 1;
  }
}

}  // namespace velto::testing
