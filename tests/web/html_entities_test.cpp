/*
 * Checks the escaping of control bytes, the decoding of numeric and named references, and the
 * reading of four HTTP header fields. Escaping and decoding are tested as a pair: what the escaper
 * writes must decode to the same bytes. The decoder gives Windows-1252 bytes unless it is asked
 * for UTF-8, and it leaves a numeric reference that it cannot express as it was written. A host
 * message hook stands in for the message box, so a test can count the reports.
 */
#include "web/html_entities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/host_hooks.h"
#include "web/http_fields.h"

namespace velto {
namespace {

TEST(HtmlEntitiesTest, EscapesNonPrintableBytesAsTerminatedReferences) {
  EXPECT_EQ(HTML_EscNonPrintable("a\tb\r\nc", false), "a&#9;b&#13;&#10;c");
  // With the second argument true, CR and LF pass through while the tab is still escaped.
  EXPECT_EQ(HTML_EscNonPrintable("a\tb\r\nc", true), "a&#9;b\r\nc");
  // The length 6 is given because the text begins with a NUL, at which a plain literal would end.
  // Bytes from A0 upwards are kept; 7F to 9F become references.
  EXPECT_EQ(HTML_EscNonPrintable(std::string("\0\x7F\x80\x9F\xA0\xFF", 6), false),
            "&#0;&#127;&#128;&#159;\xA0\xFF");
}

// Every stored text comes back, also a character followed by a digit (the
// old unterminated form read "tab then 5" as character 95).
TEST(HtmlEntitiesTest, DecodingAnEscapedTextGivesItBack) {
  // The NUL text is written as two literals so that the 0 after it is not read as part of the
  // octal escape; its length is 5. The last text grows to 160000 bytes when escaped, four for each
  // byte.
  const std::vector<std::string> texts = {
      "line\r\n1. item", "\t5", "tab at end\t", std::string("nul\0" "0", 5), "\x85\x92\x9F",
      "\xC3\xA1 \xA1 x", std::string(40000, '\x01')};
  for (const std::string& t : texts) {
    EXPECT_EQ(HTML_DecodeEntities(HTML_EscNonPrintable(t, false), false), t);
  }
}

TEST(HtmlEntitiesTest, NumericReferenceTable) {
  struct Case {
    std::string in;
    std::string cp1252;
    std::string utf8;
  };
  // Numbers 8217 and 146 both give the byte 0x92, and both give the same character in UTF-8.
  // Number 300 has no place in 1252, so it stays there, while UTF-8 writes it as C4 AC. In the
  // last row 38 gives an &, and the #65; behind it stays plain text.
  const std::vector<Case> cases = {
      {"A&#66;C", "ABC", "ABC"},
      {"A&#66C", "ABC", "ABC"},                           // older form, no digit after
      {"&#13&#10", "\r\n", "\r\n"},                       // older form written back to back
      {"&#0095", "&#0095", "&#0095"},                     // four digits without ";": kept
      {"&#9;5", "\t5", "\t5"},
      {"&#x41;&#X42;", "AB", "AB"},
      {"&#x41", "&#x41", "&#x41"},                        // hexadecimal needs ";"
      {"&#8217;", "\x92", "\xE2\x80\x99"},                // 1252 holds it at 146
      {"&#146;", "\x92", "\xE2\x80\x99"},
      {"&#233;", "\xE9", "\xC3\xA9"},
      {"a&#8217;b&#12354;c", "a\x92" "b&#12354;c", "a\xE2\x80\x99" "b\xE3\x81\x82" "c"},
      {"&#300x", "&#300x", "\xC4\xAC" "x"},               // out of 1252: kept as written
      {"&#xD800;", "&#xD800;", "&#xD800;"},
      {"&#99999999999;", "&#99999999999;", "&#99999999999;"},
      {"&#;&#abc;&#", "&#;&#abc;&#", "&#;&#abc;&#"},
      {"&#38;#65;", "&#65;", "&#65;"},                    // decoded text is not read again
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HTML_DecodeEntities(c.in, false), c.cp1252) << c.in;
    EXPECT_EQ(HTML_DecodeEntities(c.in, false, HtmlTarget::kUtf8), c.utf8) << c.in;
  }
}

TEST(HtmlEntitiesTest, NamedReferenceTable) {
  struct Case {
    std::string in;
    std::string out;
  };
  // An unknown name comes back between question marks, and whatever stands between & and ; counts
  // as the name, even " b". Some names are taken in any case, such as NBSP and Quot, but eth and
  // ETH are two different letters, so Eth matches neither.
  const std::vector<Case> cases = {
      {"&amp;lt;", "&lt;"},
      {"&;", "&"},
      {"&NBSP;x", " x"},
      {"&Quot;&LT;&gt;", "\"<>"},
      {"&copy;&reg;&pound;", "\xA9\xAE\xA3"},
      {"&frac14;&frac12;&frac34;", "\xBC\xBD\xBE"},
      {"&acute;", "\xB4"},
      {"&eth;&ETH;&Eth;", "\xF0\xD0???Eth???"},
      {"&eacute;&Ntilde;&AUML;", "\xE9\xD1???AUML???"},
      {"a & b; c", "a ??? b??? c"},
      {"a & b", "a & b"},                  // no ";" after it: left alone
      {"&verylongname;", "&verylongname;"},  // ";" more than 10 after the "&"
      {"&a&amp;", "&a&"},
      {"\xA1 \xC3\xA1 &amp;", "\xA1 \xC3\xA1 &"},  // the page's own byte 161 stays
      {"x & y &#66 z", "x & y B z"},  // numeric ones after an "&" without ";"
  };
  for (const Case& c : cases) EXPECT_EQ(HTML_DecodeEntities(c.in, false), c.out) << c.in;
  EXPECT_EQ(HTML_DecodeEntities("&copy;&eacute;", false, HtmlTarget::kUtf8), "\xC2\xA9\xC3\xA9");
}

TEST(HtmlEntitiesTest, KeptReferenceIsReportedOnlyWhenAsked) {
  std::vector<std::string> shown;
  HostHookSet hooks = SilentHostHooks();
  // The hook appends to shown through a reference. The scoped object below is declared after both
  // shown and hooks, so it is destroyed before them.
  hooks.MB_Msg = [&](const std::string& msg, const std::string&, const std::string&,
                     const std::string&, std::string&, std::string&, std::string&, std::string&,
                     std::string&, std::string&) {
    shown.push_back(msg);
    return 1;
  };
  ScopedHostHooks scoped(hooks);
  EXPECT_EQ(HTML_DecodeEntities("&#300x", false), "&#300x");
  EXPECT_TRUE(shown.empty());
  // The valid &#65; adds no report, so one message is expected, and it quotes the digits 300
  // without the x behind them.
  EXPECT_EQ(HTML_DecodeEntities("&#300x &#65;", true), "&#300x A");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "&# followed by >>300<< found. This is invalid. Should be follwed by numeric value 0-255");
}

// Field names match in any case, the later of two Location lines wins, and the status line and the
// line without a colon are passed over.
TEST(HttpFieldsTest, TakesTheFourFieldsTrimmed) {
  std::string type, te, location, ce;
  HTTP_HdrFields(
      "HTTP/1.1 302 Found\r\nContent-Type:  text/html\r\nTRANSFER-ENCODING: chunked \r\n"
      "Location: http://a/1\r\nlocation:\thttp://a/2\r\nContent-Encoding: gzip\r\nX: y\r\n"
      "no colon\r\n\r\n",
      type, te, location, ce);
  EXPECT_EQ(type, "text/html");
  EXPECT_EQ(te, "chunked");
  EXPECT_EQ(location, "http://a/2");
  EXPECT_EQ(ce, "gzip");
  // The same four strings are used again: fields missing from this header must be emptied, or
  // chunked and the old address would remain. The header also lacks a line end, yet its value is
  // read.
  HTTP_HdrFields("Content-Type: a", type, te, location, ce);
  EXPECT_EQ(type, "a");
  EXPECT_EQ(te, "");
  EXPECT_EQ(location, "");
}

}  // namespace
}  // namespace velto
