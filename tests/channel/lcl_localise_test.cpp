/*
 * Runs the localising step on files in the pages folder and checks what it leaves on disk and what
 * it reports. LCL_LocaliseFile takes a request with a list of kinds and then renames an image,
 * wraps a file in a container page, or rewrites a page or style sheet. The fixture copies the
 * outcome of a run into its members, where the next run overwrites it. Other tests call the image
 * renamer, the link labeller and the page splitter directly. SetUp must have prepared the request
 * queue first, and several tests change DC_ReqURL.ini or the host hooks before they localise.
 */
#include <limits>

#include "channel/dcreq.h"
#include "channel/lcl_block.h"
#include "channel/lcl_linkinfo.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_pageinfo.h"
#include "common/text/url.h"
#include "web/html_split.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

// These contents are enough for the image type to be found without a name or a content type: with
// an empty subtype, "a" becomes a.GIF and "g" becomes g.BMP.
const std::string kGif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
const std::string kBmp = "BM\x3a\x00\x00\x00\x00\x00";

// Each test gets its own fixture object, so the recorded results and extra information start
// empty.
class LclLocaliseTest : public LclTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since the queue is then prepared with the param_ folder.
    // The tests later write their settings to DC_ReqURL.ini in that same folder.
    LclTest::SetUp();
    DC_InitReqQueue(param_);
    // Reports against a page are kept as "page:kind:text", so a test can compare one string. The
    // hook writes into this fixture and may not be called once the fixture is gone.
    HostHooks().PG_AddExtraInfo = [this](std::int32_t page, std::int32_t kind, const std::string& text) {
      extra_.push_back(std::to_string(page) + ":" + std::to_string(kind) + ":" + text);
    };
  }

  void LocaliseFile(const std::string& path, const std::string& kinds, const std::string& type,
                    std::string container = "") {
    ShowFlags flags;
    flags.EP = flags.EM = kTrue;
    Take(LclLocaliseRequest{.Path = path,
                            .URL = "http://h/x",
                            .KindList = kinds,
                            .PageIndex = 3,
                            .Flags = flags,
                            .ContentType = type,
                            .CacheFolder = "gPAFN_DirPages"},
         container);
  }
  // Localises and keeps what it gave.
  void Take(const LclLocaliseRequest& req, const std::string& container) {
    LclHtmlLists lists;
    // ContainerPath works both ways: it brings in a container that already exists, or an empty
    // string, and gives back the one in use after the run.
    LclLocaliseResult done{.ContainerPath = container};
    LCL_LocaliseFile(req, marks_, lists, done);
    container_ = done.ContainerPath;
    wrapped_ = done.Wrapped;
    new_image_ = done.NewImagePath;
    summary_ = done.Summary;
    written_head_ = done.WrittenHead;
  }

  const std::string dir_ = "C:\\Velto Data\\pages\\h\\";
  // These hold the outcome of the latest run, so a test must look at them before it localises the
  // next file. marks_ is passed in again as the previous run left it.
  std::string marks_, summary_, new_image_, container_, written_head_;
  bool wrapped_ = false;
  std::vector<std::string> extra_;
};

TEST_F(LclLocaliseTest, ImagesGetTheExtensionOfTheirContent) {
  // An empty want means that the file keeps its name and new_path stays empty. Known content
  // decides first; otherwise the subtype may, as for "e", which becomes e.SVG. The ending ".###"
  // is dropped even when no type is found, so d.### becomes "d". A subtype with path characters in
  // it adds nothing to the name.
  struct Case {
    std::string name, bytes, sub, want;
  } cases[] = {
      {"a", kGif, "", "a.GIF"},
      {"b.gif", kGif, "", ""},
      {"c.###", kGif, "", "c.GIF"},
      {"d.###", "plain", "", "d"},
      {"e", "plain", "svg+xml", "e.SVG"},
      {"py.svg", "<svg/>", "svg+xml", ""},
      {"fav.ico", "plain", "x-icon", ""},
      {"fav2.ico", "plain", "vnd.microsoft.icon", ""},
      {"pic.webp", "plain", "webp", ""},
      {"f", "plain", "x/../../evil", ""},
      {"g", kBmp, "", "g.BMP"},
  };
  for (auto c : cases) {
    prefix_.WriteFile(dir_ + c.name, c.bytes);
    std::string new_path;
    const bool kept = LCL_FixImageExt(dir_ + c.name, c.sub, new_path);
    // The return value is true when the name was kept and false when the file was renamed, so it
    // must be the opposite of having a new path.
    EXPECT_EQ(kept, c.want.empty()) << c.name;
    EXPECT_EQ(new_path, c.want.empty() ? "" : dir_ + c.want) << c.name;
    // The rename must carry the bytes over unchanged.
    if (!c.want.empty()) EXPECT_EQ(Raw(dir_ + c.want), c.bytes) << c.name;
  }
  // The stub left at the old name points at the image.
  EXPECT_EQ(LCL_StubNewImage(dir_ + "a"), dir_ + "a.GIF");
}

TEST_F(LclLocaliseTest, RenamingNeverTouchesAnotherURLsFileNorRunsTwice) {
  // "x.GIF" is another URL's image; "x" holds a GIF too.
  prefix_.WriteFile(dir_ + "x.GIF", "other");
  // Its content asks for the name x.GIF, which is taken, so another free name has to be found.
  prefix_.WriteFile(dir_ + "x", kGif);
  std::string sub, new_path;
  EXPECT_FALSE(LCL_FixImageExt(dir_ + "x", sub, new_path));
  EXPECT_EQ(Raw(dir_ + "x.GIF"), "other");
  EXPECT_NE(new_path, dir_ + "x.GIF");
  EXPECT_EQ(Raw(new_path), kGif);
  // A second run on the stub changes nothing.
  sub = "gif";
  std::string again;
  // "x" now holds the stub, and the subtype still says gif. The stub must be recognised before the
  // subtype is applied, or it would be renamed as if it were the image.
  EXPECT_TRUE(LCL_FixImageExt(dir_ + "x", sub, again));
  EXPECT_EQ(Raw(new_path), kGif);
  // A grabbed image with an image type is renamed once.
  prefix_.WriteFile(dir_ + "y", kGif);
  LocaliseFile(dir_ + "y", "GrabIMG,IMG.SRC", "image/gif");
  // The request names two image kinds, yet the file gets its extension once and the path reported
  // is the final one.
  EXPECT_EQ(new_image_, dir_ + "y.GIF");
  EXPECT_EQ(Raw(dir_ + "y.GIF"), kGif);
  EXPECT_TRUE(wrapped_);
  // The container shows the image under its new name. A link to "y" would reach the stub instead.
  EXPECT_NE(Raw(container_).find(H_PathToFileURL(dir_ + "y.GIF")), std::string::npos);
}

TEST_F(LclLocaliseTest, ContentThatIsNotHTMLGetsAContainerPage) {
  // The section is named after the main type, so this covers text/plain as long as no section
  // exists for the subtype.
  INI_PutV("text", "localiseiflink", "False", param_ + "DC_ReqURL.ini", kIniWriteDefault);
  prefix_.WriteFile(dir_ + "t.txt", "hello <b>");
  LocaliseFile(dir_ + "t.txt", "HTML", "text/plain");
  EXPECT_TRUE(wrapped_);
  // A wrapped file keeps its bytes. What is added is a page in the ~_container folder, named after
  // the file with .html at the end.
  EXPECT_EQ(Raw(dir_ + "t.txt"), "hello <b>");
  EXPECT_EQ(container_, dir_ + "~_container\\t.txt.html");
  const std::string page = Raw(container_);
  // The block follows the HTML line directly because readers accept a page's block in that place.
  EXPECT_TRUE(page.starts_with("<HTML>\r\n<!--ORL\r\n"));
  // The container sends the browser on to the file itself after three seconds.
  EXPECT_NE(page.find("<META HTTP-EQUIV='Refresh' CONTENT='3;URL=" + H_PathToFileURL(dir_ + "t.txt")),
            std::string::npos);
  // The path is also stored in the folder's page information, so it can be found later from the
  // file alone.
  EXPECT_EQ(LCL_GetContainerPage(dir_ + "t.txt"), container_);
  std::vector<std::string> keys, values;
  LCL_ParseInfoBlock(page, keys, values, -1);
  EXPECT_EQ(LCL_InfoGet(keys, values, "Is.Container"), "True");
  // An existing container is kept.
  LocaliseFile(dir_ + "t.txt", "HTML", "text/plain", container_);
  // Had the container passed in been ignored, a second one with a number in its name would have
  // been made beside it.
  EXPECT_FALSE(Exists(dir_ + "~_container\\t.txt.1.html"));
  // With [plain] localiseiflink = True the file is rewritten as HTML.
  INI_PutV("plain", "localiseiflink", "True", param_ + "DC_ReqURL.ini", kIniWriteDefault);
  // [text] still says False, so this run also shows that the section of the subtype outweighs that
  // of the main type.
  LocaliseFile(dir_ + "t.txt", "HTML", "text/plain");
  EXPECT_FALSE(wrapped_);
  EXPECT_TRUE(Raw(dir_ + "t.txt").starts_with("<HTML>\r\n<!--ORL"));
}

TEST_F(LclLocaliseTest, HostileAddressesInContainersAreText) {
  // Without localising, the file is wrapped, which puts its address and content type into the text
  // of a generated page.
  INI_PutV("application", "localiseiflink", "False", param_ + "DC_ReqURL.ini", kIniWriteDefault);
  prefix_.WriteFile(dir_ + "z", "data");
  // The quote and angle bracket in the address would end the attribute and tag it is written into,
  // and the same goes for the content type. LocaliseFile cannot be used, as it sets its own
  // address.
  Take({.Path = dir_ + "z",
        .URL = "http://h/z'><script>x()</script>",
        .KindList = "HTML",
        .PageIndex = 3,
        .ContentType = "application/x'<b>",
        .CacheFolder = "gPAFN_DirPages"},
       "");
  const std::string page = Raw(container_);
  // Neither text may appear in its raw form anywhere in the page, so the whole container is
  // searched and not just the places where they are expected.
  EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
  EXPECT_EQ(page.find("x'<b>"), std::string::npos) << page;
}

TEST_F(LclLocaliseTest, StyleSheetsAreRewrittenOnceWithABlock) {
  // The sheet has an import given as a bare string, a url() with a folder in it, and a url()
  // inside a comment.
  prefix_.WriteFile(dir_ + "s.css", "@import \"i.css\";\r\nb { background: url(img/a.gif) }\r\n/* url(c.gif) */");
  LocaliseFile(dir_ + "s.css", "LINK.HREF", "text/css");
  const std::string first = Raw(dir_ + "s.css");
  // In a style sheet the block is wrapped in a comment so that browsers skip it, and this opening
  // is the form the block reader accepts for sheets.
  EXPECT_TRUE(first.starts_with("\r\n/* \r\n<!--ORL\r\n")) << first;
  // The bare string is turned into url() with the full file address, and it follows the block's
  // comment directly. Style rules before an import would make browsers ignore it, but a comment
  // does not.
  EXPECT_NE(first.find("ORL--> */\r\n@import url(\"" + H_PathToFileURL(dir_ + "i.css") + "\");"),
            std::string::npos)
      << first;
  // The folder part goes into the file name, so img/a.gif is looked for as img~9a.gif next to the
  // sheet and not in a subfolder.
  EXPECT_NE(first.find("url(\"" + H_PathToFileURL(dir_ + "img~9a.gif") + "\")"), std::string::npos);
  EXPECT_NE(first.find("/* url(c.gif) */"), std::string::npos);
  EXPECT_EQ(summary_, "True|0");
  std::vector<std::string> keys, values;
  LCL_ParseInfoBlock(first, keys, values, -1);
  EXPECT_EQ(LCL_InfoGet(keys, values, "ComponentTaglist"), "STYLE.@import|STYLE.background");
  LocaliseFile(dir_ + "s.css", "LINK.HREF", "text/css");
  // The second run has to notice the block from the first. Otherwise it would add another one and
  // rewrite addresses that are already local.
  EXPECT_EQ(Raw(dir_ + "s.css"), first);
  // A sheet without references stays as received.
  prefix_.WriteFile(dir_ + "p.css", "p { color: red }");
  LocaliseFile(dir_ + "p.css", "STYLE.@import", "text/css");
  EXPECT_EQ(Raw(dir_ + "p.css"), "p { color: red }");
  // An unreadable sheet is recorded against the page.
  LocaliseFile(dir_ + "missing.css", "LINK.HREF", "text/css");
  // The 3 in front is the page number LocaliseFile puts in its request, so the report reaches the
  // page that asked for the sheet.
  EXPECT_EQ(extra_.back(), "3:9:80");
}

// The head handed over reads, at every line limit its readers use, as the
// file it names does at that moment: the head of a page just written, the
// whole of a style sheet written or left as it was, the whole of an image
// left under its name. A file changed after its head was known (an image
// renamed, a stub in its place) hands over none.
TEST_F(LclLocaliseTest, WrittenHeadReadsAsTheFileAndOnlyWhileItIsUnchanged) {
  // The same readers run over the file and over the head, and their keys and values must agree.
  // This is what allows a caller to use the head in place of reading the file again.
  const auto reads_as_file = [&](const std::string& path) {
    const std::string file = Raw(path);
    EXPECT_TRUE(file.starts_with(written_head_));
    for (const std::int32_t lines : {0, kLclBlockFirstLines + 2, 104, std::numeric_limits<std::int32_t>::max()}) {
      SCOPED_TRACE(lines);
      std::vector<std::string> from_file, from_file_values, from_head, from_head_values;
      LCL_ReadInfoBlock(path, from_file, from_file_values, lines, false);
      LCL_InfoBlockOfBytes(written_head_, from_head, from_head_values, lines);
      EXPECT_EQ(from_head, from_file);
      EXPECT_EQ(from_head_values, from_file_values);
    }
  };
  // The 120 different images give the block more lines than the limit of 104, so that limit cuts
  // it short, while the 70,000 bytes of text push the end of the page well past the first read.
  std::string page = "<html><head><link rel=stylesheet href=s.css></head><body>";
  for (int i = 0; i < 120; ++i) page += "<img src=i" + std::to_string(i) + ".gif>";
  page += std::string(70000, 'x') + "</body></html>";
  prefix_.WriteFile(dir_ + "p.htm", page);
  LocaliseFile(dir_ + "p.htm", "HTML", "text/html");
  ASSERT_FALSE(written_head_.empty());
  // For a page, the head stops right after the block's closing line and carries none of the body.
  EXPECT_TRUE(written_head_.ends_with(std::string(kLclBlockEnd) + "\r\n")) << written_head_;
  reads_as_file(dir_ + "p.htm");
  // Two kinds in one request run two steps on the same file, so a later step can make the head of
  // an earlier one out of date. That is why q.htm keeps its head and r.htm loses it.
  struct Case {
    const char* name;
    std::string bytes;
    const char* kinds;
    const char* type;
    bool handed_over;
  } cases[] = {
      // Written by the rewriter, then left as it was by the sheet step.
      {"q.htm", "<html><body><img src=a.gif></body></html>", "HTML,LINK.HREF", "text/html", true},
      // Written by the rewriter, then renamed by the image step.
      {"r.htm", "<html><body><img src=a.gif></body></html>", "HTML,IMG.SRC", "text/html", false},
      {"s.css", "body { background: url(bg.png) }", "LINK.HREF", "text/css", true},
      {"t.css", "body { color: red }", "LINK.HREF", "text/css", true},
      {"big.css", "a { background: url(x.png) }" + std::string(70000, ' '), "LINK.HREF", "text/css", true},
      {"u.gif", kGif, "IMG.SRC", "image/gif", true},
      {"v", kGif, "IMG.SRC", "image/gif", false},  // renamed to v.GIF, a stub left at "v"
      {"w.gif", kGif + std::string(70000, 'x'), "IMG.SRC", "image/gif", false},  // past one head
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefix_.WriteFile(dir_ + c.name, c.bytes);
    LocaliseFile(dir_ + c.name, c.kinds, c.type);
    EXPECT_EQ(!written_head_.empty(), c.handed_over);
    // An empty head makes no promise about the file, so there is nothing to compare for r.htm, v
    // and w.gif.
    if (!written_head_.empty()) reads_as_file(dir_ + c.name);
  }
}

TEST_F(LclLocaliseTest, LinkLabelsAreNumberedAndMadeAgainIdentically) {
  // The file has to be there before the links are written, because its presence is what earns the
  // first link a Cached label.
  prefix_.WriteFile(dir_ + "cached.htm", "x");
  const std::string page_path = dir_ + "p.htm";
  // Three anchors lead somewhere: to a cached file, to a place in the page and to a file not in
  // the cache. The named anchor and the extra closing tag must not be counted.
  prefix_.WriteFile(page_path,
                    "<html><body><a name=top>t</a><a href=cached.htm#s>c</a> <a href=\"#top\">u</a>"
                    "<a href=new.htm>n</a></a></body></html>");
  bool completed = true;
  LCL_RewriteLinkInfo(page_path, "http://h/p.htm", true, true, 100, "gPAFN_DirPages", completed);
  const std::string first = Raw(page_path);
  EXPECT_TRUE(completed);
  // The label keeps the "#s" of the link, so the cached copy opens at the same place. The numbered
  // comments before and after it mark where the label begins and ends.
  EXPECT_NE(first.find("<!-- ,,1 --><SPAN style=\"background-color:pink\"><A class=velto_cache HREF='" +
                       H_PathToFileURL(dir_ + "cached.htm") + "#s'>Cached</A>&nbsp;1</SPAN>&nbsp;<!-- ,,2 -->"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("p&nbsp;2</SPAN>"), std::string::npos);
  EXPECT_NE(first.find(">3</SPAN>"), std::string::npos);
  // A fourth number would mean that the named anchor or the stray closing tag had been taken for a
  // link.
  EXPECT_EQ(first.find(">4</SPAN>"), std::string::npos);
  std::vector<std::string> keys, values;
  LCL_ParseInfoBlock(first, keys, values, -1);
  EXPECT_EQ(LCL_InfoGet(keys, values, "L~MaxReqNo"), "3");
  // A link within the page is stored as written, while the relative new.htm below is stored as a
  // full address.
  EXPECT_EQ(LCL_InfoGet(keys, values, "L~2"), "#top");
  EXPECT_EQ(LCL_InfoGet(keys, values, "L~3"), "http://h/new.htm");
  // The labels of the first run have to be taken out before new ones are made, or they would pile
  // up and the numbers would no longer match the L~ keys.
  LCL_RewriteLinkInfo(page_path, "http://h/p.htm", true, true, 100, "gPAFN_DirPages", completed);
  EXPECT_EQ(Raw(page_path), first);
  // Hidden labels are each one comment; without links they go.
  LCL_RewriteLinkInfo(page_path, "http://h/p.htm", false, true, 100, "gPAFN_DirPages", completed);
  // The comment is not closed before the SPAN, so the browser hides the whole label, yet it stays
  // in the page for the next run to find.
  EXPECT_NE(Raw(page_path).find("<!-- ,,1<SPAN"), std::string::npos);
  LCL_RewriteLinkInfo(page_path, "http://h/p.htm", false, false, 100, "gPAFN_DirPages", completed);
  EXPECT_EQ(Raw(page_path).find("SPAN"), std::string::npos);
  // A stop asked for in the progress report leaves the page as it was.
  const std::string before = Raw(page_path);
  // The hook raises the cancel error at the very end of the work, when the new text is ready but
  // may not yet replace the page.
  HostHooks().PIS_Done = [](std::int32_t, std::int16_t) { runtime::Raise(kErrUserCancel); };
  LCL_RewriteLinkInfo(page_path, "http://h/p.htm", true, true, 100, "gPAFN_DirPages", completed);
  // A cancel does not come out as an error: the caller learns of it through completed alone.
  EXPECT_FALSE(completed);
  EXPECT_EQ(Raw(page_path), before);
}

// A link to a host with no folder in the cache yet is simply not cached: it
// gets its number and no cached link, and no folder is made for it.
TEST_F(LclLocaliseTest, LinksToHostsNotCachedYetGetTheirNumbers) {
  // The addresses cover a host with and without its closing slash, one without a scheme but with a
  // query and fragment, and one with a folder path.
  for (const char* href :
       {"https://www.python.org/", "https://www.python.org", "//www.python.org/?q#f", "http://other.example/a/b.htm"}) {
    std::string element = "<b>";
    std::string lines;
    std::int32_t count = 0;
    // An error is turned into a failure that names the address, and the loop goes on to the
    // remaining ones.
    try {
      LCL_LinkInfoForAnchor("<A HREF=\"" + std::string(href) + "\">", element, "https://h/p.htm", count, lines,
                            true, "gPAFN_DirPages");
    } catch (const runtime::VbError& e) {
      ADD_FAILURE() << href << ": " << e.Number() << " " << e.what();
    }
    // The label is put in front of the element passed in, which keeps its own text. It holds the
    // number alone, without the word Cached.
    EXPECT_EQ(element, "<!-- ,,1 --><SPAN style=\"background-color:pink\">1</SPAN>&nbsp;<!-- ,,2 --><b>") << href;
    // The count is passed by reference and starts at 0 here; in a page it carries the numbering
    // from one anchor to the next.
    EXPECT_EQ(count, 1) << href;
  }
  // Looking for a cached copy must not create the host's folder as a side effect.
  EXPECT_FALSE(Exists(pages_ + "www.python.org"));
}

TEST_F(LclLocaliseTest, AStopDuringTheWalkFinishesTheReport) {
  const std::string page_path = dir_ + "p.htm";
  prefix_.WriteFile(page_path, "<html><body><a href=a.htm>a</a><a href=b.htm>b</a></body></html>");
  const std::string before = Raw(page_path);
  std::vector<std::int32_t> done;
  // The report number is handed back through the reference. The walk must pass this same 7 to
  // PIS_Done, which shows that the report it started is the one it finished.
  HostHooks().PIS_Start = [](const std::string&, const std::string&, double, const std::string&,
                             std::int32_t& report_no, float, std::int16_t) { report_no = 7; };
  // Here the cancel comes while the links are still being walked, unlike a stop raised by
  // PIS_Done, so the walk itself has to clean up.
  HostHooks().PIS_Update = [](double&, const std::string&, std::int32_t, std::int16_t, std::int16_t) {
    runtime::Raise(kErrUserCancel);
  };
  HostHooks().PIS_Done = [&done](std::int32_t report_no, std::int16_t) { done.push_back(report_no); };
  bool completed = true;
  LCL_RewriteLinkInfo(page_path, "http://h/p.htm", true, true, 100, "gPAFN_DirPages", completed);
  EXPECT_FALSE(completed);
  // The list holds one number, so the report is finished once and not again on the way out.
  EXPECT_EQ(done, std::vector<std::int32_t>{7});
  EXPECT_EQ(Raw(page_path), before);
  // Any other failure of the walk still finishes the report, then goes on.
  done.clear();
  // This error is not a cancel, so it may not be swallowed or turned into completed being false.
  HostHooks().PIS_Update = [](double&, const std::string&, std::int32_t, std::int16_t, std::int16_t) {
    runtime::Raise(runtime::kErrOutOfMemory);
  };
  try {
    LCL_RewriteLinkInfo(page_path, "http://h/p.htm", true, true, 100, "gPAFN_DirPages", completed);
    // Reaching this line means that the error was lost inside the call.
    ADD_FAILURE() << "no failure";
  } catch (const runtime::VbError& e) {
    EXPECT_EQ(e.Number(), runtime::kErrOutOfMemory);
  }
  EXPECT_EQ(done, std::vector<std::int32_t>{7});
}

// The lists of a page give the elements the splitter's arrays give for it
// (a long text, quoted values, comments and scripts holding "<" and ">"),
// and a page cut at the length limit keeps the rest it did not take.
TEST_F(LclLocaliseTest, SplitPageGivesTheElementsOfTheArrays) {
  constexpr std::size_t kPiece = 64 * 1024;
  // The first text alone is 100 bytes longer than a piece, so it cannot be handled within one.
  std::string page = std::string(kPiece + 100, 't');
  // The quoted values hold ">" and "<", and the comment and script hold what looks like tags. A
  // splitter that cut at the next angle bracket would give more elements than there are.
  const std::string unit =
      "<p class=\"a>b\" title='c<d'>x</p><!-- c > d <e> --><SCRIPT>if (a<b) x='</p>';</SCRIPT>"
      "<IMG SRC=i.gif>\r\n";
  while (page.size() < 3 * kPiece) page += unit;
  page += "<div>tail";
  const std::int32_t cut = static_cast<std::int32_t>(2 * kPiece + 7);
  for (const std::int32_t limit : {0, cut}) {
    SCOPED_TRACE(limit);
    // The limit is set before the split and read back below for the array splitter, so both stop
    // at the same place.
    LCL_SetMaxLenHTML(limit);
    LclHtmlLists lists;
    ASSERT_TRUE(LCL_SplitPage(page, lists));
    VbArray<std::string> chunks(1, 1), texts, names, tags;
    chunks(1) = page;
    HtmlSplitOpts opts;
    opts.TextArrOn = opts.TagArrOn = kTrue;
    opts.ArrCap = LCL_MaxLenHTML();
    HtmlSplitFlags flags;
    ASSERT_TRUE(HTML_SplitArrays(chunks, 1, opts, flags, texts, names, tags));
    // The arrays count from 1, and their first slot holds the text before the first tag. The lists
    // number the tags from 1, so there is one element fewer and slot k in the arrays is element k
    // - 1 here.
    ASSERT_EQ(lists.Count(), flags.TagCount - 1);
    EXPECT_EQ(lists.Text(0), texts(1));
    for (std::int32_t k = 2; k <= flags.TagCount; ++k) {
      ASSERT_EQ(lists.TagName(k - 1), names(k)) << k;
      ASSERT_EQ(lists.TagText(k - 1), tags(k)) << k;
      ASSERT_EQ(lists.Text(k - 1), texts(k)) << k;
    }
    // With a limit of 0 this page is taken whole, so the flag may be set for the cut alone.
    EXPECT_EQ(lists.Truncated, limit == cut);
    std::string joined(lists.Text(0));
    for (std::int32_t i = 1; i <= lists.Count(); ++i) joined.append(lists.TagText(i)).append(lists.Text(i));
    // The leading text, then each tag with the text after it, then the rest must give the page
    // back byte for byte. Nothing may be lost or doubled where the cut falls.
    EXPECT_EQ(joined + lists.Rest, page);
    EXPECT_EQ(lists.Rest.empty(), limit != cut);
  }
}

}  // namespace
}  // namespace velto::testing
