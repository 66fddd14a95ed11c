#include "fetcher/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/fetcher/client_fixture.h"
#include "tests/fetcher/loopback_server.h"

namespace velto::testing {
namespace {

using namespace std::chrono_literals;

TEST(FetchUrl, AcceptsAndRefuses) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    std::int32_t port;
    const char* path;
  } cases[] = {
      {"HTTP://WWW.Example.COM", true, "www.example.com", 80, ""},
      {"http://a.b/Path?q=http://a.b/", true, "a.b", 80, "/Path?q=http://a.b/"},
      {"http://a.b:8080/x", true, "a.b", 8080, "/x"},
      {"http://a.b:65535/", true, "a.b", 65535, "/"},
      {"http://a.b:65536/", false, "", 0, ""},
      {"http://a.b:/", false, "", 0, ""},
      {"http://a.b:0/", false, "", 0, ""},
      {"http://user:pw@a.b/", false, "", 0, ""},
      {"https://a.b/", false, "", 0, ""},
      {"http://", false, "", 0, ""},
      {"http:///x", false, "", 0, ""},
      {"http://a\r\nb/", false, "", 0, ""},
      {"http://a b/", false, "", 0, ""},
      // The host ends at a query too; the target then starts with "/".
      {"http://127.0.0.1:8080?q", true, "127.0.0.1", 8080, "/?q"},
      {"http://a.b?x=/y", true, "a.b", 80, "/?x=/y"},
  };
  for (const Case& c : cases) {
    FetchUrl parts;
    ASSERT_EQ(ParseFetchUrl(c.url, parts), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.path, c.path) << c.url;
  }
}

TEST(RequestText, EncodingHelpers) {
  EXPECT_EQ(EncodeRequestTarget("/a b\r\nHost: x\x7F\xE9/%41"), "/a%20b%0D%0AHost:%20x%7F%E9/%41");
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Encode("f"), "Zg==");
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  EXPECT_EQ(Base64Encode("foo"), "Zm9v");
  EXPECT_EQ(Base64Encode("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  // Long credentials stay on one line.
  EXPECT_EQ(Base64Encode(std::string(300, 'x')).find('\n'), std::string::npos);
}

// A server that reads each request and answers every connection with
// `response`, cut at `cuts` with a short pause, then closes (or holds). The
// request is read first: a server that closes with unread bytes resets the
// connection.
std::unique_ptr<LoopbackServer> Serve(std::string response, std::vector<std::size_t> cuts = {},
                                      bool hold = false) {
  return std::make_unique<LoopbackServer>([response, cuts, hold](Conn& c) {
    c.ReadHeader();
    c.SendCut(response, cuts, 5);
    if (hold) c.HoldUntilClientCloses();
  });
}

class HttpClientTest : public ClientTest {};

TEST_F(HttpClientTest, HeaderSplitAtEveryOffset) {
  const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\nhello";
  for (std::size_t cut = 1; cut < response.size(); ++cut) {
    auto server = Serve(response, {cut});
    const Outcome o = Fetch(Url(server->port()));
    EXPECT_EQ(o.why, -1) << cut;
    EXPECT_EQ(o.body, "hello") << cut;
    EXPECT_EQ(o.status.GU_ReplyHeader, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5") << cut;
    EXPECT_EQ(o.status.GU_ContentType, "text/html");
    EXPECT_EQ(o.status.GU_BytesRecd, 5);
    EXPECT_EQ(o.status.GU_Connected, 0);
  }
}

TEST_F(HttpClientTest, ResponsesEndAsTheyShould) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* name;
    std::string response;
    std::vector<std::size_t> cuts;
    bool hold;  // the server keeps the connection open afterwards
    std::int32_t why;
    std::string body;
    std::int32_t status;
  } cases[] = {
      {"LF-only header", "HTTP/1.0 200 OK\nContent-Length: 3\n\nabc", {}, false, -1, "abc", 200},
      {"404 writes its page", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", {}, false, -1, "gone", 404},
      {"302 without Location", "HTTP/1.1 302 Found\r\n\r\n", {}, false, 4, "", 998},
      {"401", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\n\r\nno", {}, false, 18, "", 401},
      {"403", "HTTP/1.1 403 Forbidden\r\n\r\nno", {}, false, 19, "", 403},
      {"500", "HTTP/1.1 500 Internal Server Error\r\n\r\noops", {}, false, 4, "", 500},
      {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", {}, false, 4, "", 999},
      {"garbage", "<html>hello</html>\r\n\r\n", {}, false, 4, "", 999},
      {"closed before the header ended", "HTTP/1.1 200 OK\r\nContent-Le", {}, false, 4, "", 0},
      {"closed before anything", "", {}, false, 4, "", 0},
      {"length complete, server holds", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", {}, true, -1, "abc", 200},
      {"length 0, server holds", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", {}, true, -1, "", 200},
      {"204, server holds", "HTTP/1.1 204 No Content\r\n\r\n", {}, true, -1, "", 204},
      {"short then close", "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n0123456789", {}, false, 0, "0123456789", 200},
      {"longer than announced", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", {}, false, -1, "abc", 200},
      {"no length, close", "HTTP/1.1 200 OK\r\n\r\nuntil the end", {40}, false, -1, "until the end", 200},
      {"not chunked: gzip, chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc",
       {}, false, -1, "3\r\nabc", 200},
      {"chunked, split size line", chunked + "1a\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n",
       {chunked.size() + 1}, true, -1, "abcdefghijklmnopqrstuvwxyz", 200},
      {"chunked, data ends at a read", chunked + "3\r\nabc\r\n0\r\n\r\n", {chunked.size() + 6}, true, -1, "abc", 200},
      {"chunked, extensions and trailer", chunked + "3;a=b\r\nabc\r\n0;x\r\nExpires: never\r\n\r\n", {}, true,
       -1, "abc", 200},
      {"chunked, 000 ends", chunked + "2\r\nab\r\n000\r\n\r\n", {}, true, -1, "ab", 200},
      {"chunked, overflowing size", chunked + "FFFFFFFFFFFFFFF4\r\nab", {}, true, 4, "", 200},
      {"chunked, not hex", chunked + "xyz\r\nab", {}, true, 4, "", 200},
      {"chunked, cut mid-chunk", chunked + "a\r\n01234", {}, false, 0, "01234", 200},
      {"chunked, cut before last chunk", chunked + "2\r\nab\r\n", {}, false, 0, "ab", 200},
      {"chunked, blank lines between chunks", chunked + "\r\n3\r\nabc\r\n\r\n  \r\n2\r\nde\r\n0\r\n\r\n", {}, true,
       -1, "abcde", 200},
      // Interim responses are skipped; the final one counts.
      {"100 Continue, then 200", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       {}, true, -1, "ok", 200},
      {"two 103 with fields, then 404",
       "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\nHTTP/1.1 103 Early Hints\nLink: </b.js>\n\n"
       "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone",
       {30, 60}, true, -1, "gone", 404},
      {"100 Continue, then 500", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 500 Oops\r\n\r\n", {}, true, 4, "", 500},
      {"100 Continue, then close", "HTTP/1.1 100 Continue\r\n\r\n", {}, false, 4, "", 0},
      {"101 stays final", "HTTP/1.1 101 Switching Protocols\r\n\r\nraw bytes", {}, false, -1, "raw bytes", 101},
  };
  for (const Case& c : cases) {
    auto server = Serve(c.response, c.cuts, c.hold);
    const Outcome o = Fetch(Url(server->port()));
    EXPECT_EQ(o.why, c.why) << c.name;
    EXPECT_EQ(o.body, c.body) << c.name;
    EXPECT_EQ(o.status.GU_HttpStatus, c.status) << c.name;
  }
}

// Bodies of several output buffers' worth arrive in pieces of every size
// (cuts between chunk data, inside size lines, at odd offsets) and reach the
// file byte for byte, however they are framed.
TEST_F(HttpClientTest, LongBodiesReachTheFileByteForByte) {
  std::string body(3 * w_inetget::kOutputBufferBytes + 777, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 31 + i / 4093) & 0xFF);
  std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::size_t sizes[] = {1, 4095, 70000, 333, 1024};
  for (std::size_t at = 0, i = 0; at < body.size(); ++i) {
    const std::size_t n = std::min(sizes[i % 5], body.size() - at);
    std::ostringstream line;
    line << std::hex << n << "\r\n";
    chunked += line.str() + body.substr(at, n) + "\r\n";
    at += n;
  }
  chunked += "0\r\n\r\n";
  const std::string plain = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  struct Case {
    const char* name;
    std::string response;
    bool hold;
  } cases[] = {
      {"length", plain, true},
      {"no length, close", "HTTP/1.1 200 OK\r\n\r\n" + body, false},
      {"chunked", chunked, true},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = 50; at < c.response.size(); at += 9001) cuts.push_back(at);
    auto server = Serve(c.response, cuts, c.hold);
    const Outcome o = Fetch(Url(server->port()));
    EXPECT_EQ(o.why, -1) << c.name;
    EXPECT_EQ(o.body.size(), body.size()) << c.name;
    EXPECT_TRUE(o.body == body) << c.name;
  }
}

TEST_F(HttpClientTest, OversizedHeaderFailsWithInvalid) {
  std::string response = "HTTP/1.1 200 OK\r\n";
  while (response.size() <= kMaxHeaderBytes + 200) response += "X-Filler: " + std::string(100, 'f') + "\r\n";
  auto server = Serve(response + "\r\nbody", {}, true);
  const Outcome o = Fetch(Url(server->port()));
  EXPECT_EQ(o.why, 4);
  EXPECT_EQ(o.failure, FetchFailure::kHeaderTooLarge);
}

TEST_F(HttpClientTest, FailureReasonsTellSharedCodesApart) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  std::string interims;
  for (int i = 0; i <= w_inetget::kMaxInterimResponses; ++i) interims += "HTTP/1.1 100 Continue\r\n\r\n";
  struct Case {
    const char* name;
    std::string response;
    bool hold;
    std::int32_t why;
    FetchFailure failure;
  } cases[] = {
      {"complete", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, -1, FetchFailure::kNone},
      {"unreadable status", "HTTP/1.1 200\r\n\r\n", true, 4, FetchFailure::kStatusUnreadable},
      {"refused status", "HTTP/1.1 500 Oops\r\n\r\n", true, 4, FetchFailure::kStatusRefused},
      {"redirect without Location", "HTTP/1.1 302 Found\r\n\r\n", true, 4, FetchFailure::kRedirectWithoutLocation},
      {"closed before a header", "HTTP/1.1 200 OK\r\n", false, 4, FetchFailure::kClosedBeforeHeader},
      {"overflowing length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nx", true, 4,
       FetchFailure::kBadContentLength},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -6\r\n\r\nabcdef", true, 4,
       FetchFailure::kBadContentLength},
      {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\nabcdef", true, 4,
       FetchFailure::kBadContentLength},
      {"endless interim responses", interims, true, 4, FetchFailure::kTooManyInterim},
      {"malformed chunk", chunked + "2\r\nab\r\nzz\r\n", true, 4, FetchFailure::kChunkMalformed},
      {"chunk data without its CR LF", chunked + "2\r\nabc\r\n0\r\n\r\n", true, 4, FetchFailure::kChunkMalformed},
      {"chunk size line with junk", chunked + "2 x\r\nab\r\n0\r\n\r\n", false, 4, FetchFailure::kChunkMalformed},
      {"differing lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 6\r\n\r\nabcdef", false, 4,
       FetchFailure::kConflictingContentLength},
      {"differing lengths in one list", "HTTP/1.1 200 OK\r\nContent-Length: 6, 3\r\n\r\nabcdef", true, 4,
       FetchFailure::kConflictingContentLength},
      {"one length repeated", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nContent-Length: 6\r\n\r\nabcdef", true,
       -1, FetchFailure::kNone},
      {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", false, 0, FetchFailure::kClosedMidBody},
      {"closed mid-chunk", chunked + "9\r\nabc", false, 0, FetchFailure::kClosedMidBody},
      {"password required", "HTTP/1.1 401 No\r\n\r\n", true, 18, FetchFailure::kAuthNeeded},
  };
  for (const Case& c : cases) {
    auto server = Serve(c.response, {}, c.hold);
    const Outcome o = Fetch(Url(server->port()));
    EXPECT_EQ(o.why, c.why) << c.name;
    EXPECT_EQ(o.failure, c.failure) << c.name << ": " << o.failure_text;
    EXPECT_EQ(o.failure_text.rfind(std::string(FetchFailureText(c.failure)), 0), 0u) << c.name;
  }
  // A malformed chunk says what was wrong with it.
  auto server = Serve(chunked + "2\r\nab\r\nzz\r\n", {}, true);
  EXPECT_EQ(Fetch(Url(server->port())).failure_text, "chunked body malformed: chunk size not hexadecimal");
}

TEST_F(HttpClientTest, InterimResponseSkippedWhateverTheSplit) {
  const std::string final_header = "HTTP/1.1 200 OK\r\nContent-Length: 5";
  const std::string response = "HTTP/1.1 100 Continue\r\n\r\n" + final_header + "\r\n\r\nhello";
  for (std::size_t cut = 1; cut < response.size(); cut += 3) {
    auto server = Serve(response, {cut, cut + 1}, true);
    const Outcome o = Fetch(Url(server->port()));
    EXPECT_EQ(o.why, -1) << cut;
    EXPECT_EQ(o.body, "hello") << cut;
    EXPECT_EQ(o.status.GU_HttpStatus, 200) << cut;
    EXPECT_EQ(o.status.GU_ReplyHeader, final_header) << cut;
  }
}

TEST_F(HttpClientTest, ResetEndingABodyIsNoCompleteFetch) {
  // Without a length only an orderly close ends the body; a reset loses the
  // bytes in flight.
  for (const bool reset : {false, true}) {
    LoopbackServer server([reset](Conn& c) {
      c.ReadHeader();
      c.Send("HTTP/1.1 200 OK\r\n\r\n" + std::string(200000, 'x'));
      if (reset) c.ResetOnClose();
    });
    const Outcome o = Fetch(Url(server.port()));
    EXPECT_EQ(o.why, reset ? 0 : -1) << reset;
    EXPECT_EQ(o.failure, reset ? FetchFailure::kConnectionReset : FetchFailure::kNone) << reset;
    if (!reset) EXPECT_EQ(o.body.size(), 200000u);
  }
  // A body whose length has arrived is complete whatever follows.
  LoopbackServer server([](Conn& c) {
    c.ReadHeader();
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc");
    c.ResetOnClose();
  });
  EXPECT_EQ(Fetch(Url(server.port())).why, -1);
}

TEST_F(HttpClientTest, OneNotificationReadsABoundedAmount) {
  // The server answers only when told, so the test alone decides when the
  // client reads.
  constexpr std::size_t kBody = 1 << 20;
  std::atomic<bool> go{false};
  LoopbackServer server([&go](Conn& c) {
    c.ReadHeader();
    while (!go) c.Pause(1);
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n" + std::string(kBody, 'b'));
    c.HoldUntilClientCloses();
  });
  w_inetget client;
  Recorder rec;
  client.SetListener(&rec);
  ASSERT_TRUE(client.W_GetURL_OK(Url(server.port()), OutFile()));
  ASSERT_TRUE(platform::RunNestedUntil([&] { return client.phase() == w_inetget::Phase::kHeader; }, 60000));
  go = true;
  const std::uint32_t wanted = w_inetget::kMaxBytesPerNotification + 8192;
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (client.BytesWaiting() < wanted && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  ASSERT_GE(client.BytesWaiting(), wanted);
  client.W_ProcessMessage(platform::net::FD_READ);
  EXPECT_GT(rec.bytes, 0);
  EXPECT_LE(rec.bytes, w_inetget::kMaxBytesPerNotification);
  EXPECT_GT(client.BytesWaiting(), 0u);
  // The rest follows on later notifications.
  ASSERT_TRUE(RunUntilEnded({&rec}));
  EXPECT_EQ(rec.why, -1);
  EXPECT_EQ(ReadOut().size(), kBody);
}

TEST_F(HttpClientTest, PhasesFollowTheFetch) {
  auto server = Serve("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", {}, true);
  w_inetget client;
  struct PhaseRecorder : Recorder {
    w_inetget* client = nullptr;
    std::vector<std::string> phases;
    void WReqSent(std::int32_t id) override {
      phases.emplace_back(w_inetget::PhaseName(client->phase()));
      Recorder::WReqSent(id);
    }
    void WBytesRecd(std::int64_t count, std::int32_t id) override {
      phases.emplace_back(w_inetget::PhaseName(client->phase()));
      Recorder::WBytesRecd(count, id);
    }
    void WComplete(std::int32_t id) override {
      phases.emplace_back(w_inetget::PhaseName(client->phase()));
      Recorder::WComplete(id);
    }
  } rec;
  rec.client = &client;
  client.SetListener(&rec);
  EXPECT_EQ(client.phase(), w_inetget::Phase::kIdle);
  ASSERT_TRUE(client.W_GetURL_OK(Url(server->port()), OutFile()));
  EXPECT_EQ(client.phase(), w_inetget::Phase::kConnecting);
  ASSERT_TRUE(RunUntilEnded({&rec}));
  EXPECT_EQ(rec.phases, (std::vector<std::string>{"header", "body", "closing"}));
  EXPECT_EQ(client.LastFailure(), FetchFailure::kNone);
}

TEST_F(HttpClientTest, RefusedMediaTypeFailsWith20) {
  DCS_MediaTypeRules().download_default = false;
  DCS_MediaTypeRules().types = {"text"};
  DCS_MediaTypeRules().type_flags = {true};
  auto image = Serve("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 3\r\n\r\nPNG");
  EXPECT_EQ(Fetch(Url(image->port())).why, 20);
  auto page = Serve("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 3\r\n\r\nabc");
  EXPECT_EQ(Fetch(Url(page->port())).why, -1);
  // Redirects are not judged by their media type.
  auto moved = Serve("HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Type: image/png\r\n\r\n", {}, true);
  EXPECT_EQ(Fetch(Url(moved->port())).events.back(), "moved /x");
}

TEST_F(HttpClientTest, RedirectHandsOverLocationAndBodyAndMayFetchAgain) {
  auto target = Serve("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\narrived");
  const std::string location = Url(target->port(), "/new");
  auto moved = Serve("HTTP/1.1 301 Moved\r\nLocation:  " + location + " \r\n\r\nmoved body", {}, true);
  w_inetget client;
  Recorder rec;
  client.SetListener(&rec);
  std::string followed;
  rec.on_moved = [&](std::string& url) {
    followed = url;
    rec.ended = false;
    client.W_GetURL_OK(url, OutFile("second.htm"));
  };
  client.W_GetURL_OK(Url(moved->port()), OutFile());
  ASSERT_TRUE(RunUntilEnded({&rec}));
  EXPECT_EQ(followed, location);
  EXPECT_EQ(rec.moved_body, "moved body");
  EXPECT_EQ(rec.moved_count, 10);
  EXPECT_EQ(ReadOut(), "");
  EXPECT_EQ(ReadOut("second.htm"), "arrive");
  EXPECT_EQ(rec.events.back(), "complete");
}

class RequestTextTest : public ClientTest {
 protected:
  std::string Capture(const std::string& path_or_url, bool via_proxy, bool allow_cache = false,
                      bool auth = false, const std::string& user = {}, const std::string& pass = {}) {
    LoopbackServer server([](Conn& c) {
      c.Record(c.ReadHeader());
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    const WInetGetParms parms = Proxy(via_proxy ? kProxyHttp : kProxyDirect, "127.0.0.1", server.port());
    const std::string url = via_proxy ? path_or_url : Url(server.port(), path_or_url);
    const Outcome o = Fetch(url, &parms, allow_cache, auth, user, pass);
    EXPECT_EQ(o.why, -1);
    const auto records = server.Records();
    return records.empty() ? std::string() : records.front();
  }
  std::string ua_ = WIG_DefaultUserAgentLine();
};

TEST_F(RequestTextTest, ExactBytes) {
  // Direct: origin-form target, Host with the port because it is not 80.
  const std::string direct = Capture("/Dir/Page.htm?q=1", false);
  EXPECT_EQ(direct.substr(0, direct.find("\r\n")), "GET /Dir/Page.htm?q=1 HTTP/1.1");
  EXPECT_NE(direct.find("\r\nHost: 127.0.0.1:"), std::string::npos);
  // A query straight after the port keeps its "/".
  const std::string query = Capture("?q", false);
  EXPECT_EQ(query.substr(0, query.find("\r\n")), "GET /?q HTTP/1.1");

  EXPECT_EQ(Capture("http://Example.COM", true),
            "GET http://Example.COM HTTP/1.1\r\nAccept: */*\r\n" + ua_ +
                "\r\nHost: example.com\r\nConnection: close\r\nProxy-Connection: Keep-Alive\r\n"
                "Pragma: no-cache\r\nCache-Control: no-cache\r\n\r\n");
  EXPECT_EQ(Capture("http://example.com:8080/a b", true, true),
            "GET http://example.com:8080/a%20b HTTP/1.1\r\nAccept: */*\r\n" + ua_ +
                "\r\nHost: example.com:8080\r\nConnection: close\r\nProxy-Connection: Keep-Alive\r\n\r\n");
  EXPECT_EQ(Capture("http://example.com/", true, true, true, "Aladdin", "open sesame"),
            "GET http://example.com/ HTTP/1.1\r\nAccept: */*\r\n" + ua_ +
                "\r\nHost: example.com\r\nConnection: close\r\nProxy-Connection: Keep-Alive\r\n"
                "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n");
  // Authorization asked for without any credentials: no header.
  EXPECT_EQ(Capture("http://example.com/", true, true, true).find("Authorization"), std::string::npos);
  // A configured User-Agent line replaces the built-in one.
  WIG_UserAgentLine() = "User-Agent: Test/1.0";
  EXPECT_NE(Capture("http://example.com/", true, true).find("\r\nUser-Agent: Test/1.0\r\n"), std::string::npos);
}

TEST_F(HttpClientTest, UnusableStartsFailBeforeReturning) {
  struct Case {
    const char* name;
    std::string url;
    std::string file;
    std::int32_t why;
  } cases[] = {
      {"not http", "ftp://example.com/", OutFile(), 12},
      {"port too high", "http://example.com:99999/", OutFile(), 12},
      {"control byte in host", std::string("http://exa\x01mple.com/"), OutFile(), 12},
      {"file cannot be created", "http://127.0.0.1:9/", runtime::ToWindows(dir_ + "/missing/dir/x.htm"), 7},
  };
  for (const Case& c : cases) {
    w_inetget client;
    Recorder rec;
    client.SetListener(&rec);
    EXPECT_FALSE(client.W_GetURL_OK(c.url, c.file)) << c.name;
    EXPECT_EQ(rec.why, c.why) << c.name;
    EXPECT_EQ(client.SocketHandle(), -1) << c.name;
  }
}

TEST_F(HttpClientTest, ConnectFailuresReportSiteOrProxy) {
  // A port nobody listens on: bind one, then close it.
  std::uint16_t dead_port = 0;
  { LoopbackServer gone([](Conn&) {}); dead_port = gone.port(); }
  EXPECT_EQ(Fetch(Url(dead_port)).why, 6);
  const WInetGetParms proxy = Proxy(kProxyHttp, "127.0.0.1", dead_port);
  EXPECT_EQ(Fetch("http://example.com/", &proxy).why, 8);
  platform::net::SetNameLookupForTest([](const std::string&) { return std::vector<std::uint32_t>{}; });
  EXPECT_EQ(Fetch("http://no-such-host.invalid/").why, 6);
}

TEST_F(HttpClientTest, DisconnectCancels) {
  w_inetget client;
  Recorder rec;
  client.SetListener(&rec);
  EXPECT_FALSE(client.W_Disconnect_OK());
  EXPECT_TRUE(rec.events.empty());

  auto server = Serve("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", {}, true);
  for (std::int32_t error : {0, 91}) {
    rec.Clear();
    ASSERT_TRUE(client.W_GetURL_OK(Url(server->port()), OutFile()));
    platform::RunNestedUntil([&] { return rec.bytes > 0; }, 60000);
    EXPECT_TRUE(client.W_Disconnect_OK(error));
    EXPECT_EQ(rec.why, error == 0 ? 1 : 15);
    EXPECT_EQ(rec.ends, 1);
    EXPECT_EQ(client.SocketHandle(), -1);
    EXPECT_EQ(ReadOut(), "partial");
  }
}

TEST_F(HttpClientTest, OutputFileHoldsOnlyAFinishedFetch) {
  // A result posted before the program was killed names this file while the
  // same request is fetched again: until the new fetch ends, the file keeps
  // the earlier data whole; then the new data replace it in one step.
  std::atomic<bool> release{false};
  LoopbackServer server([&release](Conn& c) {
    c.ReadHeader();
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234");
    while (!release) c.Pause(5);
    c.Send("56789");
  });
  {
    std::ofstream old(dir_ + "/page.htm", std::ios::binary);
    old << "earlier fetch";
  }
  w_inetget client;
  Recorder rec;
  client.SetListener(&rec);
  ASSERT_TRUE(client.W_GetURL_OK(Url(server.port()), OutFile()));
  ASSERT_TRUE(platform::RunNestedUntil([&] { return rec.bytes > 0; }, 60000));
  EXPECT_EQ(ReadOut(), "earlier fetch");
  release = true;
  ASSERT_TRUE(RunUntilEnded({&rec}));
  EXPECT_EQ(rec.why, -1);
  EXPECT_EQ(ReadOut(), "0123456789");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/page.htm" + std::string(w_inetget::kDownloadStagingEnding)));
}

TEST_F(HttpClientTest, LeftoverStagingEntryIsReplacedNeverWrittenThrough) {
  // A staging file left by a killed fetch is replaced; one that is a link
  // to another file leaves that file as it was.
  const std::string staging = dir_ + "/page.htm" + std::string(w_inetget::kDownloadStagingEnding);
  {
    std::ofstream victim(dir_ + "/victim", std::ios::binary);
    victim << "keep";
  }
  for (bool link : {false, true}) {
    std::filesystem::remove(staging);
    if (link) {
      std::filesystem::create_symlink(dir_ + "/victim", staging);
    } else {
      std::ofstream(staging, std::ios::binary) << "stale bytes of a killed fetch";
    }
    auto server = Serve("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew");
    w_inetget client;
    Recorder rec;
    client.SetListener(&rec);
    ASSERT_TRUE(client.W_GetURL_OK(Url(server->port()), OutFile()));
    ASSERT_TRUE(RunUntilEnded({&rec}));
    EXPECT_EQ(rec.why, -1) << link;
    EXPECT_EQ(ReadOut(), "new") << link;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(staging))) << link;
  }
  std::ifstream victim(dir_ + "/victim", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");
}

// The output file is checked, and settled, when the fetch starts; a link
// put in its folder chain or at its name after that leads no byte out of the
// folder the check looked at.
TEST_F(HttpClientTest, LinkPutInAfterTheCheckIsNeverFollowed) {
  namespace fs = std::filesystem;
  const std::string data = dir_ + "/data", host = data + "/h", outside = dir_ + "/outside";
  struct Case {
    const char* what;
    std::function<void()> swap;
    std::int32_t why;  // -1 complete, 7 output file refused
    std::vector<std::string> outside_after;
  } cases[] = {
      {"folder made a link", [&] {
         fs::remove_all(host);
         fs::create_symlink(outside, host);
       }, 7, {"victim"}},
      {"folder above made a link", [&] {
         fs::remove_all(data);
         fs::create_directories(outside + "/h");
         fs::create_symlink(outside, data);
       }, 7, {"h", "victim"}},
      {"output name made a link", [&] { fs::create_symlink(outside + "/victim", host + "/page.htm"); }, -1,
       {"victim"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(data);
    fs::remove_all(outside);
    fs::create_directories(host);
    fs::create_directories(outside);
    std::ofstream(outside + "/victim", std::ios::binary) << "keep";
    const runtime::ResolvedPath checked(runtime::ToWindows(host + "/page.htm"));
    c.swap();
    auto server = Serve("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew");
    w_inetget client;
    Recorder rec;
    client.SetListener(&rec);
    client.W_GetURL_OK(Url(server->port()), checked);
    ASSERT_TRUE(RunUntilEnded({&rec})) << c.what;
    EXPECT_EQ(rec.why, c.why) << c.what;
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(outside)) {
      found.push_back(fs::relative(e.path(), outside).string());
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.outside_after) << c.what;
    std::ifstream victim(outside + "/victim", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep") << c.what;
  }
  // The link at the output name was replaced by the download.
  EXPECT_FALSE(fs::is_symlink(host + "/page.htm"));
  std::ifstream out(host + "/page.htm", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "new");
}

TEST_F(HttpClientTest, SharedStatusIsACopy) {
  auto server = Serve("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  w_inetget client;
  Recorder rec;
  client.SetListener(&rec);
  client.W_GetURL_OK(Url(server->port()), OutFile());
  ASSERT_TRUE(RunUntilEnded({&rec}));
  client.W_GetGUStatus();
  EXPECT_EQ(WIG_SharedStatus().GU_HttpStatus, 200);
  EXPECT_EQ(WIG_SharedStatus().GU_BytesRecd, 2);
  EXPECT_EQ(WIG_SharedStatus().GU_ContentLength, 2);
}

TEST_F(HttpClientTest, SixteenClientsOneSlowNameOthersFinish) {
  // Every connection waits 150 ms before it answers; one host name is not
  // resolved until the test lets it, so the others must finish without it.
  LoopbackServer server([](Conn& c) {
    const std::string request = c.ReadHeader();
    c.Pause(150);
    const std::string path = request.substr(4, request.find(' ', 4) - 4);
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(path.size()) + "\r\n\r\n" + path);
  });
  auto release = std::make_shared<std::atomic<bool>>(false);
  platform::net::SetNameLookupForTest([release](const std::string& name) {
    while (name == "slow.example" && !*release) std::this_thread::sleep_for(1ms);
    return std::vector<std::uint32_t>{platform::net::InetAddr("127.0.0.1")};
  });
  std::vector<std::unique_ptr<w_inetget>> clients;
  std::vector<std::unique_ptr<Recorder>> recs;
  std::vector<Recorder*> fast;
  for (int i = 0; i < 16; ++i) {
    clients.push_back(std::make_unique<w_inetget>());
    recs.push_back(std::make_unique<Recorder>());
    clients[i]->SetListener(recs[i].get());
    const std::string host = i == 0 ? "slow.example" : "fast.example";
    clients[i]->W_GetURL_OK("http://" + host + ":" + std::to_string(server.port()) + "/page" + std::to_string(i),
                            OutFile("p" + std::to_string(i)));
    if (i > 0) fast.push_back(recs[i].get());
  }
  ASSERT_TRUE(RunUntilEnded(fast));
  EXPECT_FALSE(recs[0]->ended);
  EXPECT_EQ(clients[0]->phase(), w_inetget::Phase::kResolving);
  for (int i = 1; i < 16; ++i) {
    EXPECT_EQ(recs[i]->why, -1) << i;
    EXPECT_EQ(ReadOut("p" + std::to_string(i)), "/page" + std::to_string(i));
  }
  // The slow one can still be cancelled while its name is being looked up.
  EXPECT_TRUE(clients[0]->W_Disconnect_OK());
  EXPECT_EQ(recs[0]->why, 1);
  *release = true;
}

TEST_F(HttpClientTest, RegistryAndHiddenWindow) {
  {
    std::vector<std::unique_ptr<w_inetget>> clients;
    for (int i = 0; i < 16; ++i) clients.push_back(std::make_unique<w_inetget>());
    EXPECT_EQ(WIG_State().live_count, 16);
    EXPECT_NE(WIG_State().window, 0);
    EXPECT_EQ(WIG_FindInstance(clients[3].get()), 3);
  }
  EXPECT_EQ(WIG_State().window, 0);
  EXPECT_EQ(WIG_State().live_count, 0);
  w_inetget again;
  EXPECT_NE(WIG_State().window, 0);
  EXPECT_EQ(WIG_State().registry_size, 16);
  EXPECT_EQ(WIG_FindInstance(&again), 0);
  // Messages other than socket notifications get the window's normal answer,
  // and a notification for a socket nobody owns is dropped.
  EXPECT_EQ(platform::SendMessage(WIG_State().window, platform::WM_USER + 7, 1, 2), 0);
  EXPECT_EQ(platform::SendMessage(WIG_State().window, kWIG_SocketMessage, 12345, platform::net::FD_CLOSE), 0);

  WIG_State().fail_next_window_for_test = true;
  {
    // The window exists already, so the switch is not consulted.
    w_inetget second;
    EXPECT_FALSE(second.ConstructionFailed());
  }
}

TEST_F(HttpClientTest, WindowFailureLeavesClientUnregistered) {
  WIG_State().fail_next_window_for_test = true;
  w_inetget broken;
  EXPECT_TRUE(broken.ConstructionFailed());
  EXPECT_EQ(WIG_FindInstance(&broken), -1);
  w_inetget next;
  EXPECT_FALSE(next.ConstructionFailed());
}

TEST_F(HttpClientTest, StartupTwiceStartsOnce) {
  std::string description;
  EXPECT_TRUE(WIG_Startup(description));
  EXPECT_TRUE(WIG_State().sockets_started);
  WIG_Cleanup();
  EXPECT_FALSE(WIG_State().sockets_started);
  EXPECT_EQ(platform::net::WSACleanup(), platform::net::SOCKET_ERROR);
  EXPECT_TRUE(WIG_Startup(description));
}

}  // namespace
}  // namespace velto::testing
