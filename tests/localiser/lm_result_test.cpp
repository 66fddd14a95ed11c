// Finishing fetch results and the localiser's page check, on files in a
// temporary prefix: the rename that replaces, refused paths, empty and
// missing downloads, the stale test, and the component records.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "channel/dcreq.h"
#include "channel/queue.h"
#include "common/text/chunk.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "localiser/lm_pagecheck.h"
#include "channel/lcl_pageinfo.h"
#include "channel/lcl_replace.h"
#include "channel/lcl_want.h"
#include "localiser/lm_result.h"
#include "localiser/mainloclfrm.h"
#include "platform/profile.h"
#include "runtime/clock.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

class LmTest : public LclTest {
 protected:
  void SetUp() override {
    LclTest::SetUp();
    LM_InstallHooks();
    LCL_State().LoclResultQ = param_ + "DC_locl2velto.ini";
  }
  void TearDown() override {
    LCL_SetReplaceStop(0);
    HostHooks() = SilentHostHooks();
    LclTest::TearDown();
  }
  DCReqRec Result(const std::string& name, std::int32_t event = kDCEventComplete) {
    DCReqRec r;
    r.ReqId = 7;
    r.LastEvent = event;
    r.ErrCode = -1;
    r.HttpStatus = 200;
    r.ContentType = "text/plain";
    r.URL = "http://h.test/" + name;
    r.OutFile = pages_ + name + ".###";
    r.ClientID = "C7";
    r.Opts.CacheFolder = "gPAFN_DirPages";
    return r;
  }
};

TEST_F(LmTest, DownloadBecomesTheCacheFileOrTheResultFails) {
  struct Case {
    const char* name;
    const char* old_copy;    // nullptr: none
    const char* download;    // nullptr: none
    std::int32_t event;      // outcome after finishing
    std::int32_t code;
    const char* final_text;  // the cache file afterwards (nullptr: none)
  };
  const Case cases[] = {
      {"new.txt", nullptr, "fresh", kDCEventComplete, -1, "fresh"},
      {"replaced.txt", "older", "fresh", kDCEventComplete, -1, "fresh"},
      {"empty.txt", "older", "", kDCEventFailed, kLmErrEmpty, "older"},
      {"gone.txt", "older", nullptr, kDCEventFailed, kLmErrFile, "older"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string final_path = pages_ + c.name;
    if (c.old_copy) prefix_.WriteFile(final_path, c.old_copy);
    if (c.download) prefix_.WriteFile(final_path + ".###", c.download);
    DCReqRec r = Result(c.name);
    std::int32_t page = -1;
    const runtime::ResolvedPath download = LM_HandleResult(page, r);
    EXPECT_GE(page, 0);
    EXPECT_EQ(r.LastEvent, c.event);
    EXPECT_EQ(r.ErrCode, c.code);
    EXPECT_TRUE(r.State.FollowUp & kDCFollowFinished);
    EXPECT_EQ(prefix_.ReadFile(final_path), c.final_text);
    if (c.event == kDCEventComplete) {
      EXPECT_EQ(r.OutFile, final_path);
      EXPECT_TRUE(r.State.FollowUp & kDCFollowLocalised);
      // The download goes once the entry is finished.
      EXPECT_TRUE(Exists(final_path + ".###"));
      LM_DropDownload(r, download);
      EXPECT_FALSE(Exists(final_path + ".###"));
    }
  }
}

TEST_F(LmTest, ResultFinishedAgainAfterACrashGetsTheSameOutcome) {
  struct Case {
    const char* name;
    const char* type;
    std::string body;
  };
  const Case cases[] = {
      {"page.htm", "text/html", "<html><body><a href=\"x.htm\">x</a><img src=\"i.png\"></body></html>"},
      {"img.gif", "image/png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'p')},
      {"notes.txt", "text/plain", "plain words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string final_path = pages_ + c.name;
    prefix_.WriteFile(final_path + ".###", c.body);
    DCReqRec first = Result(c.name);
    first.ContentType = c.type;
    DCReqRec second = first;
    std::int32_t page = -1;
    LM_HandleResult(page, first);
    const std::string after_first = prefix_.ReadFile(first.OutFile);
    // The localiser ends before the entry is finished; its successor takes
    // the same entry again.
    LM_State().reset();
    WU_State().reset();
    const runtime::ResolvedPath second_download = LM_HandleResult(page, second);
    EXPECT_EQ(second.LastEvent, first.LastEvent);
    EXPECT_EQ(second.ErrCode, first.ErrCode);
    EXPECT_EQ(second.OutFile, first.OutFile);
    EXPECT_EQ(second.State, first.State);
    EXPECT_EQ(prefix_.ReadFile(second.OutFile), after_first);
    // The same request's result once more, after its entry was finished and
    // its download removed (the fetcher fetched it again after a restart).
    LM_DropDownload(second, second_download);
    DCReqRec third = Result(c.name);
    third.ContentType = c.type;
    LM_HandleResult(page, third);
    EXPECT_EQ(third.LastEvent, first.LastEvent);
    EXPECT_EQ(third.OutFile, first.OutFile);
    EXPECT_EQ(third.State.FollowUp, first.State.FollowUp);
    EXPECT_EQ(prefix_.ReadFile(third.OutFile), after_first);
  }
  // Another request whose download is missing still fails.
  DCReqRec other = Result("page.htm");
  other.ReqId = 8;
  std::int32_t page = -1;
  LM_HandleResult(page, other);
  EXPECT_EQ(other.LastEvent, kDCEventFailed);
  EXPECT_EQ(other.ErrCode, kLmErrFile);
}

// The finished requests are recorded in a file of their own beside the page
// information file, which keeps only its own sections. A cache folder made
// by an earlier version has the record in the page information file: it is
// still honoured there for a file the own record does not name.
TEST_F(LmTest, FinishedRequestRecordLivesBesideThePageInformationFile) {
  const std::string info_ini = pages_ + "~!err.ini", done_ini = pages_ + "~!lmdone.ini";
  const std::string section(kLmFinishedSection);
  prefix_.WriteFile(pages_ + "page.htm.###", "fresh");
  DCReqRec first = Result("page.htm");
  std::int32_t page = -1;
  LM_HandleResult(page, first);
  ASSERT_EQ(first.LastEvent, kDCEventComplete);
  EXPECT_EQ(INI_GetV(section, "page.htm", done_ini, INI_MissingMode::kEmpty), "7|http://h.test/page.htm");
  EXPECT_EQ(INI_GetV("ContentType", "page.htm", info_ini, INI_MissingMode::kEmpty), "text/plain");
  EXPECT_EQ(Raw(info_ini).find("[" + section + "]"), std::string::npos) << Raw(info_ini);

  struct Case {
    const char* name;
    const char* old_record;  // in the page information file (nullptr: none)
    const char* own_record;  // in the record of finished requests (nullptr: none)
    bool kept;               // the repeated result of request 7 keeps the file
  };
  const Case cases[] = {
      {"old.htm", "7|http://h.test/old.htm", nullptr, true},
      {"other.htm", "6|http://h.test/other.htm", nullptr, false},
      {"newer.htm", "7|http://h.test/newer.htm", "8|http://h.test/newer.htm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefix_.WriteFile(pages_ + c.name, "cached");
    if (c.old_record) INI_PutV(section, c.name, IniValue(c.old_record), info_ini, kIniWriteDefault);
    if (c.own_record) INI_PutV(section, c.name, IniValue(c.own_record), done_ini, kIniWriteDefault);
    DCReqRec again = Result(c.name);
    LM_HandleResult(page, again);
    EXPECT_EQ(again.LastEvent, c.kept ? kDCEventComplete : kDCEventFailed);
    EXPECT_EQ(Raw(pages_ + c.name), "cached");
  }
}

TEST_F(LmTest, AutomaticReRequestsStopAtTheirLimitPerRequestTime) {
  prefix_.WriteFile(param_ + "Hoardix.ini", "[Main]\r\nAutoRereq=True\r\nAutoRereqMaxNo=2\r\n");
  // expected: re-requested (true) or finished as failed (false)
  const struct {
    double req_time;
    bool rerequested;
  } steps[] = {{100, true}, {100, true}, {100, false}, {200, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.req_time);
    DCReqRec r = Result("slow.htm", kDCEventFailed);
    r.ErrCode = 14;
    r.Opts.ReqTime = step.req_time;
    std::int32_t page = -1;
    LM_HandleResult(page, r);
    EXPECT_EQ(r.State.ReRequested, step.rerequested);
    EXPECT_EQ((r.State.FollowUp & kDCFollowRepost) != 0, step.rerequested);
    EXPECT_EQ((r.State.FollowUp & kDCFollowFinished) != 0, !step.rerequested);
    LM_TakeExtraInfo(page, r);
    EXPECT_EQ(r.State.ExtraInfo, step.rerequested ? "3,|True|14" : "1,14");
  }
  // A version check passes unchanged and gets no page.
  DCReqRec check = Result("v.htm", kDCEventFailed);
  check.ReqId = kDCReqIdVersionCheck;
  const DCReqRec before = check;
  std::int32_t page = 0;
  LM_HandleResult(page, check);
  EXPECT_EQ(page, -1);
  EXPECT_EQ(DC_RecToText(check), DC_RecToText(before));
}

TEST_F(LmTest, PartialDataIsUsedOnlyWhereItIsTheBetterCopy) {
  struct Case {
    const char* name;
    std::int32_t code;
    const char* older;  // nullptr: none
    bool used;
  };
  const Case cases[] = {
      {"t1.htm", 14, nullptr, true},
      {"t2.htm", 14, "a much longer older copy of the page", false},
      {"t3.htm", 14, "tiny", true},
      {"t4.htm", 20, nullptr, false},
      {"t5.htm", 3, "a much longer older copy of the page", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string final_path = pages_ + c.name;
    if (c.older) prefix_.WriteFile(final_path, c.older);
    prefix_.WriteFile(final_path + ".###", "<html>part");
    DCReqRec r = Result(c.name, kDCEventFailed);
    r.ErrCode = c.code;
    r.HttpStatus = 200;
    r.BytesRecd = 10;
    std::int32_t page = -1;
    LM_HandleResult(page, r);
    EXPECT_EQ(r.LastEvent, kDCEventFailed);
    EXPECT_EQ(r.State.PartialUsed, c.used);
    EXPECT_TRUE(r.State.FollowUp & kDCFollowFinished);
    LM_TakeExtraInfo(page, r);
    EXPECT_EQ(r.State.ExtraInfo.find("1,17") != std::string::npos, c.used);
    if (c.used) {
      EXPECT_EQ(r.OutFile, final_path);
      EXPECT_NE(prefix_.ReadFile(final_path).find("part"), std::string::npos);
      EXPECT_EQ(LCL_GetFetchErr(final_path).LastErr, c.code);
      EXPECT_EQ(LCL_GetFetchErr(final_path).Bytes, "10|10");
    } else if (c.older) {
      EXPECT_EQ(prefix_.ReadFile(final_path), c.older);
    } else {
      EXPECT_FALSE(Exists(final_path));
    }
  }
}

TEST_F(LmTest, OutputFileOutsideTheCacheFoldersIsRefused) {
  prefix_.WriteFile(param_ + "Hoardix.ini.###", "[Main]\r\nhijack=1\r\n");
  prefix_.WriteFile(param_ + "Hoardix.ini", "[Main]\r\n");
  for (const std::string& out : {param_ + "Hoardix.ini.###", pages_ + "..\\param\\Hoardix.ini.###"}) {
    SCOPED_TRACE(out);
    DCReqRec r = Result("x");
    r.OutFile = out;
    std::int32_t page = -1;
    LM_HandleResult(page, r);
    EXPECT_EQ(r.LastEvent, kDCEventFailed);
    EXPECT_EQ(r.ErrCode, kLmErrFile);
    EXPECT_EQ(prefix_.ReadFile(param_ + "Hoardix.ini"), "[Main]\r\n");
  }
}

// The missing list names each pending or failed component by its block key,
// or by its URL when the block does not list it; items are joined with "|".
TEST_F(LmTest, MissingListJoinsItsItemsAndReadsBothErrorMarkForms) {
  const std::string page = pages_ + "h\\p.htm";
  prefix_.WriteFile(page, "<HTML>\r\n<!--ORL\r\nComponentTaglist=IMG.SRC\r\nIMG.SRC1=" + pages_ +
                              "h\\a.gif|http://h/a.gif\r\nIMG.SRC2=" + pages_ +
                              "h\\b.gif|http://h/b.gif\r\nIMG.SRC3=" + pages_ +
                              "h\\c.gif|http://h/c.gif\r\nORL-->\r\n<BODY>");
  const auto n = [](const char* url) {
    return std::to_string(LM_PageIndex(LCL_PageKey("gPAFN_DirPages", url)));
  };
  const std::string b = n("http://h/b.gif"), c = n("http://h/c.gif"), z = n("http://h/zz.gif"),
                    brace = n("http://h/x}{y.gif"), present = n("http://h/a.gif");
  struct Case {
    const char* what;
    std::string marks, want;
  } cases[] = {
      {"pending, failed, unlisted", "-" + b + "|::ERR::" + c + "|-" + z,
       "{IMG.SRC2}|{::ERR::IMG.SRC3}|{::URL::http://h/zz.gif}"},
      {"the older error form", b + "::ERR::|-" + c, "{::ERR::IMG.SRC2}|{IMG.SRC3}"},
      {"a component already there is left out", present + "|-" + b, "{IMG.SRC2}"},
      {"nothing missing", present, ""},
  };
  for (const Case& k : cases) EXPECT_EQ(LM_MissingList(page, k.marks), k.want) << k.what;
  // The head just written stands for the file: the block is taken from it,
  // and the file is not read.
  const std::string head = prefix_.ReadFile(page).substr(0, prefix_.ReadFile(page).find("<BODY>"));
  for (const Case& k : cases) EXPECT_EQ(LM_MissingList(pages_ + "h\\gone.htm", k.marks, head), k.want) << k.what;
  // Braces and bars in URLs: read back in bracket mode, each item is its
  // address as it is.
  const std::string open = n("http://h/{a}.gif"), bar = n("http://h/p|q}.gif");
  const std::string list = LM_MissingList(page, "-" + brace + "|::ERR::" + open + "|-" + bar + "|-" + b);
  VbArray<std::string> items;
  CHUNK_SplitX(list, "|", "{}", items, 0, CHUNK_EscMark);
  EXPECT_EQ(items.Items(), (std::vector<std::string>{"::URL::http://h/x}{y.gif", "::ERR::::URL::http://h/{a}.gif",
                                                     "::URL::http://h/p|q}.gif", "IMG.SRC2"}))
      << list;
}

// An output name the file system refuses, in a cache folder: the rename
// step's outcome and reason.
TEST_F(LmTest, RefusedOutputNameFailsWithTheNameReason) {
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"a<b.htm", "2,Error in new File Name. Message: Invalid File name. Includes character(s) <"},
      {"q?.htm", "2,Error in new File Name. Message: Invalid File name. Includes character(s) ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DCReqRec r = Result(c.name);
    r.OutFile = pages_ + "h\\" + c.name + ".###";
    std::int32_t page = -1;
    LM_HandleResult(page, r);
    ASSERT_GE(page, 0);
    EXPECT_EQ(r.LastEvent, kDCEventFailed);
    EXPECT_EQ(r.ErrCode, kLmErrFile);
    EXPECT_TRUE(r.State.FollowUp & kDCFollowFinished);
    EXPECT_EQ(r.OutFile, pages_ + "h\\" + c.name + ".###");
    const std::string extra = LM_State().pages.at(static_cast<std::size_t>(page)).extra;
    EXPECT_NE(extra.find(c.reason), std::string::npos) << extra;
    EXPECT_EQ(extra.find("outside the cache"), std::string::npos) << extra;
  }
}

TEST_F(LmTest, SavedItemLandsAtTheOverrideFileItsRequestNames) {
  // A saved image: component folder "logo", request in "~data", the item
  // stored beside them at the path the request names.
  const std::string dir = "C:\\Saved Items\\", target = dir + "logo.png";
  prefix_.MakeDir(dir + "logo\\");
  prefix_.WriteFile(dir + "~data\\logo.INI",
                    "[Main]\r\nMaxNo=2\r\nUseCacheDir=" + dir + "logo\\\r\n[2]\r\nOverrdPAFN=" + target +
                        "|0|GrabIMG\r\n");
  // The result of a download of `out` for the request in the "logo" folder.
  auto handled = [&](const std::string& out, const std::string& bytes) {
    prefix_.WriteFile(out + ".###", bytes);
    DCReqRec r = Result("logo.png");
    r.OutFile = out + ".###";
    r.Opts.CacheFolder = dir + "logo\\";
    std::int32_t page = -1;
    const runtime::ResolvedPath download = LM_HandleResult(page, r);
    return std::pair(r, download);
  };
  for (const std::string& out : {target, dir + "other.png"}) {
    SCOPED_TRACE(out);
    const auto [r, download] = handled(out, "image bytes");
    if (out == target) {
      EXPECT_EQ(r.LastEvent, kDCEventComplete);
      EXPECT_EQ(r.OutFile, target);
      EXPECT_EQ(prefix_.ReadFile(target), "image bytes");
      LM_DropDownload(r, download);
      EXPECT_FALSE(Exists(target + ".###"));
    } else {
      // Another file in the same folder is no override of this request.
      EXPECT_EQ(r.LastEvent, kDCEventFailed);
      EXPECT_EQ(r.ErrCode, kLmErrFile);
      EXPECT_FALSE(Exists(out));
    }
  }
  // A download taken in for this request's folder stays when a record of
  // another folder, which it does not belong to, names it.
  const auto [r, download] = handled(target, "image bytes again");
  ASSERT_EQ(r.LastEvent, kDCEventComplete);
  DCReqRec stranger = r;
  stranger.Opts.CacheFolder = "C:\\Elsewhere\\";
  LM_DropDownload(stranger, runtime::ResolvedPath());
  EXPECT_TRUE(Exists(target + ".###"));
  LM_DropDownload(r, download);
  EXPECT_FALSE(Exists(target + ".###"));
}

TEST_F(LmTest, StaleTestComparesDateSerials) {
  const std::string file = pages_ + "s.png";
  EXPECT_FALSE(WU_IsStale(file, 0));
  EXPECT_TRUE(WU_IsStale(file, runtime::Now()));
  prefix_.WriteFile(file, "x");
  EXPECT_FALSE(WU_IsStale(file, 0));
  EXPECT_FALSE(WU_IsStale(file, runtime::Now() - 1));
  EXPECT_TRUE(WU_IsStale(file, runtime::Now() + 1));
}

TEST_F(LmTest, MissingComponentIsAskedForOnceUnderTheResultsClient) {
  LM_State().current.ClientID = "C7";
  LM_State().channel = 2;
  const std::int32_t parent = LM_PageIndex(LCL_PageKey("gPAFN_DirPages", "http://h.test/p"));
  std::string marks;
  for (int pass = 0; pass < 2; ++pass) {
    std::string seen;
    PageCheckResult res;
    res.page = -1;
    res.present = kTrue;
    LM_Check(seen, {"http://h.test/i.png", "IMG.SRC", {}, 0, parent, "gPAFN_DirPages", "", false}, marks, res);
    EXPECT_EQ(res.present, kFalse);
    EXPECT_EQ(marks, "-" + std::to_string(res.page));
  }
  // Named twice while one result is finished: one record, one fetch.
  std::string maxno, section;
  const std::int32_t next = Q_NextNo(LCL_State().LoclResultQ, 2, maxno, section);
  ASSERT_EQ(next, 2);
  const std::string text = INI_GetV(section, "1", Q_SideFileName(1, 2, LCL_State().LoclResultQ, kQSideFileSize),
                                    INI_MissingMode::kMarker);
  const DCReqRec c = DC_TextToRec(text);
  EXPECT_EQ(c.ReqId, -1);
  EXPECT_EQ(c.ClientID, "C7");
  EXPECT_EQ(c.URL, "http://h.test/i.png");
  EXPECT_EQ(c.State.FollowUp, kDCFollowComponent | kDCFollowRepost);
  EXPECT_EQ(c.State.CompKind, "IMG.SRC");
  EXPECT_EQ(c.State.ParentKey, LCL_PageKey("gPAFN_DirPages", "http://h.test/p"));
}

// The cache file of a page result is replaced twice (the download's bytes,
// then the localised page), three steps each. A localiser that ends after
// any step leaves the older copy, the download or the localised page under
// the name, and its successor, taking the same entry again, leaves the
// localised page, the download as it came and no staging file.
TEST_F(LmTest, ResultStoppedAfterAnyReplaceStepIsFinishedRightByTheRestart) {
  const std::string final_path = pages_ + "page.htm", download = final_path + ".###";
  const std::string body = "<html><body><a href=\"x.htm\">x</a><img src=\"i.png\"></body></html>";
  auto result = [&] {
    DCReqRec r = Result("page.htm");
    r.ContentType = "text/html";
    r.Opts.KindList = "HTML";
    return r;
  };
  auto fresh_start = [&] {
    LM_State().reset();
    WU_State().reset();
  };
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(prefix_.NativeExact(pages_))) {
      const std::string n = e.path().filename().string();
      if (e.is_regular_file() && !n.starts_with("~!")) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  // The outcome without a stop.
  prefix_.WriteFile(final_path, "older copy");
  prefix_.WriteFile(download, body);
  DCReqRec whole = result();
  std::int32_t page = -1;
  LM_HandleResult(page, whole);
  LM_SettleKept();
  const std::string localised = Raw(final_path);
  ASSERT_NE(localised, body);
  ASSERT_EQ(whole.LastEvent, kDCEventComplete);
  for (std::int32_t stop = 1; stop <= 6; ++stop) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop));
    fresh_start();
    prefix_.WriteFile(final_path, "older copy");
    LCL_SetReplaceStop(stop);
    DCReqRec first = result();
    LM_HandleResult(page, first);
    const std::string left = Raw(final_path);
    EXPECT_TRUE(left == "older copy" || left == body || left == localised) << left;
    EXPECT_EQ(left, stop == 1 ? "older copy" : stop <= 4 ? body : localised);
    EXPECT_EQ(Raw(download), body);
    // The restart.
    LCL_SetReplaceStop(0);
    fresh_start();
    DCReqRec again = result();
    LM_HandleResult(page, again);
    LM_SettleKept();
    EXPECT_EQ(again.LastEvent, kDCEventComplete);
    EXPECT_EQ(Raw(final_path), localised);
    EXPECT_EQ(Raw(download), body);
    EXPECT_EQ(names(), (std::vector<std::string>{"page.htm", "page.htm.###"}));
  }
}

// A result put back (it must be finished again) leaves the cache file as
// it was before the result: an older copy restored, a new file removed, and
// no second name left behind. The folder's listing, kept from an earlier
// result, must see a cache file or a leftover second name that came since
// (the older copy made after the listing must not be taken for new and
// removed).
TEST_F(LmTest, ResultPutBackLeavesTheCacheFileAsItWasBefore) {
  struct Case {
    const char* name;
    const char* older;      // the cache file before the result (nullptr: none)
    bool leftover_second;   // a second name of an earlier result stands beside it
  };
  const Case cases[] = {
      {"new.txt", nullptr, false},
      {"older.txt", "older", false},
      {"leftover.txt", nullptr, true},
      {"both.txt", "older", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier result lists the folder while the cache file is missing.
    prefix_.WriteFile(pages_ + "before.txt.###", "x");
    DCReqRec before = Result("before.txt");
    std::int32_t page = -1;
    LM_HandleResult(page, before);
    LM_SettleKept();
    const std::string final_path = pages_ + c.name;
    if (c.older) prefix_.WriteFile(final_path, c.older);
    if (c.leftover_second) prefix_.WriteFile(final_path + std::string(kLmKeptEnding), "stale");
    prefix_.WriteFile(final_path + ".###", "fresh");
    DCReqRec r = Result(c.name);
    LM_HandleResult(page, r);
    ASSERT_EQ(r.LastEvent, kDCEventComplete);
    EXPECT_EQ(Raw(final_path), "fresh");
    LM_RestoreKept();
    EXPECT_EQ(Exists(final_path), c.older != nullptr);
    if (c.older) EXPECT_EQ(Raw(final_path), c.older);
    EXPECT_FALSE(Exists(final_path + std::string(kLmKeptEnding)));
  }
}

// An image received under another type's extension is renamed and a stub
// takes its name: the page's state comes from the stub as it now stands,
// not from the image bytes that arrived.
TEST_F(LmTest, RenamedImageStateIsReadFromTheStubLeftInItsPlace) {
  prefix_.WriteFile(pages_ + "img.gif.###", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'p'));
  DCReqRec r = Result("img.gif");
  r.ContentType = "image/png";
  r.Opts.KindList = "IMG.SRC";
  std::int32_t page = -1;
  LM_HandleResult(page, r);
  ASSERT_EQ(r.LastEvent, kDCEventComplete);
  EXPECT_EQ(r.State.NewImagePath, pages_ + "img.gif.PNG");
  EXPECT_TRUE(WU_GetFlag(kWuNewImage, page));
  EXPECT_TRUE(WU_GetFlag(kWuKnown, page));
}

// A step posts the component records its page check made and then its
// result, in that order, and finishes the input entry.
TEST_F(LmTest, StepPostsItsComponentRecordsBeforeItsResultAndFinishesTheEntry) {
  LCL_State().LoclInQ = param_ + "DC_get2locl.ini";
  prefix_.WriteFile(pages_ + "page.htm.###",
                    "<html><body><img src=\"a.png\"><img src=\"b.png\"><img src=\"a.png\"></body></html>");
  DCReqRec r = Result("page.htm");
  r.ContentType = "text/html";
  r.Opts.KindList = "HTML";
  r.Opts.FetchImages = kTrue;
  ASSERT_GT(Q_Append(LCL_State().LoclInQ, DC_RecToText(r), 2, kQSideFileSize), 0);
  Q_LoadReader(LM_Reader(), LCL_State().LoclInQ);
  EXPECT_TRUE(LM_WorkStep());
  const std::string& q = LCL_State().LoclResultQ;
  std::string maxno, section;
  const std::int32_t next = Q_NextNo(q, 2, maxno, section);
  std::vector<DCReqRec> posted;
  for (std::int32_t n = 1; n < next; ++n) {
    posted.push_back(DC_TextToRec(
        INI_GetV(section, std::to_string(n), Q_SideFileName(n, 2, q, kQSideFileSize), INI_MissingMode::kEmpty)));
  }
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].URL, "http://h.test/a.png");
  EXPECT_EQ(posted[1].URL, "http://h.test/b.png");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(posted[i].ReqId, -1);
    EXPECT_TRUE(posted[i].State.FollowUp & kDCFollowComponent);
  }
  EXPECT_EQ(posted[2].ReqId, 7);
  EXPECT_TRUE(posted[2].State.FollowUp & kDCFollowFinished);
  EXPECT_TRUE(LM_State().component_posts.empty());
  // The entry is finished: the next step finds nothing.
  EXPECT_FALSE(LM_WorkStep());
  EXPECT_FALSE(Exists(pages_ + "page.htm.###"));
}

// A result the results queue refuses for a reason other than want of room
// (a file that cannot be changed) is taken again a bounded number of times,
// never as a full disk; then its entry is finished, and neither the page
// nor its download is left behind.
TEST_F(LmTest, AResultRefusedOtherThanForWantOfRoomIsTriedABoundedNumberOfTimes) {
  LCL_State().LoclInQ = param_ + "DC_get2locl.ini";
  prefix_.WriteFile(pages_ + "page.htm.###", "<html><body>here</body></html>");
  DCReqRec r = Result("page.htm");
  r.ContentType = "text/html";
  r.Opts.KindList = "HTML";
  ASSERT_GT(Q_Append(LCL_State().LoclInQ, DC_RecToText(r), 2, kQSideFileSize), 0);
  Q_LoadReader(LM_Reader(), LCL_State().LoclInQ);
  platform::ProfileTesting().unwritable_name = "DC_locl2velto2.0.ini";
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < kLmPostTries; ++i) EXPECT_TRUE(LM_WorkStep()) << i;
  EXPECT_FALSE(LM_WorkStep());
  const std::string log = ::testing::internal::GetCapturedStderr();
  platform::ProfileTesting().unwritable_name.clear();
  EXPECT_NE(log.find("try 1 of " + std::to_string(kLmPostTries)), std::string::npos) << log;
  EXPECT_NE(log.find("after " + std::to_string(kLmPostTries) + " tries"), std::string::npos) << log;
  EXPECT_EQ(log.find("when there is room"), std::string::npos) << log;
  EXPECT_FALSE(Exists(pages_ + "page.htm"));
  EXPECT_FALSE(Exists(pages_ + "page.htm.###"));
  // Nothing stands in the results queue, and the input queue is worked off.
  std::string maxno, section;
  EXPECT_EQ(Q_NextNo(LCL_State().LoclResultQ, 2, maxno, section), 1);
  EXPECT_FALSE(LM_WorkStep());
}

}  // namespace
}  // namespace velto::testing
