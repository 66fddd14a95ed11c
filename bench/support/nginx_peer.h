// nginx as the server of the fetch benchmarks: started by the benchmark as an
// unprivileged child with a configuration of its own in a temporary folder,
// on a free loopback port, serving small files from that folder (or a tree
// given to it, such as an installed documentation tree). The
// project's own test server answers one request at a time on one thread,
// which holds a fast client to a fraction of what it could fetch; nginx does
// not. Debian package nginx (scripts/setup installs it).
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace velto::bench {

class NginxPeer {
 public:
  // Starts nginx serving its own folder, or `root` when one is given (a
  // tree everyone may read); ok() tells whether it answers.
  explicit NginxPeer(const std::string& root = {}) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/velto-nginx-XXXXXX";
    if (!mkdtemp(tmpl.data())) return;
    dir_ = tmpl;
    // Started by root, nginx's workers run as nobody: they must be able to
    // read what they serve.
    std::filesystem::permissions(dir_, std::filesystem::perms(0755));
    std::filesystem::create_directories(dir_ + "/www");
    port_ = FreePort();
    if (port_ == 0) return;
    const std::string conf = dir_ + "/nginx.conf";
    {
      std::ofstream out(conf);
      out << "daemon off;\nworker_processes 2;\npid " << dir_ << "/nginx.pid;\nerror_log " << dir_
          << "/error.log warn;\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n"
          << "  client_body_temp_path " << dir_ << "/body;\n  proxy_temp_path " << dir_ << "/proxy;\n"
          << "  fastcgi_temp_path " << dir_ << "/fastcgi;\n  uwsgi_temp_path " << dir_ << "/uwsgi;\n"
          << "  scgi_temp_path " << dir_ << "/scgi;\n  types { text/html html htm; text/css css; "
          << "application/javascript js; image/png png; image/gif gif; image/jpeg jpg jpeg; "
          << "image/svg+xml svg; text/plain txt; }\n"
          << "  default_type text/html;\n  keepalive_requests 100000;\n"
          << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << (root.empty() ? dir_ + "/www" : root)
          << ";\n  }\n}\n";
    }
    const pid_t bench = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // A benchmark killed outright must not leave nginx serving: its end
      // asks the master to stop, and a stopping master ends its workers
      // (killed itself, it would leave them running).
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != bench) _exit(127);
      execlp("nginx", "nginx", "-p", dir_.c_str(), "-e", (dir_ + "/error.log").c_str(), "-c", conf.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once it accepts a connection.
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
      if (Accepts()) {
        ok_ = true;
        break;
      }
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~NginxPeer() {
    if (pid_ > 0) {
      kill(pid_, SIGQUIT);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  NginxPeer(const NginxPeer&) = delete;
  NginxPeer& operator=(const NginxPeer&) = delete;

  bool ok() const { return ok_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Serves `body` at `path` ("/name").
  void Put(const std::string& path, const std::string& body) const {
    std::ofstream(dir_ + "/www" + path, std::ios::binary | std::ios::trunc) << body;
  }

 private:
  static std::uint16_t FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    std::uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    close(fd);
    return port;
  }
  bool Accepts() const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
  }

  std::string dir_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace velto::bench
