#include "platform/net.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop.h"
#include "platform/window.h"
#include "tests/support/loopback_listen.h"

namespace velto::platform::net {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kNotify = WM_USER + 1;

// A listening POSIX socket on a loopback port, driven by the test itself.
class Listener {
 public:
  Listener() {
    fd_ = velto::testing::ListenLoopback(8, port_);
  }
  ~Listener() { ::close(fd_); }
  int Accept() { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }
  SockAddrIn Address() const {
    SockAddrIn a;
    a.sin_port = Htons(port_);
    a.sin_addr = InetAddr("127.0.0.1");
    return a;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

struct Note {
  SOCKET s;
  std::int32_t event;
  std::int32_t error;
};

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLoopForTest();
    WSAData data;
    ASSERT_EQ(WSAStartup(0x0101, data), 0);
    window_ = CreateWindow("STATIC", "", [this](Hwnd, std::uint32_t msg, WParam w, LParam l) -> LResult {
      if (msg == kNotify) {
        notes_.push_back(Note{static_cast<SOCKET>(w), static_cast<std::int32_t>(l & 0xFFFF),
                              static_cast<std::int32_t>((l >> 16) & 0xFFFF)});
      }
      return 0;
    });
  }
  void TearDown() override {
    ResetNetForTest();
    DestroyAllWindowsForTest();
    ResetLoopForTest();
  }

  int Count(std::int32_t event) const {
    int n = 0;
    for (const Note& note : notes_) n += note.event == event;
    return n;
  }
  bool WaitFor(std::int32_t event, int count = 1) {
    return RunNestedUntil([&] { return Count(event) >= count; }, 3000);
  }
  void Settle() { RunNestedUntil([] { return false; }, 30); }
  // An asynchronous socket (FD_READ and FD_CLOSE) connected to `listener`,
  // whose accepted end (peer_OUT, -1 on failure) has sent `bytes`.
  SOCKET ConnectAndSend(Listener& listener, const std::string& bytes, int& peer_OUT) {
    peer_OUT = -1;
    const SOCKET s = Socket(kAfInet, kSockStream, kIpprotoTcp);
    if (WSAAsyncSelect(s, window_, kNotify, FD_CONNECT | FD_READ | FD_CLOSE) != 0) return s;
    const int rc = Connect(s, listener.Address());
    if (rc != 0 && (WSAGetLastError() != WSAEWOULDBLOCK || !WaitFor(FD_CONNECT))) return s;
    const int peer = listener.Accept();
    if (peer >= 0 && ::send(peer, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
      peer_OUT = peer;
    }
    return s;
  }

  // ConnectAndSend, then the peer's end closed (a reset when `reset`) and
  // the first FD_READ waited for; INVALID_SOCKET when any step failed.
  SOCKET SentThenClosed(Listener& listener, const std::string& bytes, bool reset);

  Hwnd window_ = 0;
  std::vector<Note> notes_;
};

TEST_F(NetTest, AsyncNotificationsFollowWinsockRules) {
  Listener listener;
  const SOCKET s = Socket(kAfInet, kSockStream, kIpprotoTcp);
  ASSERT_NE(s, INVALID_SOCKET);
  ASSERT_EQ(WSAAsyncSelect(s, window_, kNotify, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
  const int rc = Connect(s, listener.Address());
  EXPECT_TRUE(rc == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
  ASSERT_TRUE(WaitFor(FD_WRITE));
  ASSERT_EQ(notes_.size(), 2u);
  EXPECT_EQ(notes_[0].event, FD_CONNECT);
  EXPECT_EQ(notes_[0].error, 0);
  EXPECT_EQ(notes_[0].s, s);

  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_EQ(::send(peer, "abcdef", 6, 0), 6);
  ASSERT_TRUE(WaitFor(FD_READ));
  Settle();
  EXPECT_EQ(Count(FD_READ), 1);  // no second FD_READ before a Recv
  char buf[16];
  EXPECT_EQ(Recv(s, buf, 2), 2);
  ASSERT_TRUE(WaitFor(FD_READ, 2));  // data remain: notified again
  EXPECT_EQ(Recv(s, buf, sizeof buf), 4);
  Settle();
  EXPECT_EQ(Count(FD_READ), 2);
  EXPECT_EQ(Recv(s, buf, sizeof buf), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

  ::close(peer);
  ASSERT_TRUE(WaitFor(FD_CLOSE));
  Settle();
  EXPECT_EQ(Count(FD_CLOSE), 1);
  EXPECT_EQ(Count(FD_WRITE), 1);
  EXPECT_EQ(Recv(s, buf, sizeof buf), 0);
  EXPECT_EQ(CloseSocket(s), 0);
}

// Closes a peer's end, with a reset (linger on with time 0) or in order.
void Close(int peer, bool reset) {
  if (reset) {
    linger hard{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  ::close(peer);
}

SOCKET NetTest::SentThenClosed(Listener& listener, const std::string& bytes, bool reset) {
  int peer = -1;
  const SOCKET s = ConnectAndSend(listener, bytes, peer);
  if (peer < 0) return INVALID_SOCKET;
  Close(peer, reset);
  return WaitFor(FD_READ) ? s : INVALID_SOCKET;
}

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Small reads are served from bytes taken ahead in large pieces: each read
// still gets as many bytes as it asks for while any are waiting, across the
// refills, in order, and the count waiting includes those taken ahead.
TEST_F(NetTest, SmallReadsGetWholeBuffersAcrossReadAhead) {
  Listener listener;
  const std::string sent = Pattern(70000);
  int peer = -1;
  const SOCKET s = ConnectAndSend(listener, sent, peer);
  ASSERT_GE(peer, 0);
  std::uint32_t waiting = 0;
  ASSERT_TRUE(RunNestedUntil([&] { return IoctlSocket(s, kFionread, &waiting) == 0 && waiting == sent.size(); }, 3000));

  std::string got;
  char buf[1000];  // reads that do not divide the buffer straddle its refills
  while (got.size() < sent.size()) {
    const int n = Recv(s, buf, sizeof buf);
    ASSERT_EQ(n, static_cast<int>(std::min(sizeof buf, sent.size() - got.size()))) << "after " << got.size();
    got.append(buf, static_cast<std::size_t>(n));
    ASSERT_EQ(IoctlSocket(s, kFionread, &waiting), 0);
    ASSERT_EQ(waiting, sent.size() - got.size());
  }
  EXPECT_TRUE(got == sent);
  EXPECT_EQ(Recv(s, buf, sizeof buf), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  ::close(peer);
  ASSERT_TRUE(WaitFor(FD_CLOSE));
  EXPECT_EQ(Recv(s, buf, sizeof buf), 0);
}

// The peer's close (orderly or a reset) is told only after the bytes before
// it, including those already taken ahead, were read: each read leaves some
// of them and is followed by FD_READ, never by FD_CLOSE.
TEST_F(NetTest, CloseIsToldAfterTheBytesTakenAhead) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "orderly close");
    notes_.clear();
    Listener listener;
    const std::string sent = Pattern(3000);
    const SOCKET s = SentThenClosed(listener, sent, reset);
    ASSERT_NE(s, INVALID_SOCKET);
    std::string got;
    char buf[1000];
    for (int i = 1; i <= 3; ++i) {
      Settle();  // the close has long arrived
      EXPECT_EQ(Count(FD_CLOSE), 0) << "before read " << i;
      ASSERT_EQ(Count(FD_READ), i);
      ASSERT_EQ(Recv(s, buf, sizeof buf), 1000);
      got.append(buf, sizeof buf);
    }
    EXPECT_TRUE(got == sent);
    ASSERT_TRUE(WaitFor(FD_CLOSE));
    EXPECT_EQ(notes_.back().error, reset ? WSAECONNRESET : 0);
    Settle();
    EXPECT_EQ(Count(FD_READ), 3);
    CloseSocket(s);
  }
}

// A read larger than what is left takes the bytes before a reset and
// returns them; the reset follows as FD_CLOSE with its error, and the next
// read reports it.
TEST_F(NetTest, ResetMetAfterSomeBytesComesWithTheNextRead) {
  Listener listener;
  const std::string sent = Pattern(3000);
  const SOCKET s = SentThenClosed(listener, sent, true);
  ASSERT_NE(s, INVALID_SOCKET);
  Settle();
  char buf[4000];
  ASSERT_EQ(Recv(s, buf, sizeof buf), 3000);
  EXPECT_TRUE(std::string(buf, 3000) == sent);
  ASSERT_TRUE(WaitFor(FD_CLOSE));
  EXPECT_EQ(notes_.back().error, WSAECONNRESET);
  EXPECT_EQ(Recv(s, buf, sizeof buf), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_F(NetTest, ResetArrivesAsCloseWithError) {
  Listener listener;
  const SOCKET s = Socket(kAfInet, kSockStream, kIpprotoTcp);
  ASSERT_EQ(Connect(s, listener.Address()), 0);
  ASSERT_EQ(WSAAsyncSelect(s, window_, kNotify, FD_READ | FD_CLOSE), 0);
  const int peer = listener.Accept();
  linger hard{1, 0};
  ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(peer);
  ASSERT_TRUE(WaitFor(FD_CLOSE));
  EXPECT_EQ(notes_.back().error, WSAECONNRESET);
}

TEST_F(NetTest, ClosingDropsQueuedNotificationsAndHandlesAreNotReused) {
  Listener listener;
  const SOCKET s = Socket(kAfInet, kSockStream, kIpprotoTcp);
  ASSERT_EQ(Connect(s, listener.Address()), 0);
  ASSERT_EQ(WSAAsyncSelect(s, window_, kNotify, FD_WRITE), 0);
  EXPECT_EQ(QueuedMessageCount(), 1u);  // FD_WRITE for the connected socket
  const int fd = NativeDescriptor(s);
  CloseSocket(s);
  EXPECT_EQ(QueuedMessageCount(), 0u);
  const SOCKET next = Socket(kAfInet, kSockStream, kIpprotoTcp);
  EXPECT_EQ(NativeDescriptor(next), fd);  // the system reuses the descriptor ...
  EXPECT_NE(next, s);                     // ... but not the handle
  Settle();
  EXPECT_TRUE(notes_.empty());
  EXPECT_EQ(Send(s, "x", 1), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(NetTest, BlockingCallsKeepDispatchingMessages) {
  SetNameLookupForTest([](const std::string& name) {
    std::this_thread::sleep_for(100ms);
    return name == "known.example" ? std::vector<std::uint32_t>{InetAddr("10.0.0.7")} : std::vector<std::uint32_t>{};
  });
  int handled = 0;
  const Hwnd other = CreateWindow("STATIC", "", [&](Hwnd, std::uint32_t, WParam, LParam) -> LResult {
    ++handled;
    EXPECT_TRUE(WSAIsBlocking());
    return 0;
  });
  PostMessage(other, WM_USER + 5);
  const HostEnt* host = GetHostByName("known.example");
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(host->h_addr_list.size(), 1u);
  EXPECT_EQ(InetNtoa(host->h_addr_list[0]), "10.0.0.7");
  EXPECT_EQ(handled, 1);
  EXPECT_FALSE(WSAIsBlocking());

  EXPECT_EQ(GetHostByName("unknown.example"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);

  // A handler that runs during the wait can cancel it.
  const Hwnd canceller = CreateWindow("STATIC", "", [](Hwnd, std::uint32_t, WParam, LParam) -> LResult {
    WSACancelBlockingCall();
    return 0;
  });
  PostMessage(canceller, WM_USER + 6);
  EXPECT_EQ(GetHostByName("known.example"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAEINTR);
}

TEST_F(NetTest, BlockingConnectSendAndRecv) {
  Listener listener;
  const SOCKET s = Socket(kAfInet, kSockStream, 0);
  ASSERT_EQ(Connect(s, listener.Address()), 0);
  const int peer = listener.Accept();
  EXPECT_EQ(Send(s, "ping", 4), 4);
  char buf[8] = {};
  ASSERT_EQ(::recv(peer, buf, sizeof buf, 0), 4);
  std::thread answer([peer] {
    std::this_thread::sleep_for(50ms);
    ::send(peer, "pong", 4, 0);
  });
  EXPECT_EQ(Recv(s, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "pong");
  answer.join();
  ::close(peer);
  CloseSocket(s);

  Listener* gone = new Listener();
  const SockAddrIn dead = gone->Address();
  delete gone;
  const SOCKET t = Socket(kAfInet, kSockStream, 0);
  EXPECT_EQ(Connect(t, dead), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST_F(NetTest, OptionsAndAddresses) {
  const SOCKET s = Socket(kAfInet, kSockStream, kIpprotoTcp);
  const Linger on{1, 0};
  ASSERT_EQ(SetSockOpt(s, kSolSocket, kSoLinger, &on, sizeof on), 0);
  Linger back;
  int len = sizeof back;
  ASSERT_EQ(GetSockOpt(s, kSolSocket, kSoLinger, &back, &len), 0);
  EXPECT_EQ(back.l_onoff, 1);
  EXPECT_EQ(back.l_linger, 0);

  struct Case {
    const char* text;
    const char* dotted;  // nullptr: not an address
  } cases[] = {{"127.0.0.1", "127.0.0.1"}, {"10.1", "10.0.0.1"},     {"0x7f.1", "127.0.0.1"},
               {"example.com", nullptr},   {"1.2.3.4 x", nullptr},   {"", nullptr},
               {"256.1.1.1", nullptr}};
  for (const Case& c : cases) {
    const std::uint32_t a = InetAddr(c.text);
    if (c.dotted) {
      EXPECT_EQ(InetNtoa(a), c.dotted) << c.text;
    } else {
      EXPECT_EQ(a, kInaddrNone) << c.text;
    }
  }
  EXPECT_EQ(Ntohs(Htons(0x1234)), 0x1234);
}

TEST_F(NetTest, StartAndCleanupCount) {
  WSAData data;
  EXPECT_EQ(WSAStartup(0x0001, data), WSAVERNOTSUPPORTED);
  EXPECT_EQ(WSAStartup(0x0202, data), 0);
  EXPECT_EQ(data.wVersion, 0x0101);
  const SOCKET s = Socket(kAfInet, kSockStream, 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_NE(NativeDescriptor(s), -1);  // one start-up still holds
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(NativeDescriptor(s), -1);  // the last clean-up closed it
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(Socket(kAfInet, kSockStream, 0), INVALID_SOCKET);
}

}  // namespace
}  // namespace velto::platform::net
