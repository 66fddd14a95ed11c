/*
 * Checks the SOCKS4 and SOCKS5 client messages byte for byte and runs the handshake without a
 * socket. Drive plays the proxy: it starts a SocksHandshake on a target, takes the first message,
 * then feeds scripted reply bytes and takes a further message when Feed answers kSend. The tests
 * compare the messages sent, the last result and the failure code. A script holds the proxy's
 * replies back to back, so Feed has to report how many bytes it used for the next call to begin at
 * the right place.
 */
#include "fetcher/proxy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/vb_error.h"

namespace velto {
namespace {

// Takes ints so that values above 127, such as 0x90 or 255, can be listed without a narrowing
// error where char is signed.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(SocksMessages, ByteForByte) {
  EXPECT_EQ(Socks4Request(80, {10, 1, 2, 3}, "", false, "ignored"), Bytes({4, 1, 0, 80, 10, 1, 2, 3, 0}));
  EXPECT_EQ(Socks4Request(8080, {1, 2, 3, 4}, "me", true, "a.b"),
            Bytes({4, 1, 0x1F, 0x90, 0, 0, 0, 1, 'm', 'e', 0, 'a', '.', 'b', 0}));
  EXPECT_EQ(Socks5Greeting(0), Bytes({5, 1, 0}));
  // Method 2 offers two methods, 2 and 0, so the proxy may still choose to ask for no password.
  EXPECT_EQ(Socks5Greeting(2), Bytes({5, 2, 2, 0}));
  EXPECT_EQ(Socks5AuthRequest("u", "pw"), Bytes({1, 1, 'u', 2, 'p', 'w'}));
  EXPECT_EQ(Socks5ConnectRequest(false, {127, 0, 0, 1}, "x", 443), Bytes({5, 1, 0, 1, 127, 0, 0, 1, 1, 187}));
  EXPECT_EQ(Socks5ConnectRequest(true, {}, "ab.c", 80), Bytes({5, 1, 0, 3, 4, 'a', 'b', '.', 'c', 0, 80}));
}

TEST(SocksMessages, OverlongTextsRaise) {
  // Names and passwords are sent behind a one-byte length, so 255 characters fit and 256 do not.
  const std::string long_text(256, 'x');
  EXPECT_THROW(Socks5AuthRequest(long_text, ""), runtime::VbError);
  EXPECT_THROW(Socks5ConnectRequest(true, {}, long_text, 80), runtime::VbError);
  EXPECT_NO_THROW(Socks5ConnectRequest(true, {}, std::string(255, 'x'), 80));
}

// Runs a handshake against scripted replies, feeding them one byte at a time
// when `bytewise`; returns the messages sent and the final result.
struct HandshakeRun {
  std::vector<std::string> sent;
  SocksHandshake::Result result = SocksHandshake::Result::kMore;
  std::int32_t code = -1;
};

HandshakeRun Drive(const SocksTarget& target, const std::string& replies, bool bytewise) {
  SocksHandshake hs;
  hs.Start(target);
  HandshakeRun run;
  run.sent.push_back(hs.NextMessage());
  std::size_t at = 0;
  while (at < replies.size()) {
    // Without `bytewise` the whole remainder is offered, which may hold several replies at once.
    const std::size_t len = bytewise ? 1 : replies.size() - at;
    std::size_t used = 0;
    run.result = hs.Feed(std::string_view(replies).substr(at, len), used);
    at += used;
    if (run.result == SocksHandshake::Result::kSend) run.sent.push_back(hs.NextMessage());
    if (run.result == SocksHandshake::Result::kDone || run.result == SocksHandshake::Result::kFailed) break;
    // A call that used nothing would be given the same bytes again, so stopping here prevents an
    // endless loop.
    if (used == 0) break;
  }
  run.code = hs.failure_code();
  return run;
}

// Credentials, host and address are filled in whatever the arguments, so `method` and `remote_dns`
// alone decide which of them reach the wire.
SocksTarget Socks5(std::uint8_t method = 0, bool remote_dns = false) {
  SocksTarget t;
  t.proxy_type = kProxySocks5;
  t.method = method;
  t.remote_dns = remote_dns;
  t.user = "user";
  t.password = "secret";
  t.host = "example.com";
  t.port = 80;
  t.address = {127, 0, 0, 1};
  return t;
}

TEST(SocksHandshake, RepliesSplitAnywhereGiveTheSameOutcome) {
  const std::string v4_granted = Bytes({0, 90, 0, 80, 1, 2, 3, 4});
  const std::string v5_ok = Bytes({5, 0, 5, 0, 0, 1, 127, 0, 0, 1, 0, 80});
  // Three replies in a row: 5, 2 picks the password method, 1, 0 accepts the password, and the
  // rest grants the connection with a three-letter name as the bound address.
  const std::string v5_auth_ok = Bytes({5, 2, 1, 0, 5, 0, 0, 3, 3, 'a', 'b', 'c', 0, 80});
  const std::string v5_ipv6 = Bytes({5, 0, 5, 0, 0, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 80});
  SocksTarget v4;
  v4.proxy_type = kProxySocks4;
  v4.address = {1, 2, 3, 4};
  for (bool bytewise : {false, true}) {
    EXPECT_EQ(Drive(v4, v4_granted, bytewise).result, SocksHandshake::Result::kDone);
    EXPECT_EQ(Drive(Socks5(), v5_ok, bytewise).result, SocksHandshake::Result::kDone);
    EXPECT_EQ(Drive(Socks5(), v5_ipv6, bytewise).result, SocksHandshake::Result::kDone);
    const HandshakeRun auth = Drive(Socks5(2), v5_auth_ok, bytewise);
    EXPECT_EQ(auth.result, SocksHandshake::Result::kDone);
    ASSERT_EQ(auth.sent.size(), 3u);
    EXPECT_EQ(auth.sent[0], Bytes({5, 2, 2, 0}));
    EXPECT_EQ(auth.sent[1], Socks5AuthRequest("user", "secret"));
    EXPECT_EQ(auth.sent[2], Socks5ConnectRequest(false, {127, 0, 0, 1}, "", 80));
  }
}

TEST(SocksHandshake, IncompleteReplyKeepsWaiting) {
  // The method choice 5, 0 is complete, but the connect reply has 6 of its 10 bytes, so the last
  // result is kMore.
  EXPECT_EQ(Drive(Socks5(), Bytes({5, 0, 5, 0, 0, 1, 127, 0}), true).result, SocksHandshake::Result::kMore);
  SocksTarget v4;
  EXPECT_EQ(Drive(v4, Bytes({0, 90, 0, 80}), false).result, SocksHandshake::Result::kMore);
}

TEST(SocksHandshake, RefusalsMapToTheirCodes) {
  SocksTarget v4;
  // Code 10 stands for a failed method choice, 11 for a refused password and 9 for a refused
  // connection. Several replies are cut short on purpose: in 5, 0, 5, 5 the fourth byte already
  // refuses, and the failure must show without the remaining bytes. Address type 9 fails despite
  // its success status, since its length is unknown.
  struct Case {
    const char* name;
    SocksTarget target;
    std::string replies;
    std::int32_t code;
  } cases[] = {
      {"socks4 rejected", v4, Bytes({0, 91}), 9},
      {"socks4 no ident", v4, Bytes({0, 92, 0, 0, 0, 0, 0, 0}), 9},
      {"socks5 no acceptable method", Socks5(), Bytes({5, 255}), 10},
      {"socks5 chose a method not offered", Socks5(), Bytes({5, 2}), 10},
      {"socks5 chose gssapi", Socks5(2), Bytes({5, 1}), 10},
      {"socks5 password refused", Socks5(2), Bytes({5, 2, 1, 1}), 11},
      {"socks5 connect refused", Socks5(), Bytes({5, 0, 5, 5}), 9},
      {"socks5 general failure", Socks5(), Bytes({5, 0, 5, 1}), 9},
      {"socks5 unknown address type", Socks5(), Bytes({5, 0, 5, 0, 0, 9}), 9},
  };
  for (const Case& c : cases) {
    for (bool bytewise : {false, true}) {
      const HandshakeRun run = Drive(c.target, c.replies, bytewise);
      EXPECT_EQ(run.result, SocksHandshake::Result::kFailed) << c.name;
      EXPECT_EQ(run.code, c.code) << c.name;
    }
  }
}

TEST(SocksHandshake, ProxyChoosingNoAuthSkipsSubNegotiation) {
  const HandshakeRun run = Drive(Socks5(2, true), Bytes({5, 0, 5, 0, 0, 1, 1, 2, 3, 4, 0, 80}), false);
  EXPECT_EQ(run.result, SocksHandshake::Result::kDone);
  ASSERT_EQ(run.sent.size(), 2u);
  EXPECT_EQ(run.sent[1], Socks5ConnectRequest(true, {}, "example.com", 80));
}

}  // namespace
}  // namespace velto
