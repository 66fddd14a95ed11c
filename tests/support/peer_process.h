// A program a test talks to over a loopback port (a proxy, a server): free
// port lookup, the port's listener, and the program itself, started with its
// arguments on a port of its own, its output in a log file, and ended by its
// own process id when the test ends.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velto::testing {

// A loopback port nothing listens on at the moment.
inline std::uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
  socklen_t len = sizeof sin;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
  ::close(fd);
  return ntohs(sin.sin_port);
}

// The inode of the socket listening on the loopback port (on 127.0.0.1 or on
// every address), 0 when none does.
inline unsigned long ListenerInode(std::uint16_t port) {
  std::FILE* f = std::fopen("/proc/net/tcp", "r");
  if (!f) return 0;
  char line[512];
  unsigned long found = 0;
  while (found == 0 && std::fgets(line, sizeof line, f)) {
    unsigned addr = 0, local_port = 0, state = 0;
    unsigned long inode = 0;
    if (std::sscanf(line, " %*d: %8X:%4X %*8X:%*4X %2X %*8X:%*8X %*2X:%*8X %*8X %*u %*d %lu", &addr, &local_port,
                    &state, &inode) != 4)
      continue;
    // Addresses are kept in network order; 127.0.0.1 reads as 0100007F here.
    if (state == 0x0A && local_port == port && (addr == 0x0100007Fu || addr == 0)) found = inode;
  }
  std::fclose(f);
  return found;
}

// True when the process holds the socket of that inode.
inline bool HoldsSocket(pid_t pid, unsigned long inode) {
  const std::string want = "socket:[" + std::to_string(inode) + "]";
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_ec;
    if (std::filesystem::read_symlink(fd.path(), link_ec).string() == want) return true;
  }
  return false;
}

class Peer {
 public:
  // The program's arguments (argv[0] first) for the port it is to listen on.
  using ArgsForPort = std::function<std::vector<std::string>(std::uint16_t port)>;

  // Starts the program on a free loopback port and waits (up to a minute,
  // room for a loaded machine) until the program itself listens there.
  // Tests run side by side: another process may take the port between the
  // look and the program's bind, and a connection to it would then reach
  // that process. So the listening socket must be the program's own; when
  // the program ends without it, or another process keeps the port, it is
  // started again on another port, up to five times.
  Peer(const ArgsForPort& args_for, const std::string& log) {
    for (int attempt = 0; attempt < 5 && !ready_; ++attempt) {
      Stop();
      port_ = FreePort();
      Launch(args_for(port_), log);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      auto foreign_since = std::chrono::steady_clock::time_point::max();
      while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        const unsigned long inode = ListenerInode(port_);
        if (inode != 0 && HoldsSocket(pid_, inode)) {
          ready_ = true;
          break;
        }
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;  // ended: its port was taken
          break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (inode == 0) {
          foreign_since = std::chrono::steady_clock::time_point::max();
        } else if (foreign_since == std::chrono::steady_clock::time_point::max()) {
          foreign_since = now;
        } else if (now - foreign_since > std::chrono::seconds(5)) {
          break;  // another process keeps the port
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  ~Peer() { Stop(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool ready() const { return ready_; }
  std::uint16_t port() const { return port_; }

 private:
  void Launch(const std::vector<std::string>& argv, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  bool ready_ = false;
};

}  // namespace velto::testing
