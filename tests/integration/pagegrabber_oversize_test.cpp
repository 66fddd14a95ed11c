// Results too long for one queue entry, with the real fetcher and localiser:
// a reply header of about 63 KiB, one at the header cap and a request whose
// address is 1 MB long, among ordinary requests. Every request is answered
// and leaves the request queue; the long ones say what was cut, and the
// long address fails with its code.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "channel/dc_bounds.h"
#include "fetcher/http_response.h"
#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"

namespace velto::testing {
namespace {

using Reply = HttpServer::Reply;

constexpr int kWaitMs = 300000;

// Header lines of about `bytes` in all.
std::vector<std::pair<std::string, std::string>> Filler(std::size_t bytes) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (std::size_t n = 0; n < bytes;) {
    lines.push_back({"X-Filler-" + std::to_string(n), std::string(96, 'f')});
    n += lines.back().first.size() + 2 + lines.back().second.size() + 2;
  }
  return lines;
}

// "/head63" answers with a header of about 63 KiB, "/headcap" with one past
// the fetcher's header cap; every other path is a small page.
Reply Site(const HttpServer::Request& req, HttpServer&) {
  Reply r;
  r.headers.push_back({"Content-Type", "text/html"});
  if (req.path == "/head63") r.headers = Filler(63 * 1024);
  if (req.path == "/headcap") r.headers = Filler(kMaxHeaderBytes + 1024);
  if (req.path != "/headcap") r.headers.push_back({"Content-Type", "text/html"});
  r.body = "<html><body>page " + req.path + "</body></html>";
  return r;
}

std::string Path(std::int32_t id) {
  switch (id) {
    case 1001:
    case 1004: return "/head63";
    case 1002: return "/headcap";
    case 1003: return "/x.png" + std::string(1 << 20, 'a');
    default: return "/p/" + std::to_string(id);
  }
}

TEST(PageGrabberOversize, LongResultsAreCutOrFailedAndHoldUpNoOther) {
  HttpServer server(Site);
  FetcherHarness h;
  const std::string result_queue = h.ParamPath("DC_locl2velto.ini");
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 1; i <= 40; ++i) {
    ids.push_back(i);
    // 1001 after 3, 1002 after 13, 1003 after 23, 1004 after 33.
    if (i % 10 == 3) ids.push_back(1000 + i / 10 + 1);
  }
  std::set<std::int32_t> wanted(ids.begin(), ids.end());
  for (std::int32_t id : ids) {
    DCReqOpts opts;
    opts.CacheFolder = "gPAFN_DirPages";
    opts.KindList = "HTML";
    h.Request(id, server.Url(Path(id)), h.OutFile("o" + std::to_string(id)), opts);
  }
  h.Start();
  h.StartLocaliser();
  std::map<std::int32_t, DCReqRec> answered;
  std::size_t records = 0;
  const bool all = h.WaitFor(
      [&] {
        const auto entries = h.Entries(result_queue);
        if (entries.size() == records) return false;
        records = entries.size();
        for (const auto& e : entries) {
          const DCReqRec r = DC_TextToRec(e.text);
          if (wanted.count(r.ReqId) != 0) answered[r.ReqId] = r;
        }
        return answered.size() == wanted.size();
      },
      kWaitMs);
  ASSERT_TRUE(all) << answered.size() << " of " << wanted.size() << " answered\n"
                   << h.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG").substr(0, 4000);
  // Nothing is left in the request queue.
  EXPECT_TRUE(h.WaitFor([&] { return h.PendingRequests() == 0; }, kWaitMs)) << h.PendingRequests();

  for (std::int32_t id = 1; id <= 40; ++id) {
    EXPECT_EQ(answered[id].HttpStatus, 200) << id;
    EXPECT_EQ(answered[id].ReplyHeader.find("[cut by the page fetcher"), std::string::npos) << id;
  }
  // About 63 KiB of header: fetched, the header cut to its first 16 KiB.
  for (std::int32_t id : {1001, 1004}) {
    const DCReqRec& head63 = answered[id];
    EXPECT_EQ(head63.HttpStatus, 200) << id;
    EXPECT_LE(head63.ReplyHeader.size(), kDCResultMaxHead + 200) << id;
    EXPECT_NE(head63.ReplyHeader.find("[cut by the page fetcher to fit its result queue: reply header"),
              std::string::npos)
        << id;
  }
  // A header past the cap: failed with code 4, the header cut as well.
  const DCReqRec& cap = answered[1002];
  EXPECT_EQ(cap.LastEvent, kDCEventFailed);
  EXPECT_EQ(cap.ErrCode, 4);
  EXPECT_NE(cap.ReplyHeader.find("[cut by the page fetcher"), std::string::npos);
  // A 1 MB address: failed unfetched with code 4, the address cut.
  const DCReqRec& url = answered[1003];
  EXPECT_EQ(url.LastEvent, kDCEventFailed);
  EXPECT_EQ(url.ErrCode, kDCFailTooLong);
  EXPECT_EQ(url.URL.size(), kDCResultCutField);
  EXPECT_NE(url.ReplyHeader.find("URL 1024 of"), std::string::npos) << url.ReplyHeader;
  EXPECT_EQ(server.Count(Path(1003)), 0);
  // The error log says each cut and the failure.
  const std::string log = h.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG");
  EXPECT_NE(log.find("Result of request 1001"), std::string::npos);
  EXPECT_NE(log.find("Result of request 1003"), std::string::npos);
  EXPECT_NE(log.find("Request 1003 failed with code 4"), std::string::npos);
}

// DC_ReqURL.ini damaged so that it lost the client's registration: the
// fetcher says which client and which requests wait, pings the client
// again, and once the client has registered again (as Velto does when it
// answers a ping) its requests are served.
TEST(PageGrabberOversize, LostRegistrationIsSaidAndServedOnceTheClientRegistersAgain) {
  HttpServer server(Site);
  FetcherHarness h;
  INI_EraseEntry("Main", "Hoard4711", h.ReqQueue());
  h.Request(1, server.Url("/p/1"), h.OutFile("r1"));
  h.Request(2, server.Url("/p/2"), h.OutFile("r2"));
  // First answered by a client that does not register again.
  DC_State().reply_queue.clear();
  h.Start();
  const std::string log_file = "C:\\Velto Data\\VeltErr.LOG";
  ASSERT_TRUE(h.WaitFor([&] { return h.prefix().ReadFile(log_file).find("holds no registration") != std::string::npos; },
                        kWaitMs));
  const std::string log = h.prefix().ReadFile(log_file);
  EXPECT_NE(log.find("Client Hoard4711 answered its ping"), std::string::npos) << log;
  EXPECT_NE(log.find("2]1, 2]2"), std::string::npos) << log;
  EXPECT_EQ(log.find("Application-defined or object-defined error"), std::string::npos) << log;
  EXPECT_TRUE(h.Results().empty());
  // Then as Velto answers: registered again with the echo.
  DC_State().reply_queue = h.ReplyQueue();
  ASSERT_TRUE(h.WaitForResults(2, kWaitMs)) << h.prefix().ReadFile(log_file);
  for (const auto& r : h.Results()) EXPECT_EQ(r.Field(11), "200") << r.Field(1);
  EXPECT_EQ(INI_GetV("Main", "Hoard4711", h.ReqQueue(), INI_MissingMode::kEmpty), h.ReplyQueue());
  EXPECT_TRUE(h.WaitFor([&] { return h.PendingRequests() == 0; }, kWaitMs));
}

}  // namespace
}  // namespace velto::testing
