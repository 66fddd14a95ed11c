#include "pages/uau_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "channel/lcl_state.h"
#include "channel/lcl_want.h"
#include "common/text/chunk.h"
#include "runtime/text.h"
#include "tests/pages/pages_test_support.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {
namespace {

constexpr const char* kLog = "C:\\VeltErr.LOG";

class UauTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuietErrorsTo(kLog);
    LCL_State().PagesInProgress.clear();
    UAU_Init();
  }
  void TearDown() override {
    WU_State().reset();
    LCL_State().PagesInProgress.clear();
  }

  // Appends the URL's key in the pages folder and creates its record.
  std::int32_t Page(const std::string& url, const std::string& kinds = "HTML",
                    std::int32_t parent = -1) {
    bool added = false;
    const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", url, added);
    UAU_AddPage("C:\\pages\\" + url.substr(url.rfind('/') + 1), kinds, 0, parent, page, added);
    return page;
  }

  static std::vector<std::int32_t> Tail(const L_ListL& list) {
    return {list.Items().begin() + 1, list.Items().end()};
  }

  TempPrefix prefix_;
};

TEST_F(UauTableTest, KeysAreAppendedOnceAndIndexedFromOne) {
  bool added = false;
  EXPECT_EQ(UAU_Count(), 0);
  EXPECT_EQ(UAU_AppendKey("gPAFN_DirPages", "http://a.com/x.html", added), 1);
  EXPECT_TRUE(added);
  EXPECT_EQ(UAU_AppendKey("C:\\other\\", "http://a.com/x.html", added), 2);
  EXPECT_TRUE(added);
  EXPECT_EQ(UAU_AppendKey("gPAFN_DirPages", "http://a.com/x.html", added), 1);
  EXPECT_FALSE(added);
  EXPECT_EQ(UAU_Count(), 2);
  // The pages folder token leaves the folder chunk empty.
  EXPECT_EQ(UAU_GetKey(1), "|http://a.com/x.html");
  EXPECT_EQ(UAU_GetKey(0), "");
  EXPECT_EQ(UAU_GetKey(3), "");
}

// Page identity: scheme, host and folder token are case-blind; the path and
// query are not, so two spellings of a path stay two pages.
TEST_F(UauTableTest, FindKeyIgnoresCaseOnlyWhereURLsDo) {
  bool added = false;
  const std::int32_t lower = UAU_AppendKey("gPAFN_DirPages", "http://a.com/a.html", added);
  const std::int32_t upper = UAU_AppendKey("gPAFN_DirPages", "http://a.com/A.html", added);
  EXPECT_TRUE(added);
  EXPECT_NE(lower, upper);
  const std::int32_t other = UAU_AppendKey("C:\\Sets\\One\\", "http://b.com/p?Q=1", added);
  const std::int32_t user = UAU_AppendKey("", "http://Me@x.com:80/p", added);
  // A bar in the URL or the folder makes the key an escaped text.
  const std::int32_t bar = UAU_AppendKey("C:\\A|B\\", "http://Q.com/a|B", added);
  // Another spelling finds the first of the pages that differ only in case
  // there, whether or not that one is spelt in lower case.
  const std::int32_t upper_first = UAU_AppendKey("", "http://C.com/p", added);
  UAU_AppendKey("", "http://c.com/p", added);
  const std::int32_t lower_first = UAU_AppendKey("", "http://d.com/p", added);
  UAU_AppendKey("", "http://D.com/p", added);
  struct Case {
    const char* folder;
    const char* url;
    std::int32_t want;
  } cases[] = {
      {"gPAFN_DirPages", "http://a.com/a.html", lower},
      {"gPAFN_DirPages", "http://a.com/A.html", upper},
      {"gPAFN_DirPages", "HTTP://A.COM/a.html", lower},
      {"gPAFN_DirPages", "http://A.com/A.html", upper},
      {"", "http://a.com/a.html", lower},
      {"gPAFN_DirPages", "http://a.com/a.HTML", -1},
      {"c:\\sets\\one\\", "http://B.COM/p?Q=1", other},
      {"c:\\sets\\one\\", "http://b.com/p?q=1", -1},
      {"C:\\Sets\\Two\\", "http://b.com/p?Q=1", -1},
      // The user part keeps its case; the host after it does not.
      {"", "HTTP://Me@X.COM:80/p", user},
      {"", "http://me@x.com:80/p", -1},
      {"c:\\a|b\\", "HTTP://q.COM/a|B", bar},
      {"c:\\a|b\\", "http://q.com/a|b", -1},
      {"", "HTTP://C.COM/p", upper_first},
      {"", "http://d.COM/p", lower_first},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UAU_FindKeyInTable(c.folder, c.url), c.want) << c.folder << " " << c.url;
    // The localisation engine's lookup reaches the same table.
    EXPECT_EQ(UAU_FindKey(c.folder, c.url), c.want) << c.folder << " " << c.url;
  }
}

TEST_F(UauTableTest, FieldsReadAndWriteByPosition) {
  const std::int32_t p = Page("http://a.com/x.html");
  UAU_PutFld(kUauParentFld, p, "-7");
  struct Case {
    std::int16_t n;
    std::int32_t page;
    const char* want;
  } cases[] = {
      {1, p, "C:\\pages\\x.html"}, {2, p, "HTML"}, {3, p, ""}, {8, p, ""},
      {9, p, ""},  // parent entries are not fields
      {0, p, ""},  {1, 0, ""},     {1, 99, ""},    {1, -1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UAU_GetFld(c.n, c.page), c.want) << c.n << " " << c.page;
  EXPECT_EQ(UAU_GetFldNum(4, p), -1);
  ASSERT_TRUE(UAU_PutFld(4, p, "3"));
  EXPECT_EQ(UAU_GetFldNum(4, p), 3);
  // A field holding "|" comes back whole.
  ASSERT_TRUE(UAU_PutFld(5, p, "C:\\a|b.htm"));
  EXPECT_EQ(UAU_GetFld(5, p), "C:\\a|b.htm");
  EXPECT_EQ(UAU_GetFld(6, p), "");
}

TEST_F(UauTableTest, PutFldFillsEmptyFieldsAndAddsParentsOnce) {
  bool added = false;
  const std::int32_t p = UAU_AppendKey("", "http://a.com/", added);
  // A record that was never created: five empty fields before field 6.
  ASSERT_TRUE(UAU_PutFld(6, p, "2]17"));
  EXPECT_EQ(UAU_Table().UAUPageRec(p), "|||||2]17");
  ASSERT_TRUE(UAU_PutFld(kUauParentFld, p, "-4"));
  ASSERT_TRUE(UAU_PutFld(kUauParentFld, p, "-4"));
  ASSERT_TRUE(UAU_PutFld(kUauParentFld, p, "-5"));
  EXPECT_EQ(UAU_Table().UAUPageRec(p), "|||||2]17|||-4|-5");
}

// A field written in place gives exactly the text the chunk writer gives,
// also where the record or the value needs the chunk escapes.
TEST_F(UauTableTest, PutFldWritesWhatTheChunkWriterWrites) {
  struct Case {
    const char* rec;
    std::int16_t n;
    const char* value;
  } cases[] = {
      {"", 1, "C:\\pages\\x.html"},
      {"", 3, "HTML"},
      {"|||||||", 8, "46000"},
      {"a|b", 5, "v"},
      {"C:\\p.htm|HTML||||||", 1, ""},
      {"C:\\p.htm|HTML||||2]4||46000|-3|-5", 2, "HTML,IMG.SRC"},
      {"C:\\p.htm|HTML||||2]4||46000|-3|-5", 6, ""},
      {"C:\\p.htm|HTML", 6, "2]9"},
      {"C:\\p.htm|HTML|||C:\\a~~b.htm|||{{||{{~~", 6, "2]9"},  // an escaped record
      {"C:\\p.htm|HTML||||||", 5, "C:\\a|b.htm"},             // a value to escape
      {"C:\\p.htm|HTML||||||", 7, "x{{||{{ab"},                 // one ending like an escape
      {"C:\\p.htm|HTML||||||", 3, "{"},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::int32_t p = Page("http://a.com/" + std::to_string(++i) + ".html");
    UAU_Table().UAUPageRec(p) = c.rec;
    std::string want = c.rec;
    CHUNK_Put(c.n, want, c.value);
    ASSERT_TRUE(UAU_PutFld(c.n, p, c.value));
    EXPECT_EQ(UAU_Table().UAUPageRec(p), want) << c.rec << " " << c.n;
    EXPECT_EQ(UAU_GetFld(c.n, p), c.value) << c.rec << " " << c.n;
  }
}

// Writes to an index without a key are refused and logged, so records
// never get out of step with keys.
TEST_F(UauTableTest, WritesOutsideTheTableAreRefused) {
  const std::int32_t p = Page("http://a.com/x.html");
  EXPECT_FALSE(UAU_PutFld(1, p + 5, "C:\\x"));
  EXPECT_FALSE(UAU_PutFld(1, 0, "C:\\x"));
  EXPECT_FALSE(UAU_PutFld(1, -3, "C:\\x"));
  EXPECT_FALSE(UAU_PutFld(0, p, "C:\\x"));
  EXPECT_FALSE(UAU_AddPage("C:\\x", "HTML", 0, -1, p + 1, true));
  EXPECT_EQ(UAU_Table().UAUPageRec.Ubound(), p);
  EXPECT_EQ(UAU_Table().UAUKeyList.Ubound(), p);
  EXPECT_EQ(UAU_Table().UAUPageRec(0), "");
  EXPECT_NE(prefix_.ReadFile(kLog).find("refused"), std::string::npos);
}

TEST_F(UauTableTest, AddPageMergesKindsTimeAndParents) {
  bool added = false;
  const std::int32_t p = UAU_AppendKey("", "http://a.com/i.gif", added);
  ASSERT_TRUE(UAU_AddPage("C:\\pages\\i.gif", "HTML", 0, -1, p, true));
  EXPECT_EQ(UAU_Table().UAUPageRec(p), "C:\\pages\\i.gif|HTML||||||");
  struct Step {
    const char* kinds;
    double time;
    std::int32_t parent;
    const char* kinds_after;
    const char* time_after;
  } steps[] = {
      {"HTML", 0, -1, "HTML", ""},
      {"IMG.SRC", 0, -1, "HTML,IMG.SRC", ""},
      {"HTML,FRAME.SRC,IMG.SRC", 45000.5, 3, "HTML,IMG.SRC,FRAME.SRC", "45000.5"},
      {"", 46000, 3, "HTML,IMG.SRC,FRAME.SRC", "45000.5"},  // the first time stays
      {"SCRIPT.SRC", 0, 0, "HTML,IMG.SRC,FRAME.SRC,SCRIPT.SRC", "45000.5"},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(UAU_AddPage("C:\\ignored", s.kinds, s.time, s.parent, p, false));
    EXPECT_EQ(UAU_GetFld(kUauFldKinds, p), s.kinds_after) << s.kinds;
    EXPECT_EQ(UAU_GetFld(kUauFldReqTime, p), s.time_after) << s.kinds;
    EXPECT_EQ(UAU_GetFld(kUauFldFile, p), "C:\\pages\\i.gif");
  }
  L_ListL parents;
  UAU_DirectParents(p, parents, false);
  EXPECT_EQ(Tail(parents), (std::vector<std::int32_t>{3, 0}));
}

// A new record holds what the field writer writes for its file, kinds,
// time and parent, whether or not they need escaping.
TEST_F(UauTableTest, NewRecordsHoldWhatTheFieldWriterWrites) {
  struct Case {
    const char* file;
    const char* kinds;
    double time;
    std::int32_t parent;
    const char* first_kinds;  // field 2: each kind once
  } cases[] = {
      {"C:\\p\\a.htm", "HTML", 0, -1, "HTML"},
      {"C:\\p\\b.htm", "IMG.SRC", 45000.5, 2, "IMG.SRC"},
      {"C:\\p\\c.htm", "HTML,IMG.SRC,HTML", 0, -1, "HTML,IMG.SRC"},
      {"C:\\p\\d|e.htm", "HTML", 0, 1, "HTML"},
      {"C:\\p\\{f}.htm", "HTML", 0, -1, "HTML"},
      {"", "", 0, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    bool added = false;
    const std::int32_t p = UAU_AppendKey("", std::string("http://a.com/") + c.file, added);
    ASSERT_TRUE(UAU_AddPage(c.file, c.kinds, c.time, c.parent, p, true));
    std::string want(kUauEmptyRec);
    CHUNK_Put(kUauFldFile, want, c.file);
    CHUNK_Put(kUauFldKinds, want, c.first_kinds);
    if (c.time != 0) CHUNK_Put(kUauFldReqTime, want, "45000.5");
    if (c.parent >= 0) CHUNK_Put(kUauFields + 1, want, "-" + std::to_string(c.parent));
    EXPECT_EQ(UAU_Table().UAUPageRec(p), want);
    EXPECT_EQ(UAU_GetFld(kUauFldFile, p), c.file);
    if (*c.file != '\0') EXPECT_EQ(UAU_FindFile(c.file), p);
  }
}

TEST_F(UauTableTest, FindFileLooksInFileThenContainerIgnoringCase) {
  const std::int32_t a = Page("http://a.com/a.pdf");
  const std::int32_t b = Page("http://a.com/b.html");
  UAU_PutFld(kUauFldContainer, a, "C:\\pages\\b.html");
  struct Case {
    const char* path;
    std::int32_t want;
  } cases[] = {
      {"C:\\PAGES\\A.PDF", a}, {"c:\\pages\\b.html", b}, {"C:\\pages\\none.html", -1}, {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(UAU_FindFile(c.path), c.want) << c.path;
  // Field 5 answers once field 1 no longer holds the path; renames re-index.
  UAU_PutFld(kUauFldFile, b, "C:\\pages\\b2.html");
  EXPECT_EQ(UAU_FindFile("C:\\pages\\b.html"), a);
  EXPECT_EQ(UAU_FindFile("C:\\pages\\b2.html"), b);
  // Pages sharing a file: the smallest index answers, the next once it moves.
  const std::int32_t c = Page("http://a.com/c.html");
  UAU_PutFld(kUauFldFile, c, "C:\\pages\\B2.html");
  UAU_PutFld(kUauFldFile, a, "C:\\pages\\b2.html");
  EXPECT_EQ(UAU_FindFile("C:\\pages\\b2.html"), a);
  UAU_PutFld(kUauFldFile, a, "C:\\pages\\a.pdf");
  EXPECT_EQ(UAU_FindFile("C:\\pages\\b2.html"), b);
  UAU_PutFld(kUauFldFile, b, "");
  EXPECT_EQ(UAU_FindFile("C:\\pages\\b2.html"), c);
}

// Files moved about among many pages, in every case spelling and back to
// none, keep the file index in step with the records: each path finds the
// smallest page whose file (else container) it is, as a scan of the records
// finds it. Thousands of entries in a table kept half full make long probe
// runs, through which entries are removed again and again.
TEST_F(UauTableTest, FileIndexFollowsFilesMovedAmongManyPages) {
  constexpr std::int32_t kPages = 3000;
  for (std::int32_t i = 1; i <= kPages; ++i) Page("http://m.com/q" + std::to_string(i) + ".html");
  auto path = [](std::uint32_t n, bool upper) {
    return std::string(upper ? "C:\\PAGES\\F" : "C:\\pages\\f") + std::to_string(n) + ".htm";
  };
  // The answer by a scan of the records: the smallest page by file, else by
  // container.
  std::map<std::string, std::int32_t> by_file, by_container;
  auto scan = [&](const std::string& p) {
    const std::string folded = runtime::LCase(p);
    for (const auto* found : {&by_file, &by_container}) {
      if (const auto it = found->find(folded); it != found->end()) return it->second;
    }
    return -1;
  };
  std::uint32_t seed = 99;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::int32_t page = static_cast<std::int32_t>(1 + next(kPages));
    const std::int16_t field = next(4) == 0 ? kUauFldContainer : kUauFldFile;
    const std::string value = next(10) == 0 ? std::string() : path(next(4000), next(2) == 0);
    ASSERT_TRUE(UAU_PutFld(field, page, value));
  }
  for (std::int32_t i = kPages; i >= 1; --i) {
    by_file[runtime::LCase(UAU_GetFld(kUauFldFile, i))] = i;
    by_container[runtime::LCase(UAU_GetFld(kUauFldContainer, i))] = i;
  }
  for (std::uint32_t n = 0; n < 4000; n += 7) {
    const std::string p = path(n, n % 2 == 0);
    ASSERT_EQ(UAU_FindFile(p), scan(p)) << p;
  }
  for (std::int32_t i : {1, 2, 1500, kPages}) {
    const std::string f = UAU_GetFld(kUauFldFile, i);
    if (!f.empty()) EXPECT_EQ(UAU_FindFile(runtime::LCase(f)), scan(f)) << f;
  }
}

// A page held by a frame, which a listed page holds: the listed page is
// named, the frame is not; a circle of parents ends.
TEST_F(UauTableTest, ListedParentsWalkThroughAFrame) {
  const std::int32_t top = Page("http://a.com/top.html");
  const std::int32_t frame = Page("http://a.com/frame.html", "FRAME.SRC", top);
  const std::int32_t img = Page("http://a.com/img.gif", "IMG.SRC", frame);
  const std::int32_t other = Page("http://a.com/other.html");
  UAU_AddPage("", "IMG.SRC", 0, other, img, false);
  UAU_AddPage("", "FRAME.SRC", 0, img, top, false);  // a circle back to the image
  UAU_AddListed(top);
  UAU_AddListed(top);
  UAU_AddListed(other);

  L_ListL listed;
  UAU_ListedParents(img, listed, false);
  EXPECT_EQ(listed(0), 0);
  EXPECT_EQ(Tail(listed), (std::vector<std::int32_t>{other, top}));
  // Round the circle the frame reaches the other page through the image.
  UAU_ListedParents(frame, listed, false);
  EXPECT_EQ(Tail(listed), (std::vector<std::int32_t>{top, other}));
  UAU_ListedParents(other, listed, false);
  EXPECT_TRUE(Tail(listed).empty());

  // A frame whose page the localisation engine is analysing is skipped.
  LCL_State().PagesInProgress.push_back("c:\\PAGES\\frame.html");
  L_ListL parents;
  UAU_DirectParents(img, parents, true);
  EXPECT_EQ(Tail(parents), (std::vector<std::int32_t>{other}));
  UAU_ListedParents(img, listed, true);
  EXPECT_EQ(Tail(listed), (std::vector<std::int32_t>{other}));
  EXPECT_EQ(UAU_Table().ListedPages.Items(), (std::vector<std::int32_t>{top, other}));
}

TEST_F(UauTableTest, PendingFetchesAreListedOnce) {
  UAU_AddPending(5);
  UAU_AddPending(9);
  UAU_AddPending(5);
  UAU_AddPending(12);
  EXPECT_EQ(UAU_Table().FetchPendingList.Items(), (std::vector<std::int32_t>{-1, 5, 9, 12}));
  UAU_DropPending(9);
  UAU_DropPending(40);
  EXPECT_EQ(UAU_Table().FetchPendingList.Items(), (std::vector<std::int32_t>{-1, 5, 12}));
  EXPECT_TRUE(UAU_IsPending(12));
  EXPECT_FALSE(UAU_IsPending(9));
}

// A page marked listed or pending is found so whether it was in the table
// when marked or comes into it later, and a mark taken away is gone in both
// cases.
TEST_F(UauTableTest, MarksHoldForPagesInAndBeyondTheTable) {
  bool added = false;
  for (int i = 1; i <= 3; ++i) UAU_AppendKey("gPAFN_DirPages", "http://a.com/" + std::to_string(i), added);
  UAU_AddPending(2);
  UAU_AddPending(7);  // beyond the table's three pages
  UAU_AddListed(3);
  UAU_AddListed(7);
  for (int i = 4; i <= 9; ++i) UAU_AppendKey("gPAFN_DirPages", "http://a.com/" + std::to_string(i), added);
  UAU_AddPending(7);
  UAU_AddPending(8);
  UAU_AddListed(7);
  EXPECT_EQ(UAU_Table().FetchPendingList.Items(), (std::vector<std::int32_t>{-1, 2, 7, 8}));
  EXPECT_EQ(UAU_Table().ListedPages.Items(), (std::vector<std::int32_t>{3, 7}));
  for (std::int32_t p : {2, 7, 8}) EXPECT_TRUE(UAU_IsPending(p)) << p;
  for (std::int32_t p : {-1, 0, 1, 3, 9, 100}) EXPECT_FALSE(UAU_IsPending(p)) << p;
  EXPECT_TRUE(UAU_IsListed(7));
  EXPECT_FALSE(UAU_IsListed(2));
  UAU_DropPending(7);
  UAU_DropPending(2);
  EXPECT_FALSE(UAU_IsPending(7));
  EXPECT_FALSE(UAU_IsPending(2));
  EXPECT_EQ(UAU_Table().FetchPendingList.Items(), (std::vector<std::int32_t>{-1, 8}));
}

// Page indexes past the 16-bit line keep their identity in the table and in
// every list beside it.
TEST_F(UauTableTest, FortyThousandPagesCrossTheSixteenBitLine) {
  constexpr std::int32_t kPages = 40000;
  for (std::int32_t i = 1; i <= kPages; ++i) {
    const std::string url = "http://h.com/p" + std::to_string(i) + ".html";
    bool added = false;
    ASSERT_EQ(UAU_AppendKey("", url, added), i);
    UAU_AddPage("C:\\pages\\p" + std::to_string(i) + ".html", "HTML", 0, i > 1 ? i - 1 : -1, i,
                added);
  }
  EXPECT_EQ(UAU_Count(), kPages);
  for (std::int32_t i : {32767, 32768, 32769, 39999, 40000}) {
    EXPECT_EQ(UAU_FindKey("gPAFN_DirPages", "http://h.com/p" + std::to_string(i) + ".html"), i);
    EXPECT_EQ(UAU_FindFile("C:\\Pages\\P" + std::to_string(i) + ".HTML"), i);
    L_ListL parents;
    UAU_DirectParents(i, parents, false);
    EXPECT_EQ(Tail(parents), (std::vector<std::int32_t>{i - 1}));
  }
  UAU_AddListed(32768);
  UAU_AddListed(39000);
  UAU_AddPending(32768);
  UAU_AddPending(40000);
  L_ListL listed;
  UAU_ListedParents(39500, listed, false);
  EXPECT_EQ(Tail(listed), (std::vector<std::int32_t>{39000, 32768}));
  EXPECT_EQ(UAU_Table().FetchPendingList.Items(), (std::vector<std::int32_t>{-1, 32768, 40000}));
  UAU_DropPending(32768);
  EXPECT_FALSE(UAU_IsPending(32768));
  EXPECT_TRUE(UAU_IsPending(40000));
}

}  // namespace
}  // namespace velto::testing
