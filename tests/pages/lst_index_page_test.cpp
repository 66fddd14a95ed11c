// The index page text: the templates joined in their order, every
// placeholder filled once, and values from web pages unable to add markup or
// a script address to the page.
#include "pages/lst_index_page.h"

#include <gtest/gtest.h>

#include "pages/lst_colour.h"

namespace velto::testing {
namespace {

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
  l.site_list = recs.empty() ? "" : "a.com";
  recs.insert(recs.begin(), ListDispRec());
  l.recs = std::move(recs);
  return l;
}

TEST(LstIndexPage, GoldenPageFromMinimalTemplates) {
  const std::vector<IndexList> lists = {
      List(kClrGreen, "Green List", {Rec("http://a.com/x", "X", ""), Rec("https://a.com/y#f", "Y", "note")}),
      List(kClrRed, "Red List", {}),
  };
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
