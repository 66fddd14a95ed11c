/*
 * Checks the splitter that cuts a page into tags and the texts between them, and that can also
 * collect comments, scripts, styles, names, mails and links in streams. Split holds the inputs and
 * outputs of one run: a test changes its options or flags, calls Run, then reads the arrays or
 * streams. The main invariant is that joining the pieces in order gives back the page byte for
 * byte, wherever it was cut into chunks. PieceSink applies the same check to the interface that
 * reports piece lengths instead of filling arrays.
 */
#include "web/html_split.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velto {
namespace {

const std::string kMark(HtmlPieceMark);

// Options, flags and delimiters must be set before Run, since they are read there. Each test
// object is run once, because flags, state and streams keep what a run left in them.
struct Split {
  HtmlSplitOpts opts;
  HtmlSplitFlags flags;
  HtmlStreams streams;
  HtmlTokState state;
  HtmlDelimTable delims{{"0"}};
  std::vector<std::int32_t> marks;
  VbArray<std::string> texts, names, tags;
  bool ok = false;

  // A Full flag set to kTrue closes its stream from the start, and tests open one by setting it to
  // kFalse. The arrays are on and their cap is the largest 32-bit value, so by default a page of
  // any size used here is stored whole.
  Split() {
    opts.TextArrOn = kTrue;
    opts.TagArrOn = kTrue;
    opts.ArrCap = 2147483647;
    opts.StreamCap = 1000000;
    HTML_ListStreamsOff(flags);
    flags.CodeFull = kTrue;
  }
  // Splits the page cut into chunks at the given positions.
  Split& Run(const std::string& page, std::vector<std::size_t> cuts = {}) {
    // Cutting at n places gives n + 1 chunks, numbered from 1. Cuts 1 and 9 on a page of 20 bytes
    // give the ranges 0-1, 1-9 and 9-20. The cuts must ascend and stay within the page: a smaller
    // one would make the unsigned length wrap, and one past the end makes substr throw. Their
    // number must also fit in 16 bits.
    VbArray<std::string> chunks(1, static_cast<std::int32_t>(cuts.size()) + 1);
    std::size_t from = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
      chunks(static_cast<std::int32_t>(k) + 1) = page.substr(from, cuts[k] - from);
      from = cuts[k];
    }
    chunks(static_cast<std::int32_t>(cuts.size()) + 1) = page.substr(from);
    ok = HTML_SplitStreams(chunks, static_cast<std::int16_t>(cuts.size() + 1), true, opts, flags,
                           streams, state, delims, marks, texts, names, tags, true);
    return *this;
  }
  // Element 1 holds the text before the first tag and has no tag of its own, so texts are read
  // from 1 but names and tags from 2.
  std::vector<std::string> Texts() const { return Range(texts, 1); }
  std::vector<std::string> Names() const { return Range(names, 2); }
  std::vector<std::string> Tags() const { return Range(tags, 2); }
  std::vector<std::string> Range(const VbArray<std::string>& a, std::int32_t first) const {
    std::vector<std::string> out;
    // TagCount, not the array's upper bound, ends the range. When it is below first, as with names
    // and a count of 1, the result is empty.
    for (std::int32_t k = first; k <= flags.TagCount; ++k) out.push_back(a(k));
    return out;
  }
  // Tag k comes before text k. For <P>Hello this gives the empty text 1, then <P>, then Hello.
  std::string Joined() const {
    std::string out = texts(1);
    for (std::int32_t k = 2; k <= flags.TagCount; ++k) out += tags(k) + texts(k);
    return out;
  }
};

using Strings = std::vector<std::string>;

TEST(HtmlSplitTest, SplitsTagsAndTextsIntoParallelElements) {
  Split s;
  s.Run("<P>Hello <B>World</B></P>");
  EXPECT_TRUE(s.ok);
  // Four tags give a count of 5, since the leading text takes element 1 even when it is empty.
  EXPECT_EQ(s.flags.TagCount, 5);
  EXPECT_EQ(s.Texts(), (Strings{"", "Hello ", "World", "", ""}));
  EXPECT_EQ(s.Names(), (Strings{"P", "B", "/B", "/P"}));
  EXPECT_EQ(s.Tags(), (Strings{"<P>", "<B>", "</B>", "</P>"}));
  EXPECT_EQ(s.texts(0), "");
  EXPECT_EQ(s.tags(1), "");
}

TEST(HtmlSplitTest, NameStreamListsEachNameOnceAndStripsSlash) {
  Split s;
  s.opts.Sep = " ";
  s.opts.StripSlash = kTrue;
  s.flags.NamesFull = kFalse;
  s.Run("<P>Hello <B>World</B></p>");
  // Each name is written after a separator, hence the blank in front. The closing tags give B and
  // P once more when their slash is gone, and these are not listed again, though the names array
  // still has all four.
  EXPECT_EQ(s.streams.NamesTxt, " P B");
  EXPECT_EQ(s.Names(), (Strings{"P", "B", "B", "P"}));
  // Without a name stream the slash stays.
  Split plain;
  plain.opts.StripSlash = kTrue;
  plain.Run("<b></b>");
  EXPECT_EQ(plain.Names(), (Strings{"B", "/B"}));
  // An empty separator adds nothing.
  Split empty_sep;
  empty_sep.flags.NamesFull = kFalse;
  empty_sep.Run("<P>x<B>");
  EXPECT_EQ(empty_sep.streams.NamesTxt, "");
}

// One page per row: the tags it gives out (from element 2) and their names.
struct TagCase {
  const char* what;
  std::string page;
  Strings tags;
  Strings names;
};

TEST(HtmlSplitTest, TagBoundariesFollowTheDocumentedRules) {
  // In <!--> the same two dashes open and close the comment, and a blank may stand between the
  // closing dashes and the >. A script ends at its exact closing tag in any case, so the < and
  // </p> inside it start nothing. Names come out in capitals; since a tab does not end one, the
  // whole of a, tab and href=x becomes the name.
  const std::vector<TagCase> cases = {
      {"comment holding a > before its end", "<!-- a > b -->x",
       {"<!-- a > b -->"}, {"!--"}},
      {"comment needs -- before >", "<!-- a -> b -- >x", {"<!-- a -> b -- >"}, {"!--"}},
      {"<!--> is a complete comment", "<!-->x", {"<!-->"}, {"!--"}},
      {"script body with < and a closing P", "<script>if (a<b) x='</p>';</ScRiPt>y",
       {"<script>if (a<b) x='</p>';</ScRiPt>"}, {"SCRIPT"}},
      {"closing script with a blank does not close", "<script>a</script >b</script>",
       {"<script>a</script >b</script>"}, {"SCRIPT"}},
      {"style element", "<STYLE>p>a{}</style>", {"<STYLE>p>a{}</style>"}, {"STYLE"}},
      {"double-quoted > in a value", "<a title=\"a>b\">t", {"<a title=\"a>b\">"}, {"A"}},
      {"single-quoted > in a value", "<a title='a>b'>t", {"<a title='a>b'>"}, {"A"}},
      {"quoted value ending in =", "<a href=\"?q=\">link</a>", {"<a href=\"?q=\">", "</a>"},
       {"A", "/A"}},
      {"quote not after = opens nothing", "<p class=a\"b>x\"</p>", {"<p class=a\"b>", "</p>"},
       {"P", "/P"}},
      {"< inside an open tag starts a new tag", "<a href=x<b>t", {"<a href=x", "<b>"},
       {"A", "B"}},
      {"< inside a quoted value belongs to it", "<a title=\"1<2\">t", {"<a title=\"1<2\">"},
       {"A"}},
      {"server block with a comparison", "<% if a > b %>x", {"<% if a > b %>"}, {"%"}},
      {"server block complete in its first piece", "<%=x%>y", {"<%=x%>"}, {"%=X%"}},
      {"declaration", "<!DOCTYPE html>x", {"<!DOCTYPE html>"}, {"!DOCTYPE"}},
      {"tab does not end a name", "<a\thref=x>t", {"<a\thref=x>"}, {"A\tHREF=X"}},
      {"line feed ends a name", "<a\nhref=x>t", {"<a\nhref=x>"}, {"A"}},
  };
  for (const TagCase& c : cases) {
    Split s;
    s.Run(c.page);
    Strings tags = s.Tags(), names = s.Names();
    // The final-chunk element (text after the last tag) is checked elsewhere.
    if (!tags.empty() && tags.back().empty()) {
      // Tags and names must lose their last element together: text behind the last tag adds an
      // element with an empty tag, but its name repeats the previous one.
      tags.pop_back();
      names.pop_back();
    }
    EXPECT_EQ(tags, c.tags) << c.what;
    EXPECT_EQ(names, c.names) << c.what;
    EXPECT_EQ(s.Joined(), c.page) << c.what;
  }
}

// In href=x?q='> the value has already begun with x, so its second = is plain text and the > ends
// the tag. Were the quote taken as an opening one, the tag would run on in search of its partner
// and swallow the rest of the page.
TEST(HtmlSplitTest, QuoteOpensAValueOnlyAfterTheAttributesOwnEquals) {
  struct Case {
    const char* what;
    std::string page;
    Strings tags;
  } cases[] = {
      {"quote after an = inside an unquoted value", "<a href=x?q='>go</a><p>rest</p>",
       {"<a href=x?q='>", "</a>", "<p>", "</p>"}},
      {"double quote the same way", "<a href=x?q=\"a>b\">t", {"<a href=x?q=\"a>"}},
      {"quotes inside an unquoted value", "<img src=a'onerror='alert(1).gif></body></html>",
       {"<img src=a'onerror='alert(1).gif>", "</body>", "</html>"}},
      {"blanks around the attribute's =", "<a title = 'a>b'>t", {"<a title = 'a>b'>"}},
      {"next attribute after a blank", "<a href=x y='a>b'>t", {"<a href=x y='a>b'>"}},
      {"next attribute right after a closed value", "<a x='1'y='a>b'>t", {"<a x='1'y='a>b'>"}},
      {"quote after a name without =", "<input disabled 'x>y'>", {"<input disabled 'x>"}},
      {"= inside a quoted value opens nothing after it", "<a t='=' u=v'>w", {"<a t='=' u=v'>"}},
  };
  for (const Case& c : cases) {
    // Wherever the page is cut into chunks, the tags are the same.
    for (std::size_t cut = 0; cut < c.page.size(); ++cut) {
      Split s;
      // Position 0 stands for the uncut page, so the loop covers the whole page and then each
      // split into two chunks that both hold text. Quote and equals state has to survive the
      // border for the tags to agree.
      s.Run(c.page, cut == 0 ? std::vector<std::size_t>{} : std::vector<std::size_t>{cut});
      Strings tags = s.Tags();
      if (!tags.empty() && tags.back().empty()) tags.pop_back();
      EXPECT_EQ(tags, c.tags) << c.what << ", cut at " << cut;
      EXPECT_EQ(s.Joined(), c.page) << c.what;
    }
  }
}

TEST(HtmlSplitTest, FinalChunkGivesOutTextAndWhateverIsStillOpen) {
  struct Case {
    const char* what;
    std::string page;
    std::int32_t tag_count;
    std::string last_tag;
    std::string last_name;
  };
  // The count includes element 1. <p>Hi gives 3: the leading text, the <p>, and a closing element
  // with an empty tag that repeats the name P. An unfinished tag or block takes that third place
  // itself, with all its text.
  const std::vector<Case> cases = {
      {"text after the last tag adds an empty element", "<p>Hi", 3, "", "P"},
      {"a page ending in > adds none", "<p>Hi</p>", 3, "</p>", "/P"},
      {"plain text only", "Hi", 2, "", ""},
      {"unterminated tag", "<p>x<a href=y", 3, "<a href=y", "A"},
      {"unclosed quoted value", "<p>x<a title=\"y>z", 3, "<a title=\"y>z", "A"},
      {"unterminated comment", "<p>x<!-- abc", 3, "<!-- abc", "!--"},
      {"unterminated script", "<p>x<script>a<b", 3, "<script>a<b", "SCRIPT"},
      {"unterminated style", "<p>x<style>", 3, "<style>", "STYLE"},
      {"unterminated server block", "<p>x<% a", 3, "<% a", "%"},
      {"trailing <", "<p>x<", 3, "<", ""},
  };
  for (const Case& c : cases) {
    Split s;
    s.opts.TagArrOn = kTrue;
    // The code streams are open here, so the unfinished comment, script, style and server blocks
    // are given out with capturing switched on.
    s.flags.CodeFull = kFalse;
    s.Run(c.page);
    EXPECT_EQ(s.flags.TagCount, c.tag_count) << c.what;
    EXPECT_EQ(s.tags(s.flags.TagCount), c.last_tag) << c.what;
    EXPECT_EQ(s.names(s.flags.TagCount), c.last_name) << c.what;
    EXPECT_EQ(s.Joined(), c.page) << c.what;
  }
}

TEST(HtmlSplitTest, OpenBlocksAtThePageEndReachTheirStreams) {
  Split s;
  s.flags.CodeFull = kFalse;
  s.Run("<script>x");
  EXPECT_EQ(s.streams.ScriptsTxt, kMark + "<script>x");
}

TEST(HtmlSplitTest, PatternCutBetweenChunksIsFound) {
  const std::string page = "<script>a</SCRIPT><p>b<!-- c -->d";
  Split whole;
  whole.Run(page);
  // Both chunks hold at least one byte at each cut, so every marker in the page, such as <script>
  // or <!--, is split at each of its inner positions.
  for (std::size_t cut = 1; cut < page.size(); ++cut) {
    Split s;
    s.Run(page, {cut});
    EXPECT_EQ(s.Tags(), whole.Tags()) << "cut at " << cut;
    EXPECT_EQ(s.Texts(), whole.Texts()) << "cut at " << cut;
    EXPECT_EQ(s.Names(), whole.Names()) << "cut at " << cut;
  }
  // Comparing cut runs with the uncut one shows just that they agree; this line ties the uncut run
  // to known tags. The last, empty one belongs to the text d.
  EXPECT_EQ(whole.Tags(), (Strings{"<script>a</SCRIPT>", "<p>", "<!-- c -->", ""}));
}

TEST(HtmlSplitTest, CodeStreamsCollectCommentsScriptsStylesAndDeclarations) {
  Split s;
  s.flags.CodeFull = kFalse;
  s.flags.NamesFull = kFalse;
  s.opts.Sep = " ";
  s.Run("<!DOCTYPE html><!-- c --><script>s</script><style>t</style><% v %><%=w%>");
  // Every piece has the mark in front and pieces follow page order. The declaration joins the
  // comments, and server blocks go with the scripts.
  EXPECT_EQ(s.streams.CommentsTxt, kMark + "<!DOCTYPE html>" + kMark + "<!-- c -->");
  EXPECT_EQ(s.streams.ScriptsTxt,
            kMark + "<script>s</script>" + kMark + "<% v %>" + kMark + "<%=w%>");
  EXPECT_EQ(s.streams.StylesTxt, kMark + "<style>t</style>");
  // A declaration goes to the comments only while a name or tag stream is on.
  Split quiet;
  quiet.flags.CodeFull = kFalse;
  quiet.Run("<!DOCTYPE html><p>");
  EXPECT_EQ(quiet.streams.CommentsTxt, "");
}

// The cap is tested after a piece is added, so even at 0 the first comment is stored whole. That
// sets CodeFull, which closes the scripts as well.
TEST(HtmlSplitTest, StreamCapZeroKeepsExactlyTheFirstPiece) {
  Split s;
  s.opts.StreamCap = 0;
  s.flags.CodeFull = kFalse;
  s.Run("<!-- a --><!-- b --><script>1</script><script>2</script>");
  EXPECT_EQ(s.streams.CommentsTxt, kMark + "<!-- a -->");
  EXPECT_TRUE(s.flags.CodeFull);
  EXPECT_EQ(s.streams.ScriptsTxt, "");  // one flag for the three code streams
}

TEST(HtmlSplitTest, TagStreamCollectsDistinctFullTagsOfOneName) {
  Split s;
  s.opts.CollectTag = "BASE";
  s.flags.TagsFull = kFalse;
  s.Run("<base href=a><BASE HREF=A><base href=b></base>");
  // The second tag equals the first when case is ignored and is left out. The end tag has the name
  // /BASE and so does not match.
  EXPECT_EQ(s.streams.TagsTxt, kMark + "<base href=a>" + kMark + "<base href=b>");
}

// The 150 characters cross the cap of 100 in one piece, which is kept whole. Both arrays then
// stop, so <p> is not stored and the count stays at 1.
TEST(HtmlSplitTest, ArrayCapStoresTheCrossingPieceAndStops) {
  Split s;
  s.opts.ArrCap = 100;
  const std::string first(150, 'x');
  s.Run(first + "<p>more<b>");
  EXPECT_EQ(s.texts(1), first);
  EXPECT_FALSE(s.flags.TagArrLive);
  EXPECT_FALSE(s.flags.TextArrLive);
  EXPECT_EQ(s.flags.TagCount, 1);
}

// Rebuilds the arrays' elements from what a receiver is told: the page's
// pieces in order, cut at the lengths given.
struct PieceSink final : HtmlElementSink {
  // One empty text is there from the start, because Text may come before any Tag and appends to
  // the last element. The page is held as a view, so the string behind it must outlive the sink.
  explicit PieceSink(std::string_view page) : page(page), texts{""} {}
  void Text(std::size_t length) override {
    // A call gives a length and no position, so both methods must move at forward by exactly that
    // length; otherwise all later pieces would be taken from the wrong place.
    texts.back().append(page.substr(at, length));
    at += length;
  }
  // Each tag opens a new text behind it, which keeps texts one longer than tags, like the arrays
  // read from 1 and from 2. The name is copied, as the view may not last beyond the call.
  void Tag(std::string_view name, std::size_t length) override {
    names.emplace_back(name);
    tags.emplace_back(page.substr(at, length));
    texts.emplace_back();
    at += length;
  }
  std::string_view page;
  std::size_t at = 0;
  Strings texts, names, tags;
};

// Every cap, from none to beyond the page, stops the receiver where it stops
// the arrays: the crossing piece whole, a tag's name counted with its text.
TEST(HtmlSplitTest, ReceiverGetsTheArraysElementsAtEveryCap) {
  const std::string page =
      "lead<P CLASS=\"a>b\">one<!-- c > d --><SCRIPT>if (a<b) x='</p>';</SCRIPT>"
      "<IMG SRC='i<.gif'>\r\n</P>tail<B";
  for (std::int32_t cap = 0; cap <= static_cast<std::int32_t>(page.size()) + 8; ++cap) {
    SCOPED_TRACE(cap);
    // Both ways get the same options but separate flags, so the count and the live flags compared
    // below come from two independent runs.
    Split arrays;
    arrays.opts.ArrCap = cap;
    arrays.Run(page);
    PieceSink sink(page);
    HtmlSplitFlags flags;
    ASSERT_TRUE(HTML_SplitInto(page, arrays.opts, flags, sink));
    EXPECT_EQ(flags.TagCount, arrays.flags.TagCount);
    EXPECT_EQ(flags.TagArrLive, arrays.flags.TagArrLive);
    EXPECT_EQ(flags.TextArrLive, arrays.flags.TextArrLive);
    EXPECT_EQ(sink.texts, arrays.Texts());
    EXPECT_EQ(sink.names, arrays.Names());
    EXPECT_EQ(sink.tags, arrays.Tags());
  }
}

TEST(HtmlSplitTest, TextOnlyCollectionPutsAllTextIntoElementOne) {
  Split s;
  s.opts.TagArrOn = kFalse;
  s.Run("<h1>Help</h1><p>one <b>two</b></p>");
  EXPECT_EQ(s.flags.TagCount, 1);
  // Without the tag array nothing separates the texts, so Help and one meet with no blank between
  // them.
  EXPECT_EQ(s.texts(1), "Helpone two");
  EXPECT_EQ(s.texts.UBound(), 1);
}

TEST(HtmlSplitTest, MailCaptureTakesLeadingTextAndStopsAtDelimiter) {
  Split s;
  s.flags.MailsFull = kFalse;
  // Row 1 belongs to mails and row 2 to links; here a blank ends a mail. Capture reaches back over
  // the text before the address and stops at the blank after .com, so today is left out.
  s.delims = {{"0"}, {"1", " "}, {"0"}};
  s.Run("write to me at joe@example.com today");
  EXPECT_EQ(s.streams.MailsTxt, kMark + "write to me at joe@example.com");
  EXPECT_EQ(s.Joined(), "write to me at joe@example.com today");
}

TEST(HtmlSplitTest, LinkCaptureRunsOverWwwAndStopsAtDelimiter) {
  Split s;
  s.flags.LinksFull = kFalse;
  s.delims = {{"0"}, {"0"}, {"1", " "}};
  s.Run("see HTTP://www.example.com/x now");
  EXPECT_EQ(s.streams.LinksTxt, kMark + "http://www.example.com/x");
  EXPECT_EQ(s.Joined(), "see HTTP://www.example.com/x now");
}

TEST(HtmlSplitTest, FailedAppendsAreCountedAndReported) {
  Split s;
  // This setting lives outside the Split object and would reach later runs, so it is put back to 0
  // before anything is checked. The splitter goes on after a failed append: both failures are
  // counted and the text of the last is reported.
  HtmlSplitTesting().fail_appends = 2;
  s.Run("<p>a<b>c");
  HtmlSplitTesting().fail_appends = 0;
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.streams.ErrTxt, "2 errors when analysing html. Last error: Out of memory");
  Split fine;
  fine.Run("<p>");
  EXPECT_TRUE(fine.ok);
  EXPECT_EQ(fine.streams.ErrTxt, "");
}

// Round trip: for any page and any cut into chunks, joining the arrays gives
// the page back, and the arrays do not depend on the cuts.
TEST(HtmlSplitTest, JoiningThePiecesGivesBackThePage) {
  // The NUL token is built with a length, since a literal would come out empty. Many tokens are
  // halves of a pair, so random joins leave quotes, comments and scripts open.
  const std::vector<std::string> tokens = {
      "<", ">", "\"", "'", "=", " ", "\r\n", "\t", "a", "href", "<a href=\"", "<a href=",
      "<!--", "-->", "--", "-", "!", "<script>", "</script>", "</SCRIPT>", "<style>",
      "</style>", "<%", "%>", "%", "http:", "HTTP:", "www.", "@", std::string(1, '\0'),
      "\xC3\xA1", "\xA1", "/", "<p>", "</p>", "&amp;", "&#9;", "x=\"a>b\"", "'>'",
  };
  // A fixed seed gives the same pages on each run. Plain remainders are used because the
  // generator's numbers are set by the standard, while the library distributions may differ
  // between platforms.
  std::mt19937 rng(20261214);
  for (int round = 0; round < 400; ++round) {
    std::string page;
    const int n = 1 + static_cast<int>(rng() % 60);
    for (int k = 0; k < n; ++k) page += tokens[rng() % tokens.size()];
    std::vector<std::size_t> cuts;
    // About one position in seven becomes a cut. They run upwards from 1 to the last byte, as Run
    // requires, and may be none at all.
    for (std::size_t at = 1; at < page.size(); ++at) {
      if (rng() % 7 == 0) cuts.push_back(at);
    }
    Split whole, chunked;
    if (round % 2 == 0) {
      // Every stream on: their patterns cut pieces but must not change the
      // page (tag names may differ: a name ends at the first pattern).
      for (Split* s : {&whole, &chunked}) {
        // Fresh flags replace those from the constructor, which had the streams closed. Odd rounds
        // keep the constructor's setting, so both ways are tried 200 times.
        s->flags = HtmlSplitFlags();
        s->opts.Sep = " ";
        s->delims = {{"0"}, {"1", " "}, {"1", " "}};
      }
    }
    whole.Run(page);
    // The uncut page is checked first, so a later failure in the same round points to the chunk
    // borders. ASSERT ends the test at the first bad round.
    ASSERT_EQ(whole.Joined(), page) << "round " << round;
    chunked.Run(page, cuts);
    ASSERT_EQ(chunked.Joined(), page) << "round " << round;
    ASSERT_EQ(chunked.Tags(), whole.Tags()) << "round " << round;
    ASSERT_EQ(chunked.Names(), whole.Names()) << "round " << round;
  }
}

TEST(HtmlSplitTest, HugeAndUnterminatedValuesSurviveWhole) {
  // The value is 1048576 bytes long, which keeps every page well beyond the cut at 200000 used
  // below.
  const std::string value(1 << 20, 'v');
  const std::vector<std::string> pages = {
      "<a title=\"" + value + "\">t</a>",
      "<a title=\"" + value,
      "<a title=" + value + ">",
      "<!--" + value,
      "<script>" + value + "</scr",
  };
  for (const std::string& page : pages) {
    Split whole;
    whole.Run(page);
    EXPECT_EQ(whole.Joined(), page);
    Split chunked;
    // The first cut falls right behind the <, the second just before the opening quote of the
    // quoted pages, and the last leaves a single byte for the final chunk.
    chunked.Run(page, {1, 9, 4096, 65536, 200000, page.size() - 1});
    EXPECT_EQ(chunked.Joined(), page);
    EXPECT_EQ(chunked.Tags(), whole.Tags());
  }
}

}  // namespace
}  // namespace velto
