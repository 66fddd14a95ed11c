// The page fetcher's own modules: redirect targets, the output-file rule,
// the slot record's text form, the client liveness check and the time-out
// watchdog. Whole-program behaviour is covered in tests/integration.
#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "channel/dc_bounds.h"
#include "channel/lcl_state.h"
#include "channel/dcreq.h"
#include "channel/fetcherr.h"
#include "common/core/host_hooks.h"
#include "channel/queue.h"
#include "common/text/chunk.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "fetcher/dcslots.h"
#include "fetcher/fetch_failure.h"
#include "fetcher/http_client.h"
#include "fetcher/w_inetgetsub.h"
#include "fetcher/wwwgetsub.h"
#include "platform/loop.h"
#include "platform/profile.h"
#include "runtime/change_notices.h"
#include "runtime/clock.h"
#include "runtime/module_state.h"
#include "runtime/resolved_path.h"
#include "runtime/vb_error.h"
#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

TEST(WgsResolveReference, FollowsRfc3986) {
  // The examples of RFC 3986 section 5.4 (base with parameters and query).
  const std::string base = "http://a/b/c/d;p?q";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g/"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q"},
      {"g#s", "http://a/b/c/g"},
      {";x", "http://a/b/c/;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"  /g \r", "http://a/g"},
      {"HTTPS://secure/x", "https://secure/x"},
      {"Http://a/b/../c", "http://a/c"},
  };
  for (const auto& [ref, want] : cases) {
    std::string got;
    ASSERT_TRUE(WGS_ResolveReference(base, ref, got)) << ref;
    EXPECT_EQ(got, want) << ref;
  }
  std::string got;
  EXPECT_FALSE(WGS_ResolveReference("no-scheme/x", "g", got));
  EXPECT_TRUE(WGS_ResolveReference("http://h:81", "p", got));
  EXPECT_EQ(got, "http://h:81/p");
}

TEST(WgsSameOrigin, ComparesSchemeHostAndPort) {
  EXPECT_TRUE(WGS_SameOrigin("http://Host/a", "http://host:80/b"));
  EXPECT_TRUE(WGS_SameOrigin("http://u:p@host:8080/a", "http://host:08080/"));
  EXPECT_FALSE(WGS_SameOrigin("http://host/a", "http://host:81/a"));
  EXPECT_FALSE(WGS_SameOrigin("http://host/a", "http://other/a"));
  EXPECT_FALSE(WGS_SameOrigin("http://host/a", "https://host/a"));
}

TEST(WgsOutputFileOk, AcceptsOnlyPlainDownloadNames) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"C:\\Velto Data\\pages\\host\\page.htm.###", true},
      {"c:/Velto Data/pages/x.###", true},
      {"C:\\pages\\..\\param\\Hoardix.ini.###", false},
      {"C:\\pages\\.\\x.###", false},
      {"C:\\pages\\.. \\x.###", false},
      {"C:\\pages/../x.###", false},
      {"pages\\x.###", false},
      {"\\\\server\\share\\x.###", false},
      {"C:x.###", false},
      {"C:\\pages\\x.htm", false},
      {"C:\\pages\\x.###.htm", false},
      {"", false},
      {"C:\\pages\\...###", true},  // a name made of dots and hashes is still one name
  };
  for (const auto& [path, ok] : cases) EXPECT_EQ(WGS_OutputFileOk(path), ok) << path;
}

TEST(DcsSlotRecord, KeepsNestedFieldsAsReceived) {
  // Fields 20 and 21 hold texts the record codec would normalise ("yes" is
  // no Boolean word, "7.50" no shortest number); the slot carries them back.
  VbArray<std::string> f(1, kDCReqFields);
  f(1) = "12";
  f(2) = "False";
  f(14) = "C:\\p\\a.###";
  f(15) = "http://h/a|b";
  f(16) = "Hoard1";
  f(20) = "gPAFN_DirPages|HTML,IMG.SRC|yes|0|0|1|0|0|0|7.50|http://c/|x";
  f(21) = "4|0||sum mary||7.50|key|miss|extra";
  f(22) = "";
  const std::string text = CHUNK_Join(f, 1);
  DCSlotRec rec;
  DCS_TextToSlotRec(text, rec);
  EXPECT_EQ(rec.Req.URL, "http://h/a|b");
  EXPECT_EQ(rec.OptsText, f(20));
  EXPECT_EQ(rec.StateText, f(21));
  rec.Req.LastEvent = kDCEventComplete;
  rec.Req.ErrCode = -1;
  const std::string out = DCS_SlotRecToText(rec);
  VbArray<std::string> g;
  CHUNK_Split(out, g, 1);
  ASSERT_EQ(g.UBound(), kDCReqFields);
  EXPECT_EQ(g(20), f(20));
  EXPECT_EQ(g(21), f(21));
  EXPECT_EQ(g(15), f(15));
  EXPECT_EQ(g(8), "-4");
  // Byte for byte the record's fields joined as one array, 20 and 21 as
  // received.
  VbArray<std::string> whole;
  CHUNK_Split(DC_RecToText(rec.Req), whole, 1);
  whole(20) = f(20);
  whole(21) = f(21);
  EXPECT_EQ(out, CHUNK_Join(whole, 1));
}

TEST(WgxAddNoToItem, AppendsToTheChannelsItem) {
  std::vector<std::string> list;
  WGX_AddNoToItem(list, 2, 7);
  WGX_AddNoToItem(list, 2, 9);
  WGX_AddNoToItem(list, 1, 3);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], "3");
  EXPECT_EQ(list[2], "7|9");
}

// A param folder in a temporary prefix, a virtual clock and fresh module
// state for the fetcher's queue side.
class FetcherQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ProfileClearCache();
    prefix_.MakeDir("C:\\q");
    runtime::ResetModuleStates();
    TXT_InitConsts();
    DC_InitReqQueue("C:\\q\\");
    DC_InitRsltQueue("C:\\q\\");
    // Downloads go to the pages folder (or a request's cache folder) only.
    LCL_State().gPAFN_DirPages = "C:\\q\\";
    HostHooks().ErrorHandler = [this](std::int32_t err, HookForm, std::string&, std::string& extra) {
      logged_.emplace_back(err, extra);
    };
  }
  void TearDown() override {
    HostHooks().ErrorHandler = nullptr;
    HostHooks().INI_HookVirtual = nullptr;
    runtime::ResetModuleStates();
  }
  std::string Req() const { return DC_State().req_queue; }
  std::string PingWritten() const { return INI_GetV("Main", "PingClient", DC_State().rslt_queue, INI_MissingMode::kEmpty); }
  void Echo() { INI_PutV("Main", "PingClient", IniValue(PingWritten()), Req(), 0); }
  void Advance(double s) { clock_.clock().AdvanceSeconds(s); }
  void Queue(std::int32_t id, const std::string& client) {
    DCReqRec rec;
    rec.ReqId = id;
    rec.URL = "http://127.0.0.1:9/" + std::to_string(id);
    rec.OutFile = "C:\\q\\p" + std::to_string(id) + ".###";
    rec.ClientID = client;
    Q_Append(Req(), DC_RecToText(rec), 2, kQSideFileSize);
  }
  // The fetcher started, its client Hoard1 live with requests 1 and 2 queued.
  void StartWithTwoRequests() {
    platform::ResetLoopForTest();
    std::string description;
    ASSERT_TRUE(WIG_Startup(description));
    INI_PutV("Main", "Hoard1", IniValue("C:\\q\\reply.ini"), Req(), 0);
    DCS_State().live.emplace_back("Hoard1", "C:\\q\\reply.ini");
    Queue(1, "Hoard1");
    Queue(2, "Hoard1");
  }

  testing::TempPrefix prefix_;
  runtime::ScopedVirtualClock clock_;
  // Error log records: (number, text).
  std::vector<std::pair<std::int32_t, std::string>> logged_;
};

TEST_F(FetcherQueueTest, PingedClientIsAliveOnceItEchoes) {
  INI_PutV("Main", "Hoard1", IniValue("C:\\q\\DC_get2locl.ini"), Req(), 0);
  std::string reply;
  EXPECT_EQ(DCS_ClientAlive("Hoard1", reply), ClientLiveness::kPending);
  EXPECT_EQ(CHUNK_Get(1, PingWritten()), "Hoard1");
  Advance(0.5);
  EXPECT_EQ(DCS_ClientAlive("Hoard1", reply), ClientLiveness::kPending);
  Echo();
  EXPECT_EQ(DCS_ClientAlive("Hoard1", reply), ClientLiveness::kPending);  // not looked at yet
  Advance(0.3);
  EXPECT_EQ(DCS_ClientAlive("Hoard1", reply), ClientLiveness::kAlive);
  EXPECT_EQ(reply, "C:\\q\\DC_get2locl.ini");
  // Alive for good, under any case of its id, without another ping.
  INI_PutV("Main", "PingClient", IniValue(""), DC_State().rslt_queue, 0);
  EXPECT_EQ(DCS_ClientAlive("HOARD1", reply), ClientLiveness::kAlive);
  EXPECT_EQ(PingWritten(), "");
}

TEST_F(FetcherQueueTest, SilentClientIsHeldOffAfterTheLongestWait) {
  std::string reply;
  EXPECT_EQ(DCS_ClientAlive("Gone1", reply), ClientLiveness::kPending);
  // A second new client waits its turn while the first check runs.
  EXPECT_EQ(DCS_ClientAlive("Other", reply), ClientLiveness::kPending);
  EXPECT_EQ(CHUNK_Get(1, PingWritten()), "Gone1");
  for (int i = 0; i < 77; ++i) {
    Advance(1);
    ASSERT_EQ(DCS_ClientAlive("Gone1", reply), ClientLiveness::kPending) << i;
  }
  Advance(1.5);
  EXPECT_EQ(DCS_ClientAlive("Gone1", reply), ClientLiveness::kDead);
  // Held off for 900 s without a ping; then tested again.
  INI_PutV("Main", "PingClient", IniValue(""), DC_State().rslt_queue, 0);
  Advance(899);
  EXPECT_EQ(DCS_ClientAlive("gone1", reply), ClientLiveness::kDead);
  EXPECT_EQ(PingWritten(), "");
  Advance(2);
  EXPECT_EQ(DCS_ClientAlive("Gone1", reply), ClientLiveness::kPending);
  EXPECT_EQ(CHUNK_Get(1, PingWritten()), "Gone1");
}

TEST_F(FetcherQueueTest, ClientListedDeadIsNeverPinged) {
  INI_PutV("Dead", "Hoard9", IniValue("x"), Req(), 0);
  std::string reply;
  EXPECT_EQ(DCS_ClientAlive("Hoard9", reply), ClientLiveness::kDead);
  EXPECT_EQ(PingWritten(), "");
}

// A request queue that lost a client's registration (damaged): the echo is
// logged with the client and its waiting requests, the client is pinged
// again, registers again as it answers, and its requests are served.
TEST_F(FetcherQueueTest, LostRegistrationIsSaidAndTheClientRegistersAgainAtItsNextPing) {
  Queue(1, "Hoard2");
  Queue(2, "Hoard2");
  DCSlotRec rec;
  std::int32_t ch = 0, n = -1;
  std::string section;
  EXPECT_FALSE(DCS_TakeRequest(rec, ch, section, n, 2));
  Echo();  // answered, but [Main] Hoard2 is gone
  Advance(0.3);
  EXPECT_FALSE(DCS_TakeRequest(rec, ch, section, n, 2));
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_EQ(logged_[0].first, kErrClientUnregistered);
  EXPECT_NE(logged_[0].second.find("Client Hoard2"), std::string::npos) << logged_[0].second;
  EXPECT_NE(logged_[0].second.find("2]1, 2]2"), std::string::npos) << logged_[0].second;
  EXPECT_TRUE(DCS_State().live.empty());
  // Pinged again; the client answers as Velto does and so registers again.
  Advance(0.3);
  EXPECT_FALSE(DCS_TakeRequest(rec, ch, section, n, 2));
  DC_State().client_id = "Hoard2";
  DC_State().reply_queue = "C:\\q\\DC_get2locl.ini";
  DC_AnswerPingClient();
  Advance(0.3);
  ASSERT_TRUE(DCS_TakeRequest(rec, ch, section, n, 2));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(rec.ReplyQueue, "C:\\q\\DC_get2locl.ini");
  ASSERT_TRUE(DCS_TakeRequest(rec, ch, section, n, 2));
  EXPECT_EQ(n, 2);
}

// A client that answers but never registers again is held off after a few
// tries; each of its requests is finished as failed, erased and logged.
TEST_F(FetcherQueueTest, ClientThatNeverRegistersAgainHasItsRequestsFinishedAsFailed) {
  Queue(1, "Hoard3");
  Queue(2, "Hoard3");
  DCSlotRec rec;
  std::int32_t ch = 0, n = -1;
  std::string section;
  for (int i = 0; i < kDCSRegisterTries; ++i) {
    EXPECT_FALSE(DCS_TakeRequest(rec, ch, section, n, 2)) << i;
    Echo();
    Advance(0.3);
  }
  EXPECT_FALSE(DCS_TakeRequest(rec, ch, section, n, 2));
  EXPECT_EQ(DCS_State().dropped, 2);
  std::string maxno, sect;
  Q_NextNo(Req(), 2, maxno, sect);
  for (int k : {1, 2}) {
    EXPECT_EQ(INI_GetV(sect, std::to_string(k), Q_SideFileName(k, 2, Req(), kQSideFileSize), INI_MissingMode::kMarker),
              std::string(INI_NotFound))
        << k;
  }
  std::string all;
  for (const auto& [err, text] : logged_) all += std::to_string(err) + ": " + text + "\n";
  EXPECT_NE(all.find("never registered again"), std::string::npos) << all;
  EXPECT_NE(all.find("Request 2]1 (id 1"), std::string::npos) << all;
  EXPECT_NE(all.find("Request 2]2 (id 2"), std::string::npos) << all;
  EXPECT_EQ(CHUNK_Get(2, INI_GetV("Main", "NextNoToStart", Req(), INI_MissingMode::kEmpty)), "3");
}

// The first free slot's take reads as many requests as slots are free in one
// scan; the next slots get them in order without reading the queue again,
// and every one stays taken (the restart point on the first) until finished.
TEST_F(FetcherQueueTest, FreeSlotsTakeTheirRequestsFromOneRead) {
  DCS_State().live.emplace_back("Hoard1", "C:\\q\\reply.ini");
  for (int i = 1; i <= 4; ++i) Queue(i, "Hoard1");
  DCSState& s = DCS_State();
  DCSlotRec rec;
  std::int32_t ch = 0, n = -1;
  std::string section;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(DCS_TakeRequest(rec, ch, section, n, 3)) << i;
    EXPECT_EQ(n, i);
    EXPECT_EQ(ch, 2);
    EXPECT_EQ(rec.Req.ReqId, i);
    EXPECT_EQ(rec.ReplyQueue, "C:\\q\\reply.ini");
    EXPECT_EQ(s.reader.NextToRead[2], 4) << "read once, for three slots";
  }
  EXPECT_EQ(s.reader.Taken[2], "1|2|3");
  ASSERT_TRUE(DCS_TakeRequest(rec, ch, section, n, 1));
  EXPECT_EQ(n, 4);
  EXPECT_FALSE(DCS_TakeRequest(rec, ch, section, n, 16));
  EXPECT_EQ(n, -1);
  Q_SaveNextNos(s.reader, Req());
  EXPECT_EQ(CHUNK_Get(2, INI_GetV("Main", "NextNoToStart", Req(), INI_MissingMode::kEmpty)), "1");
}

// A look that finds nothing to take answers for the other free slots of its
// loop turn, and for that turn only: a request set aside while its client is
// checked is taken in the first turn after the check ends, and one queued
// meanwhile at once when a look at the queue announces it.
TEST_F(FetcherQueueTest, EmptyLookAnswersForItsTurnOnly) {
  DCSlotRec rec;
  std::int32_t ch = 0, n = -1;
  std::string section;
  Queue(1, "Hoard1");
  {
    const runtime::NoticeTurn turn;
    EXPECT_FALSE(DCS_TakeRequest(rec, ch, section, n, 16)) << "set aside: its client is checked";
    INI_PutV("Main", "Hoard1", IniValue("C:\\q\\reply.ini"), Req(), 0);
    Echo();
    Advance(1);
    EXPECT_FALSE(DCS_TakeRequest(rec, ch, section, n, 16)) << "answered by the turn's first look";
  }
  {
    const runtime::NoticeTurn next;
    ASSERT_TRUE(DCS_TakeRequest(rec, ch, section, n, 16));
    EXPECT_EQ(rec.Req.ReqId, 1);
    EXPECT_FALSE(DCS_TakeRequest(rec, ch, section, n, 16));
    Queue(2, "Hoard1");
    EXPECT_TRUE(DCS_WorkWaiting());
    ASSERT_TRUE(DCS_TakeRequest(rec, ch, section, n, 16));
    EXPECT_EQ(rec.Req.ReqId, 2);
  }
}

// A client check that raises in the middle of a batch leaves the requests
// read with it taken and looked at again, never stepped over.
TEST_F(FetcherQueueTest, ARaisingClientCheckMidBatchLosesNoRequestReadWithIt) {
  DCS_State().live.emplace_back("Hoard1", "C:\\q\\reply.ini");
  std::string reply;
  ASSERT_EQ(DCS_ClientAlive("Hoard2", reply), ClientLiveness::kPending);
  Echo();
  Advance(0.3);
  // Reading the echoing client's registration raises.
  HostHooks().INI_HookVirtual = [](int op, const std::string&, const std::string& key, const std::string&,
                                   const std::string&) -> std::string {
    if (op == 1 && key == "Hoard2") runtime::Raise(kErrIniMissing);
    return {};
  };
  Queue(1, "Hoard2");
  Queue(2, "Hoard1");
  Queue(3, "Hoard1");
  INI_State().IniHideMsgs = true;
  DCSlotRec rec;
  std::int32_t ch = 0, n = -1;
  std::string section;
  EXPECT_THROW(DCS_TakeRequest(rec, ch, section, n, 3), runtime::VbError);
  EXPECT_EQ(DCS_State().reader.Taken[2], "1|2|3");
  for (int want : {2, 3}) {
    ASSERT_TRUE(DCS_TakeRequest(rec, ch, section, n, 3));
    EXPECT_EQ(n, want);
  }
  EXPECT_EQ(CHUNK_Get(2, INI_GetV("Main", "NextNoToStart", Req(), INI_MissingMode::kEmpty)), "1")
      << "the request whose check raised stays unfinished";
}

TEST_F(FetcherQueueTest, WatchdogCountsIdleTimeAcrossMidnight) {
  // 23:59:50 on the wall clock.
  clock_.clock().SetLocalMicros(static_cast<std::int64_t>(45658.0 * runtime::kMicrosPerDay) +
                                (86400 - 10) * runtime::kMicrosPerSecond);
  const std::string reply = "C:\\q\\reply.ini";
  auto arm = [&](std::int32_t s, double limit, std::int32_t entry) {
    DCSlotRec& r = WGS_State().slots[static_cast<std::size_t>(s)];
    r.Req.Busy = true;
    r.Req.ReqId = entry;
    r.TimeLimitSecs = limit;
    r.LastActivityMono = runtime::MonoMicros();
    r.ReqChannel = 2;
    r.ReqEntryNo = entry;
    r.ReplyQueue = reply;
  };
  arm(0, 20, 1);
  arm(1, 100, 2);  // a long time-out: 5 x 20
  Advance(20);
  WGS_CheckTimeOuts();
  EXPECT_TRUE(WGS_State().slots[0].Req.Busy);  // strictly more than the limit
  Advance(0.5);
  // A byte arriving on slot 1 restarts its count.
  std::int32_t why = -1;
  WGS_SlotEvent(1, kDCEventBytes, 10, why);
  WGS_CheckTimeOuts();
  EXPECT_FALSE(WGS_State().slots[0].Req.Busy);
  EXPECT_TRUE(WGS_State().slots[1].Req.Busy);
  Advance(100.5);
  WGS_CheckTimeOuts();
  EXPECT_FALSE(WGS_State().slots[1].Req.Busy);
  std::string maxno, section;
  EXPECT_EQ(Q_NextNo(reply, 2, maxno, section), 1) << "results wait for the poll's flush";
  DCS_FlushResults();
  ASSERT_EQ(Q_NextNo(reply, 2, maxno, section), 3);
  for (std::int32_t n = 1; n <= 2; ++n) {
    const std::string text = INI_GetV(section, std::to_string(n), Q_SideFileName(n, 2, reply, 100), INI_MissingMode::kEmpty);
    EXPECT_EQ(CHUNK_Get(8, text), "1");
    EXPECT_EQ(CHUNK_Get(9, text), "14");
    EXPECT_EQ(CHUNK_Get(2, text), "True");
  }
  EXPECT_TRUE(WGS_State().hv_free_slots);
}

TEST_F(FetcherQueueTest, WholeFetchLimitEndsASteadilyTricklingFetch) {
  const std::string reply = "C:\\q\\reply.ini";
  DCSlotRec& r = WGS_State().slots[0];
  r.Req.Busy = true;
  r.Req.ReqId = 1;
  r.TimeLimitSecs = 5;
  r.FetchLimitSecs = 100;
  r.StartMono = runtime::MonoMicros();
  r.LastActivityMono = r.StartMono;
  r.ReqChannel = 2;
  r.ReqEntryNo = 1;
  r.ReplyQueue = reply;
  r.Req.URL = "http://127.0.0.1:9/trickle";
  // A byte every 2 s keeps the idle count low ...
  for (int i = 0; i < 50; ++i) {
    Advance(2);
    std::int32_t why = -1;
    WGS_SlotEvent(0, kDCEventBytes, i + 1, why);
    WGS_CheckTimeOuts();
    ASSERT_TRUE(r.Req.Busy) << i;
  }
  // ... but not beyond the whole fetch's limit.
  Advance(2);
  std::int32_t why = -1;
  WGS_SlotEvent(0, kDCEventBytes, 51, why);
  WGS_CheckTimeOuts();
  EXPECT_FALSE(r.Req.Busy);
  std::string maxno, section;
  DCS_FlushResults();  // results are posted together at the poll
  ASSERT_EQ(Q_NextNo(reply, 2, maxno, section), 2);
  EXPECT_EQ(CHUNK_Get(9, INI_GetV(section, "1", Q_SideFileName(1, 2, reply, 100), INI_MissingMode::kEmpty)), "14");
}

// A slot that finishes takes the next request at the end of the same loop
// pass: no timer tick, no movement of the clock in between.
TEST_F(FetcherQueueTest, FinishedSlotTakesTheNextRequestInTheSamePass) {
  ASSERT_NO_FATAL_FAILURE(StartWithTwoRequests());
  DCSlotRec& r = WGS_State().slots[0];
  std::int32_t ch = 0, n = -1;
  std::string section;
  ASSERT_TRUE(DCS_TakeRequest(r, ch, section, n, 1));
  ASSERT_EQ(r.Req.ReqId, 1);
  r.ReqChannel = ch;
  r.ReqEntryNo = n;
  r.Req.Busy = true;
  const std::int64_t before = runtime::MonoMicros();
  std::int32_t why = 0;
  WGS_SlotEvent(0, kDCEventComplete, 0, why);
  EXPECT_FALSE(r.Req.Busy) << "freed, the next start waits for the end of the pass";
  platform::DoEvents();
  EXPECT_TRUE(r.Req.Busy);
  EXPECT_EQ(r.Req.ReqId, 2);
  EXPECT_EQ(runtime::MonoMicros(), before);
  // A start still queued when the slots stop does nothing.
  WGS_State().windows[0]->fInetGet_Slot.W_Disconnect_OK();
  r.Req.Busy = false;
  WGS_StartSoon(0);
  WGS_StopStarts();
  Queue(3, "Hoard1");
  platform::DoEvents();
  EXPECT_FALSE(r.Req.Busy);
  WIG_Cleanup();
}

// A download that met a full disk is not failed: its request stays queued,
// no slot starts during a back-off that doubles while the disk stays full,
// and the request is taken again after it. Any other write failure is
// posted with code 7.
TEST_F(FetcherQueueTest, DiskFullKeepsTheRequestAndRetriesItAfterABackOff) {
  ASSERT_NO_FATAL_FAILURE(StartWithTwoRequests());
  WGS_NewSlotWindow(0);
  DCSlotRec& r = WGS_State().slots[0];
  w_inetget& client = WGS_State().windows[0]->fInetGet_Slot;
  auto take = [&] {
    std::int32_t ch = 0, n = -1;
    std::string section;
    if (!DCS_TakeRequest(r, ch, section, n, 1)) return -1;
    r.ReqChannel = ch;
    r.ReqEntryNo = n;
    r.Req.Busy = true;
    return r.Req.ReqId;
  };
  auto fail = [&](FetchFailure reason, int err) {
    client.SetLastFailureForTest(reason, err);
    std::int32_t why = kWGSFailOutputFile;
    WGS_SlotEvent(0, kDCEventFailed, 0, why);
  };
  auto held_logs = [&] {
    return std::count_if(logged_.begin(), logged_.end(), [](const auto& e) { return e.first == kErrDiskFullHeld; });
  };
  // 1. The first disk-full failure holds the request and starts a 5 s back-off.
  ASSERT_EQ(take(), 1);
  fail(FetchFailure::kOutputWrite, ENOSPC);
  EXPECT_FALSE(r.Req.Busy);
  EXPECT_TRUE(DCS_State().finished.empty()) << "nothing posted";
  EXPECT_TRUE(WGS_DiskFullHolding());
  EXPECT_EQ(held_logs(), 1);
  EXPECT_FALSE(WGS_StartFetch(0, false)) << "no request is started during the back-off";
  EXPECT_FALSE(r.Req.Busy);
  // 2. After it the same request is taken again, before the unread one.
  Advance(5.1);
  EXPECT_FALSE(WGS_DiskFullHolding());
  ASSERT_EQ(take(), 1);
  // 3. Still full (EDQUOT, at the create): held again, for twice as long,
  // logged once for the spell.
  fail(FetchFailure::kOutputFile, EDQUOT);
  Advance(9);
  EXPECT_TRUE(WGS_DiskFullHolding());
  Advance(1.1);
  EXPECT_FALSE(WGS_DiskFullHolding());
  EXPECT_EQ(held_logs(), 1);
  ASSERT_EQ(take(), 1);
  // 4. Written whole: the back-off ends, said once, and the next failure
  // starts from the first wait again.
  std::int32_t ok = -1;
  WGS_SlotEvent(0, kDCEventComplete, 0, ok);
  EXPECT_EQ(held_logs(), 2);
  ASSERT_EQ(DCS_State().finished.size(), 1U);
  ASSERT_EQ(take(), 2);
  fail(FetchFailure::kOutputWrite, ENOSPC);
  Advance(5.1);
  EXPECT_FALSE(WGS_DiskFullHolding());
  ASSERT_EQ(take(), 2);
  // 5. Another write failure is no full disk: posted with code 7.
  fail(FetchFailure::kOutputWrite, EIO);
  EXPECT_FALSE(WGS_DiskFullHolding());
  ASSERT_EQ(DCS_State().finished.size(), 2U);
  EXPECT_EQ(CHUNK_Get(9, DCS_State().finished[1].text), "7");
  EXPECT_EQ(take(), -1) << "nothing left to fetch";
  client.W_Disconnect_OK();
  WIG_Cleanup();
}

TEST_F(FetcherQueueTest, RefusedOutputFileIsPostedWithCodeSevenUntouched) {
  INI_PutV("Main", "Hoard1", IniValue("C:\\q\\reply.ini"), Req(), 0);
  DCS_State().live.emplace_back("Hoard1", "C:\\q\\reply.ini");
  prefix_.WriteFile("C:\\q\\keep.ini", "precious");
  DCReqRec rec;
  rec.ReqId = 5;
  rec.OutFile = "C:\\q\\sub\\..\\keep.ini.###";
  rec.URL = "http://127.0.0.1:9/x";
  rec.ClientID = "Hoard1";
  Q_Append(Req(), DC_RecToText(rec), 2, kQSideFileSize);
  INI_State().IniHideMsgs = true;
  EXPECT_TRUE(WGS_StartFetch(0, false));
  EXPECT_FALSE(WGS_State().slots[0].Req.Busy);
  DCS_FlushResults();
  std::string maxno, section;
  ASSERT_EQ(Q_NextNo("C:\\q\\reply.ini", 2, maxno, section), 2);
  const std::string text =
      INI_GetV(section, "1", Q_SideFileName(1, 2, "C:\\q\\reply.ini", kQSideFileSize), INI_MissingMode::kEmpty);
  EXPECT_EQ(CHUNK_Get(9, text), "7");
  EXPECT_EQ(prefix_.ReadFile("C:\\q\\keep.ini"), "precious");
  EXPECT_FALSE(prefix_.Exists("C:\\q\\keep.ini.###"));
}

// The pages folder's location is kept between fetches: a pages folder that
// is a link pointed elsewhere while the fetcher runs must move the rule
// with it, so the old target takes no download and the new one does.
TEST_F(FetcherQueueTest, OutputRuleFollowsThePagesFolderPointedElsewhere) {
  namespace fs = std::filesystem;
  for (const char* dir : {"C:\\q\\A", "C:\\q\\B"}) prefix_.MakeDir(dir);
  const std::string link = prefix_.drive_c() + "/q/pages";
  fs::create_directory_symlink(prefix_.drive_c() + "/q/A", link);
  LCL_State().gPAFN_DirPages = "C:\\q\\pages\\";
  auto inside = [](const char* path) { return WGS_OutputInsideCache(runtime::ResolvedPath(path), "gPAFN_DirPages"); };
  EXPECT_TRUE(inside("C:\\q\\pages\\x.htm.###"));
  EXPECT_TRUE(inside("C:\\q\\A\\x.htm.###"));
  EXPECT_FALSE(inside("C:\\q\\B\\x.htm.###"));
  fs::remove(link);
  fs::create_directory_symlink(prefix_.drive_c() + "/q/B", link);
  EXPECT_TRUE(inside("C:\\q\\pages\\x.htm.###"));
  EXPECT_FALSE(inside("C:\\q\\A\\x.htm.###"));
  EXPECT_TRUE(inside("C:\\q\\B\\x.htm.###"));
}

}  // namespace
}  // namespace velto

namespace velto {
namespace {

// A slot record as a finished fetch leaves it.
DCSlotRec Finished(std::int32_t id, const std::string& head, const std::string& url) {
  DCSlotRec r;
  r.Req.ReqId = id;
  r.Req.URL = url;
  r.Req.OutFile = "C:\\q\\p" + std::to_string(id) + ".###";
  r.Req.ClientID = "Hoard1";
  r.Req.ReplyHeader = head;
  r.Req.HttpStatus = 200;
  r.Req.LastEvent = kDCEventComplete;
  r.Req.ErrCode = -1;
  r.OptsText = "gPAFN_DirPages|HTML|True";
  r.StateText = "0|0";
  return r;
}

std::string Head(std::size_t size, const std::string& line) {
  std::string h = "HTTP/1.1 200 OK";
  while (h.size() < size) h += "\r\n" + line;
  return h;
}

// Every result fits one queue entry, whatever its reply or request held;
// what was cut is said in the reply header field and returned for the log.
TEST(DcsFitResult, EveryResultFitsOneEntryAndSaysItsCuts) {
  const std::string url = "http://127.0.0.1:9/x.png";
  struct Case {
    const char* name;
    DCSlotRec rec;
    bool cut;
    std::int32_t code;       // the result's code afterwards
    const char* says;        // in the cuts and in the note
  } cases[] = {
      {"ordinary", Finished(1, Head(300, "X-A: b"), url), false, -1, ""},
      {"head of 40 KiB", Finished(2, Head(40 * 1024, "X-Filler: " + std::string(90, 'f')), url), true, -1,
       "reply header"},
      {"head at the 64 KiB cap", Finished(3, Head(64 * 1024 + 4, "X-F: " + std::string(200, 'g')), url), true, -1,
       "reply header"},
      {"head of bare line ends", Finished(4, Head(60 * 1024, ""), url), true, -1, "reply header"},
      {"URL of 1 MB", Finished(5, "", url + std::string(1 << 20, 'a')), true, kDCFailTooLong, "URL 1024 of"},
      {"URL of 1 MB full of bars", Finished(6, "", url + std::string(1 << 20, '|')), true, kDCFailTooLong, "URL"},
  };
  for (Case& c : cases) {
    const DCSlotRec before = c.rec;
    std::string cuts;
    const std::string text = DCS_FitResult(c.rec, cuts);
    EXPECT_LE(INI_EscapeValue(text).size(), kDCResultMaxStored) << c.name;
    EXPECT_EQ(!cuts.empty(), c.cut) << c.name << ": " << cuts;
    EXPECT_NE(cuts.find(c.says), std::string::npos) << c.name << ": " << cuts;
    const DCReqRec back = DC_TextToRec(text);
    EXPECT_EQ(back.ErrCode, c.code) << c.name;
    EXPECT_EQ(back.ReqId, before.Req.ReqId) << c.name;
    if (!c.cut) {
      EXPECT_EQ(text, DCS_SlotRecToText(before)) << c.name;
      continue;
    }
    EXPECT_NE(back.ReplyHeader.find("[cut by the page fetcher"), std::string::npos) << c.name;
    EXPECT_NE(back.ReplyHeader.find(c.says), std::string::npos) << c.name;
    if (c.code == -1) {
      // Only the reply was cut: the head keeps its first lines whole.
      EXPECT_EQ(back.URL, before.Req.URL) << c.name;
      EXPECT_EQ(back.ReplyHeader.rfind("HTTP/1.1 200 OK", 0), 0u) << c.name;
      EXPECT_LE(back.ReplyHeader.size(), kDCResultMaxHead + 200) << c.name;
    }
  }
}

TEST(DcsFitResult, LongLocationIsCutToTheLongestAddressFollowed) {
  DCSlotRec r = Finished(7, "HTTP/1.1 302 Found", "http://h/a");
  r.Req.Location = "http://h/" + std::string(60000, 'l');
  std::string cuts;
  const DCReqRec back = DC_TextToRec(DCS_FitResult(r, cuts));
  EXPECT_EQ(back.Location.size(), kDCMaxUrlChars);
  EXPECT_EQ(back.ErrCode, -1);
  EXPECT_NE(cuts.find("Location 8000 of 60009"), std::string::npos) << cuts;
}

class FetcherPostTest : public FetcherQueueTest {
 protected:
  const std::string reply_ = "C:\\q\\reply.ini";
  std::vector<DCReqRec> Posted() {
    std::vector<DCReqRec> out;
    std::string maxno, section;
    const std::int32_t next = Q_NextNo(reply_, 2, maxno, section);
    for (std::int32_t n = 1; n < next; ++n) {
      const std::string v =
          INI_GetV(section, std::to_string(n), Q_SideFileName(n, 2, reply_, kQSideFileSize), INI_MissingMode::kMarker);
      if (v.rfind(INI_NotFound, 0) != 0) out.push_back(DC_TextToRec(v));
    }
    return out;
  }
  // Posts a finished fetch of request entry n as the slot does.
  void Post(std::int32_t n, const std::string& text) {
    WGX_AddNoToItem(DCS_State().reader.Taken, 2, n);
    DCS_PostResult(text, 2, n, reply_);
  }
};

// A result that cannot be appended (stored in parts, the appender never
// finds it) is stepped over: the results behind it are posted in the order
// their fetches ended. Once that has gone on for a while its bare failure
// stands in for it, and every request is finished.
TEST_F(FetcherPostTest, ResultThatCannotBeAppendedHoldsUpNoOther) {
  for (int i = 1; i <= 3; ++i) Queue(i, "Hoard1");
  const std::string huge = DCS_SlotRecToText(Finished(2, Head(70 * 1024, "X-F: " + std::string(100, 'h')), "http://h/2"));
  Post(1, DCS_SlotRecToText(Finished(1, "HTTP/1.1 200 OK", "http://h/1")));
  Post(2, huge);
  Post(3, DCS_SlotRecToText(Finished(3, "HTTP/1.1 200 OK", "http://h/3")));
  DCS_FlushResults();
  std::vector<DCReqRec> posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].ReqId, 1);
  EXPECT_EQ(posted[1].ReqId, 3);
  // Refused while others go: kept until that has gone on for a while.
  for (int i = 4; i <= 8; ++i) {
    Queue(i, "Hoard1");
    Post(i, DCS_SlotRecToText(Finished(i, "HTTP/1.1 200 OK", "http://h/" + std::to_string(i))));
    Advance(kDCSPostHoldSecs / 5);
    DCS_FlushResults();
    ASSERT_EQ(DCS_State().finished.size(), i < 8 ? 1u : 0u) << i;
  }
  posted = Posted();
  ASSERT_EQ(posted.size(), 8u);
  for (std::size_t k = 0; k < 7; ++k) EXPECT_NE(posted[k].ReqId, 2) << k;
  EXPECT_EQ(posted[7].ReqId, 2);
  EXPECT_EQ(posted[7].LastEvent, kDCEventFailed);
  EXPECT_EQ(posted[7].ErrCode, kDCSFailNotPosted);
  EXPECT_EQ(posted[7].URL, "http://h/2");
  bool said = false;
  for (const auto& [err, text] : logged_) said = said || (err == kErrResultNotPosted && text.find("2]2") != std::string::npos);
  EXPECT_TRUE(said);
  // Every request finished and erased.
  EXPECT_EQ(DCS_State().reader.Taken[2], "");
  std::string maxno, section;
  Q_NextNo(Req(), 2, maxno, section);
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(INI_GetV(section, std::to_string(k), Q_SideFileName(k, 2, Req(), kQSideFileSize),
                       INI_MissingMode::kMarker),
              std::string(INI_NotFound))
        << k;
  }
}

// A reply queue that takes nothing (a full disk) keeps every result, in
// order, for as long as it lasts: nothing is given up.
TEST_F(FetcherPostTest, QueueThatTakesNothingKeepsEveryResultWaiting) {
  for (int i = 1; i <= 3; ++i) {
    Queue(i, "Hoard1");
    Post(i, DCS_SlotRecToText(Finished(i, "HTTP/1.1 200 OK", "http://h/" + std::to_string(i))));
  }
  platform::ProfileTesting().unwritable_name = "reply2.0.ini";
  for (int flush = 0; flush < 3 * kDCSPostAttempts; ++flush) DCS_FlushResults();
  ASSERT_EQ(DCS_State().finished.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DCS_State().finished[static_cast<std::size_t>(i)].n, i + 1);
  platform::ProfileTesting() = {};
  DCS_FlushResults();
  const std::vector<DCReqRec> posted = Posted();
  ASSERT_EQ(posted.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(posted[static_cast<std::size_t>(i)].ReqId, i + 1);
    EXPECT_EQ(posted[static_cast<std::size_t>(i)].LastEvent, kDCEventComplete) << "the result itself, not a stand-in";
  }
}

}  // namespace
}  // namespace velto
