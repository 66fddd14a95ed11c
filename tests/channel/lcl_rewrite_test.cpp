/*
 * Runs small HTML pages through LCL_AnalysePage and checks what it leaves on disk: rewritten
 * references, marker comments, line breaks, the inserted BASE tag and the information block. Most
 * tests write a page with Localise and compare the returned file text with what they expect.
 * Several then call Again, which takes the rewritten file as its input, to show that a second pass
 * changes nothing. The later tests call LCL_AnalysePage directly for the modes that must not
 * write, and from inside a page check hook for a page that frames itself.
 */
#include "channel/lcl_block.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_rewrite.h"
#include "common/core/page_check.h"
#include "common/text/url.h"
#include "tests/channel/lcl_test_support.h"
#include "tests/support/html_comment.h"

namespace velto::testing {
namespace {

class LclRewriteTest : public LclTest {
 protected:
  // The hook keeps each report as "page:kind:text", so a test can compare the whole list at once.
  // The base SetUp runs first, then the hook is put in place.
  void SetUp() override {
    LclTest::SetUp();
    HostHooks().PG_AddExtraInfo = [this](std::int32_t page, std::int32_t kind, const std::string& text) {
      extra_.push_back(std::to_string(page) + ":" + std::to_string(kind) + ":" + text);
    };
  }

  // Writes the page, localises it in write mode and returns the new file.
  std::string Localise(const std::string& html, const ShowFlags& flags, std::int32_t page_index = -1) {
    // The file is written anew each time, so one test can localise several pages in turn without
    // seeing the result of the one before.
    prefix_.WriteFile(page_, html);
    return Again(flags, page_index);
  }
  // Analyses the file as it stands, without writing it first. After Localise that is the localised
  // page itself, info block and local references included. The lists are new for each run, but
  // marks_ belongs to the fixture and is not cleared here.
  std::string Again(const ShowFlags& flags, std::int32_t page_index = -1) {
    LclHtmlLists lists;
    LclAnalyseResult analysed;
    LCL_AnalysePage({.Path = page_, .URL = url_, .Flags = flags, .PageIndex = page_index, .CacheFolder = "gPAFN_DirPages"},
                    marks_, lists, analysed);
    summary_ = analysed.Summary;
    return Raw(page_);
  }
  std::string Ref(const std::string& local) { return H_PathToFileURL(pages_ + local); }

  // The local name belongs to url_: host "h" is the folder, and the slash in "dir/page.htm" is
  // written "~9". Relative addresses in the test pages therefore come out as "h\\dir~9" plus their
  // own name.
  const std::string page_ = "C:\\Velto Data\\pages\\h\\dir~9page.htm";
  const std::string url_ = "http://h/dir/page.htm";
  std::string marks_, summary_;
  std::vector<std::string> extra_;
};

// With these three flags set, the tests expect images and scripts to be shown; with the default
// flags of None they expect both to be hidden.
ShowFlags All() {
  ShowFlags f;
  f.EN = f.EP = f.EM = kTrue;
  return f;
}
ShowFlags None() { return ShowFlags(); }

TEST_F(LclRewriteTest, ImagesAreBracketedShownOrHidden) {
  const std::string ref = Ref("h\\dir~9pic.gif");
  std::string out = Localise("<html><body><img src=pic.gif>after</body></html>", All());
  EXPECT_NE(out.find("<!-- NoImages1 --><IMG SRC='" + ref + "'><!-- NoImages2 -->after\r\n"),
            std::string::npos)
      << out;
  out = Localise("<html><body><img src=pic.gif>after</body></html>", None());
  // Hidden, the two markers form a single comment: the first is left open and the second closes
  // it, so the tag between them is comment text. Shown, each marker is a closed comment and the
  // tag stands free.
  EXPECT_NE(out.find("<!-- NoImages1<IMG SRC='" + ref + "'>NoImages2 -->after\r\n"), std::string::npos)
      << out;
  EXPECT_EQ(summary_, "True|False");
}

TEST_F(LclRewriteTest, PerTagRewrites) {
  struct Case {
    std::string page, want;
  } cases[] = {
      // Adjacent images stay on one line.
      {"<p><img src=a.gif><img src=b.gif>x",
       "<IMG SRC='" + Ref("h\\dir~9a.gif") + "'><!-- NoImages2 --><!-- NoImages1 --><IMG SRC='" +
           Ref("h\\dir~9b.gif") + "'>"},
      // A map inside the page stays as written; the A tag is never changed.
      {"<img usemap=#m src=a.gif><a href=x.htm>x</a>", "USEMAP=\"#m\""},
      {"<img usemap=#m src=a.gif><a href=x.htm>x</a>", "<a href=x.htm>x\r\n</a>"},
      // The page's own BASE is kept and used, without query and fragment.
      {"<base href=\"http://o/x/y.htm?q#f\"><img src=i.gif>", "<base href=\"http://o/x/y.htm?q#f\">\r\n<!--"},
      {"<base href=\"http://o/x/y.htm?q#f\"><img src=i.gif>", Ref("o\\x~9i.gif")},
      // Refresh targets become local; a plain delay stays.
      {"<meta http-equiv=Refresh content=\"5; url=next.htm\">",
       "<META HTTP-EQUIV='refresh' CONTENT='5; URL=" + Ref("h\\dir~9next.htm") + "'>"},
      {"<meta http-equiv=refresh content=\"10\">", "<meta http-equiv=refresh content=\"10\">"},
      // Frames, backgrounds, style sheets.
      {"<frameset><frame src=\"f.htm\"></frameset>", "<FRAME SRC='" + Ref("h\\dir~9f.htm") + "'>"},
      {"<td background=bg.gif>", "<TD BACKGROUND='" + Ref("h\\dir~9bg.gif") + "'>"},
      {"<link rel=stylesheet href=s.css>", "<LINK REL=\"stylesheet\" HREF='" + Ref("h\\dir~9s.css") + "'>"},
      {"<link rel=icon href=i.ico>", "<link rel=icon href=i.ico>"},
      // A STYLE block: url() in any case, @import, own quotes kept.
      {"<style>@import 'i.css'; b{background:URL( \"a.gif\" )}</style>",
       "@import url('" + Ref("h\\dir~9i.css") + "'); b{background:url( \"" + Ref("h\\dir~9a.gif") +
           "\" )}"},
      // Text before the first tag stays.
      {"lead text<p>x", "lead text"},
      // Inside an object only the comment goes.
      {"<object data=x><!-- c --><p>fallback</p></object>", "<object data=x>\r\n<p>fallback\r\n"},
  };
  // Each wanted text is searched for anywhere in the output, so a case checks its own tag and
  // ignores the info block and inserted BASE. Two cases share a page where two separate parts of
  // its output matter.
  for (const auto& c : cases) {
    const std::string out = Localise(c.page, All());
    EXPECT_NE(out.find(c.want), std::string::npos) << c.page << "\n----\n" << out;
  }
}

// The inserted BASE tag stands in the element that takes it, on that
// element's line.
TEST_F(LclRewriteTest, RewrittenPageHasItsExactBytes) {
  // Image and BASE addresses differ on purpose: the BASE holds the web address of the page, so
  // links left unchanged still resolve to the site, while the image points at its local file.
  const std::string base = "<BASE HREF='http://h/dir/page.htm'>";
  const std::string img = "<!-- NoImages1 --><IMG SRC='" + Ref("h\\dir~9a.gif") + "'><!-- NoImages2 -->";
  struct Case {
    const char* what;
    std::string page, tail;  // tail: what follows the block
  } cases[] = {
      {"before the end of the head", "<html><head><title>t</title></head><body><img src=a.gif>x</body></html>",
       "<head>\r\n<title>t\r\n</title>\r\n" + base + "</head>\r\n<BODY>\r\n" + img +
           "x\r\n</body>\r\n</html>"},
      {"before the first image", "<p><img src=a.gif>x",
       "<p>\r\n" + base + img + "x"},
      {"before the first link", "<p><a href=x.htm>go</a>",
       "<p>\r\n" + base + "<a href=x.htm>go\r\n</a>"},
  };
  for (const Case& c : cases) {
    const std::string out = Localise(c.page, All());
    // The block ends with "ORL-->" and a line break, 8 characters in all, so end + 8 is the first
    // character of the page proper. From there on the comparison is exact, which also catches
    // stray breaks or a second BASE.
    const std::size_t end = out.find("ORL-->\r\n");
    ASSERT_NE(end, std::string::npos) << c.what;
    EXPECT_EQ(out.substr(end + 8), c.tail) << c.what;
    EXPECT_EQ(Again(All()), out) << c.what;
  }
}

// A browser shows preformatted text line for line: the rewriter adds no
// break inside it (code blocks would show a token per line), and the
// elements after it end their lines as before.
TEST_F(LclRewriteTest, PreformattedTextKeepsItsLines) {
  struct Case {
    const char* what;
    std::string kept;  // written back unchanged
  } cases[] = {
      {"spans in a PRE", "<pre><span></span><span class=k>from</span> <span>x</span>\n<span>y</span></pre>"},
      {"a PRE inside a PRE", "<PRE>a<pre><b>b</b></pre> <i>c</i></PRE>"},
      {"a TEXTAREA", "<textarea name=t><b>not a tag</b>\nline</textarea>"},
      {"a LISTING", "<listing><u>u</u> v</listing>"},
      {"an XMP", "<xmp><q>w</q></xmp>"},
  };
  // The paragraphs around the kept element show where the usual line breaks stop and start again:
  // one before it, none inside, and one directly after its closing tag. Nested PRE elements need
  // the outermost closing tag to end the kept text, not the first one.
  for (const Case& c : cases) {
    const std::string out = Localise("<html><body><p>before" + c.kept + "<p>after</body></html>", All());
    EXPECT_NE(out.find(c.kept), std::string::npos) << c.what << "\n" << out;
    EXPECT_NE(out.find("<p>before\r\n"), std::string::npos) << c.what << "\n" << out;
    EXPECT_NE(out.find(c.kept + "\r\n<p>after\r\n"), std::string::npos) << c.what << "\n" << out;
    EXPECT_EQ(Again(All()), out) << c.what;
  }
}

// An unquoted value ends at a space or at ">", so here the whole of a'onerror='alert(1).gif is the
// address. Cutting it at a quote would turn the remainder into an attribute of its own.
TEST_F(LclRewriteTest, QuotesInsideAnUnquotedValueStayInTheValue) {
  const std::string out = Localise("<img src=a'onerror='alert(1).gif></body></html>", All());
  const std::string local = Local("http://h/dir/a'onerror='alert(1).gif");
  EXPECT_EQ(local, pages_ + "h\\dir~9a'onerror='alert(1).gif");
  EXPECT_NE(out.find("<IMG SRC='" + H_PathToFileURL(local) + "'><!-- NoImages2 -->\r\n</body>\r\n</html>"),
            std::string::npos)
      << out;
}

TEST_F(LclRewriteTest, HostileValuesStayOneAttribute) {
  const std::string out =
      Localise("<img src=\"x.gif' onerror='alert(1)\" alt='a\"b' x\"y=1 onload=\"f()\">", All());
  // The space in the address becomes "~a20" in the file name (20 is its hexadecimal code), so
  // "onerror=" stays part of the path. The quote in the ALT value becomes &quot;, and the
  // attribute whose name contains a quote is dropped.
  const std::string ref = H_PathToFileURL(pages_ + "h\\dir~9x.gif'~a20onerror=" + "'alert(1)");
  EXPECT_NE(out.find("<IMG SRC='" + ref + "' ALT=\"a&quot;b\" ONLOAD=\"f()\">"), std::string::npos)
      << out;
}

// Both strings in the script, "-->" and "--!>", end an HTML comment. Merely wrapping the script in
// one would let the code after them back into the page, so the test asks for the position of the
// code to lie inside a comment.
TEST_F(LclRewriteTest, PagesWithoutScriptsRunNone) {
  const std::string page =
      "<html><head><script>a=\"-->\";b=\"--!>\";alert(1)</script>"
      "<script src=s.js></script></head><body onload=alert(2)>x</body></html>";
  std::string out = Localise(page, None());
  EXPECT_NE(out.find(std::string(kLclNoScriptsMeta)), std::string::npos);
  for (const char* code : {"alert(1)", "<SCRIPT SRC="}) {
    const std::size_t at = out.find(code);
    ASSERT_NE(at, std::string::npos) << code;
    EXPECT_TRUE(InsideComment(out, at)) << code << "\n" << out;
  }
  // Shown: the script is the page's own, the markers stand outside it.
  out = Localise(page, All());
  EXPECT_NE(out.find("<!-- NoScripts3 --><SCRIPT>a=\"-->\";b=\"--!>\";alert(1)</script><!-- NoScripts2 -->"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(std::string(kLclNoScriptsMeta)), std::string::npos);
}

// The inserted BASE tag shares the line of the element after it; localised
// again, it is the page's own BASE and stays there. A page localised once,
// twice and three times has the first run's bytes.
TEST_F(LclRewriteTest, LocalisingALocalisedPageChangesNothing) {
  const std::string page =
      "\xEF\xBB\xBF<!DOCTYPE html>\r\n<html lang=en>\r\n<head><title>t</title>"
      "<link rel=stylesheet href=s.css><style>p{background:url(p.gif)}</style>"
      "<script>x=1</script></head>\r\n<body background=b.gif>\r\n"
      "<img src=a.gif><img src=b.gif> <img src=c.gif>\n"
      "<a href=one.htm>one</a> <a href=#top>top</a>\n"
      "<object data=o.swf><param name=a><p>fallback</p></object>\n"
      "<iframe src=f.htm></iframe><meta http-equiv=refresh content='1;URL=n.htm'>\n"
      "</body></html>\n";
  // Four runs: both flag sets, each with EFK off and on. Every run starts from the same source
  // page, whose byte order mark, mixed line ends and missing BASE give a second pass several
  // chances to differ.
  for (const ShowFlags& base : {All(), None()}) {
    for (VbBool efk : {kFalse, kTrue}) {
      ShowFlags f = base;
      f.EFK = efk;
      const std::string first = Localise(page, f);
      const std::string second = Again(f);
      EXPECT_EQ(second, first) << "EN " << f.EN << " EFK " << f.EFK;
      EXPECT_EQ(Again(f), first) << "EN " << f.EN << " EFK " << f.EFK;
      // Component addresses in the block stay web addresses.
      std::vector<std::string> keys, values;
      // The block is read from the second result. By then the tags hold file URLs, so web
      // addresses here show that they were carried over from the first pass and not rebuilt from
      // the tags.
      LCL_ParseInfoBlock(second, keys, values, -1);
      EXPECT_EQ(LCL_InfoGet(keys, values, "ComponentTaglist"),
                "LINK.HREF|STYLE.background|BODY.BACKGROUND|IMG.SRC|IFRAME.SRC|META.REFRESH");
      // A key ending in "1" is the first entry of a component kind, such as IMG.SRC1, with the
      // value "local path|address". The search includes the bar so that the address half is what
      // matches. Keys starting with "L~" are left out.
      for (std::size_t k = 1; k < keys.size(); ++k) {
        if (keys[k].ends_with("1") && !keys[k].starts_with("L~")) EXPECT_NE(values[k].find("|http://h/dir/"), std::string::npos) << keys[k];
      }
    }
  }
}

TEST_F(LclRewriteTest, ALongPageKeepsItsUnanalysedRest) {
  // The markup up to and including the first image is 27 characters long and "<p>para 0" takes 9
  // more, so character 40 falls inside the next image tag, just after "<img". Nearly all
  // paragraphs lie beyond the limit.
  LCL_SetMaxLenHTML(40);
  std::string tail;
  for (int i = 0; i < 20; ++i) tail += "<p>para " + std::to_string(i) + "<img src=t.gif>";
  const std::string page = "<html><body><img src=a.gif>" + tail + "</body></html>";
  const std::string out = Localise(page, All(), 7);
  std::vector<std::string> keys, values;
  LCL_ParseInfoBlock(out, keys, values, -1);
  EXPECT_EQ(LCL_InfoGet(keys, values, "HTruncated"), "True|40");
  // No line break stands between these closing tags and the image keeps its web name, so the end
  // of the page was copied as it came and not rewritten.
  EXPECT_TRUE(out.ends_with("<img src=t.gif></body></html>")) << out;
  EXPECT_NE(out.find("<p>para 19"), std::string::npos);
  // The page index 7 given to Localise comes back in both reports: the hook gets page 7, kind 4
  // and the limit as text, and the marks get the page number after "::ERR::".
  EXPECT_EQ(extra_, (std::vector<std::string>{"7:4:40"}));
  EXPECT_EQ(marks_, "::ERR::7");
  EXPECT_EQ(summary_, "True|True");
}

TEST_F(LclRewriteTest, SelectionAndBaseOnlyModesWriteNothing) {
  const std::string page =
      "<html><base href=http://b/x/><p>a<!--selectedHTML<b>sel</b> more selectedHTML-->z<img src=i.gif>";
  prefix_.WriteFile(page_, page);
  LclHtmlLists lists;
  LclAnalyseResult analysed;
  LCL_AnalysePage({.Path = page_,
                   .URL = url_,
                   .Flags = All(),
                   .KeepLists = true,
                   .WriteMode = false,
                   .SelectionMode = true,
                   .CacheFolder = "gPAFN_DirPages"},
                  marks_, lists, analysed);
  // The selection is the text between the two selectedHTML markers, without the markers but with
  // its tags and the space at its end.
  EXPECT_EQ(analysed.Selection, "<b>sel</b> more ");
  EXPECT_EQ(analysed.BaseURL, "http://b/x/");
  analysed.Selection.clear();
  LCL_AnalysePage({.Path = page_, .URL = url_, .Flags = All(), .WriteMode = false, .BaseOnlyMode = true,
                   .CacheFolder = "gPAFN_DirPages"},
                  marks_, lists, analysed);
  EXPECT_EQ(analysed.BaseURL, "http://b/x/");
  EXPECT_EQ(Raw(page_), page);
}

TEST_F(LclRewriteTest, APageThatFramesItselfIsAnalysedOnce) {
  int inner = 0;
  // Stands in for the page check that a frame address goes through, and analyses the same file
  // again while the outer analysis is still running.
  HostHooks().PG_CheckPage = [&](std::string&, const PageCheckRequest&, std::string& marks,
                                 PageCheckResult& res) {
    ++inner;
    ShowFlags& f = res.opts;
    std::string& local = res.page_file;
    LclHtmlLists lists;
    LclAnalyseResult analysed;
    LCL_AnalysePage({.Path = page_, .URL = url_, .Flags = f, .CacheFolder = "gPAFN_DirPages"}, marks, lists,
                    analysed);
    // The nested call must return without analysing, which leaves the summary empty. If it went
    // on, it would meet the frame again and call this hook without end.
    EXPECT_EQ(analysed.Summary, "");
    // The path set here is what the outer run writes into the FRAME tag, so the frame ends up
    // pointing at the page's own local file.
    local = page_;
  };
  const std::string out = Localise("<frameset><frame src=page.htm></frameset>", All());
  EXPECT_EQ(inner, 1);
  EXPECT_NE(out.find("<FRAME SRC='" + H_PathToFileURL(page_) + "'>"), std::string::npos) << out;
}

}  // namespace
}  // namespace velto::testing
