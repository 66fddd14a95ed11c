#include "pages/req_add.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "channel/dcreq.h"
#include "channel/lcl_names.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "pages/pg_check.h"
#include "pages/req_files.h"
#include "platform/controls/label.h"
#include "platform/forms/form.h"
#include "platform/profile.h"
#include "runtime/clock.h"
#include "runtime/filesys.h"
#include "tests/pages/fake_set_win.h"
#include "tests/pages/pages_test_support.h"
#include "tests/pages/stand_in_checks.h"

namespace velto::testing {
namespace {

// A stand-in page check: the page's key and record in the table, present
// when its local file exists, a missing remote page queued once (its
// pending entry in the component text, a fetch id in field 6).
bool StandInCheck(std::string&, const PageCheckRequest& req, std::string& comp, PageCheckResult& res) {
  const std::string& cache = req.cache_folder;
  std::int32_t& page = res.page;
  std::string& file = res.page_file;
  std::string scheme;
  VbBool flag = kFalse;
  file = LCL_LocalFileForURL(req.url, scheme, flag, res.norm_url, res.fragment, cache, kFalse, kFalse);
  if (!req.override_file.empty()) file = req.override_file;
  res.is_local = ToVbBool(scheme == "file" || scheme.empty());
  bool added = false;
  page = UAU_AppendKey(cache == kLclPagesToken ? "" : cache, res.norm_url, added);
  UAU_AddPage(file, req.kind, req.request_time, req.parent, page, added);
  std::string unused;
  res.present = ToVbBool(PAFN_FileExists(file, kFalse, unused) != kFalse);
  if (res.present == kFalse && res.is_local == kFalse) {
    if (!UAU_IsPending(page)) {
      UAU_AddPending(page);
      UAU_PutFld(kUauFldFetchId, page, "2]" + std::to_string(page));
    }
    comp += (comp.empty() ? "-" : "|-") + std::to_string(page);
  }
  return true;
}

// A page check that does not check.
bool RefusingCheck(std::string&, const PageCheckRequest&, std::string&, PageCheckResult&) { return false; }

// A stand-in colour choice: Green when present, Red for a missing local
// file (chunk 13 appended), Blue otherwise.
std::int16_t StandInColour(bool is_local, bool present, const std::string&, std::string& item) {
  if (present) return kClrGreen;
  if (is_local) {
    item += "|13";
    return kClrRed;
  }
  return kClrBlue;
}

class ReqAddTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    Connect();
  }
  // What the program connects at start.
  void Connect() {
    DC_InitReqQueue(param_);
    checks_.check = StandInCheck;
    checks_.Install();
    checks_.colour = StandInColour;
    SET_Services().IE_QueueStatusMsg = [this](const std::string& s) { status_.push_back(s); };
    SET_State().CurrentSetWin = &win_;
    prefix_.MakeDir(saved_);
  }
  // The page engine's own page check and colour choice.
  void UseRealCheck() {
    checks_.UseEngine();
    UAU_InstallCheck();
  }
  // The local file of a URL in the pages folder.
  static std::string LocalFile(const std::string& url) {
    std::string scheme, norm, fragment;
    VbBool flag = kFalse;
    return LCL_LocalFileForURL(url, scheme, flag, norm, fragment, "gPAFN_DirPages", kFalse, kFalse);
  }
  // The local file of a URL, written with `bytes` bytes.
  void Cache(const std::string& url, std::size_t bytes) { prefix_.WriteFile(LocalFile(url), std::string(bytes, 'x')); }
  // The links of the request file taken into a fresh window by the real
  // check, with `after_first` run once, right after the first link's check;
  // gives the summary.
  std::string AddChangingAfterFirstCheck(const std::string& file,
                                         const std::function<void(const PageCheckResult&)>& after_first) {
    FakeSetWin fresh("1");
    auto& check = HostHooks().PG_CheckPage;
    const auto real = check;
    bool done = false;
    check = [&](std::string& seen, const PageCheckRequest& req, std::string& comp, PageCheckResult& res) {
      real(seen, req, comp, res);
      if (!done) {
        done = true;
        after_first(res);
      }
    };
    std::string files = file;
    bool missing = false;
    const std::string summary = GRAB_AddReqToLists(files, fresh, nullptr, false, missing, true);
    check = real;
    EXPECT_TRUE(done);
    return summary;
  }
  // A request as a grab makes it: a number, the request file, its links
  // taken into the window. `from` is the page the links were taken from.
  std::string Request(const std::string& page, const L_ListS& urls, const L_ListS& texts,
                      const L_ListS& overrides, std::int32_t min, const std::string& kind, bool immediate,
                      const std::string& from = "http://a.com/") {
    std::string section, file;
    std::int32_t no = 0;
    REQ_NextNo(section, no);
    ShowFlags flags;
    flags.EM = kTrue;
    REQ_WriteFile(saved_ + page, section, no, "T", from, "", file, urls, texts, overrides, flags, min, kind);
    bool missing = false;
    std::string files = file;
    GRAB_AddReqToLists(files, *SET_State().CurrentSetWin, nullptr, immediate, missing, false);
    EXPECT_FALSE(missing);
    return file;
  }

  const std::string saved_ = "C:\\Velto Data\\pages\\~saved\\";
  FakeSetWin win_{"1"};
  StandInChecks checks_;
  std::vector<std::string> status_;
};

TEST_F(ReqAddTest, LinksBecomeItemsWithTheirColours) {
  Cache("http://a.com/here.htm", 10);
  Cache("http://a.com/seen.htm", 10);
  const std::string file =
      Request("grab.htm",
              List({"http://a.com/here.htm#part", "http://a.com/far.htm", "file:///C:/none.htm",
                    "http://a.com/seen.htm"}),
              List({"Here", "Far|away", "None", "Seen"}), List({}), 0, "", false);
  INI_PutV("5", "Viewed", "True", file);
  std::string files = file;
  bool missing = false;
  win_.calls.clear();
  const std::string summary = GRAB_AddReqToLists(files, win_, nullptr, false, missing, true);

  // Each link got its page once; the second run reuses pages and links.
  EXPECT_EQ(summary, "Added: 1 blue, 1 red, 2 green");
  EXPECT_EQ(status_, (std::vector<std::string>{"Added: 1 blue, 1 red, 2 green", summary}));
  // The second run keeps the pages and the request index; each link gets a
  // new link source, so a new link entry.
  EXPECT_EQ(win_.list(kClrGreen), (std::vector<std::string>{"", "1|1|0;2", "4|4|0;5", "1|5|0;2"}));
  EXPECT_EQ(win_.list(kClrBlue), (std::vector<std::string>{"", "2|2|0;3", "2|6|0;3"}));
  EXPECT_EQ(win_.list(kClrRed), (std::vector<std::string>{"", "3|3|0;4|13", "3|7|0;4|13"}));
  // Viewed=True turns Green into Purple; the first run had not seen it yet.
  EXPECT_EQ(win_.list(kClrPurple), (std::vector<std::string>{"", "4|8|0;5"}));
  EXPECT_EQ(win_.links(),
            (std::vector<std::string>{"", "1|1|part", "2|2|", "3|3|", "4|4|", "1|5|part", "2|6|", "3|7|", "4|8|"}));
  EXPECT_EQ(CHUNK_Get(1, win_.link_srcs()[2]), file);
  EXPECT_EQ(CHUNK_Get(2, win_.link_srcs()[2]), "Far|away");
  EXPECT_EQ(win_.link_srcs().size(), 9u);
  EXPECT_EQ(UAU_Table().ReqFileList.Ubound(), 0);
  EXPECT_EQ(UAU_Table().ReqFileList(0), file + "|False|False|True|False|True");
  EXPECT_TRUE(std::all_of(win_.calls.begin(), win_.calls.end(),
                          [](const std::string& c) { return c.ends_with(" nw"); }));
  EXPECT_TRUE(UAU_IsPending(2));
  EXPECT_FALSE(UAU_IsPending(1));
  EXPECT_TRUE(UAU_IsListed(3));
  EXPECT_TRUE(errors_.empty());
}

// The links of a page opened from disk name the files beside it: a grab
// from that page takes them from the disk into the pages folder, Green and
// never fetched; the same links grabbed from a page of the web stay Red.
TEST_F(ReqAddTest, FileLinksAreTakenFromTheDiskOnlyWhenGrabbedFromALocalPage) {
  UseRealCheck();
  const std::string index = "file:///C:/Docs/tutorial/index.html", next = "file:///C:/Docs/tutorial/next.html";
  prefix_.WriteFile("C:\\Docs\\tutorial\\index.html", "<html><a href=\"next.html\">Next</a></html>");
  prefix_.WriteFile("C:\\Docs\\tutorial\\next.html", "<html><a href=\"index.html\">Back</a></html>");
  const L_ListS links = List({index, next});
  const L_ListS texts = List({"Index", "Next"});
  Request("web.htm", links, texts, List({}), 0, "", false, "http://a.com/");
  EXPECT_EQ(win_.list(kClrRed).size(), 3U);
  EXPECT_EQ(win_.list(kClrGreen).size(), 1U);
  Request("local.htm", links, texts, List({}), 0, "", false, index);
  EXPECT_EQ(win_.list(kClrRed).size(), 3U);
  EXPECT_EQ(win_.list(kClrGreen).size(), 3U);
  for (const std::string& url : {index, next}) {
    SCOPED_TRACE(url);
    std::string scheme, norm, fragment;
    VbBool flag = kFalse;
    const std::string copy = LCL_LocalFileForURL(url, scheme, flag, norm, fragment, "gPAFN_DirPages", kFalse, kFalse);
    EXPECT_NE(copy.find("\\pages\\~_file\\"), std::string::npos) << copy;
    EXPECT_TRUE(prefix_.Exists(copy));
    const std::int32_t page = UAU_FindKeyInTable("gPAFN_DirPages", norm);
    ASSERT_GT(page, 0);
    EXPECT_FALSE(UAU_IsPending(page));
  }
}

// A message box shown while the lists are built (a write that failed on a
// full disk while sets load at start) closes the information window that
// shows the progress: the rest of the links are taken without touching it.
TEST_F(ReqAddTest, ProgressWindowClosedMidwayIsLeftAlone) {
  auto info = platform::NewForm<platform::Form>("InfoMsg");
  info->Load();
  const std::string file = Request("grab.htm", List({"http://a.com/1.htm", "http://a.com/2.htm", "http://a.com/3.htm"}),
                                   List({"1", "2", "3"}), List({}), 0, "", false);
  int checks = 0;
  checks_.check = [&](auto&&... args) {
    if (++checks == 2 && info) {
      info->Unload();
      info.reset();
    }
    return StandInCheck(args...);
  };
  std::string files = file;
  bool missing = false;
  win_.calls.clear();
  platform::Form* progress = info.get();
  EXPECT_EQ(GRAB_AddReqToLists(files, win_, progress, false, missing, true), "Added: 3 blue");
  EXPECT_EQ(checks, 3);
}

// The progress text is written when the window's events are processed, and
// always at the last link of each request file: however fast the links go,
// the window is left naming the last link of the last file.
TEST_F(ReqAddTest, ProgressEndsOnTheLastLinkOfTheLastFile) {
  struct InfoForm : platform::Form {
    InfoForm() : Form("InfoMsg") {}
    platform::Label& fMsg = Add<platform::Label>("fMsg");
  };
  auto info = platform::NewForm<InfoForm>();
  info->Load();
  info->fMsg.SetCaption("Loading sets\xA0\xA0old progress");
  const std::string first = Request("one.htm", List({"http://a.com/1.htm", "http://a.com/2.htm", "http://a.com/3.htm"}),
                                    List({"1", "2", "3"}), List({}), 0, "", false);
  const std::string second =
      Request("two.htm", List({"http://a.com/4.htm", "http://a.com/5.htm"}), List({"4", "5"}), List({}), 0, "", false);
  std::string files = first + "|" + second;
  bool missing = false;
  GRAB_AddReqToLists(files, win_, info.get(), false, missing, true);
  EXPECT_EQ(info->fMsg.Caption(), "Loading sets\xA0\xA0\rHoard/Save request: 2 / 2\rPage from request: 2/2");
}

// A page file this program makes while an earlier link of the same request
// file is checked (through its own file calls) is seen by the later link's
// check, though the links share one look at their folders.
TEST_F(ReqAddTest, APageFileMadeByAnEarlierLinksCheckIsSeenByALaterLink) {
  UseRealCheck();
  const std::string later = LocalFile("http://a.com/later.htm");
  Cache("http://a.com/first.htm", 10);
  const std::string file = Request("mk.htm", List({"http://a.com/first.htm", "http://a.com/later.htm"}),
                                   List({"First", "Later"}), List({}), 0, "", false);
  UAU_Init();
  const std::string summary =
      AddChangingAfterFirstCheck(file, [&](const PageCheckResult& res) { runtime::FileCopy(res.page_file, later); });
  EXPECT_TRUE(summary.starts_with("Added: 2 ") && summary.find("blue") == std::string::npos) << summary;
  EXPECT_FALSE(UAU_IsPending(2)) << "the later page was queued as missing";
}

// The pages folder changed by another process (the page fetcher, the
// localiser) between two links of a long run, once events were processed in
// between: the later link sees the change, whatever the run kept of the
// folder for the links before. A page written is present; a host folder
// removed is made again for the page's fetch.
TEST_F(ReqAddTest, APagesFolderChangedByAnotherProgramBetweenLinksIsSeenByTheLaterLink) {
  runtime::ScopedVirtualClock clock;
  UseRealCheck();
  const std::string later = LocalFile("http://a.com/later.htm");
  const std::string host = pages_ + "a.com\\";
  Cache("http://a.com/first.htm", 10);
  const std::string file = Request("chg.htm", List({"http://a.com/first.htm", "http://a.com/later.htm"}),
                                   List({"First", "Later"}), List({}), 0, "", false);
  struct Case {
    const char* change;
    bool host_removed, page_written;
    bool later_present;
  };
  for (const Case c : {Case{"page written", false, true, true}, Case{"host folder removed", true, false, false},
                       Case{"host folder made again with the page", true, true, true}}) {
    SCOPED_TRACE(c.change);
    UAU_Init();
    PG_State().reset();
    std::filesystem::remove(prefix_.NativeExact(later));
    AddChangingAfterFirstCheck(file, [&](const PageCheckResult&) {
      // Another program's change, then time enough for events to be
      // processed before the next link.
      if (c.host_removed) std::filesystem::remove_all(prefix_.NativeExact(host));
      if (c.page_written) prefix_.WriteFile(later, "<html></html>");
      clock.clock().AdvanceSeconds(0.05);
    });
    EXPECT_NE(UAU_IsPending(2), c.later_present);
    EXPECT_TRUE(std::filesystem::is_directory(prefix_.NativeExact(host))) << "no host folder for the later page";
  }
}

TEST_F(ReqAddTest, ImmediateItemStandsInBlueUntilPlacedAndShowsNoSummary) {
  Cache("http://a.com/here.htm", 10);
  Request("url1.htm", List({"http://a.com/here.htm"}), List({"Here"}), List({}), 0, "", true);
  EXPECT_EQ(win_.calls, (std::vector<std::string>{
                            "put -3 0 0|-1|0;2",
                            "put -2 0 C:\\Velto Data\\pages\\~saved\\url1.INI|Here",
                            "put -1 0 1|1|",
                            "put -3 3 1|1|0;2",
                            "move 1 0 -1",
                            "cnt 0 -1 -1 -1 -1",
                        }));
  EXPECT_EQ(win_.pUbndLst(kClrBlue), 0);
  EXPECT_TRUE(status_.empty());
}

TEST_F(ReqAddTest, ImageBelowItsMinimumGetsNoItemAndLeavesTheRequest) {
  Cache("http://a.com/small.png", 1000);
  Cache("http://a.com/big.png", 3000);
  const std::string file = Request("img.htm", List({"http://a.com/small.png", "http://a.com/big.png"}),
                                   List({"s", "b"}), List({}), 2048, "GrabIMG", true);
  EXPECT_EQ(Get("Main", "AbsURLs", file), "3");
  EXPECT_EQ(win_.list(kClrGreen), (std::vector<std::string>{"", "2|1|0;3|::IMin::2048|"}));
  EXPECT_EQ(win_.pUbndLst(kClrBlue), 0);  // no provisional item left behind
  EXPECT_EQ(UAU_GetFld(kUauFldKinds, 2), "GrabIMG");
  EXPECT_FALSE(UAU_IsListed(1));
}

TEST_F(ReqAddTest, MissingEntriesAndOddFilesAreReported) {
  // Link numbers 4 and 7 in a hand-made file without show flags.
  const std::string hand = saved_ + "hand.INI";
  prefix_.WriteFile(hand,
                    "[Main]\r\nAbsURLs=4|7\r\n[4]\r\nAbsURLs=http://a.com/4\r\nLnkTxts=\r\n"
                    "[7]\r\nAbsURLs=http://a.com/7\r\nLnkTxts=\r\n");
  const std::string no_links = saved_ + "nolinks.INI";
  prefix_.WriteFile(no_links, "[Main]\r\nEN=False\r\nEP=False\r\nEM=False\r\nAbsURLs=\r\n");
  std::string files = hand + "|" + no_links + "|" + hand + "|" + saved_ + "gone.INI";
  bool missing = false;
  EXPECT_EQ(GRAB_AddReqToLists(files, win_, nullptr, false, missing, false), "Added: 4 blue");
  EXPECT_TRUE(missing);
  EXPECT_EQ(win_.list(kClrBlue), (std::vector<std::string>{"", "1|1|0;4", "2|2|0;7", "1|3|0;4", "2|4|0;7"}));
  // The same file twice keeps its request index.
  EXPECT_EQ(UAU_Table().ReqFileList.Ubound(), 2);

  missing = false;
  files = no_links;
  EXPECT_EQ(GRAB_AddReqToLists(files, win_, nullptr, false, missing, false), "No Items Added to Lists.");
  EXPECT_FALSE(missing);
}

// A link whose entries cannot be read is reported once, under its own link
// number, and gets no item; the links before and after it are taken in.
TEST_F(ReqAddTest, UnreadableLinkIsReportedOnceAndTheOthersAreTaken) {
  const std::string f = saved_ + "long.INI";
  prefix_.WriteFile(f, "[Main]\r\nEN=0\r\nEP=0\r\nEM=0\r\nAbsURLs=2|3|4\r\n"
                       "[2]\r\nAbsURLs=http://a.com/2\r\nLnkTxts=\r\n"
                       "[3]\r\nAbsURLs=http://a.com/" + std::string(kIniBigBuffer, 'x') + "\r\nLnkTxts=\r\n"
                       "[4]\r\nAbsURLs=http://a.com/4\r\nLnkTxts=\r\n");
  std::string files = f;
  bool missing = false;
  EXPECT_EQ(GRAB_AddReqToLists(files, win_, nullptr, false, missing, false), "Added: 2 blue");
  EXPECT_FALSE(missing);
  EXPECT_EQ(win_.list(kClrBlue), (std::vector<std::string>{"", "1|1|0;2", "2|2|0;4"}));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], std::to_string(kErrIniTooLong) + "@GRAB_AddReqToLists: " + f + " [3]");
}

// A drive root is never a cache folder: pages and their folders would be made
// beside everything else on the drive.
TEST_F(ReqAddTest, RequestCacheFolderMustBeAnExistingFolderBelowADriveRoot) {
  const std::string f = saved_ + "c.INI";
  std::string files = f;
  bool missing = false;
  for (const char* folder :
       {"C:\\nothere\\", "C:\\Velto Data\\..\\..\\etc\\", "rel\\dir", "C:\\", "c:\\\\"}) {
    prefix_.WriteFile(f, std::string("[Main]\r\nEN=0\r\nEP=0\r\nEM=0\r\nAbsURLs=2\r\nUseCacheDir=") + folder +
                             "\r\n[2]\r\nAbsURLs=http://a.com/x\r\nLnkTxts=\r\n");
    platform::ProfileClearCache();
    missing = false;
    errors_.clear();
    EXPECT_EQ(GRAB_AddReqToLists(files, win_, nullptr, false, missing, false), "No Items Added to Lists.") << folder;
    EXPECT_TRUE(missing);
    EXPECT_EQ(errors_.size(), 1u);
  }
  EXPECT_FALSE(prefix_.Exists("C:\\nothere"));
  // An existing folder is the request's cache folder.
  prefix_.MakeDir("C:\\Saved\\p\\");
  prefix_.WriteFile(f, "[Main]\r\nEN=0\r\nEP=0\r\nEM=0\r\nAbsURLs=2\r\nUseCacheDir=C:\\Saved\\p\\\r\n"
                       "[2]\r\nAbsURLs=http://a.com/x\r\nLnkTxts=\r\n");
  platform::ProfileClearCache();
  EXPECT_EQ(GRAB_AddReqToLists(files, win_, nullptr, false, missing, false), "Added: 1 blue");
  EXPECT_EQ(UAU_GetKey(1), LCL_PageKey("C:\\Saved\\p\\", "http://a.com/x"));
}

TEST_F(ReqAddTest, NoPageCheckGivesNoItemAndSaysWhy) {
  checks_.check = RefusingCheck;
  Request("x.htm", List({"http://a.com/x"}), List({"x"}), List({}), 0, "", true);
  EXPECT_EQ(win_.pUbndLst(kClrBlue), 0);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("GRAB_AddReqToLists"), std::string::npos);
}

TEST_F(ReqAddTest, ShowFlagsAndOverridesReadBack) {
  const std::string f = saved_ + "f.INI";
  prefix_.WriteFile(f, "[Main]\r\nEN=0\r\nEP=yes\r\nEM=\r\n[2]\r\nOverrdPAFN=C:\\o.htm|10240|GrabIMG\r\n[3]\r\n"
                       "OverrdPAFN=|0|\r\n");
  bool missing = false;
  const ShowFlags opts = REQ_ShowFlags(f, missing);
  EXPECT_FALSE(missing);
  EXPECT_EQ(opts, (ShowFlags{kFalse, kTrue, kFalse, kTrue, kFalse, kTrue, kFalse}));
  prefix_.WriteFile(saved_ + "g.INI", "[Main]\r\nEN=True\r\n");
  platform::ProfileClearCache();
  const ShowFlags partial = REQ_ShowFlags(saved_ + "g.INI", missing);
  EXPECT_TRUE(missing);
  EXPECT_EQ(partial.EN, kTrue);

  std::int32_t min = -1;
  std::string kind;
  EXPECT_EQ(REQ_LinkOverride("2", f, min, kind), "C:\\o.htm");
  EXPECT_EQ(min, 10240);
  EXPECT_EQ(kind, "GrabIMG");
  EXPECT_EQ(REQ_LinkOverride("3", f, min, kind), "");
  EXPECT_EQ(min, 0);
  EXPECT_EQ(kind, "HTML");
  EXPECT_EQ(REQ_LinkOverride("9", f, min, kind), "");
  EXPECT_EQ(kind, "HTML");
}

// The lists are rebuilt from the request files alone: a fresh start that
// reads the set's request files gives the same items, colours, page keys,
// records and pending fetches as the grabs that wrote them.
TEST_F(ReqAddTest, RequestFilesRebuildTheSameListsAfterARestart) {
  UseRealCheck();
  Cache("http://a.com/here.htm", 10);
  Cache("http://b.org/pic.png", 5000);
  Cache("http://a.com/old.htm", 10);
  Request("grab.htm", List({"http://a.com/here.htm#top", "http://a.com/far.htm", "http://a.com/old.htm"}),
          List({"Here", "Far", "Old"}), List({}), 0, "", false);
  Request("url1.htm", List({"http://c.net/"}), List({"http://c.net/"}), List({}), 0, "", true);
  prefix_.WriteFile(saved_ + "Saved.htm", "<html>");
  Request("Saved.htm", List({"http://d.com/p"}), List({"Saved"}), List({saved_ + "Saved.htm"}), 0, "", true);
  Request("img.htm", List({"http://b.org/pic.png", "file:///C:/nothing.png"}), List({"P", "N"}), List({}), 1024,
          "GrabIMG", false);
  INI_PutV("4", "Viewed", "True", saved_ + "grab.INI");

  struct Snapshot {
    std::vector<std::vector<std::string>> lists;
    std::vector<std::string> links, srcs, keys, recs, req_files;
    std::vector<std::int32_t> pending, listed;
    bool operator==(const Snapshot&) const = default;
  };
  auto snap = [](const FakeSetWin& w) {
    Snapshot s;
    for (std::int16_t c : {kClrBlue, kClrRed, kClrAmber, kClrGreen, kClrPurple}) s.lists.push_back(w.list(c));
    s.links = w.links();
    s.srcs = w.link_srcs();
    const auto& t = UAU_Table();
    s.keys = t.UAUKeyList.Items();
    // A restart queues the pending fetches again under new queue entries;
    // the localisation engine names an image's container page afresh.
    for (std::string rec : t.UAUPageRec.Items()) {
      if (!CHUNK_Get(kUauFldFetchId, rec).empty()) CHUNK_Put(kUauFldFetchId, rec, "queued");
      if (!CHUNK_Get(kUauFldContainer, rec).empty()) CHUNK_Put(kUauFldContainer, rec, "container");
      s.recs.push_back(rec);
    }
    s.req_files = t.ReqFileList.Items();
    s.pending = t.FetchPendingList.Items();
    s.listed = t.ListedPages.Items();
    return s;
  };
  // The viewed mark was set after its grab: the first run's lists take it
  // in once the set is reloaded, so compare against a reload in this run.
  FakeSetWin reloaded("1");
  std::string list = Get("1", "SrcPAFNs4Hoardix", sets_);
  ASSERT_EQ(CHUNK_Count(list), 4);
  UAU_Init();
  bool missing = false;
  GRAB_AddReqToLists(list, reloaded, nullptr, false, missing, true);
  const Snapshot before = snap(reloaded);
  ASSERT_EQ(before.lists[4], (std::vector<std::string>{"", "3|3|0;4"}));  // viewed: Purple
  ASSERT_EQ(before.lists[1], (std::vector<std::string>{"", "7|7|3;3|13|::IMin::1024|"}));
  ASSERT_EQ(before.lists[3].back(), "6|6|3;2|::IMin::1024|");
  ASSERT_EQ(before.pending, (std::vector<std::int32_t>{-1, 2, 4}));

  // A fresh start: every module state back to its start values, nothing
  // cached, the set read from HoardSets.ini.
  PagesTest::SetUp();
  Connect();
  UseRealCheck();
  FakeSetWin fresh("1");
  list = Get("1", "SrcPAFNs4Hoardix", sets_);
  EXPECT_TRUE(UAU_Table().UAUKeyList.Ubound() == 0 && !UAU_Table().ReqFileList.HasStorage());
  GRAB_AddReqToLists(list, fresh, nullptr, false, missing, true);
  EXPECT_FALSE(missing);
  const Snapshot after = snap(fresh);
  EXPECT_EQ(after.lists, before.lists);
  EXPECT_EQ(after.links, before.links);
  EXPECT_EQ(after.srcs, before.srcs);
  EXPECT_EQ(after.keys, before.keys);
  EXPECT_EQ(after.recs, before.recs);
  EXPECT_EQ(after.req_files, before.req_files);
  EXPECT_EQ(after.pending, before.pending);
  EXPECT_EQ(after.listed, before.listed);
  EXPECT_EQ(UAU_GetFld(kUauFldFile, 5), saved_ + "Saved.htm");
  EXPECT_TRUE(errors_.empty());
}

// A long run answers the page fetcher's ping at its first link and then
// whenever 0.2 s have passed, not at every link: the fetcher writes a new
// ping at every link here, and the echo shows which ones were answered.
TEST_F(ReqAddTest, LongRunAnswersThePingByTimeNotByLink) {
  runtime::ScopedVirtualClock clock;
  DC_InitRsltQueue(param_);
  DC_State().client_id = "Hoard100";
  struct Case {
    double seconds_per_link;
    const char* echoed;
  };
  for (const Case c : {Case{0.0, "Hoard100|1"}, Case{0.1, "Hoard100|9"}, Case{0.25, "Hoard100|10"}}) {
    SCOPED_TRACE(c.seconds_per_link);
    UAU_Init();
    INI_PutV("Main", "PingClient", IniValue(""), DC_State().req_queue, 0);
    int link = 0;
    checks_.check = [&](std::string& chain, const PageCheckRequest& req, std::string& comp, PageCheckResult& res) {
      INI_PutV("Main", "PingClient", IniValue("Hoard100|" + std::to_string(++link)), DC_State().rslt_queue, 0);
      clock.clock().AdvanceSeconds(c.seconds_per_link);
      return StandInCheck(chain, req, comp, res);
    };
    L_ListS urls(0, 0), texts(0, 0);
    for (int i = 1; i <= 10; ++i) {
      L_PutS(urls, -1, "http://a.com/" + std::to_string(i) + ".htm");
      L_PutS(texts, -1, "L" + std::to_string(i));
    }
    Request("many.htm", urls, texts, List({}), 0, "", false);
    EXPECT_EQ(link, 10);
    EXPECT_EQ(Get("Main", "PingClient", DC_State().req_queue), c.echoed);
  }
}

}  // namespace
}  // namespace velto::testing
