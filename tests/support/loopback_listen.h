// A listening TCP socket on a loopback port the kernel picks, for the tests
// and benchmarks that play a server or a peer of the programs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace velto::testing {

// 127.0.0.1 at `port`.
inline sockaddr_in LoopbackAddress(std::uint16_t port) {
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(port);
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sin;
}

// A socket listening on a free loopback port with room for `backlog`
// waiting connections, made with `type_flags` (SOCK_CLOEXEC, SOCK_NONBLOCK)
// and its port in `port_OUT`; -1 when the kernel refuses (errno says why).
inline int ListenLoopback(int backlog, std::uint16_t& port_OUT, int type_flags = SOCK_CLOEXEC) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | type_flags, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sin = LoopbackAddress(0);
  socklen_t len = sizeof sin;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port_OUT = ntohs(sin.sin_port);
  return fd;
}

}  // namespace velto::testing
