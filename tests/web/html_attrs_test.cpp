/*
 * Checks how a tag's text is split into attribute names and values, how quotes are stripped, and
 * how one attribute is looked up. The splitting tests go through Read, which turns the splitter's
 * parallel lists into pairs, so that one comparison covers names, values and their order. Expected
 * names are in capitals whatever the tag holds, while values keep their case. An attribute without
 * a value gives an empty text or the marker passed as empty, depending on where it stands in the
 * tag.
 */
#include "web/html_attrs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>


namespace velto {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Attrs {
  Pairs pairs;   // name and (joined) value, from index 1
  Pairs firsts;  // name and first value
  bool self_closing = false;
};

// The loop starts at 1, so element 0 of the lists gives no pair, and a tag such as <p> leaves both
// vectors empty.
Attrs Read(const std::string& tag, bool strip = true, std::string_view empty = kAttrEmpty) {
  L_ListS names, values, firsts;
  Attrs a;
  HTML_SplitTagAttrs(tag, names, values, kAttrSep, empty, strip, a.self_closing, &firsts);
  for (std::int32_t i = 1; i <= names.Ubound(); ++i) {
    a.pairs.emplace_back(names(i), L_GetS(values, i, "?"));
    a.firsts.emplace_back(names(i), L_GetS(firsts, i, "?"));
  }
  return a;
}

// The third href, A.HTM, equals a.htm when case is ignored, so the joined value has two parts. In
// the unclosed title the final > is read as a blank, which is why the expected text ends with one.
TEST(HtmlAttrsTest, AttributeTable) {
  struct Case {
    const char* what;
    std::string tag;
    Pairs pairs;
    bool self_closing;
  };
  const std::vector<Case> cases = {
      {"quoting forms", "<a href=\"x y.htm\" title='it is' alt=plain>",
       {{"HREF", "x y.htm"}, {"TITLE", "it is"}, {"ALT", "plain"}}, false},
      {"upper and lower case names", "<A Href=X.htm tItLe=T>",
       {{"HREF", "X.htm"}, {"TITLE", "T"}}, false},
      {"entities stay as written", "<a href=\"?a=1&amp;b=2\" title=&eacute;>",
       {{"HREF", "?a=1&amp;b=2"}, {"TITLE", "&eacute;"}}, false},
      {"self-closing after a blank", "<br />", {}, true},
      {"slash after a value belongs to it", "<img src=a/>", {{"SRC", "a/"}}, false},
      {"value-less before others reads empty", "<option selected value=v>",
       {{"SELECTED", ""}, {"VALUE", "v"}}, false},
      {"value-less last reads as the marker", "<option value=v selected>",
       {{"VALUE", "v"}, {"SELECTED", "**Empty**"}}, false},
      {"empty quoted value", "<a title=\"\">", {{"TITLE", "**Empty**"}}, false},
      {"duplicates join, equal ones once", "<a href=a.htm HREF=b.htm href=A.HTM>",
       {{"HREF", "a.htm|b.htm"}}, false},
      {"unclosed quote takes the rest", "<a title=\"one two>",
       {{"TITLE", "one two "}}, false},
      {"= inside an unquoted value", "<a href=x.cgi?a=1&b=2>", {{"HREF", "x.cgi?a=1&b=2"}}, false},
      {"line breaks and tabs read as blanks", "<a\r\nhref=x\tid=y\n>",
       {{"HREF", "x"}, {"ID", "y"}}, false},
      {"srcset and data-src are ordinary attributes", "<img data-src=a.png srcset=\"b.png 2x\">",
       {{"DATA-SRC", "a.png"}, {"SRCSET", "b.png 2x"}}, false},
      {"UTF-8 value bytes pass through", "<a title=\"\xC3\xA1\xC3\xA9\">",
       {{"TITLE", "\xC3\xA1\xC3\xA9"}}, false},
      {"no attributes", "<p>", {}, false},
  };
  for (const Case& c : cases) {
    const Attrs a = Read(c.tag);
    EXPECT_EQ(a.pairs, c.pairs) << c.what;
    EXPECT_EQ(a.self_closing, c.self_closing) << c.what;
  }
}

TEST(HtmlAttrsTest, RepeatedAttributeGivesItsFirstValueForUrls) {
  const Attrs a = Read("<a href=\"first.htm\" href=\"second.htm\">");
  EXPECT_EQ(a.pairs, (Pairs{{"HREF", "first.htm|second.htm"}}));
  EXPECT_EQ(a.firsts, (Pairs{{"HREF", "first.htm"}}));
  EXPECT_EQ(HTML_TagAttrValue("<a href=\"first.htm\" href=\"second.htm\">", "HREF"), "first.htm");
  // The joined form is for showing; the first value stays whole even when
  // it holds the separator.
  const Attrs bar = Read("<a href=\"a|b\" href=c>");
  EXPECT_EQ(bar.pairs, (Pairs{{"HREF", "a|b|c"}}));
  EXPECT_EQ(bar.firsts, (Pairs{{"HREF", "a|b"}}));
}

// With strip off the quotes count as part of the value: title="" gives two quote characters and is
// not empty, so the marker, here one blank, goes to id alone.
TEST(HtmlAttrsTest, QuotesKeptWhenNotStripped) {
  const Attrs a = Read("<a href=\"x\" title='y' alt=\"open>", false, " ");
  EXPECT_EQ(a.pairs, (Pairs{{"HREF", "\"x\""}, {"TITLE", "'y'"}, {"ALT", "\"open "}}));
  const Attrs empty = Read("<a title=\"\" id>", false, " ");
  EXPECT_EQ(empty.pairs, (Pairs{{"TITLE", "\"\""}, {"ID", " "}}));
}

TEST(HtmlAttrsTest, TagAttrValueFindsExactUpperCaseNames) {
  const std::string tag = "<base href='http://h/d/' target=_top>";
  EXPECT_EQ(HTML_TagAttrValue(tag, "HREF"), "http://h/d/");
  // The name is compared as given with the capital form, so href finds nothing although the tag
  // has it; a missing name gives the same empty text.
  EXPECT_EQ(HTML_TagAttrValue(tag, "href"), "");
  EXPECT_EQ(HTML_TagAttrValue(tag, "NAME"), "");
}

TEST(HtmlAttrsTest, StripQuotesTable) {
  // A leading quote decides the outcome: texts without one stay whole, trailing blanks included.
  // After one, trailing blanks and a closing quote of either kind go too, so "x' gives x and a
  // lone quote gives an empty text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"x\"", "x"}, {"'x'", "x"}, {"\"x'", "x"}, {"\"x\"  ", "x"}, {"\"x", "x"},
      {"x\"", "x\""}, {"x  ", "x  "}, {"\"", ""}, {"", ""}};
  for (const auto& [in, out] : cases) {
    // HTML_StripQuotes changes its argument in place, so each row works on a copy.
    std::string t = in;
    HTML_StripQuotes(t);
    EXPECT_EQ(t, out) << in;
  }
}

}  // namespace
}  // namespace velto
