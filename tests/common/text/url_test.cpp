/*
 * Compares the URL and file-reference helpers with literal expected results. Splitting fills seven
 * strings that joining can turn back into a URL, percent decoding honours a list of codes to leave
 * encoded, and the file tests go from drive path to URL and back. The file tests build a
 * TempPrefix first, because a native file URL holds the real directory that stands for drive C.
 */
#include "common/text/url.h"

#include <gtest/gtest.h>

#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

TEST(HSplitURL, WorkedExamples) {
  struct Case {
    const char* url;
    const char *scheme, *host, *path, *params, *query, *combined, *fragment;
  } cases[] = {
      {"s://h:81/d/p.htm;k=1?a=2#t", "s", "h:81", "d/p.htm", "k=1", "a=2", "a=2?k=1", "t"},
      {"s://h/d/?a", "s", "h", "d/", "", "a", "a?", ""},
      {"x:y?z", "x", "", "y", "", "z", "z?", ""},
      {"d/p:q", "", "", "d/p:q", "", "", "", ""},
      {"//h/p", "", "h", "p", "", "", "", ""},
      // Host without a "/" after it ends at its ";" or "?".
      {"s://h?q=1", "s", "h", "", "", "q=1", "q=1?", ""},
      {"s://h;p?q", "s", "h", "", "p", "q", "q?p", ""},
      {"s://h", "s", "h", "", "", "", "", ""},
      // A ";" or "?" before the first "/" stays in the host.
      {"s://h;x/p", "s", "h;x", "p", "", "", "", ""},
      {"a\\b:c", "", "", "a\\b:c", "", "", "", ""},
      {":x", "", "", ":x", "", "", "", ""},
      {"", "", "", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    // Start from "?", which no row expects, so an output that H_SplitURL leaves unset fails even
    // where the expected text is empty.
    std::string scheme = "?", host = "?", path = "?", params = "?", query = "?", combined = "?",
                fragment = "?";
    H_SplitURL(c.url, scheme, host, path, params, query, combined, fragment);
    EXPECT_EQ(scheme, c.scheme) << c.url;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
    EXPECT_EQ(params, c.params) << c.url;
    EXPECT_EQ(query, c.query) << c.url;
    EXPECT_EQ(combined, c.combined) << c.url;
    EXPECT_EQ(fragment, c.fragment) << c.url;
  }
}

TEST(HSplitURL, JoinGivesTheUrlBackExceptEmptyDelimiters) {
  for (const char* url : {"http://h:81/d/p.htm;k=1?a=2#t", "http://h/", "ftp://u@h/a/b?c"}) {
    std::string combined;
    EXPECT_EQ(H_JoinURL(H_SplitURL(url, combined)), url);
  }
  std::string combined;
  // After the split an empty query or fragment looks like a missing one, so the join drops the
  // bare "?" and "#".
  EXPECT_EQ(H_JoinURL(H_SplitURL("http://h/p?#", combined)), "http://h/p");
  EXPECT_EQ(H_JoinURL("", "", "p", "", "", ""), ":///p");
}

TEST(HCutFragment, EverythingAfterTheFirstHash) {
  std::string frag;
  EXPECT_EQ(H_CutFragment("a#b#c", frag), "a");
  EXPECT_EQ(frag, "b#c");
  // frag still holds "b#c" from the call above, so the empty result shows that it is cleared when
  // there is no hash.
  EXPECT_EQ(H_CutFragment("abc", frag), "abc");
  EXPECT_EQ(frag, "");
}

// The keep list names hex codes and is matched without regard to case: "2f" in it holds back
// "%2F", while "%20" is decoded.
TEST(HUnEscPct, KeepListAndEdges) {
  struct Case {
    const char* in;
    const char* keep;
    const char* out;
  } cases[] = {
      {"a%20b%2Fc", "25|2f|3b|3f|3a|40|  |3d|26", "a b%2Fc"},
      {"a%20b%2Fc", "", "a b/c"},
      {"%2541", "", "%41"},        // a decoded "%" is not decoded again
      {"ab%4", "", "ab%4"},        // fewer than two characters after "%"
      {"x%", "", "x%"},
      {"%zz1", "", "%zz1"},        // would be NUL: stays encoded
      {"a%00b", "", "a%00b"},
      {"%  x", kH_KeepReserved.data(), "%  x"},
      {"%e9t%E9", "", "\xE9t\xE9"},
      {"%f|", "f|", "%f|"},        // the keep test is a substring test, also across "|"
  };
  for (const auto& c : cases) {
    // Needs a copy that can be changed: H_UnEscPct rewrites its argument as well as returning the
    // text.
    std::string s = c.in;
    EXPECT_EQ(H_UnEscPct(s, c.keep), c.out) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(HFileURL, NativeUrlsOutBothFormsIn) {
  testing::TempPrefix prefix;
  prefix.MakeDir("C:\\Velto Data\\pages");
  const std::string url = H_PathToFileURL("C:\\Velto Data\\pages\\x#1.htm");
  // The "#" of the file name becomes "%23"; left bare it would read as the start of a fragment,
  // which the way back cuts off.
  EXPECT_EQ(url, "file://" + prefix.drive_c() + "/Velto%20Data/pages/x%231.htm");
  EXPECT_EQ(H_FileURLToPath(url), "C:\\Velto Data\\pages\\x#1.htm");
  EXPECT_EQ(H_FileURLToPath(url + "#frag"), "C:\\Velto Data\\pages\\x#1.htm");
  EXPECT_EQ(H_FileURLToPath("file:///C:/Velto%20Data/pages/x.htm"), "C:\\Velto Data\\pages\\x.htm");
  // A path outside the prefix's drive C comes back on drive Z, and the scheme is matched in either
  // case.
  EXPECT_EQ(H_FileURLToPath("FILE:///tmp/a%20b"), "Z:\\tmp\\a b");
  EXPECT_EQ(H_FileURLToPath("file:///C:/bad%00name"), "C:\\bad%00name");
  // Texts that are no drive paths stay as they are.
  EXPECT_EQ(H_PathToFileURL("\\\\server\\share"), "\\\\server\\share");
  EXPECT_EQ(H_PathToFileURL("x"), "x");
  EXPECT_EQ(H_PathToFileURL("http://h/"), "http://h/");
}

TEST(HFileURL, SameFileRefAcrossFormsAndCase) {
  testing::TempPrefix prefix;
  const std::string url = H_PathToFileURL("C:\\Velto Data\\x.htm");
  EXPECT_TRUE(H_SameFileRef("C:\\VELTO DATA\\X.HTM", url));
  EXPECT_TRUE(H_SameFileRef("C:\\VELTO DATA\\X.HTM", "file:///c:/velto%20data/x.htm"));
  EXPECT_TRUE(H_SameFileRef("C:\\a\\b.", "c:\\a\\b"));
  EXPECT_FALSE(H_SameFileRef("a\\B", "a\\b"));  // no drive: case counts
  EXPECT_FALSE(H_SameFileRef("C:\\a\\b", "C:\\a\\c"));
  // The common form is decoded, in lower case, with forward slashes and no slash at the end.
  EXPECT_EQ(H_NormFileRef("file:///C:/A%20B/"), "c:/a b/");
}

}  // namespace
}  // namespace velto
