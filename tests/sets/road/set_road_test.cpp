// Set windows on the whole result road: the main program starts the
// real page fetcher and localiser, the windows' links are fetched from a
// loopback server, and the results come back through the scheduler's result
// taking (-41). Between its ticks the tests delete, move and de-duplicate
// items whose pages are still being fetched, or close a set (the server
// holds the pages until the test has acted). A list dialog holds the results
// while it is open: the user deletes and refreshes items meanwhile, and every
// result is taken once it closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/startup.h"
#include "channel/fetcherr.h"
#include "common/core/llist.h"
#include "common/ini/ini.h"
#include "dialogs/msgbxform.h"
#include "testing/test_user.h"
#include "runtime/paths.h"
#include "pages/lst_items.h"
#include "pages/uau_table.h"
#include "sets/lists/lst_listdlg.h"
#include "tests/dialogs/dialog_buttons.h"
#include "fetcher/wwwgetsub.h"
#include "pages/sets_settings.h"
#include "pages/uau_results.h"
#include "sets/window/blockssetfrm.h"
#include "sets/startup/set_close.h"
#include "sets/store/set_delete.h"
#include "sets/state/set_state.h"
#include "tests/app/app_fixture.h"
#include "tests/integration/http_server.h"
#include "tests/sets/road/set_road_fixture.h"
#include "tests/support/queue_waiting.h"

namespace velto::testing {
namespace {

HttpServer::Reply Site(const HttpServer::Request& req, HttpServer& server) {
  HttpServer::Reply r;
  const std::string& p = req.path;
  if (p.starts_with("/img")) {
    r.headers.push_back({"Content-Type", "image/png"});
    r.body = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x');
    return r;
  }
  // The held pages answer once the test has made its edits.
  if (p.starts_with("/held")) server.WaitForRelease();
  r.headers.push_back({"Content-Type", "text/html"});
  r.body = "<html><body>" + p;
  // Even pages have an image, so their items wait in Amber for it.
  if (p.back() % 2 == 0) r.body += "<img src=\"/img" + p.substr(1) + ".png\">";
  r.body += "</body></html>";
  return r;
}

TEST_F(SetRoadTest, ThreeWindowsTakeEachResultOnceWhileTheTestEditsTheirLists) {
  HttpServer server(Site);
  START_Main("");
  ASSERT_NE(platform::FindWindow("", kFetcherCaption), 0);
  ASSERT_NE(platform::FindWindow("", kLocaliserCaption), 0);
  // Each finished result offered to the windows, by page.
  std::map<std::int32_t, int> offers;
  auto offer = UAU_ResultHooks().RecdOrFailed;
  ASSERT_TRUE(offer);
  UAU_ResultHooks().RecdOrFailed = [&](const DCReqRec& rec, std::int32_t page, bool complete,
                                       const std::string& entries, const L_ListL& listed) {
    if (complete) ++offers[page];
    offer(rec, page, complete, entries, listed);
  };

  BlocksSetfrm& one = Window("S1", server, {"/p1", "/p2", "/p3", "/held1", "/held2"});
  BlocksSetfrm& two = Window("S2", server, {"/p2", "/p3", "/p4", "/held1", "/held3"});
  BlocksSetfrm& three = Window("S3", server, {"/p1", "/p4", "/held2", "/held3", "/held3"});
  for (auto& w : wins_) EXPECT_EQ(w->pUbndLst(kColBlue) + w->pUbndLst(kColAmber), 5) << w->dSetSecName;

  // 1. The pages the server answers at once arrive, item by item.
  ASSERT_TRUE(platform::RunNestedUntil(
      [&] {
        for (const char* p : {"/p1", "/p2", "/p3", "/p4"}) {
          if (Waiting(p)) return false;
        }
        return true;
      },
      kRoadWaitMs))
      << ::testing::PrintToString(errors_);
  // 2. Between two ticks, while the held pages are still fetched: a delete,
  //    a move and a de-duplication.
  const std::int32_t held1 = Position(one, kColBlue, "/held1");
  ASSERT_GT(held1, 0);
  LST_DeleteItems(std::to_string(held1), *one.ColourList(kColBlue));
  const std::int32_t held3 = Position(two, kColBlue, "/held3");
  ASSERT_GT(held3, 0);
  two.pMoveListItem(held3, kColBlue, kColPurple);
  std::int32_t removed = 0;
  three.pDeleteFromMultiLists_DupeItems("0", &removed, "", false);
  EXPECT_EQ(removed, 1);
  for (auto& w : wins_) w->pSetCnt(kColBlue, kColPurple);
  server.Release();
  // 3. The rest arrives.
  ASSERT_TRUE(platform::RunNestedUntil([&] { return !Waiting(""); }, kRoadWaitMs))
      << ::testing::PrintToString(errors_);
  // 4. Every result of a listed page went to its windows once; every
  //    item is in the colour its last result gives, the deleted one stays
  //    deleted and the moved one stays where the test put it.
  for (const auto& [page, n] : offers) EXPECT_EQ(n, 1) << "page " << page;
  EXPECT_GE(offers.size(), 7U);
  EXPECT_EQ(Listed(one, kColGreen), (Paths{"/p1", "/p2", "/p3", "/held2"}));
  EXPECT_EQ(Listed(two, kColGreen), (Paths{"/p2", "/p3", "/p4", "/held1"}));
  EXPECT_EQ(Listed(two, kColPurple), (Paths{"/held3"}));
  EXPECT_EQ(Listed(three, kColGreen), (Paths{"/p1", "/p4", "/held2", "/held3"}));
  for (auto& w : wins_) {
    SCOPED_TRACE(w->dSetSecName);
    EXPECT_TRUE(Listed(*w, kColRed).empty());
    if (w.get() != &two) EXPECT_TRUE(Listed(*w, kColPurple).empty());
    // The counters show the lists.
    w->pSetCnt(kColBlue, kColRed, kColAmber, kColGreen, kColPurple);
    for (std::int16_t c : kColours) {
      std::string caption = w->fCnt(c).Caption();
      if (!caption.empty() && caption.back() == '*') caption.pop_back();
      EXPECT_EQ(caption, std::to_string(w->ColourList(c)->Ubound())) << "colour " << c;
    }
  }
  // 5. No request is left in either queue.
  EXPECT_TRUE(platform::RunNestedUntil(
      [&] {
        return QueueEntriesWaiting(DC_State().req_queue, kDCReqChannel) == 0 &&
               QueueEntriesWaiting(DC_Sup().locl2velto, 2) == 0;
      },
      kRoadWaitMs));
  // Nothing on the road reports an error. (The browser host may report its
  // own start on a machine without a browser display: the start page is not
  // what this test looks at.)
  std::vector<std::string> ours;
  for (const std::string& e : errors_) {
    if (!e.ends_with("@BrowserHost")) ours.push_back(e);
  }
  EXPECT_TRUE(ours.empty()) << ::testing::PrintToString(errors_);
}

// Pages held by the server until the test releases them.
HttpServer::Reply Held(const HttpServer::Request& req, HttpServer& server) {
  HttpServer::Reply r;
  if (req.path.starts_with("/held")) server.WaitForRelease();
  r.headers.push_back({"Content-Type", "text/html"});
  r.body = "<html><body>" + req.path + "</body></html>";
  return r;
}

// Two sets loaded at start-up share a page; the first waits for more pages
// than the fetcher has slots. Closing it while the fetcher holds its slots
// erases its untaken requests from the queue but the shared page's; the
// results of the requests already taken still arrive and reach only the
// other set's window.
TEST_F(SetRoadTest, ClosingASetWithdrawsItsUntakenFetchesAndLeavesItsTakenResultsToTheOtherSet) {
  HttpServer server(Held);
  std::vector<std::string> first;
  for (int i = 1; i <= 20; ++i) first.push_back("/held/c" + std::to_string(i));
  first.push_back("/held/shared");
  const std::vector<std::string> second = {"/held/shared", "/held/o1"};
  const std::string f1 = ReqFile("S1", server, first);
  const std::string f2 = ReqFile("S2", server, second);
  prefix_.WriteFile(std::string(kParamDir) + "HoardSets.ini",
                    "[Main]\r\nMaxSetNo=2\r\nSetsLdd=1|2\r\n[1]\r\nSrcPAFNs4Hoardix=" + f1 +
                        "\r\n[2]\r\nSrcPAFNs4Hoardix=" + f2 + "\r\n");
  INI_PutV("Main", "StartupSelSets", "False", std::string(kParamDir) + "Hoardix.ini", kIniWriteDefault);
  platform::ProfileClearCache();
  std::int32_t completes = 0;
  START_Main("");
  auto offer = UAU_ResultHooks().RecdOrFailed;
  ASSERT_TRUE(offer);
  UAU_ResultHooks().RecdOrFailed = [&](const DCReqRec& rec, std::int32_t page, bool complete,
                                       const std::string& entries, const L_ListL& listed) {
    if (complete) ++completes;
    offer(rec, page, complete, entries, listed);
  };
  auto loaded = SET_LoadedWins();
  ASSERT_EQ(loaded.size(), 2u);
  BlocksSetfrm* one = nullptr;
  BlocksSetfrm* two = nullptr;
  for (auto& w : loaded) (w->dSetSecName == "1" ? one : two) = w;
  ASSERT_TRUE(one && two);
  ASSERT_EQ(one->pUbndLst(kColBlue), 21);
  ASSERT_EQ(two->pUbndLst(kColBlue), 2);

  // 1. The fetcher fills every slot with a held page; the rest waits in the queue.
  const std::string queue = DC_State().req_queue;
  ASSERT_TRUE(platform::RunNestedUntil([&] { return server.Active() == kWGSSlots; }, kRoadWaitMs))
      << server.Active() << " " << ::testing::PrintToString(errors_);
  std::set<std::string> taken;
  for (const auto& p : first) {
    if (server.Count(p) > 0) taken.insert(p);
  }
  if (server.Count("/held/o1") > 0) taken.insert("/held/o1");
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(kWGSSlots));
  // A request stays in the queue until its fetch ends.
  EXPECT_EQ(QueueEntriesWaiting(queue, kDCReqChannel), 22u);

  // 2. Closing the first set: only the second set's pages stay queued.
  SET_Close("1");
  one = nullptr;
  EXPECT_EQ(SET_LoadedWins(), std::vector<BlocksSetfrm*>{two});
  EXPECT_EQ(INI_GetV("Main", "SetsLdd", SET_SetsIni(), INI_MissingMode::kEmpty), "2");
  EXPECT_EQ(QueueEntriesWaiting(queue, kDCReqChannel), second.size());
  std::size_t kept = 0;
  for (const auto& p : second) kept += taken.count(p) == 0 ? 1 : 0;

  // 3. The held pages answer: the taken ones come back, the withdrawn ones
  //    are never fetched.
  server.Release();
  const std::int32_t expected = static_cast<std::int32_t>(taken.size() + kept);
  ASSERT_TRUE(platform::RunNestedUntil(
      [&] { return completes >= expected && Listed(*two, kColGreen).size() == 2; }, kRoadWaitMs))
      << completes << " " << ::testing::PrintToString(errors_);
  for (const auto& p : first) EXPECT_EQ(server.Count(p), taken.count(p) != 0 || p == "/held/shared" ? 1 : 0) << p;
  EXPECT_EQ(server.Count("/held/o1"), 1);
  // Only the other set's window took them.
  EXPECT_EQ(Listed(*two, kColGreen), (Paths{"/held/shared", "/held/o1"}));
  for (std::int16_t c : {kColBlue, kColRed, kColAmber, kColPurple}) EXPECT_TRUE(Listed(*two, c).empty()) << c;
  EXPECT_EQ(completes, expected);
  std::vector<std::string> ours;
  for (const std::string& e : errors_) {
    if (!e.ends_with("@BrowserHost")) ours.push_back(e);
  }
  EXPECT_TRUE(ours.empty()) << ::testing::PrintToString(errors_);
}

HttpServer::Reply PlainPage(const HttpServer::Request& req, HttpServer&) {
  HttpServer::Reply r;
  r.headers.push_back({"Content-Type", "text/html"});
  r.body = "<html><body>" + req.path + "</body></html>";
  return r;
}

// The dialog on screen: rows first..last selected, then `button` pressed;
// `wait` runs first (the loop turns meanwhile, the dialog still open).
void AnswerDialog(platform::TestUser& user, std::function<void()> wait, std::int32_t first, std::int32_t last,
                  const std::string& button, std::int32_t* rows_OUT = nullptr) {
  user.AnswerWith([=, &user](platform::Form& f) {
    if (wait) wait();
    Msgbxform& d = Dlg(f);
    platform::FlexGrid& g = d.fGrid(d.fGrid.Indexes().back());
    if (rows_OUT != nullptr) *rows_OUT = g.Rows() - 1;
    if (first > 0) {
      g.SetRow(first);
      g.SetRowSel(last);
    }
    user.Click(Button(f, button));
  });
}

TEST_F(SetRoadTest, ResultsWaitWhileAListDialogIsOpenAndAreAllTakenAfterIt) {
  HttpServer server(PlainPage);
  START_Main("");
  INI_PutV("Main", "Intnl - shwopts", true, MainIni());
  std::vector<std::string> paths;
  for (int i = 1; i <= 200; ++i) paths.push_back("/p" + std::to_string(i));
  BlocksSetfrm& w = Window("S1", server, paths);
  ASSERT_EQ(w.pUbndLst(kColBlue), 200);
  platform::TestUser user;
  const std::string& results = DC_Sup().locl2velto;

  // 1. The Blue list's dialog is open while all 200 results queue; nothing
  //    moves under it. The user deletes rows 1-3, then closes it.
  bool all_queued = false, held = false;
  std::int32_t rows = 0;
  AnswerDialog(
      user,
      [&] {
        all_queued = platform::RunNestedUntil([&] { return QueueEntriesWaiting(results, 2) >= 200; }, kRoadWaitMs);
        held = SETW_State().HoldResults && Listed(w, kColBlue).size() == 200;
      },
      1, 3, "D&elete Page from List");
  AnswerDialog(user, {}, 0, 0, "&OK", &rows);
  LST_ListDlg(w, w.dNxtInxBtoShow, *w.ColourList(kColBlue), w.SetLinkArr(), w.SetLinkSrcArr(), kColBlue, true);
  EXPECT_TRUE(all_queued);
  EXPECT_TRUE(held);
  EXPECT_EQ(rows, 197);
  EXPECT_FALSE(SETW_State().HoldResults);
  ASSERT_TRUE(platform::RunNestedUntil([&] { return !Waiting(""); }, kRoadWaitMs))
      << ::testing::PrintToString(errors_);
  Paths green = Listed(w, kColGreen);
  EXPECT_EQ(green.size(), 197u);
  for (const char* gone : {"/p1", "/p2", "/p3"}) EXPECT_EQ(green.count(gone), 0u) << gone;

  // 2. Two Green pages lose their cached files; the user refreshes them in
  //    the Green list's dialog: they go back to Blue, their new results
  //    wait while the dialog is open and are taken after it.
  std::vector<std::string> files;
  for (std::int32_t i = 1; i <= 2; ++i) {
    const std::int32_t page = LST_ItemIndex(CHUNK_Get(1, (*w.ColourList(kColGreen))(i)));
    files.push_back(runtime::ToNative(UAU_GetFld(kUauFldFile, page)));
    std::filesystem::remove(files.back());
  }
  bool refetched = false;
  AnswerDialog(user, {}, 1, 2, "&Refresh Page (Send To Blue)");
  AnswerDialog(
      user,
      [&] {
        refetched = platform::RunNestedUntil([&] { return QueueEntriesWaiting(results, 2) >= 2; }, kRoadWaitMs) &&
                    w.pUbndLst(kColBlue) == 2;
      },
      0, 0, "&OK", &rows);
  LST_ListDlg(w, w.dNxtInxGtoShow, *w.ColourList(kColGreen), w.SetLinkArr(), w.SetLinkSrcArr(), kColGreen, true);
  EXPECT_TRUE(refetched);
  EXPECT_EQ(rows, 195);
  ASSERT_TRUE(platform::RunNestedUntil([&] { return !Waiting(""); }, kRoadWaitMs))
      << ::testing::PrintToString(errors_);
  EXPECT_EQ(Listed(w, kColGreen), green);
  for (const std::string& f : files) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  // 3. Nothing is left in either queue, and nothing reported an error.
  EXPECT_TRUE(platform::RunNestedUntil(
      [&] {
        return QueueEntriesWaiting(DC_State().req_queue, kDCReqChannel) == 0 && QueueEntriesWaiting(results, 2) == 0;
      },
      kRoadWaitMs));
  std::vector<std::string> ours;
  for (const std::string& e : errors_) {
    if (!e.ends_with("@BrowserHost")) ours.push_back(e);
  }
  EXPECT_TRUE(ours.empty()) << ::testing::PrintToString(errors_);
}

}  // namespace
}  // namespace velto::testing
