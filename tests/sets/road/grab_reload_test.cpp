// A grab in one run of the program, its set loaded again by the next run:
// the first run grabs the links of a saved page through the queued-action
// runner while no page fetcher runs, so every fetch is still queued when it
// ends. The next run on the same data folder rebuilds the set from its
// request files (same items, colours, page keys and records), declares the
// first run's requests dead and queues each page once. Then the real page
// fetcher and localiser deliver the pages: items move Blue -> Amber (an image
// still outstanding, also inside a frame) -> Green, and forged results the
// localiser's queue carries are refused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "channel/fetcherr.h"
#include "channel/lcl_state.h"
#include "channel/queue.h"
#include "common/core/err.h"
#include "common/ini/ini.h"
#include "pages/uau_table.h"
#include "sets/window/run_msg.h"
#include "sets/store/set_delete.h"
#include "sets/window/set_win_view.h"
#include "tests/sets/road/set_road_fixture.h"
#include "tests/support/queue_waiting.h"

namespace velto::testing {
namespace {

// The colour lists of a window, by colour.
using Lists = std::map<std::int16_t, std::vector<std::string>>;
Lists ListsOf(BlocksSetfrm& w) {
  Lists out;
  for (std::int16_t c : kColours) out[c] = w.ColourList(c)->Items();
  return out;
}

// The page record without its fetch request id (field 6), which names the
// queue entry of the run that queued it.
std::string RecordBesidesFetchId(std::int32_t page) {
  std::string rec = UAU_Table().UAUPageRec(page);
  std::size_t at = 0;
  for (int i = 1; i < kUauFldFetchId && at != std::string::npos; ++i) at = rec.find('|', at) + 1;
  const std::size_t end = rec.find('|', at);
  return rec.substr(0, at) + rec.substr(end);
}

// The channel-2 requests of DC_ReqURL.ini still in the queue, as records.
std::vector<DCReqRec> QueuedRequests() {
  std::vector<DCReqRec> out;
  std::vector<std::int32_t> next(4, 1);
  QueueEntry end;
  QueueReadOptions only2;
  only2.chan_filter = "2";
  only2.handle_ctl = false;
  for (const QueueEntry& e : Q_ReadMany(DC_State().req_queue, next, kQSideFileSize, 1000, end, only2)) {
    out.push_back(DC_TextToRec(e.text));
  }
  return out;
}

class GrabReloadTest : public SetRoadTest {
 protected:
  // The end of a run as the user quits it; the prefix stays for the next.
  void EndRun() {
    EndStartedVelto();
    ::setenv("VELTO_PREFIX", prefix_.root().c_str(), 1);
  }
};

TEST_F(GrabReloadTest, AGrabbedSetComesBackInTheNextRunAndItsPagesArriveOnce) {
  // The site: a plain page, a page with an image and a frameset whose frame
  // holds an image. Pages answer once the test releases them, images once
  // it opens them.
  std::atomic<bool> images{false};
  HttpServer server([&images](const HttpServer::Request& req, HttpServer& s) {
    HttpServer::Reply r;
    const std::string& p = req.path;
    if (p.starts_with("/img")) {
      while (!images && !s.Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      r.headers.push_back({"Content-Type", "image/png"});
      r.body = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x');
      return r;
    }
    s.WaitForRelease();
    r.headers.push_back({"Content-Type", "text/html"});
    if (p == "/fs.htm") {
      r.body = "<html><frameset cols='50%,50%'><frame src='/fr.htm'><frame src='/plain.htm'></frameset></html>";
    } else if (p == "/fr.htm" || p == "/pic.htm") {
      r.body = "<html><body>" + p + "<img src='/img" + p.substr(1, p.size() - 5) + ".png'></body></html>";
    } else {
      r.body = "<html><body>" + p + "</body></html>";
    }
    return r;
  });
  // The set window "1" is open and loads at every start.
  prefix_.WriteFile(std::string(kParamDir) + "HoardSets.ini", "[Main]\r\nMaxSetNo=1\r\nSetsLdd=1\r\n[1]\r\n");

  // 1. The first run has no page fetcher or localiser to start: every fetch
  //    it queues stays in the queue.
  std::filesystem::remove(prefix_.drive_c() + "/Program Files/Velto/velto-pagegrabber");
  std::filesystem::remove(prefix_.drive_c() + "/Program Files/Velto/velto-backgroundlocalise");
  INI_PutV("Main", "StartupSelSets", "False", std::string(kParamDir) + "Hoardix.ini", kIniWriteDefault);
  platform::ProfileClearCache();
  START_Main("");
  const std::string first_client = DC_State().client_id;
  ASSERT_FALSE(first_client.empty());
  auto wins = SET_LoadedWins();
  ASSERT_EQ(wins.size(), 1u);
  ASSERT_EQ(wins[0]->dSetSecName, "1");
  INI_PutV("Main", "ES", "False", MainIni());
  INI_PutV("Main", "EL", "False", MainIni());
  ScopedRunMessages run_messages([](const std::string&) {});
  // "Show Images": the request asks for images, so items wait for them.
  wins[0]->View().SetMenuChecked("fMnu_EM", true);

  // 2. The saved page of the browser's page, queued for the grab as the
  //    key-request server queues it; writing the counter runs the queue.
  const std::string capture = LCL_State().gPAFN_DirPages + "~saved\\grab.htm";
  prefix_.WriteFile(capture, "<!--ORL\r\nlocationurl=" + server.Url("/links.htm") +
                                 "\r\nORL-->\r\n<html><body><a href='/plain.htm'>Plain</a> "
                                 "<a href='/pic.htm'>Pic</a> <a href='/fs.htm'>Frames</a> "
                                 "<a href='/pic.htm'>Pic again</a></body></html>");
  const std::string detl = START_Paths().detl;
  INI_PutV("PB1", "PList", capture, detl, kIniWriteDefault);
  INI_PutV("Main", "SecListHoard", "{EZ|PB1}", detl, kIniWriteDefault);
  INI_PutV("Main", "SecListHoardMaxSecNo_", 1, detl, kIniWriteDefault);
  BlocksSetfrm& first = *SET_LoadedWins()[0];
  ASSERT_EQ(first.pUbndLst(kColBlue), 3) << ::testing::PrintToString(errors_) << prefix_.ReadFile(ERR_State().gPAFN_Errorlog);
  EXPECT_EQ(Listed(first, kColBlue), (Paths{"Plain", "Pic again", "Frames"}));
  // What the run holds of the set's pages.
  const Lists lists = ListsOf(first);
  std::map<std::string, std::string> records;  // key -> record but its fetch id
  std::set<std::string> pending;
  for (std::int32_t p = 1; p <= UAU_Count(); ++p) {
    records[UAU_Table().UAUKeyList(p)] = RecordBesidesFetchId(p);
    if (UAU_IsPending(p)) pending.insert(UAU_Table().UAUKeyList(p));
  }
  std::map<std::string, int> queued;
  for (const DCReqRec& r : QueuedRequests()) {
    EXPECT_EQ(r.ClientID, first_client);
    ++queued[r.URL];
  }
  const std::map<std::string, int> once = {
      {server.Url("/plain.htm"), 1}, {server.Url("/pic.htm"), 1}, {server.Url("/fs.htm"), 1}};
  EXPECT_EQ(queued, once);
  EXPECT_EQ(pending.size(), 3u);
  EndRun();

  // 3. The next run, with both background programs, on the same data folder.
  FreshRun();
  InstallPrograms(VELTO_PAGEGRABBER_EXE, VELTO_LOCALISER_EXE);
  PAFN_State().reset();
  START_Paths().reset();
  START_Main("");
  ASSERT_NE(DC_State().client_id, first_client);
  ASSERT_NE(platform::FindWindow("", kFetcherCaption), 0);
  ASSERT_NE(platform::FindWindow("", kLocaliserCaption), 0);
  wins = SET_LoadedWins();
  ASSERT_EQ(wins.size(), 1u);
  BlocksSetfrm& w = *wins[0];
  // Same items in the same colours, same keys and records, same pending
  // pages.
  EXPECT_EQ(ListsOf(w), lists);
  std::map<std::string, std::string> again;
  std::set<std::string> pending_again;
  for (std::int32_t p = 1; p <= UAU_Count(); ++p) {
    again[UAU_Table().UAUKeyList(p)] = RecordBesidesFetchId(p);
    if (UAU_IsPending(p)) pending_again.insert(UAU_Table().UAUKeyList(p));
  }
  EXPECT_EQ(again, records);
  EXPECT_EQ(pending_again, pending);
  // Each page is queued once by this run; the first run's requests are dead
  // and are never fetched (the pages are still held).
  queued.clear();
  for (const DCReqRec& r : QueuedRequests()) {
    if (r.ClientID == DC_State().client_id) ++queued[r.URL];
  }
  EXPECT_EQ(queued, once);
  EXPECT_EQ(INI_GetV("Dead", first_client, DC_State().req_queue, INI_MissingMode::kEmpty), "True");
  // The first run was declared dead before the fetcher started, so the
  // fetcher never asks it to answer (a ping that holds every request back
  // until it runs out).
  platform::ProfileClearCache();
  EXPECT_FALSE(INI_GetV("Main", "PingClient", DC_State().rslt_queue, INI_MissingMode::kEmpty).starts_with(first_client));

  // 4. The pages arrive, the images are still held: the plain page goes
  //    Green; the page with an image and the frameset wait in Amber.
  server.Release();
  ASSERT_TRUE(platform::RunNestedUntil(
      [&] { return Listed(w, kColGreen) == Paths{"Plain"} && Listed(w, kColAmber) == Paths{"Pic again", "Frames"}; },
      kRoadWaitMs))
      << ::testing::PrintToString(ListsOf(w)) << ::testing::PrintToString(errors_)
      << prefix_.ReadFile(DC_State().req_queue);
  // The frame's image reaches the frameset's item through the frame.
  const std::int32_t frameset = UAU_FindKeyInTable("", server.Url("/fs.htm"));
  ASSERT_GT(frameset, 0);
  ASSERT_TRUE(platform::RunNestedUntil(
      [&] { return UAU_FindKeyInTable("", server.Url("/imgfr.png")) > 0; }, kRoadWaitMs));
  for (const char* part : {"/fr.htm", "/imgfr.png"}) {
    L_ListL listed;
    UAU_ListedParents(UAU_FindKeyInTable("", server.Url(part)), listed, false);
    ASSERT_EQ(listed.Ubound(), 1) << part;
    EXPECT_EQ(listed(1), frameset) << part;
  }

  // 5. The images arrive: every item is Green, every page was fetched once.
  images = true;
  ASSERT_TRUE(platform::RunNestedUntil(
      [&] { return Listed(w, kColBlue).empty() && Listed(w, kColAmber).empty(); }, kRoadWaitMs))
      << ::testing::PrintToString(ListsOf(w)) << ::testing::PrintToString(errors_);
  EXPECT_EQ(Listed(w, kColGreen), (Paths{"Plain", "Pic again", "Frames"}));
  for (const char* p : {"/plain.htm", "/pic.htm", "/fs.htm", "/fr.htm", "/imgpic.png", "/imgfr.png"}) {
    EXPECT_EQ(server.Count(p), 1) << p;
  }
  EXPECT_TRUE(platform::RunNestedUntil(
      [&] {
        return QueueEntriesWaiting(DC_State().req_queue, kDCReqChannel) == 0 &&
               QueueEntriesWaiting(DC_Sup().locl2velto, 2) == 0;
      },
      kRoadWaitMs));

  // 6. Results in the localiser's queue for no page of the table, or
  //    without a URL, are refused: nothing moves, the entries are finished.
  const Lists done = ListsOf(w);
  const std::vector<std::string> keys = UAU_Table().UAUKeyList.Items();
  DCReqRec stray;
  stray.ReqId = 99999;
  stray.URL = server.Url("/plain.htm");
  stray.OutFile = LCL_State().gPAFN_DirPages + "stray.htm";
  stray.LastEvent = kDCEventComplete;
  stray.ClientID = DC_State().client_id;
  stray.Opts.CacheFolder = "gPAFN_DirPages";
  stray.State.FollowUp = kDCFollowLocalised | kDCFollowFinished;
  DCReqRec no_url = stray;
  no_url.ReqId = frameset;
  no_url.URL = "";
  for (const DCReqRec& r : {stray, no_url}) Q_Append(DC_Sup().locl2velto, DC_RecToText(r), 2, kQSideFileSize);
  EXPECT_TRUE(platform::RunNestedUntil([&] { return QueueEntriesWaiting(DC_Sup().locl2velto, 2) == 0; },
                                       kRoadWaitMs));
  EXPECT_EQ(ListsOf(w), done);
  EXPECT_EQ(UAU_Table().UAUKeyList.Items(), keys);
  const std::string log = prefix_.ReadFile(ERR_State().gPAFN_Errorlog);
  EXPECT_NE(log.find("result for page 99999"), std::string::npos) << log;
  EXPECT_NE(log.find("result for page " + std::to_string(frameset) + " () refused"), std::string::npos) << log;
}

}  // namespace
}  // namespace velto::testing
