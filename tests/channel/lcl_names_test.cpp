#include <filesystem>
#include <map>

#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "common/files/fn.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

using LclNamesTest = LclTest;

TEST_F(LclNamesTest, LocalNamesFollowTheURL) {
  const std::string h = pages_ + "www.example.com\\";
  struct Case {
    std::string url, want;
  } cases[] = {
      {"http://www.example.com", h + "~.htm"},
      {"http://WWW.Example.COM/", h + "~.htm"},
      {"http://www.example.com/a/b.html", h + "a~9b.html"},
      {"http://www.example.com/x.asp?id=3", h + "x.asp~-id=3~5~.htm"},
      {"ftp://www.example.com/f.zip", h + "ftp~+f.zip"},
      // Any scheme but http starts the name, even when the path is empty.
      {"https://www.example.com/", h + "https~+"},
      {"https://www.example.com", h + "https~+"},
      {"https://www.example.com/#top", h + "https~+"},
      {"https://www.example.com/?q#top", h + "https~+~-q~5~.htm"},
      {"https://www.example.com/a/b.html", h + "https~+a~9b.html"},
      {"//www.example.com/", h + "~+"},
      {"http://www.example.com/dir/", h + "dir~9"},
      {"http://www.example.com/a~5", h + "a~15"},
      {"http://www.example.com/a%2Fb", h + "a~a2Fb"},
      {"http://www.example.com/%41.htm", h + "A.htm"},
      {"http://www.example.com/A.htm#frag", h + "A.htm"},
      {"http://www.example.com/x;p=1?q", h + "x~-q~5p=1"},
      {"http://www.example.com/a&b*c", h + "a~bb~4c"},
      {"http://www.example.com/a|b", h + "a~0b"},
      {"noscheme.htm", pages_ + "~_none\\~+noscheme.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(Local(c.url), c.want) << c.url;
}

// A browser opening a local copy takes its type from the extension alone: a
// versioned style sheet, script or image keeps the extension of its kind
// after its query; every other name stays as it was.
TEST_F(LclNamesTest, QueriedStyleSheetsScriptsAndImagesEndInTheirKindsExtension) {
  const std::string h = pages_ + "h\\";
  struct Case {
    std::string url, want;
  } cases[] = {
      {"http://h/_static/pydoctheme.css?2022.1", h + "_static~9pydoctheme.css~-2022.1~5~.css"},
      {"http://h/wp/style.css?ver=6.4", h + "wp~9style.css~-ver=6.4~5~.css"},
      {"http://h/app.js?v=3", h + "app.js~-v=3~5~.js"},
      {"http://h/m.mjs?v=3#x", h + "m.mjs~-v=3~5~.mjs"},
      {"http://h/LOGO.PNG?s=64", h + "LOGO.PNG~-s=64~5~.PNG"},
      {"http://h/py.svg?v", h + "py.svg~-v~5~.svg"},
      {"http://h/x.css;v=1?q", h + "x.css~-q~5v=1~.css"},
      {"http://h/x.css;v=1", h + "x.css~-~5v=1~.css"},
      // Pages and every URL without a query keep their names.
      {"http://h/x.asp?id=3", h + "x.asp~-id=3~5~.htm"},
      {"http://h/page.html?a=1.css", h + "page.html~-a=1.css~5~.htm"},
      {"http://h/x.php?f=a.css", h + "x.php~-f=a.css~5~.htm"},
      {"http://h/dir.css/x?y", h + "dir.css~9x~-y~5~.htm"},
      {"http://h/a?x", h + "a~-x~5~.htm"},
      {"http://h/py.svg", h + "py.svg"},
      {"http://h/s.css", h + "s.css"},
      {"http://h/s.css?", h + "s.css"},
  };
  for (const auto& c : cases) EXPECT_EQ(Local(c.url), c.want) << c.url;
  // An exception name takes the kind's extension from the path, not from
  // the query.
  EXPECT_EQ(Local("http://h/" + std::string(201, 's') + ".css?ver=6.4"), h + "~!11.css");
  const std::string name = std::string(201, 'i') + ".gif";
  EXPECT_EQ(Local("http://h/" + name), h + "~!12.gif");
}

TEST_F(LclNamesTest, NormalisedURLKeepsReservedEscapesAndEncodesBlanksAndControls) {
  EXPECT_EQ(Norm("http://h/a%2Fb%41"), "http://h/a%2FbA");
  EXPECT_EQ(Norm("http://h/a b#f"), "http://h/a%20b");
  EXPECT_EQ(Norm("http://h/a%0D%0AHost:%20x"), "http://h/a%0D%0AHost:%20x");
  EXPECT_EQ(Norm("http://h/a\r\nb"), "http://h/a%0D%0Ab");
  std::string u = "%00%1f%20%7F%7e%3A";
  LCL_UnescapeURL(u);
  EXPECT_EQ(u, "%00%1f%20%7F~%3A");
}

TEST_F(LclNamesTest, FileURLsInsideThePagesFolderMapToThemselves) {
  prefix_.WriteFile(pages_ + "x.htm", "x");
  const std::string native = "file://" + prefix_.drive_c() + "/Velto%20Data/pages/x.htm";
  EXPECT_EQ(Local(native), pages_ + "x.htm");
  EXPECT_EQ(Local("file:///C:/Velto Data/pages/x.htm"), pages_ + "x.htm");
  EXPECT_EQ(Local("C:\\Velto Data\\pages\\x.htm"), pages_ + "x.htm");
  // A query is no part of the file's name; an escaped wildcard names no file
  // (and throws nowhere).
  EXPECT_EQ(Local("file:///C:/Velto Data/pages/x.htm?v=2#top"), pages_ + "x.htm");
  std::string path;
  EXPECT_FALSE(LCL_FileURLToPath("file:///C:/Velto Data/pages/x%3F.htm", path));
  EXPECT_FALSE(LCL_IsInsideFolder(pages_ + "x?.htm", pages_));
  EXPECT_TRUE(Local("file:///C:/Velto Data/pages/x%3F.htm").starts_with(pages_ + "~_file\\"));
  // Dot segments and links are applied before the test.
  EXPECT_FALSE(LCL_FileURLToPath("file:///C:/Velto Data/pages/../../x.htm", path));
  std::filesystem::create_symlink("/tmp", prefix_.NativeExact(pages_ + "lnk"));
  EXPECT_FALSE(LCL_FileURLToPath("file:///C:/Velto Data/pages/lnk/x.htm", path));
  EXPECT_TRUE(Local("file:///C:/Velto Data/pages/../../x.htm").starts_with(pages_ + "~_file\\"));
  EXPECT_TRUE(Local("file:///C:/elsewhere/x.htm").starts_with(pages_ + "~_file\\"));
}

TEST_F(LclNamesTest, PageKeyLeavesThePagesTokenOut) {
  EXPECT_EQ(LCL_PageKey("gPAFN_DirPages", "http://h/"), "|http://h/");
  EXPECT_EQ(LCL_PageKey("C:\\c\\", "http://h/"), "C:\\c\\|http://h/");
  EXPECT_NE(LCL_PageKey("C:\\c\\", "http://h/a|b"), "C:\\c\\|http://h/a|b");
}

TEST_F(LclNamesTest, LongNamesGetOneExceptionNameForGood) {
  const std::string url = "http://h/" + std::string(201, 'n') + ".gif";
  const std::string first = Local(url);
  EXPECT_EQ(first, pages_ + "h\\~!11.gif");
  EXPECT_EQ(Local(url), first);
  EXPECT_EQ(Local("http://h/" + std::string(201, 'm') + ".verylongext"), pages_ + "h\\~!12.htm");
  // A name that ends in "." is refused too.
  EXPECT_EQ(Local("http://h/x."), pages_ + "h\\~!13.htm");
}

// Names never open a device and never show other than they are.
TEST_F(LclNamesTest, DeviceNamesAndInvisibleCharactersAreEscaped) {
  const std::string h = pages_ + "h\\";
  struct Case {
    std::string url, want;
  } cases[] = {
      {"http://h/CON", h + "~rCON"},
      {"http://h/aux", h + "~raux"},
      {"http://h/COM1.txt", h + "~rCOM1.txt"},
      {"http://h/lpt9.tar.gz", h + "~rlpt9.tar.gz"},
      {"http://h/nul.", h + "~!11.htm"},  // a name ending in "." is an exception anyway
      {"http://h/Con%20.htm", h + "Con~a20.htm"},
      {"http://h/CONSOLE.htm", h + "CONSOLE.htm"},
      {"http://h/com10", h + "com10"},
      {"http://h/dir/con", h + "dir~9con"},
      {"http://prn/x.htm", pages_ + "~rprn\\x.htm"},
      {"http://aux.example/x.htm", pages_ + "~raux.example\\x.htm"},
      {"http://h/a%E2%80%AEfig.exe", h + "a~aE2~a80~aAEfig.exe"},
      {"http://h/a\xE2\x80\xAE" "fig.exe", h + "a~aE2~a80~aAEfig.exe"},
      {"http://h/x%E2%80%8By%E2%81%A6z%C2%AD", h + "x~aE2~a80~a8By~aE2~a81~aA6z~aC2~aAD"},
      {"http://h/caf%C3%A9.htm", h + "caf\xC3\xA9.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(Local(c.url), c.want) << c.url;
  EXPECT_EQ(Norm("http://h/a%E2%80%AEb"), "http://h/a%E2%80%AEb");
  // A name a caller proposes is not used for a device either.
  std::string proposed = pages_ + "Aux.htm";
  LCL_ExceptionNameFor("http://h/aux.htm", proposed, "gPAFN_DirPages", kFalse);
  EXPECT_EQ(proposed, pages_ + "~!11.htm");
  // An exception name keeps no such character in its extension.
  EXPECT_EQ(Local("http://h/" + std::string(201, 'n') + ".\xE2\x80\xAEgi"), h + "~!12.gi");
}

// A name is judged by itself: a folder not made yet is no reason for an
// exception name, and none is recorded.
TEST_F(LclNamesTest, MissingHostFolderGivesNoExceptionName) {
  const std::string other = "C:\\Velto Data\\other\\";
  prefix_.MakeDir(other);
  struct Case {
    const char* what;
    std::string cache;
    VbBool host_folder_for_exceptions;
    std::string want, list;
  } cases[] = {
      {"pages folder", "gPAFN_DirPages", kFalse, pages_ + "h\\a.gif", pages_ + "h\\~!xcplst.ini"},
      {"other cache folder", other, kFalse, other + "h\\a.gif", other + "~!xcplst.ini"},
      {"other cache folder, host lists", other, kTrue, other + "h\\a.gif", other + "h\\~!xcplst.ini"},
  };
  for (const Case& c : cases) {
    std::string scheme, norm, fragment;
    VbBool is_file = kFalse;
    for (int twice = 0; twice < 2; ++twice) {
      EXPECT_EQ(LCL_LocalFileForURL("http://h/a.gif", scheme, is_file, norm, fragment, c.cache, kTrue,
                                    c.host_folder_for_exceptions),
                c.want)
          << c.what;
    }
    EXPECT_FALSE(Exists(c.list)) << c.what;
  }
  // A name proposed for a page saved into a folder not made yet.
  std::string name = pages_ + "saved\\s.css";
  LCL_ExceptionNameFor("http://h/s.css", name, "gPAFN_DirPages", kFalse);
  EXPECT_EQ(name, pages_ + "saved\\s.css");
  EXPECT_FALSE(Exists(pages_ + "saved\\~!xcplst.ini"));
}

TEST_F(LclNamesTest, CaseOnlyDifferencesGetTheirOwnFiles) {
  const std::string a = Local("http://h/Page.htm");
  prefix_.WriteFile(a, "one");
  const std::string b = Local("http://h/page.htm");
  EXPECT_NE(a, b);
  EXPECT_EQ(Local("http://h/Page.htm"), a);
}

TEST_F(LclNamesTest, OtherCacheFoldersKeepExceptionsInTheFolderItself) {
  const std::string cache = "C:\\Velto Data\\other\\";
  prefix_.MakeDir(cache);
  EXPECT_EQ(Local("http://h/a.htm", cache), cache + "h\\a.htm");
  EXPECT_EQ(Local("http://h/" + std::string(210, 'z'), cache), cache + "~!11.htm");
}

// Links in a row that change the cache folder, the host or the scheme get
// the folder of their own cache folder, host and scheme, whatever the link
// before them had.
TEST_F(LclNamesTest, EachLinkGetsTheHostFolderOfItsOwnCacheFolderHostAndScheme) {
  const std::string other = "C:\\Velto Data\\other\\";
  prefix_.MakeDir(other);
  struct Case {
    std::string url, cache, want;
  } cases[] = {
      {"http://h/a.htm", "gPAFN_DirPages", pages_ + "h\\a.htm"},
      {"http://h/a.htm", other, other + "h\\a.htm"},
      {"http://h/a.htm", "gPAFN_DirPages", pages_ + "h\\a.htm"},
      {"http://g/a.htm", "gPAFN_DirPages", pages_ + "g\\a.htm"},
      {"http://h/a.htm", "gPAFN_DirPages", pages_ + "h\\a.htm"},
      {"http:a.htm", "gPAFN_DirPages", pages_ + "~_none\\a.htm"},
      {"file:a.htm", "gPAFN_DirPages", pages_ + "~_file\\a.htm"},
      {"http:a.htm", "gPAFN_DirPages", pages_ + "~_none\\a.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(Local(c.url, c.cache), c.want) << c.url << " in " << c.cache;
}

// Hostile and awkward URLs: every path stays inside the cache folder, and no
// two URLs with different normalised addresses share a file.
TEST_F(LclNamesTest, AdversarialURLsStayInsideAndNeverShareAFile) {
  const std::string long_host(300, 'a');
  const std::string urls[] = {
      "http://../x",
      "http://./x",
      "http://%2e%2e/x",
      "http://%2E%2E/%2e%2e",
      "http://.../x",
      "http://%0d%0a/x",
      "http://a%0d%0ab/x",
      "http://'/x",
      "http://a b/x",
      "http://h/../../../etc/passwd",
      "http://h/..",
      "http://h/.",
      "http://h/%2e%2e",
      "http://h/..%2f..%2fx",
      "http://h/..\\..\\x",
      "http://h\\..\\..\\/x",
      "http://h/'onload='x",
      "http://h/a b",
      "http://h/a%00b",
      "http://" + long_host + "/x",
      "http://" + long_host + "b/x",
      "http://h/" + std::string(300, 'p'),
      "http://h/" + std::string(300, 'p') + "q",
      "http://h/a",
      "http://h/a/b",
      "http://h/a/",
      "http://h/a?x=1",
      "http://h/a?x=2",
      "http://h/a?x=1&y=2",
      "http://h/a;p",
      "http://h/a.css?x",
      "http://h/a.CSS?x",
      "http://h/a.css?x~.css",
      "http://h/a.css?x~5~.css",
      "http://h/a.css;x",
      "http://h/a.css?x~.htm",
      "http://h/a.htm?x",
      "http://h/A",
      "http://h/a~9b",
      "http://h/a~",
      "http://h:8080/a",
      "https://h/a",
      "ftp://h/a",
      "file:///C:/Velto Data/pages/../../Windows/win.ini",
      "file:///etc/passwd",
      "C:\\Velto Data\\param\\Hoardix.ini",
      "javascript:alert(1)",
      "mailto:x@y",
  };
  std::map<std::string, std::string> owner;  // path -> normalised URL
  for (const auto& url : urls) {
    std::string scheme, norm, fragment;
    VbBool is_file = kFalse;
    const std::string path =
        LCL_LocalFileForURL(url, scheme, is_file, norm, fragment, "gPAFN_DirPages", kFalse, kFalse);
    EXPECT_TRUE(LCL_IsInsideFolder(path, pages_)) << url << " -> " << path;
    EXPECT_FALSE(path.ends_with("badurl.htmlx")) << url;
    for (unsigned char c : path) EXPECT_GE(c, 0x20) << url;
    for (unsigned char c : norm) EXPECT_GT(c, 0x20) << url;
    auto [it, added] = owner.try_emplace(runtime::LCase(path), norm);
    EXPECT_TRUE(added || it->second == norm) << url << " shares " << path << " with " << it->second;
    // Fetched: the file exists, so later URLs see it on disk.
    prefix_.WriteFile(path, url);
  }
}

TEST_F(LclNamesTest, DatedRequestPageLiesInTheMonthFolder) {
  INI_PutV("Main", "DirPages", "pages", param_ + "Hoardix.ini", kIniWriteDefault);
  LCL_DatedReqPath(true);
  EXPECT_EQ(LCL_State().gPAFN_DirPages, pages_);
  EXPECT_TRUE(LCL_State().DatedReqPath.starts_with(pages_ + "~data"));
  EXPECT_TRUE(LCL_State().DatedReqPath.ends_with(".htm"));
  EXPECT_TRUE(Exists(FN_Dir(LCL_State().DatedReqPath, "\\")));
}

TEST_F(LclNamesTest, MaxLenHTMLFallsBackForMissingOrNonPositiveSettings) {
  LCL_LoadMaxLenHTML();
  EXPECT_EQ(LCL_MaxLenHTML(), kLclDefaultMaxLenHTML);
  INI_PutV("Main", "Max Len HTML", "-5", param_ + "Hoardix.ini", kIniWriteDefault);
  LCL_LoadMaxLenHTML();
  EXPECT_EQ(LCL_MaxLenHTML(), kLclDefaultMaxLenHTML);
  INI_PutV("Main", "Max Len HTML", "5000", param_ + "Hoardix.ini", kIniWriteDefault);
  LCL_LoadMaxLenHTML();
  EXPECT_EQ(LCL_MaxLenHTML(), 5000);
}

}  // namespace
}  // namespace velto::testing
