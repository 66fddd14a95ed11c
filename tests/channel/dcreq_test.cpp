#include "channel/dcreq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "channel/fetcherr.h"
#include "common/core/host_hooks.h"
#include "common/text/chunk.h"
#include "platform/profile.h"
#include "runtime/clock.h"
#include "testing/record_text_reference.h"
#include "tests/channel/channel_test_support.h"

namespace velto::testing {
namespace {

DCReqRec FullRecord() {
  DCReqRec r;
  r.ReqId = -17;
  r.Busy = true;
  r.StartTime = 3600.25;
  r.SentTime = 3601.5;
  r.LastRecdTime = 86399.75;
  r.BytesRecd = 123456789012.0;
  r.LastEvent = kDCEventComplete;
  r.ErrCode = 17;
  r.Location = "http://b.example/x";
  r.HttpStatus = 302;
  r.ContentType = "text/html; charset=x";
  r.ReplyHeader = "HTTP/1.1 200 OK\r\nX-A: a|b\r\n";
  r.OutFile = "C:\\Velto Data\\pages\\a.example\\index.htm.###";
  r.URL = "http://a.example/p?q=1|2";
  r.ClientID = "Hoard3600.5";
  r.Refresh = true;
  r.LongParts = false;
  r.LongTimeOut = true;
  r.Opts.KindList = "HTML|IMG.SRC";
  r.Opts.CacheFolder = "gPAFN_DirPages";
  r.Opts.EN = kTrue;
  r.Opts.EM = kTrue;
  r.Opts.FetchImages = kTrue;
  r.Opts.FetchOther = kTrue;
  r.Opts.ReqTime = 46000.123;
  r.Opts.ContainerPage = "C:\\p\\c.htm";
  r.State.FollowUp = kDCFollowRepost | kDCFollowFinished;
  r.State.ReRequested = true;
  r.State.Wrapped = true;
  r.State.NewImagePath = "C:\\p\\i.htm";
  r.State.Summary = "links=3|frames=1";
  r.State.CompKind = "FRAME.SRC|STYLE.@import";
  r.State.ReqTime = 0.5;
  r.State.ParentKey = "|http://a.example/";
  r.State.Missing = "x|y";
  r.State.ExtraInfo = "4,truncated,,9,x";
  r.FirstURL = "http://a.example/first";
  return r;
}

TEST(DcRecord, RoundTripsEveryFieldThroughNestedEscapes) {
  const DCReqRec r = FullRecord();
  const std::string text = DC_RecToText(r);
  EXPECT_NE(text.find(CHUNK_EscMark), std::string::npos) << "a URL with | needs the trailer";
  EXPECT_EQ(DC_TextToRec(text), r);
  EXPECT_EQ(DC_TextToRec(DC_RecToText(DCReqRec())), DCReqRec());

  // Nested records escape their own bars; the outer join escapes them again.
  VbArray<std::string> outer;
  CHUNK_Split(text, outer, 1);
  ASSERT_EQ(outer.UBound(), kDCReqFields);
  EXPECT_EQ(outer(15), r.URL);
  EXPECT_EQ(DC_TextToReqState(outer(21)), r.State);
  EXPECT_EQ(outer(1), "-17");
  EXPECT_EQ(outer(2), "True");
  EXPECT_EQ(outer(6), "86399.75");
}

TEST(DcRecord, KindListsTravelWithCommas) {
  DCReqOpts o;
  o.KindList = "HTML|IMG.SRC";
  const std::string text = DC_ReqOptsToText(o);
  EXPECT_EQ(CHUNK_Get(2, text), "HTML,IMG.SRC");
  EXPECT_EQ(text.find(CHUNK_EscMark), std::string::npos);
  EXPECT_EQ(DC_TextToReqOpts(text).KindList, "HTML|IMG.SRC");
  o.KindList = "a,b|c";
  EXPECT_EQ(DC_TextToReqOpts(DC_ReqOptsToText(o)).KindList, "a|b|c") << "a comma inside an item splits it";

  DCReqState s;
  s.ReRequested = s.PartialUsed = s.Wrapped = true;
  EXPECT_EQ(CHUNK_Get(2, DC_ReqStateToText(s)), "13") << "bits 1, 3 and 4";
}

TEST(DcRecord, MissingAndExtraFieldsAndBadNumbers) {
  DCReqRec r = DC_TextToRec("12|True|x5");
  EXPECT_EQ(r.ReqId, 12);
  EXPECT_TRUE(r.Busy);
  EXPECT_EQ(r.StartTime, 0.0) << "not a number reads 0";
  EXPECT_EQ(r.URL, "");
  EXPECT_EQ(r.Opts, DCReqOpts());
  EXPECT_EQ(DC_TextToRec("").ReqId, 0);

  std::string text = DC_RecToText(FullRecord()) ;
  VbArray<std::string> c;
  CHUNK_Split(text, c, 1);
  c.ReDimPreserve(30);
  c(25) = "extra";
  EXPECT_EQ(DC_TextToRec(CHUNK_Join(c, 1)), FullRecord()) << "extra fields are ignored";
  EXPECT_EQ(DC_TextToRec("3|0|12.5abc").StartTime, 12.5);
  EXPECT_FALSE(DC_TextToRec("3| False ").Busy);
}

// Records whose text is easy to get wrong: bars, escape marks and would-be
// tokens inside fields, nested records that escape themselves, a record
// that merely ends like a trailer, numbers of every form.
std::vector<std::pair<std::string, DCReqRec>> TrickyRecords() {
  std::vector<std::pair<std::string, DCReqRec>> out;
  auto add = [&](std::string name, const std::function<void(DCReqRec&)>& edit) {
    DCReqRec r;
    edit(r);
    out.emplace_back(std::move(name), std::move(r));
  };
  add("empty", [](DCReqRec&) {});
  add("full", [](DCReqRec& r) { r = FullRecord(); });
  add("bars only", [](DCReqRec& r) {
    r.URL = "|";
    r.Location = "||";
    r.FirstURL = "|a|";
  });
  add("first tokens taken", [](DCReqRec& r) {
    r.URL = "a|b!\"c!#d!$";
    r.ReplyHeader = "\"!";
  });
  add("ends like a trailer", [](DCReqRec& r) { r.FirstURL = "{{||{{ab"; });
  add("ends like a trailer after a bar", [](DCReqRec& r) {
    r.URL = "x|y";
    r.FirstURL = "{{||{{ab";
  });
  add("mark inside a field", [](DCReqRec& r) { r.ContentType = "{{||{{"; });
  add("nested record escapes itself", [](DCReqRec& r) {
    r.Opts.ContainerPage = "C:\\p\\c|1.htm";
    r.Opts.CacheFolder = "{{||{{xy";
  });
  add("nested ends like a trailer", [](DCReqRec& r) { r.State.ExtraInfo = "z{{||{{!\""; });
  add("nested ends like a trailer with no bar in a field", [](DCReqRec& r) {
    r.State.ParentKey = "x{{";
    r.State.ExtraInfo = "{{ab";
  });
  add("lists with bars and commas", [](DCReqRec& r) {
    r.Opts.KindList = "|a,b||c|";
    r.State.CompKind = ",|,";
  });
  add("every byte", [](DCReqRec& r) {
    for (int c = 1; c < 256; ++c) r.ReplyHeader.push_back(static_cast<char>(c));
    r.State.Summary = r.ReplyHeader;
  });
  add("numbers", [](DCReqRec& r) {
    r.ReqId = std::numeric_limits<std::int32_t>::min();
    r.LastEvent = std::numeric_limits<std::int32_t>::max();
    r.StartTime = 999999999999999.0;
    r.Unused4 = 1e15;
    r.SentTime = -0.0001;
    r.LastRecdTime = 1.0 / 3;
    r.BytesRecd = -123456789012345678.0;
    r.Opts.ReqTime = std::numeric_limits<double>::denorm_min();
    r.State.ReqTime = -1.7976931348623e308;  // near the largest that reads back
    r.State.FollowUp = 255;
  });
  add("numbers that are not finite", [](DCReqRec& r) {
    r.StartTime = std::numeric_limits<double>::infinity();
    r.SentTime = -std::numeric_limits<double>::infinity();
    r.LastRecdTime = std::numeric_limits<double>::quiet_NaN();
    r.Opts.ReqTime = -0.0;
  });
  return out;
}

// The record is written in one pass into one string: its text must be,
// byte for byte, the text of the array-by-array writer, and reading it must
// give what the array reader gives, for the whole record, its nested
// records and the reader that carries the nested texts unread.
TEST(DcRecordText, WrittenAndReadAsTheArrayCodecDoes) {
  for (const auto& [name, r] : TrickyRecords()) {
    SCOPED_TRACE(name);
    const std::string opts = reference::OptsToText(r.Opts), state = reference::StateToText(r.State);
    const std::string text = reference::RecToText(r);
    EXPECT_EQ(DC_ReqOptsToText(r.Opts), opts);
    EXPECT_EQ(DC_ReqStateToText(r.State), state);
    EXPECT_EQ(DC_RecToText(r), text);
    EXPECT_EQ(DC_RecToText(r, opts, state), text);

    EXPECT_EQ(DC_TextToRec(text), reference::TextToRec(text));
    std::string opts_back, state_back;
    DCReqRec flat = DC_TextToRec(text, opts_back, state_back);
    EXPECT_EQ(opts_back, opts);
    EXPECT_EQ(state_back, state);
    flat.Opts = reference::TextToOpts(opts_back);
    flat.State = reference::TextToState(state_back);
    EXPECT_EQ(flat, reference::TextToRec(text));
  }
  // Given nested texts, the record may end like a trailer with no bar in a
  // field: its separators alone make the mark.
  DCReqRec r;
  r.FirstURL = "{{ab";
  EXPECT_EQ(DC_RecToText(r, "x{{", ""), reference::RecToText(r, "x{{", ""));
}

// Texts no writer makes, read as the array reader reads them: fields that
// hold the token (numbers too), trailers with nothing before them, too few
// and too many fields, numbers in forms the plain-number path leaves alone.
TEST(DcRecordText, OddTextsReadAsTheArrayReaderReadsThem) {
  const char* texts[] = {
      "",
      "|",
      "{{||{{",
      "{{||{{ab",
      "x{{||{{ab",
      "1ab2|Trueab|3ab5{{||{{ab",
      "7|False|12|0|1|2|3|-4|0||200|t|h|o|u|c|False|False|False|a12b12c|1212|f{{||{{12",
      "12|True|x5",
      " 12 |  True |1e3|&H10|12.5abc|-|1.|.5|--5|+7|1,5|1 2",
      "2147483648|1|99999999999999999999999999|0|0|0|0|-2147483649|2147483647.5",
      "||||||||||||||||||||||||||||||",
      "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|a!\"b|c!\"d|e|f|g{{||{{!\"",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DC_TextToRec(text), reference::TextToRec(text));
    EXPECT_EQ(DC_TextToReqOpts(text), reference::TextToOpts(text));
    EXPECT_EQ(DC_TextToReqState(text), reference::TextToState(text));
    std::string opts, state;
    DC_TextToRec(text, opts, state);
    EXPECT_EQ(opts, reference::NestedText(text, 20));
    EXPECT_EQ(state, reference::NestedText(text, 21));
  }
}

TEST(DcRecord, OrigUrlIsTheFirstRequestedOne) {
  DCReqRec r;
  r.URL = "http://b/";
  EXPECT_EQ(DC_OrigURL(r), "http://b/");
  r.FirstURL = "http://a/";
  EXPECT_EQ(DC_OrigURL(r), "http://a/");
}

TEST(DcFetchErr, TextsOfEveryCode) {
  struct Case {
    std::int32_t code;
    const char* text;
  } cases[] = {
      {0, "Warning. Data may be Incomplete - Connection Lost before all data recd."},
      {1, "Cancelled By User [by Remote Server]"},
      {6, "Cannot Connect to site: PC is offline; Connection temporarily stopped; Or domain does not exist."},
      {14, "Timed out. Net connection too slow."},
      {15, "Internal error 3 - Windows error or Velto internal error when try to get file from net."},
      {16, "Internal error 3 - Windows error or Velto internal error when try to get file from net."},
      {17, "Warning. [Incomplete] data has been used."},
      {22, "Image received smaller than minimum size (kBytes) Specified in Options/Hoardix."},
      {23, ""},
      {-1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DC_FetchErrText(c.code), c.text) << c.code;
  for (int code = 0; code <= kDCFetchErrMax; ++code) EXPECT_FALSE(DC_FetchErrText(code).empty()) << code;
}

TEST(DcAcRec, TextFormAndRoundTrip) {
  AcReqRec r;
  DC_InitAcRec(r);
  EXPECT_TRUE(r.WantPageHtml);
  EXPECT_EQ(r.WantFrames, "False");
  r.SaveMode = "c";
  r.InfoFile = "C:\\x.ini";
  r.StatusTemplate = "Save Page Started. Please Wait.";
  r.ModeSection = "S";  // only "i" carries these
  EXPECT_EQ(DC_AcRecToText(r),
            "c|C:\\x.ini|False|False|False||S||||False|False|False|Save Page Started. Please Wait.|False|"
            "False|False|True");
  AcReqRec back;
  DC_TextToAcRec(DC_AcRecToText(r), back);
  EXPECT_EQ(back.ModeSection, "");
  r.ModeSection = "";
  EXPECT_EQ(back, r);

  r.SaveMode = "i";
  r.ModeSection = "Sec";
  r.ModeKey = "Key";
  r.ModeIni = "C:\\m.ini";
  r.WantFrames = "True";
  r.StatusTemplate = "%1 saved | done";  // a bar inside a member travels escaped
  EXPECT_EQ(CHUNK_Get(1, DC_AcRecToText(r)), "i7");
  DC_TextToAcRec(DC_AcRecToText(r), back);
  EXPECT_EQ(back, r);

  DC_TextToAcRec("i9|||||||||A|B|C", back);
  EXPECT_EQ(back.SaveMode, "i");
  EXPECT_EQ(back.ModeSection, "");
  EXPECT_EQ(back.ModeKey, "A") << "the number names where the three stand";
  EXPECT_FALSE(back.WantPageHtml) << "a missing chunk reads false";
}

class DcQueueTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    DC_InitReqQueue(param_);
    DC_InitRsltQueue(param_);
    DC_State().client_id = "Hoard100";
  }
  const std::string req_ = param_ + "DC_ReqURL.ini";
};

TEST_F(DcQueueTest, RequestsGetConsecutiveIdsAndLongPartsLeaveWithTheirEntry) {
  EXPECT_EQ(DC_ReqQueuePath(), req_);
  INI_PutV("Main", "MaxNo", IniValue("3|56"), req_, 0);
  std::string id;
  DCReqOpts opts;
  opts.KindList = "HTML";
  DC_QueueURLReq(7, "C:\\p\\a.htm.###", "http://a/", opts, false, false, "", "", false, kDCReqChannel, id);
  EXPECT_EQ(id, "2]57");
  DC_QueueURLReq(8, "C:\\p\\b.htm.###", "http://b/", opts, true, true, "user", "pa|ss=word", false,
                 kDCReqChannel, id);
  EXPECT_EQ(id, "2]58");
  EXPECT_EQ(Get("Main", "MaxNo", req_), "3|58");

  const std::string side = param_ + "DC_ReqURL2.0.ini";
  DCReqRec r = DC_TextToRec(Get("2", "58", side));
  EXPECT_EQ(r.ReqId, 8);
  EXPECT_EQ(r.URL, "http://b/");
  EXPECT_EQ(r.ClientID, "Hoard100");
  EXPECT_TRUE(r.Refresh);
  EXPECT_TRUE(r.LongParts);
  EXPECT_EQ(r.Opts.KindList, "HTML");
  EXPECT_EQ(Get("2", "4955211058", side), "user");
  EXPECT_EQ(Get("2", "7613644458", side), "pa|ss=word");
  EXPECT_EQ(Mode(side), 0600u);

  Q_EraseEntry(req_, 58, kDCReqChannel, kQSideFileSize);
  EXPECT_EQ(Raw(side).find("4955211058"), std::string::npos);
  EXPECT_EQ(Raw(side).find("7613644458"), std::string::npos);
  EXPECT_NE(Get("2", "57", side), "");

  // Entry 100 lands in side file 1.
  INI_PutV("Main", "MaxNo", IniValue("3|99"), req_, 0);
  DC_QueueURLReq(9, "o", "http://c/", opts, false, false, "", "", false, kDCReqChannel, id);
  EXPECT_EQ(id, "2]100");
  EXPECT_NE(Get("2", "100", param_ + "DC_ReqURL2.1.ini"), "");
  EXPECT_TRUE(errors_.empty());
}

// A batch writes each request as the single writer's record would hold it,
// also where neighbouring requests change their options and back.
TEST_F(DcQueueTest, BatchEntriesHoldTheirOwnOptions) {
  DCReqOpts a, b;
  a.KindList = "HTML";
  a.CacheFolder = "gPAFN_DirPages";
  b = a;
  b.KindList = "HTML|IMG.SRC";
  b.ContainerPage = "C:\\p\\c|1.htm";
  std::vector<DCQueuedReq> reqs;
  for (const auto& [id, opts, url] : std::vector<std::tuple<std::int32_t, DCReqOpts, std::string>>{
           {1, a, "http://a/1"}, {2, a, "http://a/2|x"}, {3, b, "http://a/3"}, {4, a, "http://a/4"}}) {
    DCQueuedReq r;
    r.req_id = id;
    r.out_file = "C:\\p\\" + std::to_string(id) + ".htm.###";
    r.url = url;
    r.opts = opts;
    r.refresh = id == 3;
    r.long_timeout = id == 4;
    reqs.push_back(r);
  }
  const std::vector<std::string> ids = DC_QueueURLReqs(reqs, kDCReqChannel);
  ASSERT_EQ(ids, (std::vector<std::string>{"2]1", "2]2", "2]3", "2]4"}));
  const std::string side = param_ + "DC_ReqURL2.0.ini";
  for (std::size_t i = 0; i < reqs.size(); ++i) {
    DCReqRec want;
    want.ReqId = reqs[i].req_id;
    want.OutFile = reqs[i].out_file;
    want.URL = reqs[i].url;
    want.ClientID = "Hoard100";
    want.Refresh = reqs[i].refresh;
    want.LongTimeOut = reqs[i].long_timeout;
    want.Opts = reqs[i].opts;
    EXPECT_EQ(Get("2", std::to_string(i + 1), side), DC_RecToText(want)) << "request " << i + 1;
  }
}

TEST_F(DcQueueTest, LongPartsThatCannotBeWrittenAreReportedWithoutTheirValue) {
  std::string id;
  // The queue's folder is read-only: nothing can be written there.
  DC_State().req_queue = "C:\\Velto Data\\gone\\DC_ReqURL.ini";
  DC_QueueURLReq(1, "o", "http://a/", DCReqOpts(), false, true, "user", "s3cret", false, kDCReqChannel, id);
  ASSERT_FALSE(errors_.empty());
  for (const auto& e : errors_) EXPECT_EQ(e.find("s3cret"), std::string::npos) << e;
}

// The request queue lost to damage after every request was read and erased:
// no side file tells MaxNo any more, so the request writer numbers after the
// last request it queued itself, never from 1 again behind the fetcher.
TEST_F(DcQueueTest, RequestAfterRepairThatLostMaxNoNumbersAfterItsOwnLast) {
  std::string id;
  for (int i = 1; i <= 30; ++i) {
    DC_QueueURLReq(i, "o", "http://a/" + std::to_string(i), DCReqOpts(), false, false, "", "", false, kDCReqChannel,
                   id);
  }
  ASSERT_EQ(id, "2]30");
  QueueReader r;
  Q_LoadReader(r, req_);
  QueueReadOptions plain;
  plain.handle_ctl = false;
  for (QueueEntry e = Q_ReadNext(req_, r.NextToRead, kQSideFileSize, plain); e.found;
       e = Q_ReadNext(req_, r.NextToRead, kQSideFileSize, plain)) {
    Q_EraseEntry(req_, e.n, e.ch, kQSideFileSize);
  }
  prefix_.WriteFile(req_, "\x01garbage");
  platform::ProfileClearCache();

  DC_QueueURLReq(31, "o", "http://a/31", DCReqOpts(), false, false, "", "", false, kDCReqChannel, id);
  EXPECT_EQ(id, "2]31");
  EXPECT_EQ(CHUNK_Get(kDCReqChannel, Get("Main", "MaxNo", req_)), "31");
  const QueueEntry e = Q_ReadNext(req_, r.NextToRead, kQSideFileSize, plain);
  ASSERT_TRUE(e.found);
  EXPECT_EQ(DC_TextToRec(e.text).ReqId, 31);
}

// A request that cannot be written (a full disk) is refused, leaves nothing
// a reader could take, and is logged once for the whole spell with the
// system's reason; the first request written after it ends the spell.
TEST_F(DcQueueTest, RequestsRefusedWhileTheDiskIsFullAreLoggedOncePerSpell) {
  std::string id;
  ASSERT_TRUE(DC_QueueURLReq(1, "o", "http://a/1", DCReqOpts(), false, false, "", "", false, kDCReqChannel, id));
  platform::ProfileTesting().size_limit = 0;
  for (std::int32_t req : {2, 3}) {
    id = "stale";
    EXPECT_FALSE(DC_QueueURLReq(req, "o", "http://a/" + std::to_string(req), DCReqOpts(), false, true, "user",
                                "s3cret", false, kDCReqChannel, id));
    EXPECT_EQ(id, "");
  }
  EXPECT_EQ(CHUNK_Get(kDCReqChannel, Get("Main", "MaxNo", req_)), "1");
  ASSERT_EQ(errors_.size(), 1u) << ::testing::PrintToString(errors_);
  EXPECT_TRUE(errors_[0].starts_with(std::to_string(kErrReqNotQueued) + "@DC_QueueURLReq")) << errors_[0];
  EXPECT_NE(errors_[0].find(std::strerror(ENOSPC)), std::string::npos) << errors_[0];
  EXPECT_EQ(errors_[0].find("s3cret"), std::string::npos);

  platform::ProfileTesting().size_limit = -1;
  ASSERT_TRUE(DC_QueueURLReq(4, "o", "http://a/4", DCReqOpts(), false, false, "", "", false, kDCReqChannel, id));
  EXPECT_EQ(id, "2]2");
  EXPECT_EQ(errors_.size(), 2u);
  QueueReader r;
  Q_LoadReader(r, req_);
  QueueReadOptions plain;
  plain.handle_ctl = false;
  std::vector<std::int32_t> read;
  for (QueueEntry e = Q_ReadNext(req_, r.NextToRead, kQSideFileSize, plain); e.found;
       e = Q_ReadNext(req_, r.NextToRead, kQSideFileSize, plain)) {
    read.push_back(DC_TextToRec(e.text).ReqId);
  }
  EXPECT_EQ(read, (std::vector<std::int32_t>{1, 4}));
}

TEST_F(DcQueueTest, PingClientIsEchoedOnlyForThisClient) {
  INI_PutV("Main", "PingClient", IniValue("Other5|120.5"), DC_State().rslt_queue, 0);
  DC_AnswerPingClient();
  EXPECT_EQ(Get("Main", "PingClient", req_), "");
  INI_PutV("Main", "PingClient", IniValue("Hoard100|121.5"), DC_State().rslt_queue, 0);
  DC_AnswerPingClient();
  EXPECT_EQ(Get("Main", "PingClient", req_), "Hoard100|121.5");
}

// A request queue that lost this client's registration (damaged) gets it
// back when the next ping is answered, before the echo the fetcher waits
// for; a registration in place is left as it is.
TEST_F(DcQueueTest, LostRegistrationIsWrittenAgainAtTheNextPing) {
  DC_State().reply_queue = param_ + "DC_get2locl.ini";
  std::vector<std::int32_t> logged;
  HostHooks().ErrorHandler = [&](std::int32_t n, HookForm, std::string&, std::string&) { logged.push_back(n); };
  INI_PutV("Main", "PingClient", IniValue("Hoard100|121.5"), DC_State().rslt_queue, 0);
  DC_AnswerPingClient();
  EXPECT_EQ(Get("Main", "Hoard100", req_), param_ + "DC_get2locl.ini");
  EXPECT_EQ(Get("Main", "PingClient", req_), "Hoard100|121.5");
  EXPECT_EQ(logged, std::vector<std::int32_t>{kErrClientRegisteredAgain});
  INI_PutV("Main", "Hoard100", IniValue("C:\\elsewhere\\q.ini"), req_, 0);
  INI_PutV("Main", "PingClient", IniValue("Hoard100|130"), DC_State().rslt_queue, 0);
  DC_AnswerPingClient();
  EXPECT_EQ(Get("Main", "Hoard100", req_), "C:\\elsewhere\\q.ini");
  EXPECT_EQ(Get("Main", "PingClient", req_), "Hoard100|130");
  EXPECT_EQ(logged.size(), 1u);
  HostHooks().ErrorHandler = nullptr;
}

class DcTakeTest : public DcQueueTest {
 protected:
  const std::string loc_ = param_ + "DC_locl2velto.ini";
  runtime::ScopedVirtualClock clock_{45658.0 + 0.5};  // noon: 43200 s
};

TEST_F(DcTakeTest, FreshOnlyWithinNinetySecondsOfTheLastBytes) {
  struct Case {
    double last_recd;
    bool fresh;
  } cases[] = {{43200 - 89, true}, {43200 - 90, false}, {43200, false}, {43210, false}, {43100.5, false}};
  for (const auto& c : cases) {
    DCReqRec r;
    r.ClientID = "Hoard100";
    r.LastRecdTime = c.last_recd;
    Q_Append(loc_, DC_RecToText(r), 2, kQSideFileSize);
  }
  QueueReader reader;
  Q_LoadReader(reader, loc_);
  for (const auto& c : cases) {
    bool fresh = false, taken = false;
    DCReqRec r;
    std::int32_t ch = 0, n = 0;
    EXPECT_TRUE(DC_TakeResult(loc_, reader, fresh, taken, r, "Hoard100", kQSideFileSize, ch, n));
    EXPECT_TRUE(taken);
    EXPECT_EQ(fresh, c.fresh) << c.last_recd;
    DC_FinishResult(loc_, reader, ch, n, kQSideFileSize);
  }
}

TEST_F(DcTakeTest, ResultStaysUntilFinishedAndOtherClientsAreDropped) {
  DCReqRec other;
  other.ClientID = "Hoard7";
  DCReqRec mine;
  mine.ClientID = "Hoard100";
  mine.URL = "http://mine/";
  Q_Append(loc_, DC_RecToText(other), 2, kQSideFileSize);
  Q_Append(loc_, DC_RecToText(mine), 2, kQSideFileSize);
  const std::string side = param_ + "DC_locl2velto2.0.ini";

  QueueReader reader;
  Q_LoadReader(reader, loc_);
  bool fresh = false, taken = false;
  DCReqRec r;
  std::int32_t ch = 0, n = 0;
  EXPECT_FALSE(DC_TakeResult(loc_, reader, fresh, taken, r, "Hoard100", kQSideFileSize, ch, n));
  EXPECT_TRUE(taken);
  EXPECT_EQ(Get("2", "1", side), "") << "another client's result is removed";

  EXPECT_TRUE(DC_TakeResult(loc_, reader, fresh, taken, r, "Hoard100", kQSideFileSize, ch, n));
  EXPECT_EQ(r.URL, "http://mine/");
  EXPECT_NE(Get("2", "2", side), "") << "kept until its work is done";

  // The program dies here: a restarted reader takes the same result again.
  QueueReader restarted;
  Q_LoadReader(restarted, loc_);
  EXPECT_TRUE(DC_TakeResult(loc_, restarted, fresh, taken, r, "Hoard100", kQSideFileSize, ch, n));
  EXPECT_EQ(n, 2);
  DC_FinishResult(loc_, restarted, ch, n, kQSideFileSize);
  EXPECT_EQ(Get("2", "2", side), "");
  EXPECT_EQ(Get("Main", "NextNoToStart", loc_), "1|3") << "channel 1 was read past key 0";
  DC_FinishResult(loc_, restarted, ch, n, kQSideFileSize);  // finishing twice changes nothing
  EXPECT_EQ(Get("Main", "NextNoToStart", loc_), "1|3");
  EXPECT_TRUE(errors_.empty());

  QueueReader after;
  Q_LoadReader(after, loc_);
  EXPECT_FALSE(DC_TakeResult(loc_, after, fresh, taken, r, "Hoard100", kQSideFileSize, ch, n));
  EXPECT_FALSE(taken);
}

// Take, write the result, then erase: a result that cannot be posted (the
// disk is full for the whole spell) leaves its entry in the input queue,
// the restart point never passes it (a restart's side-file purge keeps it),
// and the same entry is taken again, in order, once writing works; each
// spell of failures is logged once, with the system's reason, and its end
// once.
TEST_F(DcTakeTest, ResultThatCannotBePostedKeepsItsEntryUntilItIs) {
  INI_State().IniHideMsgs = true;  // messages go to the log, as in the background programs
  const std::string in = param_ + "DC_get2locl.ini";
  for (const char* url : {"http://a/", "http://b/"}) {
    DCReqRec r;
    r.URL = url;
    Q_Append(in, DC_RecToText(r), 1, kQSideFileSize);
  }
  QueueReader reader;
  Q_LoadReader(reader, in);
  auto take = [&](std::int32_t& ch, std::int32_t& n) {
    bool fresh = false, taken = false;
    DCReqRec r;
    EXPECT_TRUE(DC_TakeResult(in, reader, fresh, taken, r, "", kQSideFileSize, ch, n));
    return r.URL;
  };
  auto forward = [&](std::int32_t ch, std::int32_t n, const std::string& url) {
    DCReqRec done;
    done.URL = url;
    return DC_ForwardResult(in, reader, ch, n, loc_, ch, DC_RecToText(done), kQSideFileSize);
  };
  auto records = [&](std::string_view what) {
    return std::count_if(errors_.begin(), errors_.end(), [&](const std::string& e) {
      return e.find("DC_locl2velto") != std::string::npos && e.find(what) != std::string::npos;
    });
  };
  std::int32_t ch = 0, n = 0;

  // 1. The disk fills: three attempts at the first result, none posted.
  auto& sw = platform::ProfileTesting();
  sw.size_limit = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_EQ(take(ch, n), "http://a/") << "the same entry is taken again, attempt " << attempt;
    EXPECT_FALSE(forward(ch, n, "http://a/"));
  }
  EXPECT_EQ(Get("Main", "MaxNo", loc_), "") << "nothing counts as posted";
  EXPECT_NE(Get("1", "1", param_ + "DC_get2locl1.0.ini"), "") << "the entry stays in its queue";
  // A restart now (with its purge) keeps the unfinished entries.
  Q_PurgeSideFiles(in, kQSideFileSize);
  QueueReader restarted;
  Q_LoadReader(restarted, in);
  EXPECT_EQ(Q_ReadNext(in, restarted.NextToRead, kQSideFileSize).n, 1);
  EXPECT_EQ(records("Return code zero"), 1) << ::testing::PrintToString(errors_);
  EXPECT_EQ(records("No space left on device"), 1) << ::testing::PrintToString(errors_);

  // 2. Room again: both results are posted in order and their entries go.
  sw.size_limit = -1;
  for (const char* url : {"http://a/", "http://b/"}) {
    ASSERT_EQ(take(ch, n), url);
    EXPECT_TRUE(forward(ch, n, url));
  }
  EXPECT_EQ(Get("Main", "MaxNo", loc_), "2");
  EXPECT_EQ(DC_TextToRec(Get("1", "1", param_ + "DC_locl2velto1.0.ini")).URL, "http://a/");
  EXPECT_EQ(DC_TextToRec(Get("1", "2", param_ + "DC_locl2velto1.0.ini")).URL, "http://b/");
  EXPECT_EQ(Get("1", "1", param_ + "DC_get2locl1.0.ini"), "");
  EXPECT_EQ(Get("Main", "NextNoToStart", in), "3");
  EXPECT_EQ(records("works again"), 1) << ::testing::PrintToString(errors_);
  EXPECT_EQ(records("Return code zero"), 1);
}

}  // namespace
}  // namespace velto::testing
