// Page information of saved page files: the block's values and show flags,
// and a shown page that is one of Velto's localised copies (inside the cache
// folders only).
#include "pages/pg_saved.h"

#include <gtest/gtest.h>

#include "pages/pg_check.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

// Tests build two kinds of file here: a capture, whose block is handed to the functions under
// test, and a localised copy, which a capture's address may lead to.
class PgSavedTest : public LclTest {
 protected:
  void SetUp() override {
    LclTest::SetUp();
    // The page state is reached through a free function and outlives the fixture object, so it is
    // cleared to keep one test's leftovers out of the next.
    PG_State().reset();
  }
  // A capture as the key-request server writes it.
  std::string Capture(const std::string& lines) {
    // The counter goes up before use, giving cap1.htm, cap2.htm and so on, so a later capture in
    // the same test never overwrites an earlier one.
    const std::string path = param_ + "cap" + std::to_string(++n_) + ".htm";
    // `lines` must come without a final line break, since the one before the closing marker is
    // added here.
    prefix_.WriteFile(path, "<!--ORL\r\n" + lines + "\r\nORL-->\r\n<html><body>shown</body></html>");
    return path;
  }
  // A localised copy at `path` recording `url` and `title`.
  void Copy(const std::string& path, const std::string& url, const std::string& title) {
    prefix_.WriteFile(path, "<html>\r\n<!--ORL\r\nIs.Localised=True\r\nSelFromFramDoc.location.href=" + url +
                                "\r\ndocument.title=" + title + "\r\nORL-->\r\n<p>copy</p>");
  }
  int n_ = 0;
};

TEST_F(PgSavedTest, ReadPageInfoTakesTheBlock) {
  prefix_.MakeDir("C:\\Velto Data\\Sets\\One");
  PG_AddCacheFolder("C:\\Velto Data\\Sets\\One\\");
  struct Case {
    const char* name;
    std::string lines;
    const char* sel;
    const char* cache;
    bool logged;
  } cases[] = {
      {"no selection frame", "locationurl=http://h.test/a.htm\r\ndocument.title=A\r\nEN=True\r\nEM=True\r\nHvFrames=True",
       "http://h.test/a.htm", "", false},
      {"selection frame and a registered cache folder",
       "locationurl=http://h.test/a.htm\r\nSelFromFramDoc.location.href=http://h.test/f.htm\r\nEN=True\r\nEM=True"
       "\r\nHvFrames=True\r\nCacheDir=C:\\Velto Data\\Sets\\One\\",
       "http://h.test/f.htm", "C:\\Velto Data\\Sets\\One\\", false},
      {"a cache folder outside", "locationurl=http://h.test/a.htm\r\nEN=True\r\nEM=True\r\nHvFrames=True\r\nCacheDir=C:\\Windows\\",
       "http://h.test/a.htm", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors_.clear();
    ShowFlags opts;
    // EFK is set beforehand while `want` leaves it at its default, so a read that kept the
    // caller's old flags would fail the comparison.
    opts.EFK = kTrue;
    std::string title, page, sel, cache;
    // Both start opposite to the expected result, so an output left untouched is caught: the
    // blocks have no Is.Localised line and do have HvFrames=True.
    VbBool localised = kTrue, frames = kFalse;
    GRAB_ReadPageInfo(Capture(c.lines), opts, title, page, sel, localised, cache, frames);
    EXPECT_EQ(page, "http://h.test/a.htm");
    EXPECT_EQ(sel, c.sel);
    EXPECT_EQ(cache, c.cache);
    EXPECT_EQ(localised, kFalse);
    EXPECT_EQ(frames, kTrue);
    // EN, EP, EM, then fetch scripts as EP, fetch images as EM, fetch other.
    ShowFlags want;
    // The blocks set EN and EM but not EP, so EP and script fetching stay at their defaults, image
    // fetching follows EM, and FetchOther is on without a line of its own.
    want.EN = want.EM = want.FetchImages = want.FetchOther = kTrue;
    EXPECT_EQ(opts, want);
    EXPECT_EQ(!errors_.empty(), c.logged);
  }
}

TEST_F(PgSavedTest, ResolvePageFollowsLocalisedCopiesInsideTheCacheOnly) {
  const std::string in_pages = pages_ + "h.test\\p.htm";
  const std::string saved_dir = "C:\\Saved\\";
  Copy(in_pages, "http://h.test/p.htm", "Cached title");
  Copy(saved_dir + "Page.htm", "http://h.test/s.htm", "Saved title");
  // This file has the same kind of block as the accepted copies; only its folder differs, so a
  // refusal must come from the path.
  Copy("C:\\Outside\\p.htm", "http://evil.test/", "Evil title");
  prefix_.WriteFile(pages_ + "h.test\\plain.htm", "<html><p>not localised</p></html>");
  // The registered folder is C:\Saved\Page\, yet the page lies beside it as C:\Saved\Page.htm; the
  // third case expects that page to be accepted too.
  PG_AddCacheFolder(saved_dir + "Page\\");
  struct Case {
    const char* name;
    std::string sel;  // the selection-frame URL the capture records
    bool copy;
    std::string url;    // the page URL resolved
    std::string title;  // the title resolved
    std::string local;  // the local path resolved
  } cases[] = {
      {"copy in the pages folder by file URL", "file:///C:/Velto%20Data/pages/h.test/p.htm", true,
       "http://h.test/p.htm", "Cached title", in_pages},
      {"copy in the pages folder by drive path", in_pages, true, "http://h.test/p.htm", "Cached title", in_pages},
      {"saved page of a registered folder", "file:///C:/Saved/Page.htm", true, "http://h.test/s.htm",
       "Saved title", saved_dir + "Page.htm"},
      {"a copy outside the cache folders", "file:///C:/Outside/p.htm", false, "file:///C:/Outside/p.htm",
       "Shown", ""},
      {"a plain local page", "file:///C:/Velto%20Data/pages/h.test/plain.htm", false,
       "file:///C:/Velto%20Data/pages/h.test/plain.htm", "Shown", pages_ + "h.test\\plain.htm"},
      {"a web page", "http://h.test/w.htm", false, "http://h.test/w.htm", "Shown", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors_.clear();
    // No selection frame line is written, so the page and selection addresses are both expected to
    // end up as `c.url`.
    const std::string cap = Capture("locationurl=" + c.sel + "\r\ndocument.title=Shown");
    std::string title, page, sel, local;
    VbBool copy = kFalse, frames = kFalse;
    GRAB_ResolvePage(cap, title, page, sel, copy, local, frames);
    EXPECT_EQ(copy != kFalse, c.copy);
    EXPECT_EQ(page, c.url);
    EXPECT_EQ(sel, c.url);
    EXPECT_EQ(title, c.title);
    // A local path does not imply a copy: plain.htm gets its path with `copy` false, while the
    // outside file and the web page get none.
    EXPECT_EQ(local, c.local);
  }
  // The refused copy was logged.
  errors_.clear();
  std::string title, page, sel, local;
  VbBool copy = kFalse, frames = kFalse;
  GRAB_ResolvePage(Capture("locationurl=file:///C:/Outside/p.htm"), title, page, sel, copy, local, frames);
  // This must stop the test on failure, because the next line reads the first entry. The message
  // is expected to name the drive path, although the capture gave a file URL.
  ASSERT_EQ(errors_.size(), 1U);
  EXPECT_NE(errors_[0].find("C:\\Outside\\p.htm"), std::string::npos) << errors_[0];
}

}  // namespace
}  // namespace velto::testing
