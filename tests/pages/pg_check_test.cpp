// The page check over a cache folder on disk (a temporary prefix): present,
// pending and failed pages, a copy localised on the spot, pages linked from a
// page opened from disk, a localised page's
// components, and information blocks that name paths outside the cache
// folders or hide inside page text.
#include "pages/pg_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "channel/dcreq.h"
#include "channel/fetcherr.h"
#include "channel/lcl_block.h"
#include "channel/lcl_pageinfo.h"
#include "channel/lcl_want.h"
#include "channel/queue.h"
#include "common/core/host_hooks.h"
#include "common/files/fn.h"
#include "common/text/url.h"
#include "pages/lst_colour.h"
#include "pages/uau_extra.h"
#include "pages/uau_table.h"
#include "platform/profile.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, 'x');
const std::string kSecret = "secret bytes outside the cache";

class PgCheckTest : public LclTest {
 protected:
  void SetUp() override {
    LclTest::SetUp();
    DC_InitReqQueue(param_);
    DC_State().client_id = "V1";
    NewRun();
    prefix_.WriteFile(kOutside + "secret.png", kSecret);
    prefix_.WriteFile(kOutside + "h.test\\c.png", kSecret);
  }
  // A fresh run of the main program: empty page table, no flags, no notes.
  void NewRun() {
    WU_State().reset();
    UAU_Init();
    UAU_ResetExtraInfo();
    PG_State().reset();
    HostHooks().PG_CheckPage = PG_Check;
    HostHooks().PG_AddExtraInfo = UAU_AddExtraInfo;
  }

  struct Check {
    std::int32_t page = -1;
    std::string comp;
    VbBool is_local = kFalse;
    VbBool present = kFalse;
    std::string file;
    std::int16_t colour = -1;
  };
  Check CheckPage(const std::string& url, const std::string& kind = "HTML",
                  const std::string& cache = "gPAFN_DirPages", const std::string& override_file = "",
                  bool named_by_local_page = false) {
    Check c;
    std::string seen;
    PageCheckRequest req{url, kind, {}, 0, -1, cache, override_file, false, named_by_local_page};
    req.opts.EM = req.opts.FetchImages = req.opts.FetchOther = kTrue;
    PageCheckResult res;
    res.page = -1;
    PG_Check(seen, req, c.comp, res);
    c.page = res.page;
    c.is_local = res.is_local;
    c.present = res.present;
    c.file = res.page_file;
    std::string item = std::to_string(c.page) + "|1|0;1";
    c.colour = LST_ChooseColour(c.is_local != kFalse, c.present != kFalse, c.comp, item);
    return c;
  }
  // The note on a page (its extra information).
  static std::string Note(std::int32_t page) {
    const double at = UAU_GetFldNum(kUauFldExtraInfo, page);
    const auto& items = UAU_ExtraInfoList().Items();
    return at >= 0 && at < static_cast<double>(items.size()) ? items[static_cast<std::size_t>(at)] : std::string();
  }
  // The page requests queued so far.
  std::vector<DCReqRec> Requests() {
    std::vector<DCReqRec> out;
    const std::string& q = DC_ReqQueuePath();
    std::string maxno, section;
    const std::int32_t next = Q_NextNo(q, kDCReqChannel, maxno, section);
    for (std::int32_t n = 1; n < next; ++n) {
      const std::string text =
          Get(section, std::to_string(n), Q_SideFileName(n, kDCReqChannel, q, kQSideFileSize));
      if (!text.empty()) out.push_back(DC_TextToRec(text));
    }
    return out;
  }
  // A localised page: its block at the top, then its text.
  static std::string Localised(const std::string& url, const std::string& extra_lines,
                               const std::string& body = "<p>hello</p></html>") {
    return "<html>\r\n<!--ORL\r\nIs.Localised=True\r\nSelFromFramDoc.location.href=" + url +
           "\r\nHTruncated=False|1000000\r\n" + extra_lines + "\r\nORL-->\r\n" + body;
  }
  bool Logged(const std::string& path) const {
    for (const std::string& e : errors_) {
      if (e.find(path) != std::string::npos) return true;
    }
    return false;
  }

  const std::string kOutside = "C:\\Outside\\";
  const std::string kSet = "C:\\Velto Data\\Sets\\One\\";
};

TEST_F(PgCheckTest, MissingPageIsQueuedOnceAndPendingForEveryAsker) {
  const Check first = CheckPage("http://h.test/new.htm#part");
  EXPECT_EQ(first.page, 1);
  EXPECT_EQ(first.present, kFalse);
  EXPECT_EQ(first.is_local, kFalse);
  EXPECT_EQ(first.comp, "-1");
  EXPECT_EQ(first.colour, kClrBlue);
  EXPECT_EQ(first.file, Local("http://h.test/new.htm"));
  ASSERT_EQ(Requests().size(), 1U);
  const DCReqRec rec = Requests()[0];
  EXPECT_EQ(rec.ReqId, 1);
  EXPECT_EQ(rec.URL, "http://h.test/new.htm");
  EXPECT_EQ(rec.OutFile, first.file + ".###");
  EXPECT_EQ(rec.ClientID, "V1");
  EXPECT_EQ(rec.Opts.KindList, "HTML");
  EXPECT_EQ(rec.Opts.CacheFolder, "gPAFN_DirPages");
  EXPECT_EQ(rec.Opts.FetchImages, kTrue);
  EXPECT_EQ(UAU_GetFld(kUauFldFetchId, 1), "2]1");
  EXPECT_TRUE(UAU_IsPending(1));
  // Asked again (as another link's component): no second fetch, the same
  // pending entry, and the new kind recorded.
  std::string seen, comp = "5";
  PageCheckResult res;
  PG_Check(seen, {"http://h.test/new.htm", "FRAME.SRC", {}, 0, 7, "gPAFN_DirPages", "", false}, comp, res);
  EXPECT_EQ(res.page, 1);
  EXPECT_EQ(comp, "5|-1");
  EXPECT_EQ(Requests().size(), 1U);
  EXPECT_EQ(UAU_GetFld(kUauFldKinds, 1), "HTML,FRAME.SRC");
}

// Fetches gathered in a batch are written together when it closes, as the
// same entries single writes make (numbers, ids, fields), each page once;
// until then the pages count as pending for every asker but are not pending
// in the table. A batch that cannot be written keeps its fetches due.
TEST_F(PgCheckTest, BatchedFetchesAreWrittenTogetherAsSingleWritesWouldBe) {
  PG_OpenFetchBatch();
  const Check a = CheckPage("http://h.test/a.htm");
  const Check b = CheckPage("http://h.test/b.htm", "IMG.SRC");
  EXPECT_EQ(CheckPage("http://h.test/a.htm").comp, "-1");  // asked again: no second fetch
  EXPECT_EQ(b.comp, "-2");
  EXPECT_EQ(b.colour, kClrBlue);
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(UAU_IsPending(a.page));
  EXPECT_EQ(PG_PostUnqueuedFetches(), 0);
  EXPECT_EQ(PG_CloseFetchBatch(), 2);
  const std::vector<DCReqRec> recs = Requests();
  ASSERT_EQ(recs.size(), 2U);
  EXPECT_EQ(recs[0].ReqId, a.page);
  EXPECT_EQ(recs[0].URL, "http://h.test/a.htm");
  EXPECT_EQ(recs[0].OutFile, a.file + ".###");
  EXPECT_EQ(recs[0].ClientID, "V1");
  EXPECT_EQ(recs[1].URL, "http://h.test/b.htm");
  EXPECT_EQ(recs[1].Opts.KindList, "IMG.SRC");
  EXPECT_EQ(UAU_GetFld(kUauFldFetchId, a.page), "2]1");
  EXPECT_EQ(UAU_GetFld(kUauFldFetchId, b.page), "2]2");
  EXPECT_TRUE(UAU_IsPending(a.page));
  EXPECT_TRUE(UAU_IsPending(b.page));
  // Closed: the next fetch is written at once and numbered after the batch.
  const Check c = CheckPage("http://h.test/c.htm");
  EXPECT_EQ(UAU_GetFld(kUauFldFetchId, c.page), "2]3");
  EXPECT_EQ(Requests().size(), 3U);

  // A batch that meets a full disk: nothing pending, the fetches kept, and
  // posted once by the retry pass when writing works again.
  platform::ProfileTesting().size_limit = 0;
  PG_OpenFetchBatch();
  const Check d = CheckPage("http://h.test/d.htm");
  const Check e = CheckPage("http://h.test/e.htm");
  EXPECT_EQ(PG_CloseFetchBatch(), 0);
  EXPECT_FALSE(UAU_IsPending(d.page));
  EXPECT_EQ(UAU_GetFld(kUauFldFetchId, e.page), "");
  platform::ProfileTesting().size_limit = -1;
  EXPECT_EQ(PG_PostUnqueuedFetches(), 2);
  EXPECT_EQ(PG_PostUnqueuedFetches(), 0);
  std::vector<std::string> urls;
  for (const DCReqRec& r : Requests()) urls.push_back(r.URL);
  EXPECT_EQ(urls, (std::vector<std::string>{"http://h.test/a.htm", "http://h.test/b.htm", "http://h.test/c.htm",
                                            "http://h.test/d.htm", "http://h.test/e.htm"}));
}

// A batch bigger than one write's share (a start with many sets) is written
// in several changes: every fetch once, in order, numbered without a gap.
TEST_F(PgCheckTest, ABigBatchIsWrittenWholeAndInOrder) {
  constexpr int kPages = 4100;
  PG_OpenFetchBatch();
  for (int i = 0; i < kPages; ++i) CheckPage("http://h.test/p" + std::to_string(i) + ".htm");
  EXPECT_EQ(PG_CloseFetchBatch(), kPages);
  const std::vector<DCReqRec> recs = Requests();
  ASSERT_EQ(recs.size(), static_cast<std::size_t>(kPages));
  for (int i = 0; i < kPages; i += 1 + i / 3) {
    const DCReqRec& rec = recs[static_cast<std::size_t>(i)];
    EXPECT_EQ(rec.URL, "http://h.test/p" + std::to_string(i) + ".htm");
    EXPECT_EQ(rec.OutFile, UAU_GetFld(kUauFldFile, rec.ReqId) + ".###");
    EXPECT_EQ(UAU_GetFld(kUauFldFetchId, rec.ReqId), "2]" + std::to_string(i + 1));
  }
}

// A fetch whose request cannot be written (a full disk) stays due, the page
// not pending: once writing works again it is posted by the page's next check
// or by the retry pass, whichever comes first, and only once.
TEST_F(PgCheckTest, FetchesHeldBackByAFullDiskArePostedOnceWritingWorks) {
  platform::ProfileTesting().size_limit = 0;
  const Check a = CheckPage("http://h.test/a.htm");
  const Check b = CheckPage("http://h.test/b.htm");
  EXPECT_EQ(CheckPage("http://h.test/a.htm").comp, "-1");  // asked again while full
  EXPECT_EQ(b.comp, "-2");
  EXPECT_EQ(b.colour, kClrBlue);
  EXPECT_FALSE(UAU_IsPending(a.page));
  EXPECT_FALSE(UAU_IsPending(b.page));
  EXPECT_EQ(UAU_GetFld(kUauFldFetchId, a.page), "");
  EXPECT_EQ(PG_PostUnqueuedFetches(), 0);
  EXPECT_TRUE(Requests().empty());

  platform::ProfileTesting().size_limit = -1;
  CheckPage("http://h.test/a.htm");
  EXPECT_EQ(PG_PostUnqueuedFetches(), 1);
  EXPECT_EQ(PG_PostUnqueuedFetches(), 0);
  CheckPage("http://h.test/b.htm");
  std::vector<std::string> urls;
  for (const DCReqRec& r : Requests()) urls.push_back(r.URL);
  EXPECT_EQ(urls, (std::vector<std::string>{"http://h.test/a.htm", "http://h.test/b.htm"}));
  EXPECT_TRUE(UAU_IsPending(a.page));
  EXPECT_TRUE(UAU_IsPending(b.page));
  EXPECT_EQ(UAU_GetFld(kUauFldFetchId, b.page), "2]2");
}

TEST_F(PgCheckTest, PresentFailedAndLocalisedCopies) {
  // A localised page with nothing to fetch.
  const std::string done = Local("http://h.test/done.htm");
  prefix_.WriteFile(done, Localised("http://h.test/done.htm", "CacheDir=" + pages_));
  // A page kept from a failed fetch.
  const std::string failed = Local("http://h.test/failed.htm");
  prefix_.WriteFile(failed, Localised("http://h.test/failed.htm", "CacheDir=" + pages_));
  LclFetchErrRecord err;
  err.LastErr = 7;
  LCL_PutFetchErr(failed, err);
  // A page fetched but not yet localised.
  const std::string raw = Local("http://h.test/raw.htm");
  prefix_.WriteFile(raw, "<html><body><a href=\"x.htm\">x</a></body></html>");

  const Check d = CheckPage("http://h.test/done.htm");
  EXPECT_EQ(d.present, kTrue);
  EXPECT_EQ(d.comp, "");
  EXPECT_EQ(d.colour, kClrGreen);
  EXPECT_EQ(Raw(done), Localised("http://h.test/done.htm", "CacheDir=" + pages_));

  const Check f = CheckPage("http://h.test/failed.htm");
  EXPECT_EQ(f.present, kTrue);
  EXPECT_EQ(f.comp, "::ERR::" + std::to_string(f.page));
  EXPECT_EQ(f.colour, kClrGreen);
  EXPECT_NE(UAU_GetFld(kUauFldExtraInfo, f.page), "");

  // A local file that is not there cannot be had.
  const Check gone = CheckPage("file:///C:/Velto%20Data/pages/gone.htm");
  EXPECT_EQ(gone.is_local, kTrue);
  EXPECT_EQ(gone.present, kFalse);
  EXPECT_EQ(gone.colour, kClrRed);

  const Check r = CheckPage("http://h.test/raw.htm");
  EXPECT_EQ(r.present, kTrue);
  EXPECT_EQ(WU_GetFlag(kWuLocalised, r.page), kTrue);
  EXPECT_EQ(Raw(raw).find("<html>\r\n<!--ORL"), 0U) << Raw(raw);
  EXPECT_TRUE(Requests().empty());
  // A later run knows the page is localised from its block.
  NewRun();
  const Check again = CheckPage("http://h.test/raw.htm");
  EXPECT_EQ(again.present, kTrue);
  EXPECT_EQ(WU_GetFlag(kWuLocalised, again.page), kTrue);
}

// A page opened from disk links the pages beside it by file: URLs: each is
// taken from the disk at once, wherever it lies, into the pages folder; the
// fetcher is never asked and the user's own files stay as they were. The
// same links named by a page from the web are refused, with the reason.
TEST_F(PgCheckTest, FileLinkOutsideTheDataFolderIsTakenFromTheDiskForALocalPageOnly) {
  const std::string docs = "C:\\Docs\\tutorial\\";
  const std::string index = "<html><body><a href=\"next.html\">Next</a></body></html>";
  const std::string next = "<html><body><a href=\"index.html\">Back</a></body></html>";
  prefix_.WriteFile(docs + "index.html", index);
  prefix_.WriteFile(docs + "next.html", next);
  // The browser's native form and the drive form.
  const struct {
    std::string url;
    std::string link;
  } cases[] = {{H_PathToFileURL(docs + "index.html"), "<a href=\"next.html\">Next"},
               {"file:///C:/Docs/tutorial/next.html", "<a href=\"index.html\">Back"}};
  for (const auto& [url, link] : cases) {
    SCOPED_TRACE(url + " named by a web page");
    const Check c = CheckPage(url);
    EXPECT_EQ(c.is_local, kTrue);
    EXPECT_EQ(c.present, kFalse);
    EXPECT_EQ(c.colour, kClrRed);
    EXPECT_NE(Note(c.page).find("2|File outside the data folder not copied"), std::string::npos) << Note(c.page);
    EXPECT_FALSE(Exists(c.file)) << c.file;
  }
  EXPECT_TRUE(Logged(docs + "index.html"));
  EXPECT_TRUE(Logged(docs + "next.html"));
  for (const auto& [url, link] : cases) {
    SCOPED_TRACE(url + " named by a local page");
    NewRun();
    const Check c = CheckPage(url, "HTML", "gPAFN_DirPages", "", true);
    EXPECT_EQ(c.is_local, kTrue);
    EXPECT_EQ(c.present, kTrue);
    EXPECT_EQ(c.comp, "");
    EXPECT_EQ(c.colour, kClrGreen);
    EXPECT_TRUE(LCL_IsInsideFolder(c.file, pages_ + "~_file\\")) << c.file;
    EXPECT_NE(Raw(c.file).find(link), std::string::npos) << Raw(c.file);
  }
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Raw(docs + "index.html"), index);
  EXPECT_EQ(Raw(docs + "next.html"), next);
  // Nothing is written beside them (no page information file either).
  std::vector<std::string> beside;
  for (const auto& e : std::filesystem::recursive_directory_iterator(prefix_.NativeExact("C:\\Docs"))) {
    beside.push_back(e.path().filename().string());
  }
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"index.html", "next.html", "tutorial"}));
}

// An image a localised page names by a file: URL outside the data folder is
// copied in when the page is itself a file of this machine; a page from the
// web gets the reason instead, and the file stays where it is.
TEST_F(PgCheckTest, FileComponentOutsideTheDataFolderIsTakenForALocalPageOnly) {
  const std::string pic_url = "file:///C:/Docs/tutorial/pic.png";
  prefix_.WriteFile("C:\\Docs\\tutorial\\pic.png", kPng);
  const std::string pic = Local(pic_url);
  const struct {
    std::string page_url;
    bool copied;
  } cases[] = {{"http://h.test/p.htm", false}, {"file:///C:/Docs/tutorial/index.html", true}};
  for (const auto& [page_url, copied] : cases) {
    SCOPED_TRACE(page_url);
    NewRun();
    prefix_.WriteFile(Local(page_url), Localised(page_url, "CacheDir=" + pages_ +
                                                               "\r\nComponentTaglist=IMG.SRC\r\nIMG.SRC1=" + pic + "|" +
                                                               pic_url + "\r\nIMG.SRCMaxReqNo=1"));
    // The page is checked as a link of a local page: what its components may
    // read follows from the page that names them, not from this.
    const Check c = CheckPage(page_url, "HTML", "gPAFN_DirPages", "", true);
    const std::int32_t comp = UAU_FindKeyInTable("gPAFN_DirPages", Norm(pic_url));
    ASSERT_GT(comp, c.page);
    EXPECT_EQ(c.present, kTrue);
    EXPECT_EQ(Exists(pic) && Raw(pic) == kPng, copied);
    EXPECT_EQ(Note(comp).find("2|File outside the data folder not copied") != std::string::npos, !copied)
        << Note(comp);
    EXPECT_EQ(c.comp, copied ? "" : "::ERR::" + std::to_string(comp));
  }
  EXPECT_TRUE(Requests().empty());
}

// A localised page taken from disk whose block names no cache folder cannot
// be moved; taking the same file again would bring the same block back, so
// the check ends after one look instead of repeating itself.
TEST_F(PgCheckTest, LocalPageWhoseBlockNamesNoCacheFolderIsCheckedOnce) {
  const std::string old = "C:\\Docs\\old.htm";
  prefix_.WriteFile(old, Localised("http://h.test/old.htm",
                                   "ComponentTaglist=IMG.SRC\r\nIMG.SRC1=x.png|http://h.test/x.png\r\nIMG.SRCMaxReqNo=1"));
  const Check c = CheckPage(H_PathToFileURL(old));
  EXPECT_EQ(c.is_local, kTrue);
  EXPECT_TRUE(LCL_IsInsideFolder(c.file, pages_)) << c.file;
}

TEST_F(PgCheckTest, ComponentsOfALocalisedPageArePresentOrQueued) {
  const std::string page = Local("http://h.test/p.htm");
  const std::string here = Local("http://h.test/here.png");
  const std::string away = Local("http://h.test/away.png");
  prefix_.WriteFile(here, kPng);
  prefix_.WriteFile(page, Localised("http://h.test/p.htm",
                                    "CacheDir=" + pages_ + "\r\nComponentTaglist=IMG.SRC\r\nIMG.SRC1=" + here +
                                        "|http://h.test/here.png\r\nIMG.SRC2=" + away +
                                        "|http://h.test/away.png\r\nIMG.SRCMaxReqNo=2"));
  const Check c = CheckPage("http://h.test/p.htm");
  const std::int32_t here_page = UAU_FindKeyInTable("gPAFN_DirPages", "http://h.test/here.png");
  const std::int32_t away_page = UAU_FindKeyInTable("gPAFN_DirPages", "http://h.test/away.png");
  ASSERT_GT(here_page, c.page);
  ASSERT_GT(away_page, c.page);
  EXPECT_EQ(c.present, kTrue);
  EXPECT_EQ(c.comp, "-" + std::to_string(away_page));
  EXPECT_EQ(c.colour, kClrAmber);
  ASSERT_EQ(Requests().size(), 1U);
  EXPECT_EQ(Requests()[0].URL, "http://h.test/away.png");
  EXPECT_EQ(Requests()[0].Opts.KindList, "IMG.SRC");
  // Both components name the page as their parent.
  L_ListL parents;
  UAU_DirectParents(here_page, parents, false);
  ASSERT_EQ(parents.Ubound(), 1);
  EXPECT_EQ(parents.Items()[1], c.page);
  EXPECT_EQ(UAU_GetFld(kUauFldFile, here_page), here);
}

// Localising a fetched page checks its components through the host
// operation: a missing image is queued and keeps the page Amber.
TEST_F(PgCheckTest, LocalisingAPageChecksItsComponents) {
  prefix_.WriteFile(Local("http://h.test/have.png"), kPng);
  prefix_.WriteFile(Local("http://h.test/page.htm"),
                    "<html><body><img src=\"have.png\"><img src=\"want.png\"></body></html>");
  const Check r = CheckPage("http://h.test/page.htm");
  const std::int32_t want = UAU_FindKeyInTable("gPAFN_DirPages", "http://h.test/want.png");
  const std::int32_t have = UAU_FindKeyInTable("gPAFN_DirPages", "http://h.test/have.png");
  ASSERT_GT(want, r.page);
  ASSERT_GT(have, r.page);
  EXPECT_EQ(r.present, kTrue);
  EXPECT_NE(("|" + r.comp + "|").find("|-" + std::to_string(want) + "|"), std::string::npos) << r.comp;
  EXPECT_EQ(("|" + r.comp + "|").find("|-" + std::to_string(have) + "|"), std::string::npos) << r.comp;
  EXPECT_EQ(r.colour, kClrAmber);
  ASSERT_EQ(Requests().size(), 1U);
  EXPECT_EQ(Requests()[0].URL, "http://h.test/want.png");
  EXPECT_EQ(WU_GetFlag(kWuHasList, r.page), kTrue);
}

// A page saved in the pages folder and asked for in another cache folder
// moves there with its components; nothing is refused on the way.
TEST_F(PgCheckTest, PageFromThePagesFolderMovesWithItsComponents) {
  const std::string url = "http://h.test/m.htm";
  prefix_.WriteFile(Local("http://h.test/ok.png"), kPng);
  prefix_.WriteFile(Local(url), Localised(url, "CacheDir=" + pages_ + "\r\nComponentTaglist=IMG.SRC\r\nIMG.SRC1=" +
                                                   Local("http://h.test/ok.png") +
                                                   "|http://h.test/ok.png\r\nIMG.SRCMaxReqNo=1"));
  const Check r = CheckPage(url, "HTML", kSet);
  EXPECT_EQ(r.present, kTrue);
  EXPECT_EQ(r.file, Local(url, kSet));
  EXPECT_EQ(r.colour, kClrGreen);
  EXPECT_EQ(Raw(Local("http://h.test/ok.png", kSet)), kPng);
  EXPECT_NE(Raw(r.file).find("CacheDir=" + kSet + "\r\n"), std::string::npos) << Raw(r.file);
  EXPECT_NE(Raw(r.file).find("CopiedFromCacheDir=" + pages_ + "\r\n"), std::string::npos);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_TRUE(Requests().empty());
}

// A page cut at the size limit is noted as an error; a refresh fetches a
// present page again and notes when.
TEST_F(PgCheckTest, TruncatedPageIsNotedAndRefreshFetchesAgain) {
  const std::string url = "http://h.test/long.htm";
  prefix_.WriteFile(Local(url), "<html>\r\n<!--ORL\r\nIs.Localised=True\r\nHTruncated=True|5000\r\nORL-->\r\n<p>");
  const Check r = CheckPage(url);
  EXPECT_EQ(r.present, kTrue);
  EXPECT_EQ(r.comp, "::ERR::" + std::to_string(r.page));
  const auto note = [&] {
    const auto at = static_cast<std::size_t>(UAU_GetFldNum(kUauFldExtraInfo, r.page));
    return at < UAU_ExtraInfoList().Items().size() ? UAU_ExtraInfoList().Items()[at] : std::string();
  };
  EXPECT_NE(note().find("4|5000"), std::string::npos) << note();
  std::string seen, comp;
  PageCheckResult res;
  res.present = kTrue;
  PG_Check(seen, {url, "HTML", {}, 0, -1, "gPAFN_DirPages", "", true}, comp, res);
  EXPECT_EQ(res.page, r.page);
  EXPECT_EQ(res.present, kFalse);
  EXPECT_EQ(comp, "-" + std::to_string(res.page));
  ASSERT_EQ(Requests().size(), 1U);
  EXPECT_TRUE(Requests()[0].Refresh);
  EXPECT_NE(note().find("{3|"), std::string::npos) << note();
}

// An image stub's own replacement becomes the page's file.
TEST_F(PgCheckTest, ReplacementImageBesideItsStubBecomesThePageFile) {
  const std::string stub = Local("http://h.test/pic.cgi");
  const std::string image = pages_ + "h.test\\pic.png";
  prefix_.WriteFile(image, kPng);
  prefix_.WriteFile(stub, LCL_ImageStub(image));
  const Check r = CheckPage("http://h.test/pic.cgi", "IMG.SRC");
  EXPECT_EQ(r.present, kTrue);
  EXPECT_EQ(r.file, image);
  EXPECT_EQ(r.colour, kClrGreen);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// An override file counts inside the cache folders, or as a saved page's
// file in the folder that holds its component folder (Save Page names it
// after that folder; a saved set's pages from one grab share the folder of
// the first); any other is logged and the URL's own file is used.
TEST_F(PgCheckTest, OverrideFileIsUsedInsideTheCacheFoldersOnly) {
  const std::string saved = "C:\\Saved\\Page.htm";
  const std::string second = "C:\\Saved\\Second.htm";
  prefix_.WriteFile(saved, "<html><p>saved</p></html>");
  prefix_.WriteFile(second, "<html><p>second</p></html>");
  prefix_.WriteFile("C:\\Elsewhere\\Second.htm", "<html><p>elsewhere</p></html>");
  prefix_.WriteFile(pages_ + "kept.htm", "<html><p>kept</p></html>");
  struct Case {
    const char* name;
    std::string url;
    std::string cache;
    std::string override_file;
    std::string file;  // the page's file afterwards
    bool logged;
  } cases[] = {
      {"inside the pages folder", "http://h.test/k.htm", "gPAFN_DirPages", pages_ + "kept.htm", pages_ + "kept.htm",
       false},
      {"a saved page beside its components", "http://h.test/s.htm", "C:\\Saved\\Page\\", saved, saved, false},
      {"a saved set's later page beside the first's components", "http://h.test/t.htm", "C:\\Saved\\Page\\", second,
       second, false},
      {"a page in another folder than the components'", "http://h.test/u.htm", "C:\\Saved\\Page\\",
       "C:\\Elsewhere\\Second.htm", "", true},
      {"outside", "http://h.test/o.htm", "gPAFN_DirPages", kOutside + "secret.png",
       Local("http://h.test/o.htm"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors_.clear();
    const Check r = CheckPage(c.url, "HTML", c.cache, c.override_file);
    if (!c.file.empty()) EXPECT_EQ(r.file, c.file);
    if (c.logged) EXPECT_NE(r.file, c.override_file);
    EXPECT_EQ(Logged(c.override_file), c.logged);
    EXPECT_EQ(r.present != kFalse, !c.logged);
  }
  EXPECT_EQ(Raw(kOutside + "secret.png"), kSecret);
}

// The URL's host folder is made only for a page kept under the URL's own
// name: not while an override file stands for it (a saved set's items), but
// when the override is refused, and when the same URL is later checked
// without one (its fetch is written there).
TEST_F(PgCheckTest, HostFolderIsMadeOnlyForAPageKeptUnderTheURLsName) {
  const std::string cache = "C:\\Saved\\Page\\";
  const std::string saved = "C:\\Saved\\Page.htm";
  prefix_.WriteFile(saved, "<html><p>saved</p></html>");
  auto host_folder = [](const std::string& url, const std::string& folder) {
    std::string scheme, norm, fragment;
    VbBool is_file = kFalse;
    return FN_Dir(LCL_LocalFileForURL(url, scheme, is_file, norm, fragment, folder, kTrue, kFalse), "\\");
  };
  const std::string saved_host = host_folder("http://s.test/s.htm", cache);
  const std::string refused_host = host_folder("http://o.test/o.htm", "gPAFN_DirPages");
  ASSERT_FALSE(prefix_.Exists(saved_host));
  ASSERT_FALSE(prefix_.Exists(refused_host));

  const Check kept = CheckPage("http://s.test/s.htm", "HTML", cache, saved);
  EXPECT_EQ(kept.file, saved);
  EXPECT_NE(kept.present, kFalse);
  EXPECT_FALSE(prefix_.Exists(saved_host));

  const Check refused = CheckPage("http://o.test/o.htm", "HTML", "gPAFN_DirPages", kOutside + "secret.png");
  EXPECT_EQ(FN_Dir(refused.file, "\\"), refused_host);
  EXPECT_TRUE(prefix_.Exists(refused_host));

  // The saved page's URL on its own, in a later run: fetched into its host
  // folder, which is there for the fetch's file.
  NewRun();
  const Check fetched = CheckPage("http://s.test/s.htm", "HTML", cache);
  EXPECT_EQ(FN_Dir(fetched.file, "\\"), saved_host);
  EXPECT_TRUE(prefix_.Exists(saved_host));
  const std::vector<DCReqRec> reqs = Requests();
  ASSERT_FALSE(reqs.empty());
  EXPECT_EQ(reqs.back().OutFile, fetched.file + std::string(kPgDownloadEnding));
}

// Paths a block names outside the cache folders are logged and ignored:
// nothing is copied from there, nothing there becomes a page's file, and no
// stub is replaced by such a file.
TEST_F(PgCheckTest, BlockPathsOutsideTheCacheAreIgnored) {
  const std::string outside_img = kOutside + "secret.png";
  struct Case {
    const char* name;
    std::string url;
    std::string kind;
    std::string cache;  // the check's cache folder
    std::string text;   // the page as the pages folder holds it
    std::string logged;
  } cases[] = {
      {"replacement image of a stub", "http://h.test/a.cgi", "IMG.SRC", "gPAFN_DirPages",
       "<!--ORL\r\nNewImgPAFN=" + outside_img + "\r\nORL-->\r\n", outside_img},
      {"replacement image of a stub copied in", "http://h.test/b.cgi", "IMG.SRC", kSet,
       "<!--ORL\r\nNewImgPAFN=" + outside_img + "\r\nORL-->\r\n", outside_img},
      {"folder a moved page came from", "http://h.test/m.htm", "HTML", kSet,
       Localised("http://h.test/m.htm", "CacheDir=" + kOutside +
                                              "\r\nComponentTaglist=IMG.SRC\r\nIMG.SRC1=" + kOutside +
                                              "h.test\\c.png|http://h.test/c.png\r\nIMG.SRCMaxReqNo=1"),
       kOutside},
      {"folder components are copied from", "http://h.test/n.htm", "HTML", kSet,
       Localised("http://h.test/n.htm", "CacheDir=" + pages_ + "\r\nCopiedFromCacheDir=" + kOutside +
                                              "\r\nComponentTaglist=IMG.SRC\r\nIMG.SRC1=" + kOutside +
                                              "h.test\\c.png|http://h.test/c.png\r\nIMG.SRCMaxReqNo=1"),
       kOutside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun();
    errors_.clear();
    prefix_.WriteFile(Local(c.url), c.text);
    const Check r = CheckPage(c.url, c.kind, c.cache);
    EXPECT_TRUE(Logged(c.logged)) << (errors_.empty() ? "" : errors_.back());
    // The page's file is its URL's file in the check's cache folder, and
    // holds no bytes from outside.
    EXPECT_EQ(r.file, Local(c.url, c.cache));
    EXPECT_NE(Raw(r.file), kSecret);
    EXPECT_EQ(Raw(outside_img), kSecret);
    // No component came from outside.
    const std::string comp_file = Local("http://h.test/c.png", c.cache);
    EXPECT_NE(Raw(comp_file), kSecret);
  }
}

// A block counts only at the top of its file: one carried in the page's
// text says nothing about the page.
TEST_F(PgCheckTest, BlockInsidePageTextIsIgnored) {
  const std::string url = "http://h.test/t.htm";
  const std::string text = "<html>\r\n<head><title>t</title></head>\r\n<body>\r\n<p>one</p>\r\n<pre>\r\n"
                           "<!--ORL\r\nIs.Localised=True\r\nNewImgPAFN=" +
                           kOutside + "secret.png\r\nComponentTaglist=IMG.SRC\r\nIMG.SRC1=" + kOutside +
                           "h.test\\c.png|http://h.test/c.png\r\nIMG.SRCMaxReqNo=1\r\nORL-->\r\n</pre></body></html>";
  prefix_.WriteFile(Local(url), text);
  const Check r = CheckPage(url);
  EXPECT_EQ(r.present, kTrue);
  EXPECT_EQ(r.file, Local(url));
  // The page was taken as not yet localised and localised now: its own
  // block stands at the top.
  EXPECT_EQ(Raw(Local(url)).find("<html>\r\n<!--ORL"), 0U);
  EXPECT_EQ(Raw(kOutside + "secret.png"), kSecret);
  EXPECT_EQ(UAU_FindKeyInTable("gPAFN_DirPages", "http://h.test/c.png"), -1);
}

}  // namespace
}  // namespace velto::testing
