// The index page text: the templates joined in their order, every
// placeholder filled once, and values from web pages unable to add markup or
// a script address to the page.
#include "pages/lst_index_page.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <chrono>
#include <ctime>

#include "common/text/url.h"
#include "pages/lst_colour.h"
#include "web/html_entities.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {
namespace {

// Short templates that still use the placeholders of the summary, list header and entry, so the
// expected page can be written out in full.
IndexTemplates Minimal() {
  IndexTemplates t;
  t.top = "<html>";
  t.sum_header = "<h1>##Name##</h1>";
  t.sum_line = "<p class=\"##clr.bg## ##clr.bdr##\">##Name##: ##Cnt## (##SiteLst##)</p>";
  t.list_header = "<h2><a href=\"##set.href##\">##set.text##</a> ##clr.bg## <a href=\"##list.href##\">##list.text##</a></h2>";
  t.entry =
      "<li>##Seq##/##Cnt## ##link.prompt## <a href=\"##link.href##\">##link.text##</a> "
      "<a href=\"##linkonsite.href##\">##linkonsite.text##</a> ##comments.hrefedit##[##comments.text##] "
      "<a href=\"##from.href##\">##from.text##</a> ##date.text##</li>";
  t.list_end = "</ul>";
  t.eof = "</html>";
  return t;
}

// Leaves LocalFile and FromFile unset, which is why these records come out with empty link and
// from addresses and "&nbsp;" for the date.
ListDispRec Rec(const std::string& url, const std::string& text, const std::string& comment) {
  ListDispRec r;
  r.URL = url;
  r.LinkText = text;
  r.Site = "a.com";
  r.Comments = comment;
  r.FromTitle = "From";
  return r;
}

IndexList List(std::int16_t colour, const std::string& name, std::vector<ListDispRec> recs) {
  IndexList l;
  l.colour = colour;
  l.name = name;
  // Must be set before the blank record goes in below, since after that `recs` is never empty.
  l.site_list = recs.empty() ? "" : "a.com";
  // The page counts records from 1, so element 0 is a filler: two records make a vector of three
  // and print as 1/2 and 2/2.
  recs.insert(recs.begin(), ListDispRec());
  l.recs = std::move(recs);
  return l;
}

TEST(LstIndexPage, GoldenPageFromMinimalTemplates) {
  const std::vector<IndexList> lists = {
      List(kClrGreen, "Green List", {Rec("http://a.com/x", "X", ""), Rec("https://a.com/y#f", "Y", "note")}),
      List(kClrRed, "Red List", {}),
  };
  // Both summary lines come before the first list. The empty red list still gets its header and
  // end, with a fixed sentence in place of entries.
  EXPECT_EQ(LST_IndexPageText(Minimal(), "S1", lists),
            "<html><h1>Velto - Index for Set: S1</h1>"
            "<p class=\"bgG bdrG\">Green List: 2 (a.com)</p>"
            "<p class=\"bgR bdrR\">Red List: 0 ()</p>"
            "<h2><a href=\"#setsummary\">Velto Set: S1</a> bgG <a href=\"\">Green List</a></h2>"
            "<li>1/2 Link: <a href=\"\">X</a> <a href=\"http://a.com/x\">a.com</a> [&nbsp;] <a href=\"\">From</a> &nbsp;</li>"
            "<li>2/2 Link: <a href=\"\">Y</a> <a href=\"https://a.com/y#f\">a.com</a> [note] <a href=\"\">From</a> &nbsp;</li>"
            "</ul>"
            "<h2><a href=\"#setsummary\">Velto Set: S1</a> bgR <a href=\"\">Red List</a></h2>"
            "No pages in this list.</ul></html>");
}

// Each value goes into the address and three text fields at once. As text it is shown escaped; as
// an address only the http, https and file values survive, even with an upper-case scheme, and the
// rest leave the href empty. The "##Seq##" value must come out as it is, not be filled in.
TEST(LstIndexPage, ValuesFromPagesCannotAddMarkup) {
  const struct {
    const char* value;
    const char* as_text;
    const char* as_href;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;", ""},
      {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;", ""},
      {"it's", "it&#39;s", ""},
      {"javascript:alert(1)", "javascript:alert(1)", ""},
      {"JaVaScRiPt:alert(1)", "JaVaScRiPt:alert(1)", ""},
      {" javascript:x", " javascript:x", ""},
      {"data:text/html,<b>", "data:text/html,&lt;b&gt;", ""},
      {"http://a.com/?a=1&b=\"2\"", "http://a.com/?a=1&amp;b=&quot;2&quot;", "http://a.com/?a=1&amp;b=&quot;2&quot;"},
      {"HTTPS://a.com/ x\ty", "HTTPS://a.com/ x\ty", "HTTPS://a.com/%20x%09y"},
      {"file:///tmp/a.htm", "file:///tmp/a.htm", "file:///tmp/a.htm"},
      {"##Seq####from.href##", "##Seq####from.href##", ""},
  };
  IndexTemplates t;
  t.entry = "<a href=\"##linkonsite.href##\">##link.text##</a>[##comments.text##]{##from.text##}";
  for (const auto& c : cases) {
    ListDispRec r;
    r.URL = c.value;
    r.LinkText = c.value;
    r.Comments = c.value;
    r.FromTitle = c.value;
    const std::string want = std::string("<a href=\"") + c.as_href + "\">" + c.as_text + "</a>[" + c.as_text +
                             "]{" + c.as_text + "}";
    EXPECT_EQ(LST_IndexPageText(t, "", {List(kClrBlue, "", {r})}), want + "") << c.value;
  }
}

// Entries sharing a grabbed-from file show the same address; each page looks
// at the disk afresh, so a file changed between two pages shows its new date.
TEST(LstIndexPage, FileAddressesAndDatesOfEachPage) {
  TempPrefix prefix;
  prefix.WriteFile("C:\\Data\\pages\\a.htm", "a");
  prefix.WriteFile("C:\\Data\\pages\\from.htm", "f");
  IndexTemplates t;
  t.entry = "[##link.href##|##from.href##|##date.text##]";
  ListDispRec shown = Rec("http://a.com/a", "A", ""), missing = Rec("http://a.com/b", "B", "");
  shown.LocalFile = "C:\\Data\\Pages\\A.htm";  // spelt unlike the disk
  missing.LocalFile = "C:\\Data\\pages\\gone.htm";
  shown.FromFile = missing.FromFile = "C:\\Data\\pages\\from.htm";
  const std::string pages = "file://" + prefix.drive_c() + "/Data/pages/";
  // The same file comes first and third, around one that does not exist, so a date or address
  // carried from one entry to the next would show.
  const auto page = [&] { return LST_IndexPageText(t, "", {List(kClrGreen, "", {shown, missing, shown})}); };
  const auto stamp = [&](int year) {
    // Noon UTC keeps the day at 1 June in a time zone less than twelve hours away, should the date
    // be shown in local time.
    const auto when = std::chrono::sys_days(std::chrono::year(year) / 6 / 1) + std::chrono::hours(12);
    utimbuf times{};
    times.actime = times.modtime = static_cast<std::time_t>(
        std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count());
    // utime() needs the native path, not the drive-letter one. On failure the assertion leaves
    // only this lambda, not the test.
    ASSERT_EQ(utime(prefix.NativeExact("C:\\Data\\pages\\a.htm").c_str(), &times), 0);
  };
  stamp(2001);
  const std::string first = page();
  const std::string a = "[" + pages + "a.htm|" + pages + "from.htm|01 June 2001 ";
  EXPECT_EQ(first.find(a), 0u) << first;
  EXPECT_NE(first.find("[" + pages + "gone.htm|" + pages + "from.htm|&nbsp;]"), std::string::npos) << first;
  // Searching from 1 steps over the match at 0 and so finds the third entry.
  EXPECT_NE(first.find(a, 1), std::string::npos) << first;
  stamp(2003);
  EXPECT_EQ(page().find("[" + pages + "a.htm|" + pages + "from.htm|01 June 2003 "), 0u);
}

// A folder that is missing is looked at once per page; each of its files
// still gets the address and date the ordinary mapping gives it alone, with
// the existing part of its folder in its on-disk spelling.
TEST(LstIndexPage, FilesOfMissingFoldersMapAsEachAlone) {
  TempPrefix prefix;
  prefix.WriteFile("C:\\Data\\pages\\a.htm", "a");
  IndexTemplates t;
  t.entry = "[##link.href##|##from.href##|##date.text##]";
  // The paths mix spellings of one missing folder with a "..", a trailing backslash, forward
  // slashes, a "?", another drive and a blank path, where sharing a folder lookup could differ
  // from mapping the file alone.
  const std::vector<std::string> paths = {
      "C:\\Data\\Gone\\x.htm",           "C:\\data\\gone\\Y.htm",      "C:\\DATA\\Gone\\..\\pages\\A.htm",
      "C:\\Nowhere\\Deeper\\z z.htm",    "C:\\Data\\Gone\\x.htm\\",  "C:\\Data\\pages\\missing.htm",
      "c:/data/gone/w.htm",                 "C:\\Data\\Gone\\q?.htm",     "Q:\\Gone\\x.htm",
      "",
  };
  std::vector<ListDispRec> recs;
  std::string expected;
  for (const std::string& path : paths) {
    ListDispRec r = Rec("http://a.com/x", "X", "");
    r.LocalFile = r.FromFile = path;
    recs.push_back(r);
    // The expected text comes from the one-file functions, so the page must agree with them for
    // every path.
    const std::string href = HTML_SafeHref(H_PathToFileURL(path));
    expected += "[" + href + "|" + href + "|" + LST_IndexFileDate(path) + "]";
  }
  EXPECT_EQ(LST_IndexPageText(t, "", {List(kClrGreen, "", recs)}), expected);
  // Checks the expectation itself: C:\data\gone\Y.htm takes "Data" from the disk, while "gone",
  // which does not exist, keeps the spelling given.
  EXPECT_NE(expected.find(prefix.drive_c() + "/Data/gone/Y.htm"), std::string::npos) << expected;
}

// In "##A##-##B##" the value of A brings in "##B##", which must stay as text while the template's
// own "##B##" becomes "y". In "###A##" the first "#" is kept and the match starts at the second.
// Unknown or unclosed placeholders are left as written.
TEST(LstIndexPage, PlaceholdersFilledInOnePass) {
  const struct {
    const char* tpl;
    const char* want;
  } cases[] = {
      {"##A##-##B##", "x##B##-y"},
      {"###A##", "#x##B##"},
      {"##C## ## #", "##C## ## #"},
      {"##A", "##A"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LST_FillPlaceholders(c.tpl, {{"##A##", "x##B##"}, {"##B##", "y"}}), c.want) << c.tpl;
  }
}

}  // namespace
}  // namespace velto::testing
