/*
 * Checks how the record of a finished fetch or localisation changes the page table.
 * UAU_ApplyResult finds the page by the record's id, URL and cache folder, updates its fields and
 * flags, and hands back whether it is complete, its index, and the entries for its missing
 * components. The tests list a page with a fetch under way, send a matching record through the
 * queue's text form, and apply it. A refused record gives index -1 and leaves the table as it was.
 * The table, hooks and flags are shared state, so the fixture resets them around each test.
 */
#include "pages/uau_results.h"

#include <gtest/gtest.h>

#include "channel/dc_bounds.h"
#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "channel/lcl_want.h"
#include "common/text/chunk.h"
#include "pages/uau_extra.h"
#include "pages/uau_table.h"
#include "tests/pages/pages_test_support.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {
namespace {

constexpr const char* kLog = "C:\\VeltErr.LOG";
constexpr const char* kPages = "C:\\pages\\";

// A result as it travels in the queue: through its text form and back.
DCReqRec ViaQueue(const DCReqRec& rec) { return DC_TextToRec(DC_RecToText(rec)); }

class UauResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuietErrorsTo(kLog);
    WU_State().reset();
    LCL_State().PagesInProgress.clear();
    LCL_State().gPAFN_DirPages = kPages;
    prefix_.MakeDir(kPages);
    UAU_Init();
    UAU_ResetExtraInfo();
    UAU_ResetResults();
    UAU_ResultHooks().reset();
    // Stands in for the real fetch queue: it only notes the page index, so the tests can see which
    // pages would be fetched and how often.
    UAU_ResultHooks().PG_QueueFetch = [this](std::int32_t page, bool, const DCReqOpts&, std::string&) {
      queued_.push_back(page);
    };
  }
  void TearDown() override {
    WU_State().reset();
    // The fetch hook holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    UAU_ResultHooks().reset();
  }

  // A page the page check asked for: listed, its fetch queued with a
  // request time.
  std::int32_t Requested(const std::string& url, const std::string& file) {
    bool added = false;
    const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", url, added);
    // The time must not be zero, since a zero time leaves the field empty and a later check that
    // it was cleared would prove nothing. The -1 means no parent.
    UAU_AddPage(file, "HTML", 46000.5, -1, page, added);
    UAU_AddListed(page);
    UAU_AddPending(page);
    UAU_PutFld(kUauFldFetchId, page, "2]17");
    return page;
  }

  // The localiser's record of a finished, localised page.
  static DCReqRec Localised(std::int32_t id, const std::string& url, const std::string& file,
                            const std::string& missing, const std::string& summary) {
    DCReqRec rec;
    rec.ReqId = id;
    rec.URL = url;
    rec.OutFile = file;
    rec.LastEvent = kDCEventComplete;
    rec.HttpStatus = 200;
    rec.ContentType = "text/html";
    // Must name the same folder as the page's key, or the result is refused. Tests with pages in
    // another folder overwrite it.
    rec.Opts.CacheFolder = "gPAFN_DirPages";
    rec.Opts.KindList = "HTML";
    rec.State.FollowUp = kDCFollowLocalised | kDCFollowFinished;
    rec.State.Summary = summary;
    rec.State.Missing = missing;
    return rec;
  }

  // Copies the parts of the table that a result may change, so that two moments can be compared
  // with ==. The list of listed pages is not among them.
  struct Snapshot {
    std::vector<std::string> keys, recs, extra;
    std::vector<std::int32_t> pending;
    std::vector<std::uint8_t> flags;
    bool operator==(const Snapshot&) const = default;
  };
  static Snapshot Take() {
    const auto& t = UAU_Table();
    Snapshot s{t.UAUKeyList.Items(), t.UAUPageRec.Items(), UAU_ExtraInfoList().Items(),
               t.FetchPendingList.Items(), WU_State().WU_FlagList};
    return s;
  }

  bool Logged(const std::string& text) const { return prefix_.ReadFile(kLog).find(text) != std::string::npos; }

  TempPrefix prefix_;
  std::vector<std::int32_t> queued_;
};

TEST_F(UauResultsTest, PagesMoveFromRequestedToFetchedToLocalised) {
  const std::string page_file = std::string(kPages) + "a.com\\index.htm";
  const std::int32_t page = Requested("http://a.com/", page_file);
  // The block in the page file ties the name IMG.SRC1 to a file and a URL. Step 2 names the image
  // by that key alone, so it can be resolved only through this file.
  prefix_.WriteFile(page_file,
                    "<HTML>\r\n<!--ORL\r\nComponentTaglist=IMG.SRC\r\n"
                    "IMG.SRC1=C:\\pages\\a.com\\logo.gif|http://a.com/logo.gif\r\nIMG.SRCMaxReqNo=1\r\nORL-->\r\n");
  ASSERT_TRUE(UAU_IsPending(page));

  // 1. While localising the page, the localiser asks for its image: a
  // component record with a negative id, its kind and its parent's key.
  DCReqRec comp;
  comp.ReqId = -1;
  comp.URL = "http://a.com/logo.gif";
  comp.OutFile = std::string(kPages) + "a.com\\logo.gif";
  comp.Opts.CacheFolder = "gPAFN_DirPages";
  comp.State.CompKind = "IMG.SRC";
  // Must equal the key that Requested appended, because it is how the image gets the page as its
  // parent.
  comp.State.ParentKey = LCL_PageKey("gPAFN_DirPages", "http://a.com/");
  comp.State.FollowUp = kDCFollowComponent | kDCFollowRepost;
  // The three outputs start with values other than those expected, so the checks show that the
  // call has set them.
  bool complete = true;
  std::int32_t got = 0;
  std::string entries = "x";
  UAU_ApplyResult(ViaQueue(comp), complete, got, entries);
  // Kept apart because the later calls write to got again.
  const std::int32_t image = got;
  EXPECT_EQ(image, page + 1);
  EXPECT_FALSE(complete);
  EXPECT_EQ(entries, "");
  EXPECT_EQ(queued_, std::vector<std::int32_t>{image});
  EXPECT_EQ(UAU_GetFld(kUauFldFile, image), comp.OutFile);
  EXPECT_EQ(UAU_GetFld(kUauFldKinds, image), "IMG.SRC");
  L_ListL listed;
  UAU_ListedParents(image, listed, false);
  // Element 0 of the list is a filler, so an upper bound of 1 means one parent.
  EXPECT_EQ(listed.Ubound(), 1);
  EXPECT_EQ(listed(1), page);

  // 2. The page's own result: fetched, localised, one component by its
  // block key and one failed by its URL.
  UAU_ApplyResult(ViaQueue(Localised(page, "http://a.com/", page_file,
                                     "{IMG.SRC1}|{::ERR::::URL::http://b.com/frame.htm}", "True|False")),
                  complete, got, entries);
  EXPECT_EQ(got, page);
  EXPECT_TRUE(complete);
  EXPECT_FALSE(UAU_IsPending(page));
  // Requested had filled both fields. A finished page has no fetch under way, so its fetch id and
  // request time are emptied.
  EXPECT_EQ(UAU_GetFld(kUauFldFetchId, page), "");
  EXPECT_EQ(UAU_GetFld(kUauFldReqTime, page), "");
  const std::int32_t frame = UAU_FindKeyInTable("gPAFN_DirPages", "http://b.com/frame.htm");
  // A missing component is entered as a minus sign and its index, a failed one as the error mark
  // and its index. The page is 1 and the image is already 2, while the frame is new and becomes 3,
  // which gives -2|::ERR::3.
  EXPECT_EQ(entries, "-" + std::to_string(image) + "|::ERR::" + std::to_string(frame));
  EXPECT_TRUE(WU_GetFlag(kWuLocalised, page));
  EXPECT_TRUE(WU_GetFlag(kWuKnown, page));
  EXPECT_TRUE(WU_GetFlag(kWuHasList, page));
  EXPECT_FALSE(WU_GetFlag(kWuTruncated, page));
  // Only the component found gets the parent entry.
  UAU_ListedParents(frame, listed, false);
  EXPECT_EQ(listed.Ubound(), 0);

  // 3. The image's fetch result completes it; the listed page holds it.
  DCReqRec img = Localised(image, "http://a.com/logo.gif", comp.OutFile, "", "False|False");
  // Marked by hand, as the fixture's fetch hook only notes the index. Without the mark, finding it
  // gone afterwards would prove nothing.
  UAU_AddPending(image);
  UAU_ApplyResult(ViaQueue(img), complete, got, entries);
  EXPECT_EQ(got, image);
  EXPECT_TRUE(complete);
  EXPECT_FALSE(UAU_IsPending(image));
  EXPECT_FALSE(WU_GetFlag(kWuHasList, image));
}

TEST_F(UauResultsTest, StrayIdsEmptyUrlsAndOutsidePathsAreRefused) {
  const std::int32_t a = Requested("http://a.com/", std::string(kPages) + "a.htm");
  Requested("http://b.com/", std::string(kPages) + "b.htm");
  const Snapshot before = Take();
  // The table holds two pages, so the ids 0, 99 and the largest 32-bit number name none. The id of
  // the first page is then paired with a wrong URL and a wrong folder, since an id alone is not
  // enough. With id -1 the page goes by URL and folder, so an empty URL or an unknown folder is
  // refused.
  const struct {
    const char* name;
    std::int32_t id;
    const char* url;
    const char* folder;
  } refused[] = {
      {"placeholder", 0, "http://a.com/", "gPAFN_DirPages"},
      {"beyond the table", 99, "http://a.com/", "gPAFN_DirPages"},
      {"far beyond", 2147483647, "http://a.com/", "gPAFN_DirPages"},
      {"another page's id", a, "http://b.com/", "gPAFN_DirPages"},
      {"another cache folder", a, "http://a.com/", "C:\\other\\"},
      {"no URL", -1, "", "gPAFN_DirPages"},
      {"a folder no page of the table uses", -1, "http://a.com/z", "C:\\Windows\\"},
  };
  for (const auto& c : refused) {
    // Each record also names a missing component that is not in the table. If a record were
    // refused only after its components were filed, the new key would show in the snapshot.
    DCReqRec rec = Localised(c.id, c.url, std::string(kPages) + "a.htm", "{::URL::http://c.com/}", "True|False");
    rec.Opts.CacheFolder = c.folder;
    rec.State.FollowUp |= kDCFollowComponent;
    bool complete = true;
    std::int32_t got = 0;
    std::string entries = "x";
    UAU_ApplyResult(ViaQueue(rec), complete, got, entries);
    EXPECT_EQ(got, -1) << c.name;
    EXPECT_FALSE(complete) << c.name;
    EXPECT_EQ(entries, "") << c.name;
    EXPECT_EQ(Take(), before) << c.name;
  }
  EXPECT_TRUE(Logged("result for page 99"));
  EXPECT_TRUE(Logged("without a URL refused"));
  EXPECT_TRUE(Logged("unknown cache folder"));

  // A component whose block key is missing gets no page; paths outside the
  // cache folders do not enter the record.
  DCReqRec rec = Localised(a, "http://a.com/", std::string(kPages) + "a.htm", "{IMG.SRC7}|{::URL::http://c.com/}",
                           "True|False");
  rec.State.NewImagePath = "C:\\Windows\\win.ini";
  rec.State.Wrapped = true;
  rec.Opts.ContainerPage = "C:\\elsewhere\\c.htm";
  bool complete = false;
  std::int32_t got = 0;
  std::string entries;
  UAU_ApplyResult(ViaQueue(rec), complete, got, entries);
  EXPECT_EQ(got, a);
  // The page file was never written, so IMG.SRC7 cannot be resolved and leaves no entry. Only the
  // component named by its URL is filed, as page 3, which gives -3.
  EXPECT_EQ(entries, "-" + std::to_string(UAU_FindKeyInTable("", "http://c.com/")));
  // The unresolved component must not have been filed under an empty URL either.
  EXPECT_EQ(UAU_FindKeyInTable("", ""), -1);
  EXPECT_TRUE(Logged("IMG.SRC7"));
  EXPECT_EQ(UAU_GetFld(kUauFldFile, a), std::string(kPages) + "a.htm");
  EXPECT_EQ(UAU_GetFld(kUauFldContainer, a), "");
  EXPECT_TRUE(Logged("outside the cache folders refused"));
}

// The missing list as the localiser joins it (bracket mode): addresses
// holding "{", "}" and "|" come back as they are, through the queue, and
// each component is filed under its own address, never an encoded one.
TEST_F(UauResultsTest, MissingAddressesWithBracesAndBarsAreFiledAsTheyAre) {
  const std::int32_t a = Requested("http://a.com/", std::string(kPages) + "a.htm");
  // In the joined list a bar parts the items and braces enclose them, so the first address looks
  // like the end of one item and the start of the next, and the third holds both a bar and a
  // closing brace. The last is an ordinary address for comparison.
  const std::vector<std::string> urls = {"http://a.com/x}{y.gif", "http://a.com/{z}.gif", "http://a.com/p|q}.gif",
                                         "http://a.com/plain.gif"};
  std::vector<std::string> items;
  // Only the second item gets the error mark, since one item is in the list by then. The expected
  // entries below mark the same one with i == 1.
  for (const std::string& url : urls) items.push_back((items.size() == 1 ? "::ERR::" : "") + std::string("::URL::") + url);
  VbArray<std::string> chunks;
  chunks.Assign(0, items);
  const std::string missing = CHUNK_JoinX(chunks, "|", "{}", 0, false, CHUNK_EscMark);
  DCReqRec rec = Localised(a, "http://a.com/", std::string(kPages) + "a.htm", missing, "True|False");
  bool complete = false;
  std::int32_t got = 0;
  std::string entries;
  UAU_ApplyResult(ViaQueue(rec), complete, got, entries);
  EXPECT_EQ(got, a);
  std::vector<std::string> want;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const std::int32_t n = UAU_FindKeyInTable("", urls[i]);
    // New keys are added after the page's own, so a greater index means the address was filed,
    // while -1 would mean it was not found.
    ASSERT_GT(n, a) << urls[i];
    want.push_back((i == 1 ? "::ERR::" : "-") + std::to_string(n));
  }
  EXPECT_EQ(entries, want[0] + "|" + want[1] + "|" + want[2] + "|" + want[3]);
  EXPECT_EQ(UAU_FindKeyInTable("", "http://a.com/x%7D%7By.gif"), -1);
}

TEST_F(UauResultsTest, AResultFailedWithItsUrlCutToFitTheQueueIsTakenByItsRequestId) {
  // A page whose URL is too long for a whole result: the record that fails
  // it names the page by a cut URL.
  const std::string long_url = "http://a.com/" + std::string(60000, 'x');
  const std::int32_t a = Requested(long_url, std::string(kPages) + "a.htm");
  const std::int32_t b = Requested("http://b.com/", std::string(kPages) + "b.htm");
  // Builds the same shortened record under any id, so that the cut URL can be tried with the page
  // it belongs to and with another one.
  auto cut_record = [&](std::int32_t id) {
    DCReqRec rec = Localised(id, long_url, std::string(kPages) + "a.htm.###", "", "");
    rec.LastEvent = kDCEventFailed;
    rec.State.FollowUp = kDCFollowFinished;
    std::string cuts;
    DC_FitRecord(rec, cuts);
    return ViaQueue(rec);
  };
  const DCReqRec cut = cut_record(a);
  // Makes sure that fitting the record really cut the URL and set the error code. Otherwise the
  // cases below would test an ordinary result.
  ASSERT_EQ(cut.ErrCode, kDCFailTooLong);
  ASSERT_LT(cut.URL.size(), long_url.size());

  // Another page's id, or a cut URL that is not a failure for its length,
  // are refused as before.
  const Snapshot before = Take();
  // Keeps the cut URL and the right id but changes the error code, which shows that a URL that
  // does not match in full is accepted only with kDCFailTooLong.
  DCReqRec not_failed = cut;
  not_failed.ErrCode = 14;
  for (const DCReqRec& rec : {cut_record(b), not_failed}) {
    bool complete = true;
    std::int32_t got = 0;
    std::string entries;
    UAU_ApplyResult(rec, complete, got, entries);
    EXPECT_EQ(got, -1);
    EXPECT_EQ(Take(), before);
  }

  // Its own id: the page is finished, failed.
  bool complete = false;
  std::int32_t got = 0;
  std::string entries;
  UAU_ApplyResult(cut, complete, got, entries);
  EXPECT_EQ(got, a);
  // Complete here means that no fetch is awaited any more, not that it succeeded: the failed page
  // also loses its fetch id.
  EXPECT_TRUE(complete);
  EXPECT_EQ(UAU_GetFld(kUauFldFetchId, a), "");
}

TEST_F(UauResultsTest, OnlyTheOverrideFileASavedPagesRequestNamesIsTakenFromOutsideTheCacheFolders) {
  // A saved page: the page file beside its component folder, its request
  // in "~data"; another page file beside it that no request names.
  const std::string comp = "C:\\Saved\\page\\";
  prefix_.MakeDir(comp);
  prefix_.WriteFile("C:\\Saved\\page.htm", "<html></html>");
  prefix_.WriteFile("C:\\Saved\\other.htm", "<html></html>");
  // The request names the component folder and, in section 2, page.htm as its override file. That
  // entry is what lets page.htm through. The other file exists on disk as well, so it is not
  // refused for being absent.
  prefix_.WriteFile("C:\\Saved\\~data\\page.INI",
                    "[Main]\r\nMaxNo=2\r\nUseCacheDir=" + comp + "\r\n[2]\r\nOverrdPAFN=C:\\Saved\\page.htm||\r\n");
  const struct {
    const char* container;
    const char* want;
  } cases[] = {{"C:\\Saved\\page.htm", "C:\\Saved\\page.htm"}, {"C:\\Saved\\other.htm", ""}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.container);
    // A frame of the saved page, localised into the component folder.
    const std::string url = "http://h.test/f" + std::to_string(++n) + ".htm";
    bool added = false;
    const std::int32_t page = UAU_AppendKey(comp, url, added);
    UAU_AddPage(comp + "h.test\\f.htm", "HTML", 46000.5, -1, page, added);
    UAU_AddListed(page);
    UAU_AddPending(page);
    DCReqRec rec = Localised(page, url, comp + "h.test\\f.htm", "", "True|False");
    // The key was appended with the component folder, so the record has to carry that folder in
    // place of the default.
    rec.Opts.CacheFolder = comp;
    rec.Opts.ContainerPage = c.container;
    rec.State.Wrapped = true;
    bool complete = false;
    std::int32_t got = 0;
    std::string entries;
    UAU_ApplyResult(ViaQueue(rec), complete, got, entries);
    EXPECT_EQ(got, page);
    EXPECT_EQ(UAU_GetFld(kUauFldContainer, page), c.want);
  }
  // The log holds the path as the host spells it, with the drive's real folder and forward
  // slashes.
  EXPECT_TRUE(Logged("container page outside the cache folders refused: " + prefix_.drive_c() + "/Saved/other.htm"));
}

TEST_F(UauResultsTest, TheSameResultTwiceGivesTheSameTable) {
  const std::string file = std::string(kPages) + "a.htm";
  const std::int32_t page = Requested("http://a.com/", file);
  // The record is filled so that it touches much of the table at once: components, kinds, notes,
  // container and a new fetch. Anything added again by the second call would show in the snapshot.
  DCReqRec rec = Localised(page, "http://a.com/", file, "{::URL::http://a.com/x.gif}|{::ERR::::URL::http://a.com/y.gif}",
                           "True|True");
  rec.State.FollowUp |= kDCFollowComponent | kDCFollowRepost;
  rec.State.CompKind = "FRAME.SRC";
  rec.State.ExtraInfo = "1,14,,3,14 Dec 2026 10:00:00|True|14";
  rec.Opts.ContainerPage = std::string(kPages) + "~_container\\a.htm";
  rec.State.Wrapped = true;
  bool c1 = false, c2 = false;
  std::int32_t p1 = 0, p2 = 0;
  std::string e1, e2;
  UAU_ApplyResult(ViaQueue(rec), c1, p1, e1);
  const Snapshot once = Take();
  UAU_ApplyResult(ViaQueue(rec), c2, p2, e2);
  EXPECT_EQ(Take(), once);
  EXPECT_EQ(std::tie(c1, p1, e1), std::tie(c2, p2, e2));
  // The snapshot does not cover the fetch queue, so this checks that the second call asked for no
  // further fetch.
  EXPECT_EQ(queued_.size(), 1U);
  EXPECT_EQ(UAU_GetFld(kUauFldContainer, page), rec.Opts.ContainerPage);
  EXPECT_TRUE(WU_GetFlag(kWuContainer, page));
  // HTML comes from the listing of the page and FRAME.SRC from the record's component kind. It is
  // added once, although the record was applied twice.
  EXPECT_EQ(UAU_GetFld(kUauFldKinds, page), "HTML,FRAME.SRC");
  EXPECT_EQ(CHUNK_Count(UAU_ErrText(static_cast<std::int32_t>(UAU_GetFldNum(kUauFldExtraInfo, page)))), 1);
  // The version check's result never touches the table.
  DCReqRec version;
  version.ReqId = kDCReqIdVersionCheck;
  bool shown = false;
  // The lambda refers to the local variable shown, so it is valid only within this test. TearDown
  // resets the hooks.
  UAU_ResultHooks().VCHK_ShowResult = [&shown](const DCReqRec&) { shown = true; };
  UAU_ApplyResult(version, c1, p1, e1);
  // The reserved id is handed back as it is, and the record goes to the hook instead of to a page.
  EXPECT_EQ(p1, kDCReqIdVersionCheck);
  EXPECT_TRUE(shown);
  EXPECT_EQ(Take(), once);
}

TEST_F(UauResultsTest, ANewFileNameRewritesTheParentsReferences) {
  const std::string page_file = std::string(kPages) + "a.com\\index.htm";
  const std::int32_t page = Requested("http://a.com/", page_file);
  // The reference is written with forward slashes while the record uses backslashes. The rewrite
  // has to find it all the same and keep the slashes of the page.
  prefix_.WriteFile(page_file, "<img src='C:/pages/a.com/pic.bin'>");
  DCReqRec comp;
  comp.ReqId = -1;
  comp.URL = "http://a.com/pic.bin";
  comp.OutFile = std::string(kPages) + "a.com\\pic.bin";
  comp.Opts.CacheFolder = "gPAFN_DirPages";
  comp.State.CompKind = "IMG.SRC";
  // Names the page whose file is rewritten, here by the key as the table itself holds it.
  comp.State.ParentKey = UAU_GetKey(page);
  comp.State.NewImagePath = std::string(kPages) + "a.com\\pic.png";
  comp.State.FollowUp = kDCFollowComponent | kDCFollowNewImage;
  bool complete = false;
  std::int32_t got = 0;
  std::string entries;
  UAU_ApplyResult(ViaQueue(comp), complete, got, entries);
  // The page's file field takes the new name pic.png, not the pic.bin the record gives as its
  // output file.
  EXPECT_EQ(UAU_GetFld(kUauFldFile, got), comp.State.NewImagePath);
  EXPECT_EQ(prefix_.ReadFile(page_file), "<img src='C:/pages/a.com/pic.png'>");
}

}  // namespace
}  // namespace velto::testing
