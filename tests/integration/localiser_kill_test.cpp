// The road under kill -9: 500 pages requested, and the localiser and the
// fetcher killed at random moments and started again each time. Every page
// must come back, localised once, and a result finished twice (the kill fell
// between posting it and finishing its entry) must say the same both times.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <random>

#include "channel/lcl_block.h"
#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"

namespace velto::testing {
namespace {

constexpr int kPages = 500;
constexpr int kKills = 16;
constexpr int kWaitMs = 600000;

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LocaliserKill, EveryPageComesBackLocalisedOnceThroughKillsOfBothPrograms) {
  HttpServer server([](const HttpServer::Request& req, HttpServer&) {
    HttpServer::Reply r;
    r.headers.push_back({"Content-Type", "text/html"});
    r.body = "<html><head><title>" + req.path + "</title></head><body><a href=\"/next" + req.path +
             "\">next</a> " + std::string(2000, 'w') + "</body></html>";
    return r;
  });
  FetcherHarness h;
  // One entry every 20 ms, so the run is short and the kills fall mid-step.
  INI_PutV("Main", "LoclInterval", IniValue("{1|0.02}"), h.ParamPath("Hoardix.ini"), 0);
  std::int32_t fetcher = h.Start();
  std::int32_t localiser = h.StartLocaliser();
  DCReqOpts opts;
  opts.CacheFolder = "gPAFN_DirPages";
  opts.KindList = "HTML";
  for (int i = 1; i <= kPages; ++i) {
    h.Request(i, server.Url("/p" + std::to_string(i) + ".htm"), h.OutFile("p" + std::to_string(i) + ".htm"), opts);
  }

  const std::string result_queue = h.ParamPath("DC_locl2velto.ini");
  std::map<std::int32_t, std::vector<DCReqRec>> by_id;
  auto collect = [&] {
    by_id.clear();
    for (const auto& e : h.Entries(result_queue)) {
      DCReqRec r = DC_TextToRec(e.text);
      if (r.ReqId > 0) by_id[r.ReqId].push_back(r);
    }
    return static_cast<int>(by_id.size());
  };

  std::mt19937 rng(20261214);
  std::uniform_int_distribution<int> pause_ms(150, 900);
  int kills = 0;
  while (kills < kKills && collect() < kPages) {
    h.WaitFor([] { return false; }, pause_ms(rng));
    // Three kills of the localiser for each kill of the fetcher.
    if (kills % 4 == 3) {
      platform::TerminateProcess(fetcher, -1);
      fetcher = h.Start();
    } else {
      platform::TerminateProcess(localiser, -1);
      localiser = h.StartLocaliser();
    }
    ++kills;
  }
  ASSERT_TRUE(h.WaitFor(
      [&] {
        static auto next = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() < next) return false;
        next = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        return collect() == kPages;
      },
      kWaitMs))
      << "pages back: " << by_id.size() << " after " << kills << " kills";
  EXPECT_GE(kills, 1);

  for (const auto& [id, records] : by_id) {
    SCOPED_TRACE(id);
    const DCReqRec& first = records.front();
    EXPECT_EQ(first.LastEvent, kDCEventComplete);
    EXPECT_TRUE(first.State.FollowUp & kDCFollowLocalised);
    for (const DCReqRec& again : records) {
      EXPECT_EQ(again.LastEvent, first.LastEvent);
      EXPECT_EQ(again.ErrCode, first.ErrCode);
      EXPECT_EQ(again.OutFile, first.OutFile);
      EXPECT_EQ(again.State.FollowUp, first.State.FollowUp);
    }
    const std::string page = h.prefix().ReadFile(first.OutFile);
    EXPECT_EQ(Occurrences(page, std::string(kLclBlockStart)), 1);
    std::string lower = page;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Occurrences(lower, "<title>/p" + std::to_string(id) + ".htm"), 1);
  }
  // Every entry of the input queue was finished.
  EXPECT_TRUE(h.WaitFor([&] { return h.Entries(h.ReplyQueue()).empty(); }, kWaitMs));
}

}  // namespace
}  // namespace velto::testing
