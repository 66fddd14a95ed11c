// velto-pagegrabber as a whole program: requests through DC_ReqURL.ini,
// results in the client's reply queue, pings, quit and close requests, and
// recovery after being killed.
#include <gtest/gtest.h>
#include <signal.h>

#include <mutex>
#include <set>

#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"

namespace velto::testing {
namespace {

using Reply = HttpServer::Reply;

// Pages: "/p/<name>" a small HTML page, "/missing" a 404 page, "/hop/<k>"
// redirects down to "/hop/0", "/loop" redirects to itself, "/secure"
// redirects to an https address, "/pdf" a PDF, "/slow/<name>" waits for
// Release(), "/lag/<name>" answers after 150 ms, "/hang" never answers.
Reply Site(const HttpServer::Request& req, HttpServer& server) {
  Reply r;
  r.headers.push_back({"Content-Type", "text/html"});
  const std::string& p = req.path;
  if (p.rfind("/p/", 0) == 0 || p.rfind("/lag/", 0) == 0 || p.rfind("/slow/", 0) == 0) {
    if (p.rfind("/lag/", 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (p.rfind("/slow/", 0) == 0) server.WaitForRelease();
    r.body = "<html><body>page " + p + "</body></html>";
  } else if (p == "/missing") {
    r.status = 404;
    r.reason = "Not Found";
    r.body = "<html>no such page</html>";
  } else if (p.rfind("/hop/", 0) == 0) {
    const int k = std::stoi(p.substr(5));
    if (k == 0) {
      r.body = "arrived";
    } else {
      r.status = 302;
      r.reason = "Found";
      // Alternate absolute, root-relative and relative targets.
      const std::string next = std::to_string(k - 1);
      const std::string loc = k % 3 == 0 ? server.Url("/hop/" + next) : k % 3 == 1 ? "/hop/" + next : next;
      r.headers.push_back({"Location", loc});
    }
  } else if (p == "/loop") {
    r.status = 301;
    r.reason = "Moved";
    r.headers.push_back({"Location", "/loop"});
  } else if (p == "/secure") {
    r.status = 302;
    r.reason = "Found";
    r.headers.push_back({"Location", "https://127.0.0.1/elsewhere"});
  } else if (p == "/pdf") {
    r.headers = {{"Content-Type", "application/pdf"}};
    r.body = "%PDF-1.4";
  } else if (p == "/hang") {
    r.hold_open = true;
  } else {
    r.status = 500;
    r.reason = "Oops";
  }
  return r;
}

std::string PageBody(const std::string& path) { return "<html><body>page " + path + "</body></html>"; }

TEST(PageGrabber, FetchesPageAndPostsTheWholeRecord) {
  HttpServer server(Site);
  FetcherHarness h;
  DCReqOpts opts;
  opts.CacheFolder = "gPAFN_DirPages";
  opts.KindList = "HTML|IMG.SRC";
  opts.ContainerPage = "http://x/a|b";
  const std::int32_t n = h.Request(42, server.Url("/p/one"), h.OutFile("one"), opts);
  const std::string request_text = h.Entries(h.ReqQueue())[0].text;
  h.Start();
  ASSERT_TRUE(h.WaitForResults(1, 60000));

  const PostedResult r = h.Results()[0];
  EXPECT_EQ(r.Field(1), "42");
  EXPECT_EQ(r.Field(2), "True");  // posted before the slot is freed
  EXPECT_EQ(r.Field(8), "-4");
  EXPECT_EQ(r.Field(9), "-1");
  EXPECT_EQ(r.Field(7), std::to_string(PageBody("/p/one").size()));
  EXPECT_EQ(r.Field(11), "200");
  EXPECT_EQ(r.Field(12), "text/html");
  EXPECT_NE(r.Field(13).find("HTTP/1.1 200 OK"), std::string::npos);
  EXPECT_EQ(r.Field(14), h.OutFile("one"));
  EXPECT_EQ(r.Field(15), server.Url("/p/one"));
  EXPECT_EQ(r.Field(16), "Hoard4711");
  EXPECT_EQ(r.Field(22), "");
  // The nested options and follow-up records come back character for character.
  EXPECT_EQ(r.Field(20), CHUNK_Get(20, request_text));
  EXPECT_EQ(r.Field(21), CHUNK_Get(21, request_text));
  EXPECT_EQ(h.prefix().ReadFile(h.OutFile("one")), PageBody("/p/one"));
  // The request is retired: erased and no longer a restart point.
  // The result is posted before its request is erased and the restart point
  // written, so both are waited for.
  auto restart_point = [&] {
    return CHUNK_Get(kDCReqChannel, INI_GetV("Main", "NextNoToStart", h.ReqQueue(), INI_MissingMode::kEmpty));
  };
  EXPECT_TRUE(h.WaitFor([&] { return h.PendingRequests() == 0 && restart_point() == std::to_string(n + 1); }, 60000));
  EXPECT_EQ(h.PendingRequests(), 0u);
  EXPECT_EQ(restart_point(), std::to_string(n + 1));
  // Pinged once with the client id and the clock.
  EXPECT_EQ(CHUNK_Get(1, INI_GetV("Main", "PingClient", DC_State().rslt_queue, INI_MissingMode::kEmpty)), "Hoard4711");
}

TEST(PageGrabber, RunsSixteenFetchesAtOnce) {
  HttpServer server(Site);
  FetcherHarness h;
  for (int i = 0; i < 20; ++i) h.Request(i + 1, server.Url("/slow/" + std::to_string(i)), h.OutFile("s" + std::to_string(i)));
  h.Start();
  ASSERT_TRUE(h.WaitFor([&] { return server.Active() >= 16; }, 60000));
  // No seventeenth connection while sixteen are held.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(server.Active(), 16);
  server.Release();
  ASSERT_TRUE(h.WaitForResults(20, 60000));
  EXPECT_EQ(server.MaxActive(), 16);
  std::set<std::string> ids;
  for (const auto& r : h.Results()) {
    ids.insert(r.Field(1));
    EXPECT_EQ(r.Field(8), "-4");
  }
  EXPECT_EQ(ids.size(), 20u);
}

TEST(PageGrabber, PostsEachOutcomeWithItsCode) {
  HttpServer server(Site);
  FetcherHarness h;
  // Downloads of type application are off, so a PDF is refused.
  INI_PutV("Media Types Dflt", "download", IniValue("True"), h.ReqQueue(), 0);
  INI_PutV("Media Types Dflt", "CDSTypes", IniValue("application"), h.ReqQueue(), 0);
  INI_PutV("application", "download", IniValue("False"), h.ReqQueue(), 0);
  struct Case {
    std::string path;
    std::string out;
    std::string event, code, status, final_url;
  };
  const std::vector<Case> cases = {
      {"/missing", h.OutFile("m"), "-4", "-1", "404", ""},
      {"/hop/5", h.OutFile("h"), "-4", "-1", "200", server.Url("/hop/0")},
      {"/loop", h.OutFile("l"), "1", "4", "301", ""},
      {"/secure", h.OutFile("x"), "1", "12", "302", ""},
      {"/pdf", h.OutFile("pdf"), "1", "20", "200", ""},
      {"/p/bad", "C:\\Velto Data\\pages\\..\\param\\Hoardix.ini.###", "1", "7", "0", ""},
      {"/p/rel", "pages\\rel.###", "1", "7", "0", ""},
      {"/p/noext", "C:\\Velto Data\\pages\\noext.htm", "1", "7", "0", ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    h.Request(static_cast<std::int32_t>(i + 1), server.Url(cases[i].path), cases[i].out);
  }
  h.Start();
  ASSERT_TRUE(h.WaitForResults(cases.size(), 60000));
  std::map<std::string, PostedResult> by_id;
  for (const auto& r : h.Results()) by_id[r.Field(1)] = r;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    const PostedResult& r = by_id[std::to_string(i + 1)];
    EXPECT_EQ(r.Field(8), cases[i].event);
    EXPECT_EQ(r.Field(9), cases[i].code);
    EXPECT_EQ(r.Field(11), cases[i].status);
    if (!cases[i].final_url.empty()) {
      EXPECT_EQ(r.Field(15), cases[i].final_url);
      EXPECT_EQ(r.Field(22), server.Url(cases[i].path));
    }
  }
  // Each failure is logged with its reason, so codes shared by several
  // causes can be told apart.
  const std::string log = h.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG");
  for (const std::string& reason : {"failed with code 4 (Invalid Link. Address is invalid): more than 10 redirects",
                                    "failed with code 12", "redirect to a scheme other than http",
                                    "failed with code 20", "media type not downloaded",
                                    "failed with code 7", "output file refused"}) {
    EXPECT_NE(log.find(reason), std::string::npos) << reason;
  }
  EXPECT_EQ(server.Count("/loop"), 11);  // the request and ten redirects
  EXPECT_EQ(server.Count("/p/bad"), 0);
  EXPECT_EQ(h.prefix().ReadFile(h.OutFile("h")), "arrived");
  EXPECT_TRUE(h.prefix().Exists("C:\\Velto Data\\param\\Hoardix.ini"));
}

// A download is written inside the cache folders only: an absolute name
// elsewhere and a host folder that is a link out of the pages folder are
// both refused with code 7 and their reason, and nothing lands outside.
TEST(PageGrabber, WritesNothingOutsideTheCacheFolders) {
  HttpServer server(Site);
  FetcherHarness h;
  h.prefix().MakeDir("C:\\Outside");
  const std::string outside = h.prefix().drive_c() + "/Outside";
  std::filesystem::create_symlink(outside, h.prefix().drive_c() + "/Velto Data/pages/linked.host");
  auto listing = [&](const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  };
  const std::set<std::string> outside_before = listing(outside);
  const std::set<std::string> root_before = listing(h.prefix().drive_c());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/p/escape", "C:\\escape.htm.###"},
      {"/p/linked", "C:\\Velto Data\\pages\\linked.host\\page.htm.###"},
      {"/p/other", "C:\\Outside\\other.htm.###"},
      {"/p/inside", h.OutFile("inside")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    h.Request(static_cast<std::int32_t>(i + 1), server.Url(cases[i].first), cases[i].second);
  }
  h.Start();
  ASSERT_TRUE(h.WaitForResults(cases.size(), 60000));
  std::map<std::string, PostedResult> by_id;
  for (const auto& r : h.Results()) by_id[r.Field(1)] = r;
  for (std::size_t i = 0; i + 1 < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].second);
    EXPECT_EQ(by_id[std::to_string(i + 1)].Field(8), "1");
    EXPECT_EQ(by_id[std::to_string(i + 1)].Field(9), "7");
    EXPECT_EQ(server.Count(cases[i].first), 0);
  }
  EXPECT_EQ(by_id[std::to_string(cases.size())].Field(8), "-4");
  EXPECT_EQ(h.prefix().ReadFile(h.OutFile("inside")), PageBody("/p/inside"));
  EXPECT_EQ(listing(outside), outside_before);
  EXPECT_EQ(listing(h.prefix().drive_c()), root_before);
  const std::string log = h.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG");
  EXPECT_NE(log.find("output file outside the cache folders"), std::string::npos);
}

TEST(PageGrabber, TimesOutASilentServer) {
  HttpServer server(Site);
  // A limit of a few seconds: short for the test, long enough for the page
  // that answers at once on a loaded machine.
  FetcherHarness h(std::map<std::string, std::string>{{"TimeOutSecs", "3"}});
  h.Request(1, server.Url("/hang"), h.OutFile("hang"));
  h.Request(2, server.Url("/p/after"), h.OutFile("after"));
  h.Start();
  ASSERT_TRUE(h.WaitForResults(2, 60000));
  std::map<std::string, PostedResult> by_id;
  for (const auto& r : h.Results()) by_id[r.Field(1)] = r;
  EXPECT_EQ(by_id["1"].Field(8), "1");
  EXPECT_EQ(by_id["1"].Field(9), "14");
  EXPECT_EQ(by_id["2"].Field(8), "-4");
}

TEST(PageGrabber, UnusableTimeOutSettingFallsBackAndIsLogged) {
  HttpServer server(Site);
  FetcherHarness h(std::map<std::string, std::string>{{"TimeOutSecs", "0"}});
  h.Request(1, server.Url("/lag/a"), h.OutFile("a"));
  h.Start();
  ASSERT_TRUE(h.WaitForResults(1, 60000));
  EXPECT_EQ(h.Results()[0].Field(8), "-4");  // not cancelled at the first poll
  EXPECT_NE(h.prefix().ReadFile("C:\\Velto Data\\VeltErr.LOG").find("TimeOutSecs"), std::string::npos);
}

TEST(PageGrabber, AnswersPingsForwardsOthersAndObeysQuit) {
  FetcherHarness h;
  const std::int32_t pid = h.Start();
  ASSERT_TRUE(h.WaitFor([&] { return h.WindowShown(); }, 60000));
  std::string key;
  Q_SendPing(kQLetterFetcher, kQSideFileSize, h.ReqQueue(), kQSideFileSize, h.ReplyQueue(), false, key);
  std::string fwd_key;
  const std::string loc_queue = h.ParamPath("DC_loclq.ini");
  Q_SendPing(kQLetterLocaliser, kQSideFileSize, h.ReqQueue(), kQSideFileSize, h.ReplyQueue(), false, fwd_key,
             kQSideFileSize, loc_queue);
  ASSERT_TRUE(h.WaitFor([&] { return !h.Entries(h.ReplyQueue(), 1).empty() && !h.Entries(loc_queue, 1).empty(); },
                        60000));
  const PostedResult reply = h.Entries(h.ReplyQueue(), 1)[0];
  EXPECT_EQ(reply.Field(1), "**1");
  EXPECT_EQ(reply.text.substr(4), key);
  const PostedResult forwarded = h.Entries(loc_queue, 1)[0];
  EXPECT_EQ(forwarded.Field(1), "**2");
  EXPECT_EQ(forwarded.Field(2), "L");
  EXPECT_TRUE(platform::IsProcessAlive(pid));

  std::string quit_key;
  Q_SendPing(kQLetterFetcher, kQSideFileSize, h.ReqQueue(), kQSideFileSize, h.ReplyQueue(), true, quit_key);
  ASSERT_TRUE(h.WaitForExit(pid, 60000));
  EXPECT_EQ(platform::ProcessExitCode(pid), 0);
  EXPECT_EQ(h.Entries(h.ReplyQueue(), 1).size(), 2u);  // the quit request was answered first
  EXPECT_FALSE(h.WindowShown());
}

TEST(PageGrabber, CloseRequestEndsInAnOrderlyUnload) {
  FetcherHarness h;
  const std::int32_t pid = h.Start();
  ASSERT_TRUE(h.WaitFor([&] { return h.WindowShown(); }, 60000));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(h.WaitForExit(pid, 60000));
  // 143 would be a death by the signal; the form's own unload ends with 0.
  EXPECT_EQ(platform::ProcessExitCode(pid), 0);
}

TEST(PageGrabber, SecondCopyStartedTogetherEndsAtOnce) {
  FetcherHarness h;
  const std::int32_t a = h.Start();
  const std::int32_t b = h.Start();
  ASSERT_TRUE(h.WaitFor([&] { return h.WindowShown(); }, 60000));
  ASSERT_TRUE(h.WaitFor([&] { return !platform::IsProcessAlive(a) || !platform::IsProcessAlive(b); }, 60000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(platform::IsProcessAlive(a), platform::IsProcessAlive(b));
  EXPECT_TRUE(h.WindowShown());
}

TEST(PageGrabber, DeadClientRequestsAreRetiredUnfetched) {
  HttpServer server(Site);
  FetcherHarness h;
  INI_PutV("Dead", "Hoard4711", IniValue("1"), h.ReqQueue(), 0);
  h.Request(1, server.Url("/p/dead"), h.OutFile("dead"));
  h.Start();
  ASSERT_TRUE(h.WaitFor([&] { return h.PendingRequests() == 0; }, 60000));
  EXPECT_EQ(server.Count("/p/dead"), 0);
  EXPECT_TRUE(h.Results().empty());
  EXPECT_EQ(INI_GetV("Main", "PingClient", DC_State().rslt_queue, INI_MissingMode::kEmpty), "");
}

TEST(PageGrabber, SilentClientCheckHoldsUpNothingElse) {
  HttpServer server(Site);
  FetcherHarness h;
  // Known alive first, then a client that never echoes its ping.
  h.Request(1, server.Url("/p/first"), h.OutFile("first"));
  h.Start();
  ASSERT_TRUE(h.WaitForResults(1, 60000));
  h.Register("Silent1", h.ParamPath("DC_silent.ini"));
  DC_State().client_id = "Silent1";
  h.Request(2, server.Url("/p/silent"), h.OutFile("silent"));
  DC_State().client_id = "Hoard4711";  // only this client echoes
  ASSERT_TRUE(h.WaitFor([&] { return CHUNK_Get(1, INI_GetV("Main", "PingClient", DC_State().rslt_queue, INI_MissingMode::kEmpty)) == "Silent1"; },
                        60000));
  // While that check runs, later requests are fetched and pings answered.
  // The fetcher gives the silent client 78 s from its ping on; the waits
  // below stay well inside that however slow the machine is, and end as soon
  // as the results are there.
  h.Request(3, server.Url("/p/third"), h.OutFile("third"));
  std::string key;
  Q_SendPing(kQLetterFetcher, kQSideFileSize, h.ReqQueue(), kQSideFileSize, h.ReplyQueue(), false, key);
  ASSERT_TRUE(h.WaitFor([&] { return h.Results().size() == 2 && !h.Entries(h.ReplyQueue(), 1).empty(); }, 60000));
  EXPECT_EQ(h.Results()[1].Field(1), "3");
  EXPECT_EQ(server.Count("/p/silent"), 0);
  // The silent client's request stays unfinished and is the restart point.
  // A result is posted before its request is erased and the restart point
  // written, so the third request's erasure is waited for, not assumed.
  auto restart_point = [&] {
    return CHUNK_Get(kDCReqChannel, INI_GetV("Main", "NextNoToStart", h.ReqQueue(), INI_MissingMode::kEmpty));
  };
  EXPECT_TRUE(h.WaitFor([&] { return h.PendingRequests() == 1u && restart_point() == "2"; }, 60000));
  EXPECT_EQ(h.PendingRequests(), 1u);
  EXPECT_EQ(restart_point(), "2");
}

TEST(PageGrabber, BasicCredentialsStayWithTheirOrigin) {
  std::mutex mu;
  std::map<std::string, std::string> seen;  // "<port><path>" -> Authorization header line
  auto record = [&](const HttpServer::Request& req, std::uint16_t port) {
    std::lock_guard<std::mutex> lock(mu);
    const std::size_t at = req.header.find("Authorization:");
    seen[std::to_string(port) + req.path] =
        at == std::string::npos ? "" : req.header.substr(at, req.header.find('\r', at) - at);
  };
  HttpServer other([&](const HttpServer::Request& req, HttpServer& self) {
    record(req, self.port());
    return Site(req, self);
  });
  HttpServer server([&](const HttpServer::Request& req, HttpServer& self) {
    record(req, self.port());
    Reply r;
    if (req.path == "/to-same" || req.path == "/to-other") {
      r.status = 302;
      r.reason = "Found";
      r.headers.push_back({"Location", req.path == "/to-same" ? "/p/same" : other.Url("/p/other")});
      return r;
    }
    return Site(req, self);
  });
  FetcherHarness h;
  std::string id;
  DC_QueueURLReq(1, h.OutFile("same"), server.Url("/to-same"), {}, false, true, "user", "secret", false,
                 kDCReqChannel, id);
  DC_QueueURLReq(2, h.OutFile("other"), server.Url("/to-other"), {}, false, true, "user", "secret", false,
                 kDCReqChannel, id);
  h.Start();
  ASSERT_TRUE(h.WaitForResults(2, 60000));
  const std::string expected = "Authorization: Basic " + std::string("dXNlcjpzZWNyZXQ=");
  const std::string a = std::to_string(server.port()), b = std::to_string(other.port());
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_EQ(seen[a + "/to-same"], expected);
  EXPECT_EQ(seen[a + "/p/same"], expected);
  EXPECT_EQ(seen[a + "/to-other"], expected);
  EXPECT_EQ(seen[b + "/p/other"], "");
  // The long parts leave with their entry.
  ASSERT_TRUE(h.WaitFor([&] { return h.PendingRequests() == 0; }, 60000));
  const std::string side = h.prefix().ReadFile("C:\\Velto Data\\param\\DC_ReqURL2.0.ini");
  EXPECT_EQ(side.find("secret"), std::string::npos) << side;
}

TEST(PageGrabber, KilledWhileFetchingFetchesEveryRequestAfterRestart) {
  HttpServer server(Site);
  FetcherHarness h;
  constexpr int kRequests = 48;
  for (int i = 0; i < kRequests; ++i) {
    h.Request(i + 1, server.Url("/lag/" + std::to_string(i)), h.OutFile("k" + std::to_string(i)));
  }
  const std::int32_t first = h.Start();
  ASSERT_TRUE(h.WaitForResults(8, 60000));
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  ASSERT_TRUE(h.WaitForExit(first, 60000));
  const std::size_t before = h.Results().size();
  ASSERT_LT(before, static_cast<std::size_t>(kRequests));

  h.Start();
  auto ids_posted = [&] {
    std::set<std::string> ids;
    for (const auto& r : h.Results()) ids.insert(r.Field(1));
    return ids.size();
  };
  ASSERT_TRUE(h.WaitFor([&] { return ids_posted() == static_cast<std::size_t>(kRequests); }, 60000));
  // Nothing is left for a further restart to fetch: an entry still in the
  // file (killed between marking it finished and erasing it) lies behind
  // the restart point.
  auto restart = [&] {
    return std::stoi("0" + CHUNK_Get(kDCReqChannel, INI_GetV("Main", "NextNoToStart", h.ReqQueue(), INI_MissingMode::kEmpty)));
  };
  ASSERT_TRUE(h.WaitFor([&] { return restart() == kRequests + 1; }, 60000));
  for (const auto& e : h.Entries(h.ReqQueue())) EXPECT_LT(e.entry, restart());
  std::map<std::string, std::vector<PostedResult>> by_id;
  for (const auto& r : h.Results()) by_id[r.Field(1)].push_back(r);
  ASSERT_EQ(by_id.size(), static_cast<std::size_t>(kRequests));
  for (const auto& [id, results] : by_id) {
    SCOPED_TRACE(id);
    // A request posted just before the kill but not yet erased may come
    // twice; both posts then carry the same outcome.
    EXPECT_LE(results.size(), 2u);
    for (const auto& r : results) {
      EXPECT_EQ(r.Field(8), "-4");
      EXPECT_EQ(r.Field(11), "200");
      EXPECT_EQ(r.Field(7), results[0].Field(7));
    }
    const int i = std::stoi(id) - 1;
    EXPECT_EQ(h.prefix().ReadFile(h.OutFile("k" + std::to_string(i))), PageBody("/lag/" + std::to_string(i)));
  }
}

}  // namespace
}  // namespace velto::testing
