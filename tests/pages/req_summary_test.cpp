/*
 * Checks how hosts are shortened to site names and how the links behind a set's request files or
 * list items are summed up as text. URL_HostCore picks the significant label of a host, and the
 * site names expected from the request and item summaries are the same kind of upper-case label.
 * REQ_ReadLinks follows a set's SrcPAFNs4Hoardix list to the request files and gathers the
 * requested columns from their link sections. The list functions start instead from item strings,
 * with URLs and link texts registered beforehand.
 */
#include "pages/req_summary.h"

#include <gtest/gtest.h>

#include "common/ini/ini.h"
#include "tests/pages/fake_set_win.h"
#include "tests/pages/pages_test_support.h"

namespace velto::testing {
namespace {

using ReqSummaryTest = PagesTest;

// A site name is the chosen label in upper case, or the whole host when none qualifies; file URLs
// give a lower-case "file" however the scheme is written.
TEST_F(ReqSummaryTest, SiteNamesOfHosts) {
  struct Case {
    const char* url;
    const char* site;
  } cases[] = {
      {"http://www.bbc.co.uk/news", "BBC"},   // generic prefix, "co", country code
      {"http://example.com/", "EXAMPLE"},     // two labels, the second "com"
      {"http://intranet/x", "INTRANET"},      // no "."
      {"http://co.uk/", "CO.UK"},             // no label qualifies
      {"http://a.b.org/", "B"},
      {"file:///C:/x.htm", "file"},
      {"FILE:///C:/x.htm", "file"},
  };
  for (const auto& c : cases) EXPECT_EQ(URL_SiteName(c.url), c.site) << c.url;
}

TEST(UrlHostCore, LabelAndTheHostAfterIt) {
  struct Case {
    const char* host;
    const char* core;
    const char* label;
  } cases[] = {
      {"www.bbc.co.uk", "bbc.co.uk", "bbc"},
      {"WWW.Example.COM", "Example.COM", "Example"},  // the skip list ignores case
      {"www.com.com", "www.com.com", "www"},           // "com" is skipped wherever it stands
      {"news.bbc.bbc.co.uk", "bbc.co.uk", "bbc"},      // the text after the label's own place
      // A label that recurs later, in the suffix, keeps the suffix.
      {"www.de.de", "de.de", "de"},
      {"de.de.de", "de.de", "de"},
      {"co.uk.co.uk", "uk.co.uk", "uk"},
      {"a.de.code", "de.code", "de"},  // the label inside a later label
      {"a..org", "a..org", "a"},                       // an empty label is skipped
      {"co.uk", "co.uk", "co.uk"},                     // nothing qualifies: the whole host
      {"uk", "uk", "uk"},                              // the top-level label is never examined
      {"intranet", "intranet", "intranet"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // A leftover value shows that the label is set for every host, even an empty one.
    std::string label = "stale";
    EXPECT_EQ(URL_HostCore(c.host, label), c.core) << c.host;
    EXPECT_EQ(label, c.label) << c.host;
  }
}

TEST_F(ReqSummaryTest, KeyOptionName) {
  // The bounds are inclusive: first has two elements, second has one. Elements are joined with "_"
  // and the three parts with ".", giving "5.1_2.0".
  VbArray<std::int16_t> first(0, 1), second(0, 0);
  first(0) = 1;
  first(1) = 2;
  second(0) = 0;
  EXPECT_EQ(KEY_OptKeyName(5, first, second), "5.1_2.0");
}

TEST_F(ReqSummaryTest, ReadLinksCountsAndCollectsASetsRequests) {
  // The set lists a under Old Data, but the file is created under Velto Data, so it can be found
  // only through path_replacement.
  const std::string a = "C:\\Old Data\\pages\\a.INI", b = "C:\\Velto Data\\pages\\b.INI";
  prefix_.WriteFile("C:\\Velto Data\\pages\\a.INI",
                    "[Main]\r\nAbsURLs=2|3\r\nUseCacheDir=C:\\c\\\r\n[2]\r\nAbsURLs=http://www.x.com/1\r\nLnkTxts=One\r\n"
                    "OverrdPAFN=C:\\o.htm|0|\r\n[3]\r\nAbsURLs=http://X.com/2\r\nLnkTxts=Two\r\nOverrdPAFN=|2048|GrabIMG\r\n");
  prefix_.WriteFile(b, "[Main]\r\nEN=True\r\n");
  INI_PutV("4", "SrcPAFNs4Hoardix", a + "|" + b, sets_);
  ReqLinksWant want;
  want.sites = want.urls = want.texts = want.overrides = want.cache_folders = true;
  want.sites_uq = 2;
  want.cache_folders_uq = 1;
  // Old and new folder, separated by "|"; the old one is in other letters than the listed path, so
  // the match has to ignore case.
  want.path_replacement = "c:\\old data\\|C:\\Velto Data\\";
  ReqLinksFound found;
  REQ_ReadLinks("4", want, found);
  // b counts as a request file although it adds no links.
  EXPECT_EQ(found.req_file_count, 2);
  EXPECT_EQ(found.link_count, 2);
  EXPECT_TRUE(found.missing);  // b has no AbsURLs
  EXPECT_EQ(found.sites, "X");
  EXPECT_EQ(found.urls, "http://www.x.com/1|http://X.com/2");
  EXPECT_EQ(found.texts, "One|Two");
  // The second link has no override but keeps its empty place, so the entries stay in step with
  // urls.
  EXPECT_EQ(found.override_files, "C:\\o.htm|");
  EXPECT_EQ(found.minimums, "0|2048");
  // An empty kind field is reported as HTML.
  EXPECT_EQ(found.kinds, "HTML|GrabIMG");
  EXPECT_EQ(found.cache_folders, "C:\\c\\");
}

TEST_F(ReqSummaryTest, SitesAndLinkTextsOfItems) {
  bool added = false;
  UAU_AppendKey("", "http://www.x.com/a", added);
  UAU_AppendKey("", "http://y.org/b", added);
  FakeSetWin win("1");
  // Texts are cut to 30 characters: the first 27, here up to the space after "longer", and then "
  // ..".
  win.pPutArr_Inx(kArrLinkSrcs, -1, "C:\\r.INI|A text that is much longer than thirty", 0, 0, true);
  win.pPutArr_Inx(kArrLinkSrcs, -1, "C:\\r.INI|Short\r\none", 0, 0, true);
  win.pPutArr_Inx(kArrLinks, -1, "1|1|", 0, 0, true);
  win.pPutArr_Inx(kArrLinks, -1, "2|2|", 0, 0, true);
  L_ListS items(0, 0);
  // The third item repeats the first, and neither summary shows its site or text twice.
  for (const char* i : {"1|1|0;2", "2|2|0;3", "1|1|0;2"}) L_PutS(items, -1, i);
  EXPECT_EQ(LST_SiteList(items), "X, Y");
  EXPECT_EQ(LST_LinkTextLines(win, items), "A text that is much longer  .. // Shortone");
  EXPECT_EQ(LST_SiteList(L_ListS(0, 0)), "");
}

}  // namespace
}  // namespace velto::testing
