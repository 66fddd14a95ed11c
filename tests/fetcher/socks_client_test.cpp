// The client through a scripted SOCKS proxy on loopback: the proxy checks
// every handshake message byte for byte, answers one byte at a time, and
// then serves the HTTP response itself.
#include <gtest/gtest.h>

#include <memory>

#include "tests/fetcher/client_fixture.h"
#include "tests/fetcher/loopback_server.h"

namespace velto::testing {
namespace {

// Builds the string one byte at a time, so zero bytes stay in it, where a string made from a plain
// literal would end at the first zero. Letters and numbers can be mixed, and 255 is narrowed to a
// char the same way in replies and expectations.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// One exchange of the handshake: the proxy reads `expect.size()` bytes,
// records them, and answers `reply` byte by byte (an empty reply closes).
struct Exchange {
  // Only the length steers the proxy. The content is compared later by the test, so a wrong
  // message of the right length still gets its scripted reply.
  std::string expect;
  std::string reply;
};

// Content-Length 7 is the length of "through", the body a fetch must deliver when the handshake
// succeeded.
const std::string kPage = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nthrough";

// The handler holds its own copy of the script, since it runs after this function has returned. A
// full run leaves one record per exchange and one more for the HTTP request header.
std::unique_ptr<LoopbackServer> FakeProxy(std::vector<Exchange> script) {
  return std::make_unique<LoopbackServer>([script](Conn& c) {
    for (const Exchange& e : script) {
      c.Record(c.Read(e.expect.size()));
      // Leaving here means that no request header is recorded and no page is sent.
      if (e.reply.empty()) return;
      c.Send(e.reply, 1, 2);
    }
    c.Record(c.ReadHeader());
    c.Send(kPage);
  });
}

// The case tables pass port 0 and fill in the real one once their proxy listens. Method 0 makes
// the client greet with 5,1,0 (no authentication only); method 2 makes it greet with 5,2,2,0,
// which offers user and password first and no authentication second.
WInetGetParms Socks(std::int32_t type, std::uint16_t port, bool remote_dns = false, std::int32_t method = 0,
                    const std::string& user = "", const std::string& pass = "") {
  WInetGetParms p;
  p.OptnlPacketSize_IN = 1024;
  p.ProxyType_IN = type;
  p.ProxyHost_IN = "127.0.0.1";
  p.ProxyPort_IN = port;
  p.SocksUseRemoteDNS_IN = remote_dns;
  p.ProxyAuthentication_IN = method;
  p.SocksUsername_IN = user;
  p.SocksPassword_IN = pass;
  return p;
}

const std::string kV4Granted = Bytes({0, 90, 0, 0, 0, 0, 0, 0});
const std::string kV5Granted = Bytes({5, 0, 0, 1, 10, 0, 0, 1, 0x1F, 0x90});

class SocksClientTest : public ClientTest {};

TEST_F(SocksClientTest, HandshakesByteForByteThenTheRequest) {
  struct Case {
    const char* name;
    std::vector<Exchange> script;
    WInetGetParms parms;
    std::string url;
  } cases[] = {
      {"socks4 to a dotted address",
       {{Bytes({4, 1, 0, 80, 10, 1, 2, 3, 0}), kV4Granted}},
       Socks(kProxySocks4, 0),
       "http://10.1.2.3/page"},
      {"socks4a with a user id",
       {{Bytes({4, 1, 0x1F, 0x90, 0, 0, 0, 1, 'm', 'e', 0, 'a', '.', 'b', 0}), kV4Granted}},
       Socks(kProxySocks4, 0, true, 0, "me"),
       "http://A.B:8080/page"},
      {"socks5 without authentication",
       {{Bytes({5, 1, 0}), Bytes({5, 0})}, {Bytes({5, 1, 0, 1, 10, 1, 2, 3, 0, 80}), kV5Granted}},
       Socks(kProxySocks5, 0),
       "http://10.1.2.3/page"},
      {"socks5 with user and password and a domain address",
       {{Bytes({5, 2, 2, 0}), Bytes({5, 2})},
        {Bytes({1, 2, 'u', 's', 2, 'p', 'w'}), Bytes({1, 0})},
        {Bytes({5, 1, 0, 3, 3, 'a', '.', 'b', 0, 80}), Bytes({5, 0, 0, 3, 4, 'h', 'o', 's', 't', 0, 80})}},
       Socks(kProxySocks5, 0, true, 2, "us", "pw"),
       "http://a.b/page"},
  };
  for (Case& c : cases) {
    auto proxy = FakeProxy(c.script);
    c.parms.ProxyPort_IN = proxy->port();
    const Outcome o = Fetch(c.url, &c.parms, true);
    EXPECT_EQ(o.why, -1) << c.name;
    EXPECT_EQ(o.body, "through") << c.name;
    const auto records = proxy->Records();
    // Fatal on a mismatch, because the loop below indexes the records by script position. The
    // extra record is the request header.
    ASSERT_EQ(records.size(), c.script.size() + 1) << c.name;
    for (std::size_t i = 0; i < c.script.size(); ++i) EXPECT_EQ(records[i], c.script[i].expect) << c.name << i;
    // The request goes with the absolute URL as its target.
    EXPECT_EQ(records.back().substr(0, records.back().find("\r\n")), "GET " + c.url + " HTTP/1.1") << c.name;
  }
}

// Code 9 covers a refusal, a closed connection and a malformed reply alike, so the failure value
// is checked as well to tell them apart. The refused SOCKS5 connect answers with four bytes and no
// address or port: the client has to end on the status byte instead of waiting for a complete
// reply.
TEST_F(SocksClientTest, RefusalsEndWithTheirCodes) {
  struct Case {
    const char* name;
    std::vector<Exchange> script;
    WInetGetParms parms;
    std::int32_t why;
    FetchFailure failure;
  } cases[] = {
      {"socks4 rejected", {{Bytes({4, 1, 0, 80, 10, 1, 2, 3, 0}), Bytes({0, 91, 0, 0, 0, 0, 0, 0})}},
       Socks(kProxySocks4, 0), 9, FetchFailure::kProxyRefused},
      {"socks5 no acceptable method", {{Bytes({5, 1, 0}), Bytes({5, 255})}}, Socks(kProxySocks5, 0), 10,
       FetchFailure::kProxyMethod},
      {"socks5 method not offered", {{Bytes({5, 1, 0}), Bytes({5, 1})}}, Socks(kProxySocks5, 0), 10,
       FetchFailure::kProxyMethod},
      {"socks5 password refused",
       {{Bytes({5, 2, 2, 0}), Bytes({5, 2})}, {Bytes({1, 1, 'u', 1, 'p'}), Bytes({1, 1})}},
       Socks(kProxySocks5, 0, false, 2, "u", "p"), 11, FetchFailure::kProxyPassword},
      {"socks5 connect refused",
       {{Bytes({5, 1, 0}), Bytes({5, 0})}, {Bytes({5, 1, 0, 1, 10, 1, 2, 3, 0, 80}), Bytes({5, 5, 0, 1})}},
       Socks(kProxySocks5, 0), 9, FetchFailure::kProxyRefused},
      {"proxy closes during the handshake", {{Bytes({5, 1, 0}), ""}}, Socks(kProxySocks5, 0), 9,
       FetchFailure::kProxyClosed},
      // A reply of another version is no answer to the request, whatever its
      // status byte says.
      {"socks4 reply to a socks5 greeting", {{Bytes({5, 1, 0}), Bytes({4, 0})}}, Socks(kProxySocks5, 0), 9,
       FetchFailure::kProxyBadReply},
      {"socks4 reply to a socks5 connect",
       {{Bytes({5, 1, 0}), Bytes({5, 0})}, {Bytes({5, 1, 0, 1, 10, 1, 2, 3, 0, 80}), kV4Granted}},
       Socks(kProxySocks5, 0), 9, FetchFailure::kProxyBadReply},
      {"socks5 reply to a socks4 request", {{Bytes({4, 1, 0, 80, 10, 1, 2, 3, 0}), Bytes({5, 90, 0, 0, 0, 0, 0, 0})}},
       Socks(kProxySocks4, 0), 9, FetchFailure::kProxyBadReply},
      {"wrong version of the password reply",
       {{Bytes({5, 2, 2, 0}), Bytes({5, 2})}, {Bytes({1, 1, 'u', 1, 'p'}), Bytes({4, 0})}},
       Socks(kProxySocks5, 0, false, 2, "u", "p"), 9, FetchFailure::kProxyBadReply},
  };
  for (Case& c : cases) {
    auto proxy = FakeProxy(c.script);
    c.parms.ProxyPort_IN = proxy->port();
    const Outcome o = Fetch("http://10.1.2.3/", &c.parms);
    EXPECT_EQ(o.why, c.why) << c.name;
    EXPECT_EQ(o.failure, c.failure) << c.name << ": " << o.failure_text;
    // No byte of a handshake reply may turn up as page content.
    EXPECT_EQ(o.body, "") << c.name;
  }
  // The server is destroyed at the end of the inner block, which leaves a port with no listener. A
  // proxy that cannot be reached gives 8, unlike the 9 of a handshake that broke off.
  std::uint16_t dead_port = 0;
  { LoopbackServer gone([](Conn&) {}); dead_port = gone.port(); }
  const WInetGetParms dead = Socks(kProxySocks5, dead_port);
  EXPECT_EQ(Fetch("http://10.1.2.3/", &dead).why, 8);
}

// SOCKS5 sends the length of a host name in one byte, so 255 is the longest that fits and 256
// would wrap to 0. No proxy is started here, and the expected 12 is not the 8 of a failed
// connection.
TEST_F(SocksClientTest, LongHostNameForSocks5RemoteDnsIsRefused) {
  const WInetGetParms parms = Socks(kProxySocks5, 1, true);
  const Outcome o = Fetch("http://" + std::string(256, 'h') + "/", &parms);
  EXPECT_EQ(o.why, 12);
}

TEST_F(SocksClientTest, ChosenMethodHoldsForOneHandshakeOnly) {
  // The proxy picks "no authentication" although user and password were offered.
  auto proxy = FakeProxy({{Bytes({5, 2, 2, 0}), Bytes({5, 0})}, {Bytes({5, 1, 0, 1, 10, 1, 2, 3, 0, 80}), kV5Granted}});
  const WInetGetParms parms = Socks(kProxySocks5, proxy->port(), false, 2, "u", "p");
  // One client serves both rounds, since the test is about what it carries over from the first
  // handshake to the second.
  w_inetget client;
  Recorder rec;
  client.SetListener(&rec);
  client.W_SetInstNProxyParm(parms);
  for (int round = 0; round < 2; ++round) {
    // Without this the second wait could be satisfied by the end of the first fetch.
    rec.Clear();
    client.W_GetURL_OK("http://10.1.2.3/", OutFile());
    ASSERT_TRUE(RunUntilEnded({&rec}));
    EXPECT_EQ(rec.why, -1);
  }
  const auto records = proxy->Records();
  // Each round leaves three records: greeting, connect and request header. Record 3 is therefore
  // the second greeting, which must offer both methods again although the proxy chose 0 in the
  // first round. The configured method also has to read 2 afterwards.
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[3], Bytes({5, 2, 2, 0}));
  EXPECT_EQ(client.ProxyAuthentication(), 2);
}

}  // namespace
}  // namespace velto::testing
