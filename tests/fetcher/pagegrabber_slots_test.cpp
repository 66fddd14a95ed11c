// The page fetcher's own modules: redirect targets, the output-file rule,
// the slot record's text form, the client liveness check and the time-out
// watchdog. Whole-program behaviour is covered in tests/integration.
#include <gtest/gtest.h>

#include "channel/dcreq.h"
#include "channel/queue.h"
#include "common/text/chunk.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "fetcher/dcslots.h"
#include "fetcher/w_inetgetsub.h"
#include "fetcher/wwwgetsub.h"
#include "platform/loop.h"
#include "platform/profile.h"
#include "runtime/clock.h"
#include "runtime/module_state.h"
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
  }
  void TearDown() override {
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

  testing::TempPrefix prefix_;
  runtime::ScopedVirtualClock clock_;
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

TEST_F(FetcherQueueTest, EchoWithoutRegistrationRaisesAndIsNotRecorded) {
  std::string reply;
  EXPECT_EQ(DCS_ClientAlive("Hoard2", reply), ClientLiveness::kPending);
  Echo();
  Advance(0.3);
  INI_State().IniHideMsgs = true;
  try {
    DCS_ClientAlive("Hoard2", reply);
    ADD_FAILURE() << "no error raised";
  } catch (const runtime::VbError& e) {
    EXPECT_EQ(e.Number(), 1001);
  }
  EXPECT_TRUE(DCS_State().live.empty());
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

// A client check that raises in the middle of a batch leaves the requests
// read with it taken and looked at again, never stepped over.
TEST_F(FetcherQueueTest, ARaisingClientCheckMidBatchLosesNoRequestReadWithIt) {
  DCS_State().live.emplace_back("Hoard1", "C:\\q\\reply.ini");
  std::string reply;
  ASSERT_EQ(DCS_ClientAlive("Hoard2", reply), ClientLiveness::kPending);
  Echo();  // echoed without registering: its check raises
  Advance(0.3);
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
  platform::ResetLoopForTest();
  std::string description;
  ASSERT_TRUE(WIG_Startup(description));
  INI_PutV("Main", "Hoard1", IniValue("C:\\q\\reply.ini"), Req(), 0);
  DCS_State().live.emplace_back("Hoard1", "C:\\q\\reply.ini");
  Queue(1, "Hoard1");
  Queue(2, "Hoard1");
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

}  // namespace
}  // namespace velto
