#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace velto::platform::net {

namespace {

// Size of a socket's read-ahead buffer: one system call takes this much of
// what is waiting, and the small reads of the fetcher's clients are served
// from it.
constexpr std::size_t kReadAheadBytes = 32 * 1024;

struct Sock {
  int fd = -1;
  bool async = false;
  Hwnd hwnd = 0;
  std::uint32_t msg = 0;
  std::int32_t events = 0;
  bool connecting = false;     // an asynchronous connect is under way
  bool connected = false;
  bool read_armed = true;      // the next data may post FD_READ
  bool write_blocked = false;  // a send met a full buffer: FD_WRITE when writable
  bool close_posted = false;
  bool nonblocking = false;    // O_NONBLOCK is set on fd
  // Bytes taken from the descriptor ahead of the Recv calls that ask for
  // them (asynchronous sockets only): one system call serves many small
  // reads. [ahead_begin, ahead_end) of `ahead` are still unread; the buffer
  // exists only while some are.
  std::unique_ptr<char[]> ahead;
  std::size_t ahead_begin = 0;
  std::size_t ahead_end = 0;
  // The error a refill met after it had already served bytes: the next Recv
  // reports it.
  int ahead_error = 0;
  // A pass-end look for unread bytes of `ahead` is queued.
  bool ahead_look_queued = false;
  std::size_t Ahead() const { return ahead_end - ahead_begin; }
};

struct Lookup {
  std::atomic<bool> cancelled{false};
  HostCallback done;
};

struct NetState {
  int started = 0;
  std::map<SOCKET, Sock> sockets;
  SOCKET next_socket = 0x100;
  std::map<std::int32_t, std::shared_ptr<Lookup>> lookups;
  std::int32_t next_lookup = 1;
  int blocking_depth = 0;
  int cancel_depth = 0;  // a cancelled blocking call at this depth ends with WSAEINTR
  std::mutex lookup_mutex;
  NameLookup custom_lookup;  // guarded by lookup_mutex
};

NetState& N() {
  static NetState* state = new NetState();  // helper threads may outlive statics
  return *state;
}

thread_local int t_last_error = 0;

int Fail(int error) {
  t_last_error = error;
  return SOCKET_ERROR;
}

int WsaFromErrno(int e) {
  switch (e) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    case EAGAIN: case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: case EHOSTDOWN: return WSAEHOSTUNREACH;
    default: return WSAENETDOWN;
  }
}

Sock* Find(SOCKET s) {
  auto it = N().sockets.find(s);
  return it == N().sockets.end() ? nullptr : &it->second;
}

void Post(SOCKET s, const Sock& sock, std::int32_t event, int error) {
  if (!sock.async || (sock.events & event) == 0 || sock.hwnd == 0) return;
  const auto lparam = static_cast<LParam>((static_cast<std::uint32_t>(error & 0xFFFF) << 16) |
                                          static_cast<std::uint32_t>(event));
  QueueMessage(Message{sock.hwnd, sock.msg, static_cast<WParam>(s), lparam});
}

void OnReady(SOCKET s, unsigned ready);

// Watches the descriptor for exactly what may still lead to a notification;
// a socket with nothing to wait for is not watched at all, so a hang-up that
// nobody will read cannot keep the loop spinning.
void UpdateWatch(SOCKET s, Sock& sock) {
  unsigned interest = 0;
  if (sock.async) {
    if (sock.connecting) interest |= kIoWrite;
    if (sock.connected && sock.read_armed && !sock.close_posted) interest |= kIoRead;
    if (sock.connected && sock.write_blocked) interest |= kIoWrite;
  }
  if (interest == 0) {
    UnwatchFd(sock.fd);
  } else if (IsFdWatched(sock.fd)) {
    SetFdInterest(sock.fd, interest);
  } else {
    WatchFd(sock.fd, interest, [s](int, unsigned flags) { OnReady(s, flags); });
  }
}

int PendingError(int fd) {
  int error = 0;
  socklen_t len = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
  return error;
}

void OnReady(SOCKET s, unsigned ready) {
  Sock* sock = Find(s);
  if (!sock) return;
  if (sock->connecting) {
    if ((ready & (kIoWrite | kIoError)) == 0) return;
    sock->connecting = false;
    const int error = PendingError(sock->fd);
    if (error != 0) {
      Post(s, *sock, FD_CONNECT, WsaFromErrno(error));
    } else {
      sock->connected = true;
      Post(s, *sock, FD_CONNECT, 0);
      Post(s, *sock, FD_WRITE, 0);
    }
    UpdateWatch(s, *sock);
    return;
  }
  if ((ready & (kIoRead | kIoError)) && sock->connected && sock->read_armed && !sock->close_posted) {
    if (sock->Ahead() > 0) {
      // Bytes read ahead come before anything the descriptor still says.
      sock->read_armed = false;
      Post(s, *sock, FD_READ, 0);
      UpdateWatch(s, *sock);
      return;
    }
    if (sock->ahead_error != 0) {
      sock->close_posted = true;
      Post(s, *sock, FD_CLOSE, WsaFromErrno(sock->ahead_error));
      UpdateWatch(s, *sock);
      return;
    }
    char byte = 0;
    const ssize_t n = ::recv(sock->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
      sock->read_armed = false;
      Post(s, *sock, FD_READ, 0);
    } else if (n == 0) {
      sock->close_posted = true;
      Post(s, *sock, FD_CLOSE, 0);
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      sock->close_posted = true;
      Post(s, *sock, FD_CLOSE, WsaFromErrno(errno));
    }
  }
  if ((ready & (kIoWrite | kIoError)) && sock->write_blocked) {
    sock->write_blocked = false;
    Post(s, *sock, FD_WRITE, 0);
  }
  UpdateWatch(s, *sock);
}

// Sets or clears O_NONBLOCK, with no system call when the socket is already
// in that mode.
bool SetNonBlocking(Sock& sock, bool on) {
  if (sock.nonblocking == on) return true;
  // One call that sets or clears only this flag, where F_GETFL and F_SETFL
  // take two.
  int value = on ? 1 : 0;
  if (::ioctl(sock.fd, FIONBIO, &value) != 0) return false;
  sock.nonblocking = on;
  return true;
}

// Recv on a socket whose reads go through its read-ahead buffer: the bytes
// read ahead first, then as many refills of the buffer from the descriptor
// (without waiting) as `length` takes, so a read returns what a direct read
// of the descriptor would. An error met after some bytes were served is kept
// for the next call. Returns the count, or SOCKET_ERROR.
int RecvAhead(Sock& sock, char* buffer, std::size_t length) {
  std::size_t served = 0;
  bool would_block = false;
  while (served < length) {
    if (sock.Ahead() == 0) {
      if (sock.ahead_error != 0) break;
      // A read at least as large as the buffer needs no buffer.
      const bool direct = length - served >= kReadAheadBytes;
      if (!direct && !sock.ahead) sock.ahead = std::make_unique_for_overwrite<char[]>(kReadAheadBytes);
      char* into = direct ? buffer + served : sock.ahead.get();
      const std::size_t want = direct ? length - served : kReadAheadBytes;
      ssize_t n;
      do {
        n = ::recv(sock.fd, into, want, MSG_DONTWAIT);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        would_block = errno == EAGAIN || errno == EWOULDBLOCK;
        if (!would_block) sock.ahead_error = errno;
        break;
      }
      if (n == 0) break;  // the peer closed: 0 once the bytes before it are taken
      if (direct) {
        served += static_cast<std::size_t>(n);
        continue;
      }
      sock.ahead_begin = 0;
      sock.ahead_end = static_cast<std::size_t>(n);
    }
    const std::size_t take = std::min(length - served, sock.Ahead());
    std::memcpy(buffer + served, sock.ahead.get() + sock.ahead_begin, take);
    sock.ahead_begin += take;
    served += take;
  }
  // A buffer is held only while it holds bytes: sixteen fetches that each
  // wait between reads do not keep sixteen buffers.
  if (sock.Ahead() == 0) sock.ahead.reset();
  if (served > 0 || length == 0) return static_cast<int>(served);
  if (sock.ahead_error != 0) {
    const int error = sock.ahead_error;
    sock.ahead_error = 0;
    return Fail(WsaFromErrno(error));
  }
  if (would_block) return Fail(WSAEWOULDBLOCK);
  return 0;
}

// Posts FD_READ at the end of this pass for bytes still read ahead (the
// descriptor itself may have nothing left to report), or FD_CLOSE for an
// error kept from a refill; once per Recv, as a direct read re-arms once.
void QueueAheadLook(SOCKET s, Sock& sock) {
  if (sock.ahead_look_queued || (sock.Ahead() == 0 && sock.ahead_error == 0)) return;
  sock.ahead_look_queued = true;
  RunAtPassEnd([s] {
    Sock* sock = Find(s);
    if (!sock) return;
    sock->ahead_look_queued = false;
    if (!sock->async || !sock->connected || !sock->read_armed || sock->close_posted) return;
    if (sock->Ahead() > 0) {
      sock->read_armed = false;
      Post(s, *sock, FD_READ, 0);
    } else if (sock->ahead_error != 0) {
      sock->close_posted = true;
      Post(s, *sock, FD_CLOSE, WsaFromErrno(sock->ahead_error));
    }
    UpdateWatch(s, *sock);
  });
}

// A blocking call: runs nested loops until `ready` or a cancel. Returns 0, or
// WSAEINTR when cancelled or the socket was closed meanwhile.
int WaitPumping(SOCKET s, const std::function<bool()>& ready) {
  NetState& n = N();
  const int depth = ++n.blocking_depth;
  struct Guard {
    NetState& n;
    ~Guard() {
      if (n.cancel_depth >= n.blocking_depth) n.cancel_depth = 0;
      --n.blocking_depth;
    }
  } guard{n};
  RunNestedUntil([&] { return n.cancel_depth == depth || (s != INVALID_SOCKET && !Find(s)) || ready(); });
  if (n.cancel_depth == depth || (s != INVALID_SOCKET && !Find(s))) return WSAEINTR;
  return 0;
}

// Waits until the descriptor of a blocking socket is ready for `interest`.
int WaitDescriptor(SOCKET s, int fd, unsigned interest) {
  bool ready = false;
  WatchFd(fd, interest, [&ready](int, unsigned) { ready = true; });
  const int error = WaitPumping(s, [&ready] { return ready; });
  if (Find(s)) UnwatchFd(fd);
  return error;
}

std::vector<std::uint32_t> SystemLookup(const std::string& name) {
  std::vector<std::uint32_t> out;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0) return out;
  for (addrinfo* ai = result; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET) continue;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    out.push_back(sin->sin_addr.s_addr);
  }
  ::freeaddrinfo(result);
  return out;
}

}  // namespace

// ---- Start and end -------------------------------------------------------------

int WSAStartup(std::uint16_t version_requested, WSAData& data) {
  const unsigned major = version_requested & 0xFF;
  const unsigned minor = version_requested >> 8;
  data.wHighVersion = 0x0101;
  if (major < 1 || (major == 1 && minor < 1)) {
    data.wVersion = 0x0101;
    return WSAVERNOTSUPPORTED;
  }
  data.wVersion = 0x0101;
  data.szDescription = "Velto Windows Sockets 1.1 over POSIX sockets";
  data.szSystemStatus = "Running";
  data.iMaxSockets = 1024;
  ++N().started;
  return 0;
}

int WSACleanup() {
  NetState& n = N();
  if (n.started == 0) return Fail(WSANOTINITIALISED);
  if (--n.started == 0) {
    while (!n.sockets.empty()) CloseSocket(n.sockets.begin()->first);
    for (auto& [id, lookup] : n.lookups) lookup->cancelled = true;
    n.lookups.clear();
  }
  return 0;
}

int WSAGetLastError() { return t_last_error; }
void WSASetLastError(int error) { t_last_error = error; }
bool WSAIsBlocking() { return N().blocking_depth > 0; }

int WSACancelBlockingCall() {
  NetState& n = N();
  if (n.blocking_depth == 0) return Fail(WSAEINVAL);
  n.cancel_depth = n.blocking_depth;
  return 0;
}

// ---- Sockets ---------------------------------------------------------------------

SOCKET Socket(int af, int type, int protocol) {
  NetState& n = N();
  if (n.started == 0) return Fail(WSANOTINITIALISED);
  if (af != kAfInet) return Fail(WSAEAFNOSUPPORT);
  if (type != kSockStream || (protocol != 0 && protocol != kIpprotoTcp)) return Fail(WSAEINVAL);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return Fail(WsaFromErrno(errno));
  const SOCKET s = n.next_socket++;
  n.sockets[s].fd = fd;
  return s;
}

int Connect(SOCKET s, const SockAddrIn& address) {
  Sock* sock = Find(s);
  if (!sock) return Fail(WSAENOTSOCK);
  if (sock->connected) return Fail(WSAEISCONN);
  if (sock->connecting) return Fail(WSAEALREADY);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = address.sin_port;
  sin.sin_addr.s_addr = address.sin_addr;
  const int fd = sock->fd;
  SetNonBlocking(*sock, true);
  const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
  if (rc == 0) {
    sock->connected = true;
    if (sock->async) {
      Post(s, *sock, FD_CONNECT, 0);
      Post(s, *sock, FD_WRITE, 0);
      UpdateWatch(s, *sock);
    } else {
      SetNonBlocking(*sock, false);
    }
    return 0;
  }
  if (errno != EINPROGRESS) {
    const int error = WsaFromErrno(errno);
    if (!sock->async) SetNonBlocking(*sock, false);
    return Fail(error);
  }
  if (sock->async) {
    sock->connecting = true;
    UpdateWatch(s, *sock);
    return Fail(WSAEWOULDBLOCK);
  }
  // Blocking mode: wait for the outcome while the thread's messages go on.
  const int waited = WaitDescriptor(s, fd, kIoWrite);
  sock = Find(s);
  if (waited != 0 || !sock) return Fail(WSAEINTR);
  const int error = PendingError(fd);
  SetNonBlocking(*sock, false);
  if (error != 0) return Fail(WsaFromErrno(error));
  sock->connected = true;
  return 0;
}

int Send(SOCKET s, const char* buffer, int length, int /*flags*/) {
  Sock* sock = Find(s);
  if (!sock) return Fail(WSAENOTSOCK);
  if (length < 0) return Fail(WSAEINVAL);
  for (;;) {
    const ssize_t n = ::send(sock->fd, buffer, static_cast<std::size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Fail(WsaFromErrno(errno));
    if (sock->async) {
      sock->write_blocked = true;
      UpdateWatch(s, *sock);
      return Fail(WSAEWOULDBLOCK);
    }
    if (WaitDescriptor(s, sock->fd, kIoWrite) != 0) return Fail(WSAEINTR);
    sock = Find(s);
    if (!sock) return Fail(WSAENOTSOCK);
  }
}

int Recv(SOCKET s, char* buffer, int length, int /*flags*/) {
  Sock* sock = Find(s);
  if (!sock) return Fail(WSAENOTSOCK);
  if (length < 0) return Fail(WSAEINVAL);
  if (sock->async || sock->Ahead() > 0 || sock->ahead_error != 0) {
    const int n = RecvAhead(*sock, buffer, static_cast<std::size_t>(length));
    if (sock->async) {
      // Whatever the outcome, the next data (or the close) may notify
      // again; bytes still read ahead notify at the end of this pass. The
      // watch changes only with the first read after a notification.
      if (!sock->read_armed) {
        sock->read_armed = true;
        UpdateWatch(s, *sock);
      }
      QueueAheadLook(s, *sock);
    }
    return n;
  }
  for (;;) {
    const ssize_t n = ::recv(sock->fd, buffer, static_cast<std::size_t>(length), MSG_DONTWAIT);
    if (sock->async) {
      // Whatever the outcome, the next data (or the close) may notify again.
      sock->read_armed = true;
      UpdateWatch(s, *sock);
    }
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Fail(WsaFromErrno(errno));
    if (sock->async) return Fail(WSAEWOULDBLOCK);
    if (WaitDescriptor(s, sock->fd, kIoRead) != 0) return Fail(WSAEINTR);
    sock = Find(s);
    if (!sock) return Fail(WSAENOTSOCK);
  }
}

int Shutdown(SOCKET s, int how) {
  Sock* sock = Find(s);
  if (!sock) return Fail(WSAENOTSOCK);
  const int native = how == kSdReceive ? SHUT_RD : how == kSdSend ? SHUT_WR : SHUT_RDWR;
  if (::shutdown(sock->fd, native) != 0) return Fail(WsaFromErrno(errno));
  return 0;
}

int CloseSocket(SOCKET s) {
  Sock* sock = Find(s);
  if (!sock) return Fail(WSAENOTSOCK);
  const int fd = sock->fd;
  UnwatchFd(fd);
  if (sock->hwnd != 0) {
    const Hwnd hwnd = sock->hwnd;
    const std::uint32_t msg = sock->msg;
    DropQueuedMessages([s, hwnd, msg](const Message& m) {
      return m.hwnd == hwnd && m.msg == msg && m.wparam == static_cast<WParam>(s);
    });
  }
  N().sockets.erase(s);
  ::close(fd);
  return 0;
}

int SetSockOpt(SOCKET s, int level, int option, const void* value, int length) {
  Sock* sock = Find(s);
  if (!sock) return Fail(WSAENOTSOCK);
  if (level != kSolSocket || option != kSoLinger) return Fail(WSAENOPROTOOPT);
  if (!value || length < static_cast<int>(sizeof(Linger))) return Fail(WSAEFAULT);
  Linger in;
  std::memcpy(&in, value, sizeof in);
  linger native{in.l_onoff != 0 ? 1 : 0, in.l_linger};
  if (::setsockopt(sock->fd, SOL_SOCKET, SO_LINGER, &native, sizeof native) != 0) {
    return Fail(WsaFromErrno(errno));
  }
  return 0;
}

int GetSockOpt(SOCKET s, int level, int option, void* value, int* length) {
  Sock* sock = Find(s);
  if (!sock) return Fail(WSAENOTSOCK);
  if (level != kSolSocket) return Fail(WSAENOPROTOOPT);
  if (!value || !length) return Fail(WSAEFAULT);
  if (option == kSoLinger) {
    if (*length < static_cast<int>(sizeof(Linger))) return Fail(WSAEFAULT);
    linger native{};
    socklen_t len = sizeof native;
    if (::getsockopt(sock->fd, SOL_SOCKET, SO_LINGER, &native, &len) != 0) return Fail(WsaFromErrno(errno));
    const Linger out{static_cast<std::uint16_t>(native.l_onoff ? 1 : 0), static_cast<std::uint16_t>(native.l_linger)};
    std::memcpy(value, &out, sizeof out);
    *length = sizeof out;
    return 0;
  }
  if (option == kSoError) {
    if (*length < static_cast<int>(sizeof(int))) return Fail(WSAEFAULT);
    const int pending = PendingError(sock->fd);
    const int error = pending == 0 ? 0 : WsaFromErrno(pending);
    std::memcpy(value, &error, sizeof error);
    *length = sizeof error;
    return 0;
  }
  return Fail(WSAENOPROTOOPT);
}

int IoctlSocket(SOCKET s, long command, std::uint32_t* arg) {
  Sock* sock = Find(s);
  if (!sock) return Fail(WSAENOTSOCK);
  if (command != kFionread) return Fail(WSAEINVAL);
  if (!arg) return Fail(WSAEFAULT);
  int waiting = 0;
  if (::ioctl(sock->fd, FIONREAD, &waiting) != 0) return Fail(WsaFromErrno(errno));
  *arg = static_cast<std::uint32_t>(waiting < 0 ? 0 : waiting) + static_cast<std::uint32_t>(sock->Ahead());
  return 0;
}

int WSAAsyncSelect(SOCKET s, Hwnd hwnd, std::uint32_t msg, std::int32_t events) {
  Sock* sock = Find(s);
  if (!sock) return Fail(WSAENOTSOCK);
  if (events != 0 && hwnd == 0) return Fail(WSAEINVAL);
  SetNonBlocking(*sock, true);
  sock->async = events != 0;
  sock->hwnd = hwnd;
  sock->msg = msg;
  sock->events = events;
  sock->read_armed = true;
  sock->write_blocked = false;
  if (sock->async && sock->connected) Post(s, *sock, FD_WRITE, 0);
  UpdateWatch(s, *sock);
  return 0;
}

int NativeDescriptor(SOCKET s) {
  const Sock* sock = Find(s);
  return sock ? sock->fd : -1;
}

// ---- Names and numbers ------------------------------------------------------------

std::uint32_t InetAddr(std::string_view text) {
  if (text.empty() || text.size() > 64) return kInaddrNone;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'x' || c == 'X' || (c >= 'a' && c <= 'f') ||
          (c >= 'A' && c <= 'F'))) {
      return kInaddrNone;
    }
  }
  in_addr addr{};
  if (::inet_aton(std::string(text).c_str(), &addr) == 0) return kInaddrNone;
  return addr.s_addr;
}

std::string InetNtoa(std::uint32_t address) {
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

std::uint16_t Htons(std::uint16_t value) { return htons(value); }
std::uint16_t Ntohs(std::uint16_t value) { return ntohs(value); }

std::int32_t AsyncGetHostByName(std::string name, HostCallback done) {
  NetState& n = N();
  if (n.started == 0) {
    t_last_error = WSANOTINITIALISED;
    return 0;
  }
  const std::int32_t handle = n.next_lookup++;
  auto lookup = std::make_shared<Lookup>();
  lookup->done = std::move(done);
  n.lookups[handle] = lookup;
  NameLookup custom;
  {
    std::lock_guard<std::mutex> lock(n.lookup_mutex);
    custom = n.custom_lookup;
  }
  // The lookup itself runs on a helper thread; its answer comes back to the
  // loop thread, where a cancelled request is dropped.
  std::thread([handle, lookup, name = std::move(name), custom = std::move(custom)] {
    std::vector<std::uint32_t> addresses = custom ? custom(name) : SystemLookup(name);
    if (lookup->cancelled) return;
    RunOnLoop([handle, lookup, addresses = std::move(addresses)]() mutable {
      if (lookup->cancelled) return;
      N().lookups.erase(handle);
      HostCallback done = std::move(lookup->done);
      const int error = addresses.empty() ? WSAHOST_NOT_FOUND : 0;
      if (done) done(error, std::move(addresses));
    });
  }).detach();
  return handle;
}

int WSACancelAsyncRequest(std::int32_t handle) {
  NetState& n = N();
  auto it = n.lookups.find(handle);
  if (it == n.lookups.end()) return Fail(WSAEINVAL);
  it->second->cancelled = true;
  n.lookups.erase(it);
  return 0;
}

const HostEnt* GetHostByName(std::string_view name) {
  thread_local HostEnt result;
  if (N().started == 0) {
    t_last_error = WSANOTINITIALISED;
    return nullptr;
  }
  result = HostEnt{std::string(name), {}};
  const std::uint32_t dotted = InetAddr(name);
  if (dotted != kInaddrNone) {
    result.h_addr_list.push_back(dotted);
    return &result;
  }
  bool finished = false;
  int error = 0;
  std::vector<std::uint32_t> found;
  const std::int32_t handle = AsyncGetHostByName(std::string(name), [&](int e, std::vector<std::uint32_t> a) {
    finished = true;
    error = e;
    found = std::move(a);
  });
  if (handle == 0) return nullptr;
  if (WaitPumping(INVALID_SOCKET, [&finished] { return finished; }) != 0) {
    WSACancelAsyncRequest(handle);
    t_last_error = WSAEINTR;
    return nullptr;
  }
  if (error != 0) {
    t_last_error = error;
    return nullptr;
  }
  result.h_addr_list = std::move(found);
  return &result;
}

void SetNameLookupForTest(NameLookup lookup) {
  std::lock_guard<std::mutex> lock(N().lookup_mutex);
  N().custom_lookup = std::move(lookup);
}

void ResetNetForTest() {
  NetState& n = N();
  for (auto& [s, sock] : n.sockets) {
    UnwatchFd(sock.fd);
    ::close(sock.fd);
  }
  n.sockets.clear();
  for (auto& [id, lookup] : n.lookups) lookup->cancelled = true;
  n.lookups.clear();
  n.started = 0;
  n.blocking_depth = 0;
  n.cancel_depth = 0;
  SetNameLookupForTest({});
}

}  // namespace velto::platform::net
