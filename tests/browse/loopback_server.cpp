/*
 * Serves prepared responses over plain sockets, with one accepting thread per port and one further
 * thread per connection. Accept registers each connection and hands it to Serve, which reads
 * requests in turn, records them and answers from the route table. Those threads share the routes,
 * the request record, the open descriptors and the thread list under mu_. Stopping sets a flag,
 * wakes the waiting threads through a pipe, cuts the connections and joins the threads before it
 * closes any registered descriptor.
 */
#include "tests/browse/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace velto::testing {

namespace {

// One send may take only part of the data, so it repeats from the offset reached. MSG_NOSIGNAL
// turns a closed peer into an error return instead of a SIGPIPE that would end the test process.
bool SendAll(int fd, const std::string& data) {
  std::size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

LoopbackServer::LoopbackServer() {
  if (::pipe(wake_) != 0) throw std::runtime_error("pipe");
  for (int o = 0; o < 2; ++o) {
    listen_fd_[o] = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one.
    a.sin_port = 0;
    if (::bind(listen_fd_[o], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_fd_[o], 64) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    socklen_t len = sizeof a;
    ::getsockname(listen_fd_[o], reinterpret_cast<sockaddr*>(&a), &len);
    port_[o] = ntohs(a.sin_port);
  }
  for (int o = 0; o < 2; ++o) threads_.emplace_back([this, o] { Accept(o); });
}

LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Stop() {
  // Only the first call does the work, so the destructor is harmless after an explicit Stop.
  if (stop_.exchange(true)) return;
  (void)!::write(wake_[1], "x", 1);
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Shut down but not yet closed: a blocked recv returns, while the descriptor number cannot be
    // reused under a thread still holding it.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  // Threads may still be added by an accept in flight; join until none is left.
  for (;;) {
    std::thread t;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (threads_.empty()) break;
      // Moved out under the lock but joined without it, because the thread may itself need mu_
      // before it can finish.
      t = std::move(threads_.back());
      threads_.pop_back();
    }
    if (t.joinable()) t.join();
  }
  for (int fd : open_fds_) ::close(fd);
  open_fds_.clear();
  // Closed listeners: a later connection is refused.
  for (int& fd : listen_fd_) {
    ::close(fd);
    fd = -1;
  }
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string LoopbackServer::Origin(int origin) const {
  return "http://127.0.0.1:" + std::to_string(port_[origin]);
}

void LoopbackServer::Add(int origin, const std::string& path, Route route) {
  std::lock_guard<std::mutex> lock(mu_);
  // The key is the origin digit followed by the path, such as "1/a.htm". Adding the same pair
  // again replaces the route. Leave out any query, as Serve strips it before the lookup.
  routes_[std::to_string(origin) + path] = std::move(route);
}

std::vector<LoopbackServer::Request> LoopbackServer::Requests() {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

void LoopbackServer::Accept(int origin) {
  while (!stop_) {
    pollfd p[2] = {{listen_fd_[origin], POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) <= 0) continue;
    // The wake byte is never read back, so the pipe stays readable for every thread that polls it.
    if (stop_ || (p[1].revents & POLLIN)) return;
    int fd = ::accept(listen_fd_[origin], nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mu_);
    // Checked again under the lock: Stop sets the flag before it takes mu_, so a connection is
    // either registered in time to be cut or closed here.
    if (stop_) {
      ::close(fd);
      return;
    }
    open_fds_.push_back(fd);
    threads_.emplace_back([this, origin, fd] { Serve(origin, fd); });
  }
}

void LoopbackServer::Serve(int origin, int fd) {
  // Keeps bytes received beyond the current request, which then start the next one on the same
  // connection.
  std::string in;
  char buf[4096];
  while (!stop_) {
    // The head, then as much body as Content-Length says.
    std::size_t head_end;
    while ((head_end = in.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, static_cast<std::size_t>(n));
    }
    const std::string head = in.substr(0, head_end);
    std::size_t length = 0;
    // Starts at the first line break, so the request line is skipped. Without a Content-Length
    // header the body length stays 0.
    for (std::size_t pos = 0; (pos = head.find("\r\n", pos)) != std::string::npos;) {
      pos += 2;
      if (strncasecmp(head.c_str() + pos, "content-length:", 15) == 0) length = std::stoul(head.substr(pos + 15));
    }
    while (in.size() < head_end + 4 + length) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, static_cast<std::size_t>(n));
    }
    Request req;
    req.origin = origin;
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters from
    // position 4.
    const std::size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    req.method = head.substr(0, sp1);
    req.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    req.body = in.substr(head_end + 4, length);
    in.erase(0, head_end + 4 + length);
    Route route;
    bool known = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Recorded with its query and before the lookup, so requests for unknown paths are kept too.
      requests_.push_back(req);
      const std::string path = req.path.substr(0, req.path.find('?'));
      auto it = routes_.find(std::to_string(origin) + path);
      if (it != routes_.end()) {
        // Copied so that the slow sending runs without the lock.
        route = it->second;
        known = true;
      }
    }
    if (!known) route.body = "<html><body>not here</body></html>";
    if (route.endless) {
      // The head and the first bytes, then silence until the server stops.
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: " + route.content_type + "\r\nContent-Length: 100000000\r\n\r\n" +
                      route.body);
      pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      while (!stop_ && ::poll(p, 2, -1) >= 0 && !(p[1].revents & POLLIN)) {
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
          // Further bytes from the client are discarded; a closed connection ends the wait.
          if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
        }
      }
      return;
    }
    const std::string status = known ? "200 OK" : "404 Not Found";
    if (!SendAll(fd, "HTTP/1.1 " + status + "\r\nContent-Type: " + route.content_type +
                         "\r\nCache-Control: no-store\r\nContent-Length: " + std::to_string(route.body.size()) +
                         "\r\n\r\n" + route.body)) {
      return;
    }
  }
}

}  // namespace velto::testing
