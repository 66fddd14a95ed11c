// A small HTTP/1.1 server on a loopback port for whole-program tests. Each
// connection runs on its own thread; the test's handler sees the request
// path and answers through a Reply. The server counts requests per path and
// the most connections handled at once.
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
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_listen.h"

namespace velto::testing {

class HttpServer {
 public:
  struct Request {
    std::string path;
    std::string header;
  };
  // What the handler answers; `hold_open` keeps the connection silent until
  // the client closes it or the server stops.
  struct Reply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool hold_open = false;
  };
  using Handler = std::function<Reply(const Request&, HttpServer&)>;

  explicit HttpServer(Handler handler) : handler_(std::move(handler)) {
    listen_fd_ = ListenLoopback(512, port_);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~HttpServer() { Stop(); }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  void Stop() {
    if (stopping_.exchange(true)) return;
    cv_.notify_all();
    ::shutdown(listen_fd_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    // Connection threads are detached; each counts itself out as its very
    // last step.
    while (threads_left_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::close(listen_fd_);
  }

  std::uint16_t port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Count(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    return counts_[path];
  }
  int MaxActive() const { return max_active_; }
  int Active() const { return active_; }
  bool Stopping() const { return stopping_; }

  // Blocks the calling handler until Release() or the server stops.
  void WaitForRelease() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return released_ || stopping_; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
  }

 private:
  void AcceptLoop() {
    while (!stopping_) {
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (stopping_) return;
        continue;
      }
      ++threads_left_;
      std::thread([this, fd] {
        Serve(fd);
        --threads_left_;
      }).detach();
    }
  }

  void Serve(int fd) {
    const int now = ++active_;
    int seen = max_active_.load();
    while (now > seen && !max_active_.compare_exchange_weak(seen, now)) {
    }
    std::string got;
    char buf[4096];
    while (got.find("\r\n\r\n") == std::string::npos && got.size() < 65536) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) {
        if (stopping_) break;
        continue;
      }
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    Request req;
    req.header = got;
    std::size_t sp1 = got.find(' ');
    std::size_t sp2 = sp1 == std::string::npos ? sp1 : got.find(' ', sp1 + 1);
    if (sp2 != std::string::npos) req.path = got.substr(sp1 + 1, sp2 - sp1 - 1);
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++counts_[req.path];
    }
    Reply r = handler_(req, *this);
    if (r.hold_open) {
      // Silent until the client gives up.
      while (!stopping_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) break;
      }
    } else {
      std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
      for (auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
      out += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
      out += r.body;
      std::size_t sent = 0;
      while (sent < out.size()) {
        ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      // Let the client close first, then end.
      for (int i = 0; i < 100 && !stopping_; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) break;
      }
    }
    ::close(fd);
    --active_;
  }

  Handler handler_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  std::atomic<int> threads_left_{0};
  std::map<std::string, int> counts_;
  std::atomic<int> active_{0};
  std::atomic<int> max_active_{0};
};

}  // namespace velto::testing
