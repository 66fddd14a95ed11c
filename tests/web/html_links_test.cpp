#include "web/html_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/html_attrs.h"

namespace velto {
namespace {

struct UrlCase {
  const char* link;
  const char* want;
};

// RFC 3986 section 5.4 against the base "http://a/b/c/d;p?q". The system
// keeps the older URL parts (params after ";" are a part of their own, and
// "scheme://host/" is always written with its "/"), so four examples differ
// on purpose; they are listed below with the RFC's answer beside them.
TEST(HtmlAbsUrlTest, Rfc3986ReferenceResolutionExamples) {
  // A relative path replaces what follows the last slash of the path, so g becomes /b/c/g and ../g
  // becomes /b/g; steps above the root are dropped. A link of ?y alone keeps d;p and replaces the
  // query, and #s keeps the query too.
  const std::string base = "http://a/b/c/d;p?q";
  const std::vector<UrlCase> agree = {
      // 5.4.1 normal examples
      {"g:h", "g:h"}, {"g", "http://a/b/c/g"}, {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"}, {"/g", "http://a/g"}, {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"}, {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"}, {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"}, {"", "http://a/b/c/d;p?q"}, {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"}, {"..", "http://a/b/"}, {"../", "http://a/b/"},
      {"../g", "http://a/b/g"}, {"../..", "http://a/"}, {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // 5.4.2 abnormal examples
      {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"}, {"/./g", "http://a/g"},
      {"/../g", "http://a/g"}, {"g.", "http://a/b/c/g."}, {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."}, {"..g", "http://a/b/c/..g"}, {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"}, {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"},
      {"g?y/./x", "http://a/b/c/g?y/./x"}, {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"}, {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  for (const UrlCase& c : agree) EXPECT_EQ(HTML_AbsURL(c.link, base), c.want) << c.link;
  // Dot segments are worked out in the path alone. Everything after the ; is params, so 1/../y is
  // kept as it stands.
  const std::vector<UrlCase> differ = {
      {"//g", "http://g/"},                       // RFC: http://g
      {";x", "http://a/b/c/d;x"},                 // RFC: http://a/b/c/;x
      {"g;x=1/./y", "http://a/b/c/g;x=1/./y"},    // RFC: http://a/b/c/g;x=1/y
      {"g;x=1/../y", "http://a/b/c/g;x=1/../y"},  // RFC: http://a/b/c/y
  };
  for (const UrlCase& c : differ) EXPECT_EQ(HTML_AbsURL(c.link, base), c.want) << c.link;
}

TEST(HtmlAbsUrlTest, PageCases) {
  const std::string base = "http://h/dir/sub/page.htm";
  // A link with its own scheme is returned untouched, even with ../ inside it. Blanks and tabs at
  // the ends are trimmed, line breaks inside are removed, and another control character is written
  // in percent form, 01 as %01.
  const std::vector<UrlCase> cases = {
      {"x.htm", "http://h/dir/sub/x.htm"},
      {"../x.htm", "http://h/dir/x.htm"},
      {"../../../x.htm", "http://h/x.htm"},
      {"..", "http://h/dir/"},
      {".", "http://h/dir/sub/"},
      {"x/../y.htm", "http://h/dir/sub/y.htm"},
      {"/top/x.htm", "http://h/top/x.htm"},
      {"//other/p/../q", "http://other/q"},
      {"?k=v", "http://h/dir/sub/page.htm?k=v"},
      {"#frag", "http://h/dir/sub/page.htm#frag"},
      {"javascript:go('../x')", "javascript:go('../x')"},
      {"mailto:me@h", "mailto:me@h"},
      {"  x.htm\t", "http://h/dir/sub/x.htm"},
      {"x\r\n.htm", "http://h/dir/sub/x.htm"},
      {"x\x01y", "http://h/dir/sub/x%01y"},
  };
  for (const UrlCase& c : cases) EXPECT_EQ(HTML_AbsURL(c.link, base), c.want) << c.link;
  // The base's fragment is not carried over: #f takes the place of #old, and an empty link drops
  // it, while the query p?q stays in both.
  EXPECT_EQ(HTML_AbsURL("#f", "http://h/p?q#old"), "http://h/p?q#f");
  EXPECT_EQ(HTML_AbsURL("", "http://h/p?q#old"), "http://h/p?q");
  EXPECT_EQ(HTML_AbsURL("x.htm", "http://host"), "http://host/x.htm");
  // A base without scheme and host still gets its separators written, with empty parts between
  // them, hence :///x.htm.
  EXPECT_EQ(HTML_AbsURL("x.htm", "page.htm"), ":///x.htm");
  // A page's BASE tag gives the base.
  const std::string base_tag = "<base href=\"http://b/root/\">";
  EXPECT_EQ(HTML_AbsURL("img/a.png", HTML_TagAttrValue(base_tag, "HREF")),
            "http://b/root/img/a.png");
}

// The defaults suit most tests: the limit is far above the length of their pages, so nothing is
// cut. The chunk array runs from 1 to 1, matching the chunk count of 1 passed to HTML_GetLinkList.
LinkListResult List(const std::string& page, const std::string& tag, const std::string& attr, bool scope,
                    const std::string& sources, bool inner = false, std::int32_t limit = 1000000) {
  VbArray<std::string> chunks(1, 1);
  chunks(1) = page;
  LinkListResult l;
  HTML_GetLinkList(chunks, 1,
                   {.base = "http://h/d/p.htm",
                    .arr_limit = limit,
                    .tag_name = tag,
                    .url_attr = attr,
                    .scope = scope,
                    .text_sources = sources,
                    .inner_attrs = inner},
                   l);
  return l;
}

TEST(HtmlLinkListTest, AnchorsWithTheirTextsAndSources) {
  // The second href has &amp;, which must be decoded before the address is built. The third anchor
  // is empty, so TxtAfterLnk makes it take the text behind its end tag, trimmed and put after a
  // mark.
  const LinkListResult l = List(
      "<p><a href=\"a.htm\" title=T>Plain</a> <A HREF='../b.htm?x=1&amp;y=2'>Bold <b>inner</b></A>"
      "<a href=c.htm></a> after c<a href=\"x.htm\" href=\"y.htm\">two</a>",
      "A", "HREF", true, "TxtAfterLnk");
  ASSERT_EQ(l.urls.Ubound(), 4);
  EXPECT_EQ(l.urls(0), "");
  EXPECT_EQ(l.urls(1), "http://h/d/a.htm");
  EXPECT_EQ(l.link_texts(1), "Plain");
  // The source runs from the start tag to the end of the link's text, without the end tag.
  EXPECT_EQ(l.sources(1), "<a href=\"a.htm\" title=T>Plain");
  EXPECT_EQ(l.urls(2), "http://h/b.htm?x=1&y=2");
  EXPECT_EQ(l.link_texts(2), "Bold   inner");  // pieces joined by a blank and a CR, then the CR read as a blank
  EXPECT_EQ(l.urls(3), "http://h/d/c.htm");
  EXPECT_EQ(l.link_texts(3), " >> Text following Link >> after c");
  EXPECT_EQ(l.urls(4), "http://h/d/x.htm");  // the first of two HREFs
  EXPECT_EQ(l.link_tags(4), "<a href=\"x.htm\" href=\"y.htm\">");
  EXPECT_FALSE(l.cut);
}

TEST(HtmlLinkListTest, ImagesTakeAttributesThenTheFollowingText) {
  // The sources are tried for each image: the first has an ALT, its entity decoded to byte E9. The
  // second has neither ALT nor TITLE and falls back to the text behind it.
  const LinkListResult l = List("<img src=a.png alt=\"An &eacute;\"><img src=b.png> next<img src=c.png alt=C> tail",
                       "IMG", "SRC", false, "ALT|TITLE");
  ASSERT_EQ(l.urls.Ubound(), 3);
  EXPECT_EQ(l.link_texts(1), "An \xE9");
  EXPECT_EQ(l.link_texts(2), " >> Text following Link >> next");
  // From then on the following text is a source as well.
  EXPECT_EQ(l.link_texts(3), "C   tail");
}

// Blank texts (also "&nbsp;") are passed over; a page of many text-less
// images gives each the first real text after it.
TEST(HtmlLinkListTest, TextlessImagesTakeTheNextNonBlankText) {
  std::string page;
  // Odd k adds a blank and even k an &nbsp;, so none of these 20000 images has real text directly
  // behind it. Searching ahead afresh from each image would take about 200 million steps in total.
  for (int k = 0; k < 20000; ++k) page += k % 2 ? "<img src=i.png> " : "<img src=i.png>&nbsp;";
  page += "<img src=last.png>\n end<img src=x.png alt=X>";
  const LinkListResult l = List(page, "IMG", "SRC", false, "ALT");
  ASSERT_EQ(l.urls.Ubound(), 20002);
  EXPECT_EQ(l.link_texts(1), " >> Text following Link >> end");
  EXPECT_EQ(l.link_texts(20000), " >> Text following Link >> end");
  // No mark here: by now the following text is an ordinary source, so its two leading blanks stay
  // as well.
  EXPECT_EQ(l.link_texts(20001), "  end");  // its own following text, line feed read as a blank
  EXPECT_EQ(l.link_texts(20002), "X");
  // No text anywhere after it: the mark alone.
  const LinkListResult none = List("<img src=a.png> <img src=b.png>", "IMG", "SRC", false, "ALT");
  EXPECT_EQ(none.link_texts(2), " >> Text following Link >> ");
}

TEST(HtmlLinkListTest, EmptyHrefIsThePageItselfAndCutPagesAreReported) {
  // An href without a value counts as an empty link, which resolves to the base address itself.
  const LinkListResult l = List("<a href>self</a>", "A", "HREF", true, "TxtAfterLnk");
  ASSERT_EQ(l.urls.Ubound(), 1);
  EXPECT_EQ(l.urls(1), "http://h/d/p.htm");
  // The first tag is exactly 10 characters long, so the limit is crossed just behind it; the link
  // found by then is still given out.
  const LinkListResult cut = List("<a href=a>x</a><a href=b>y</a>", "A", "HREF", true, "TxtAfterLnk", false, 10);
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(cut.urls.Ubound(), 1);
  LinkListResult untouched;
  VbArray<std::string> chunks(1, 1);
  chunks(1) = "<a href=a>";
  // Either reserved field on its own, when not empty, makes the call return without filling the
  // result. HasStorage tells this apart from a run that found no links, and one result object
  // serves both rounds.
  for (const auto& [reserved1, reserved2] : {std::pair{"x", ""}, std::pair{"", "x"}}) {
    HTML_GetLinkList(chunks, 1,
                     {.base = "http://h/",
                      .reserved1 = reserved1,
                      .reserved2 = reserved2,
                      .arr_limit = 1000,
                      .tag_name = "A",
                      .url_attr = "HREF",
                      .scope = true},
                     untouched);
    EXPECT_FALSE(untouched.urls.HasStorage());
  }
}

}  // namespace
}  // namespace velto
