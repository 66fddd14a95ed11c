/*
 * Checks the helpers beneath the page rewriter one by one: the style sheet scanner, marker
 * comments, attribute escaping, and the step that turns a component address into a local
 * reference. The scanner tests work on plain strings. The component tests fill an LclPageContext,
 * call LCL_ComponentRef and then look at both the returned URL and the lists the context points
 * to.
 */
#include "channel/lcl_component.h"
#include "channel/lcl_style.h"
#include "common/core/page_check.h"
#include "common/text/url.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

using LclStyleTest = LclTest;

// The three lists run in parallel: the same index gives the address, the reference as found and
// the property it belongs to. Entry 0 is not a reference; the found ones start at 1.
struct Scan {
  std::string text;
  std::vector<std::string> addresses, references, properties;
};

Scan ScanOf(std::string text) {
  Scan s;
  LCL_ScanStyleURLs(text, s.addresses, s.references, s.properties);
  s.text = text;
  return s;
}

TEST_F(LclStyleTest, ImportWithAQuotedAddressBecomesURLForm) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"@import 'a.css';", "@import url('a.css');"},
      {"@IMPORT \"b.css\" screen;", "@IMPORT url(\"b.css\") screen;"},
      {"@import url(c.css);", "@import url(c.css);"},
      {"@import d.css;", "@import d.css;"},
      {"@import 'e.css'", "@import 'e.css'"},  // no ";": not looked at
  };
  // The loop copies each case because LCL_ImportToURL changes its argument in place.
  for (auto c : cases) {
    LCL_ImportToURL(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST_F(LclStyleTest, ScannerFindsDistinctReferencesWithTheirProperties) {
  const Scan s = ScanOf(
      "body { color: red; background: #fff url(img/a.gif) no-repeat }\n"
      "li {\r\n list-style-image : URL( 'b.gif' ) }\n"
      "/* background-image: url(c.gif) */\n"
      "@import \"s.css\";\n"
      "p { background-image: url(img/a.gif) }");
  // Three references plus the unused entry 0. The second img/a.gif is not added again and keeps
  // its first property, "background"; the c.gif in the comment is skipped. The uppercase URL( is
  // reported in lower case with its inner spaces and quotes intact.
  ASSERT_EQ(s.references.size(), 4u);
  EXPECT_EQ(s.references[1], "url(img/a.gif)");
  EXPECT_EQ(s.addresses[1], "img/a.gif");
  EXPECT_EQ(s.properties[1], "background");
  EXPECT_EQ(s.references[2], "url( 'b.gif' )");
  EXPECT_EQ(s.addresses[2], "b.gif");
  EXPECT_EQ(s.properties[2], "list-style-image");
  EXPECT_EQ(s.addresses[3], "s.css");
  EXPECT_EQ(s.properties[3], "@import");
}

TEST_F(LclStyleTest, MarkerCommentsAndAttributeEscapes) {
  std::string p, s;
  LCL_MarkerComments(true, "NoImages1", "NoImages2", p, s);
  EXPECT_EQ(p + "|" + s, "<!-- NoImages1 -->|<!-- NoImages2 -->");
  LCL_MarkerComments(false, "NoImages1", "NoImages2", p, s);
  EXPECT_EQ(p + "|" + s, "<!-- NoImages1|NoImages2 -->");
  // The ampersands of the inserted entities are not escaped a second time: the quote gives &#39;,
  // not &amp;#39;.
  EXPECT_EQ(LCL_HtmlAttr("a'b\"c<d>e&f"), "a&#39;b&quot;c&lt;d&gt;e&amp;f");
  EXPECT_EQ(LCL_URLNoQuery("http://h/a/b.htm;p?q=1#f"), "http://h/a/b.htm");
}

TEST_F(LclStyleTest, ComponentsGoThroughThePageCheckOnlyWhenWanted) {
  std::vector<std::string> checked;
  // The hook's answers are easy to tell from the engine's own: a file in "checked" and an address
  // ending in "#norm". A result that contains them must have gone through the page check.
  HostHooks().PG_CheckPage = [&](std::string&, const PageCheckRequest& req, std::string&, PageCheckResult& res) {
    checked.push_back(req.kind + " " + req.url);
    res.norm_url = req.url + "#norm";
    res.page_file = pages_ + "checked\\x.gif";
  };
  LclComponentLists lists;
  LclPageContext ctx;
  LCL_InitPageContext(ctx, "http://h/page.htm");
  ctx.CacheFolder = "gPAFN_DirPages";
  ctx.Lists = &lists;
  // Images are not wanted without FetchImages: the engine names the file.
  EXPECT_EQ(LCL_ComponentRef("http://h/a.gif", "IMG.SRC", ctx), H_PathToFileURL(pages_ + "h\\a.gif"));
  EXPECT_EQ(LCL_ComponentRef("http://h/f.htm", "FRAME.SRC", ctx),
            H_PathToFileURL(pages_ + "checked\\x.gif"));
  // A web page's file: component is never handed to the page check.
  LCL_ComponentRef("file:///C:/Velto Data/param/Hoardix.ini", "FRAME.SRC", ctx);
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(checked[0], "FRAME.SRC http://h/f.htm");
  // Kinds starts with an empty entry, while Entries starts with the first component. The image is
  // therefore Entries[0] and the frame Entries[1], which holds the hook's file and normalised
  // address.
  EXPECT_EQ(lists.Kinds, (std::vector<std::string>{"", "IMG.SRC", "FRAME.SRC"}));
  EXPECT_EQ(lists.Entries[1], pages_ + "checked\\x.gif|http://h/f.htm#norm");
  // From a local page inside the data folder it is.
  LCL_InitPageContext(ctx, "C:\\Velto Data\\pages\\own.htm");
  EXPECT_TRUE(ctx.LocalPage);
  LCL_ComponentRef("file:///C:/Velto Data/pages/x.htm", "FRAME.SRC", ctx);
  EXPECT_EQ(checked.size(), 2u);
}

TEST_F(LclStyleTest, AReferenceToAnEarlierLocalCopyKeepsItsAddress) {
  LclComponentLists lists;
  LclPageContext ctx;
  LCL_InitPageContext(ctx, "http://h/page.htm");
  ctx.Lists = &lists;
  ctx.CacheFolder = "gPAFN_DirPages";
  const std::string local = pages_ + "h\\a.gif";
  LCL_TakeOldAddresses(ctx, {"", "IMG.SRC1", "IMG.SRCMaxReqNo"}, {"", local + "|http://h/a.gif", "1"});
  EXPECT_EQ(LCL_ComponentRef(H_PathToFileURL(local), "IMG.SRC", ctx), H_PathToFileURL(local));
  EXPECT_EQ(lists.Entries[0], local + "|http://h/a.gif");
}

}  // namespace
}  // namespace velto::testing
