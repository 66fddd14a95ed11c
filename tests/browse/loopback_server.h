// A small HTTP/1.1 server on two loopback origins (two ports of 127.0.0.1),
// for tests that need a real browser to load pages from two sites. Each
// connection has its own thread; every request is recorded (POST bodies
// included). A route marked endless sends its head and first bytes and then
// never finishes until the server stops.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto::testing {

class LoopbackServer {
 public:
  struct Route {
    std::string body;
    std::string content_type = "text/html; charset=utf-8";
    bool endless = false;
  };
  struct Request {
    int origin = 0;
    std::string method, path, body;
  };

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Origin 0 or 1: "http://127.0.0.1:<port>".
  std::string Origin(int origin) const;
  void Add(int origin, const std::string& path, Route route);
  std::vector<Request> Requests();
  // Ends serving at once (also done when the server goes): open connections
  // are cut and new ones refused.
  void Stop();

 private:
  void Accept(int origin);
  void Serve(int origin, int fd);

  int listen_fd_[2] = {-1, -1};
  int port_[2] = {0, 0};
  int wake_[2] = {-1, -1};  // a pipe that ends every wait on stop
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::map<std::string, Route> routes_;
  std::vector<Request> requests_;
  std::vector<int> open_fds_;
  std::vector<std::thread> threads_;
};

}  // namespace velto::testing
