// The client through real proxies started on loopback ports: tinyproxy as
// the HTTP proxy, dante for SOCKS4 and SOCKS5, microsocks for SOCKS5 with
// user name and password. scripts/setup installs them; a test whose proxy is
// missing is skipped with the package to install.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "tests/fetcher/client_fixture.h"
#include "tests/fetcher/loopback_server.h"
#include "tests/support/peer_process.h"

extern char** environ;

namespace velto::testing {
namespace {

using namespace std::chrono_literals;

// Puts a proxy process between the client and an origin server run by the fixture. The origin
// answers with the path it was asked for, so a body equal to that path shows that the request
// arrived intact and the reply came back whole. A test must call Start before it reads port_,
// which is 0 until then.
class RealProxyTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    origin_ = std::make_unique<LoopbackServer>([](Conn& c) {
      const std::string request = c.ReadHeader();
      c.Record(request);
      // For "GET /missing HTTP/1.1" start is 4, and the target runs up to the next space.
      const std::size_t start = request.find(' ') + 1;
      std::string target = request.substr(start, request.find(' ', start) - start);
      if (target.rfind("http://", 0) == 0) target = target.substr(target.find('/', 7));
      if (target == "/missing") {
        c.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\n\r\nmissing");
      } else {
        char size[16];
        // Chunk sizes are written in hexadecimal: the 14 characters of "/via/tinyproxy" give "e".
        // The client has to remove this framing for the body to match.
        std::snprintf(size, sizeof size, "%zx", target.size());
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n" +
               std::string(size) + "\r\n" + target + "\r\n0\r\n\r\n");
      }
    });
  }
  void TearDown() override {
    // The origin goes first, the reverse of the order in SetUp.
    origin_.reset();
    ClientTest::TearDown();
  }

  // Starts `program` with the arguments (and any config file) made for its
  // port, which port_ then holds; null when the program is not installed.
  std::unique_ptr<Peer> Start(const std::string& program, const std::string& package,
                              const std::function<std::vector<std::string>(std::uint16_t)>& args_for) {
    if (::access(program.c_str(), X_OK) != 0) return nullptr;
    // The command line depends on the port Peer hands to the callback, so tests pass a function
    // that builds arguments and config from it instead of finished arguments.
    auto peer = std::make_unique<Peer>(
        [&](std::uint16_t port) {
          std::vector<std::string> argv{program};
          const std::vector<std::string> args = args_for(port);
          argv.insert(argv.end(), args.begin(), args.end());
          return argv;
        },
        dir_ + "/" + package + ".log");
    port_ = peer->port();
    return peer;
  }
  std::string WriteConfig(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the path is handed to a proxy.
    std::ofstream(path) << text;
    return path;
  }
  std::string OriginUrl(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(origin_->port()) + path;
  }

  std::unique_ptr<LoopbackServer> origin_;
  std::uint16_t port_ = 0;
};

// A macro rather than a function, because the skip and the assertion must return from the test
// body itself, and `peer` must live until that body ends. The variadic tail lets the lambda
// contain commas outside parentheses. The null check comes before ready() is called on the
// pointer.
#define START_OR_SKIP(peer, program, package, ...)                                               \
  auto peer = Start(program, package, __VA_ARGS__);                                               \
  if (!peer) GTEST_SKIP() << program << " is missing: install the Debian package " << package;   \
  ASSERT_TRUE(peer->ready()) << package << " did not start; see its log in " << dir_

TEST_F(RealProxyTest, TinyproxyAsHttpProxy) {
  START_OR_SKIP(peer, "/usr/bin/tinyproxy", "tinyproxy", [&](std::uint16_t port) {
    const std::string conf = WriteConfig(
        "tinyproxy.conf", "User nobody\nGroup nogroup\nPort " + std::to_string(port) +
                              "\nListen 127.0.0.1\nTimeout 30\nMaxClients 32\nAllow 127.0.0.1\nLogLevel Info\n");
    // The -d option keeps tinyproxy in the foreground, so the process that was started is the one
    // that serves.
    return std::vector<std::string>{"-d", "-c", conf};
  });
  const WInetGetParms parms = Proxy(kProxyHttp, "127.0.0.1", port_);
  Outcome o = Fetch(OriginUrl("127.0.0.1", "/via/tinyproxy"), &parms);
  EXPECT_EQ(o.why, -1);
  EXPECT_EQ(o.body, "/via/tinyproxy");
  // A 404 is still a complete answer from the origin: `why` stays -1 as for a success, and the
  // refusal shows in the HTTP status and the body.
  o = Fetch(OriginUrl("127.0.0.1", "/missing"), &parms);
  EXPECT_EQ(o.why, -1);
  EXPECT_EQ(o.status.GU_HttpStatus, 404);
  EXPECT_EQ(o.body, "missing");
}

TEST_F(RealProxyTest, DanteForSocks4AndSocks5) {
  START_OR_SKIP(peer, "/usr/sbin/danted", "dante-server", [&](std::uint16_t port) {
    // Dante blocks what no rule passes, so both rules are needed: the client rule admits the TCP
    // connection, the socks rule the request made over it. Both sides stay on the loopback
    // address.
    const std::string conf = WriteConfig(
        "danted.conf", "logoutput: stderr\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                           "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n"
                           "user.privileged: root\nuser.unprivileged: nobody\n"
                           "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                           "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n");
    return std::vector<std::string>{"-f", conf, "-N", "1"};
  });
  struct Case {
    const char* name;
    std::int32_t type;
    bool remote_dns;
    const char* host;
  } cases[] = {
      {"socks4", kProxySocks4, false, "127.0.0.1"},
      {"socks4, name resolved here", kProxySocks4, false, "localhost"},
      {"socks5", kProxySocks5, false, "127.0.0.1"},
      {"socks5, name resolved by the proxy", kProxySocks5, true, "localhost"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that the remote DNS setting of one does not carry over to the
    // next.
    WInetGetParms parms = Proxy(c.type, "127.0.0.1", port_);
    parms.SocksUseRemoteDNS_IN = c.remote_dns;
    const Outcome o = Fetch(OriginUrl(c.host, "/via/dante"), &parms);
    EXPECT_EQ(o.why, -1) << c.name;
    EXPECT_EQ(o.body, "/via/dante") << c.name;
  }
}

TEST_F(RealProxyTest, MicrosocksWithUserAndPassword) {
  START_OR_SKIP(peer, "/usr/bin/microsocks", "microsocks", [](std::uint16_t port) {
    return std::vector<std::string>{"-i", "127.0.0.1", "-p", std::to_string(port), "-u", "velto", "-P", "s3cret"};
  });
  // The proxy insists on the password given on its command line. Method 2 with the wrong one ends
  // in 11, the refused password, while method 0 does not offer password login at all and ends in
  // 10, no acceptable method. These are the codes the handshake reports for the same refusals.
  struct Case {
    const char* name;
    std::int32_t method;
    const char* password;
    std::int32_t why;
  } cases[] = {
      {"right password", 2, "s3cret", -1},
      {"wrong password", 2, "wrong", 11},
      {"no authentication offered", 0, "", 10},
  };
  for (const Case& c : cases) {
    WInetGetParms parms = Proxy(kProxySocks5, "127.0.0.1", port_);
    parms.ProxyAuthentication_IN = c.method;
    // The user name is set even for method 0, so that case shows the method, not the presence of a
    // name, deciding what is offered.
    parms.SocksUsername_IN = "velto";
    parms.SocksPassword_IN = c.password;
    const Outcome o = Fetch(OriginUrl("127.0.0.1", "/via/microsocks"), &parms);
    EXPECT_EQ(o.why, c.why) << c.name;
    // A refused handshake never reaches the origin, so there is a path to compare just in the
    // successful case.
    if (c.why == -1) {
      EXPECT_EQ(o.body, "/via/microsocks");
    }
  }
}

}  // namespace
}  // namespace velto::testing
