// Where a result may put its file: inside the cache folders, or exactly at
// the override file a saved page's or item's request names.
#include <gtest/gtest.h>

#include "channel/lcl_result_path.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

class LclResultPathTest : public LclTest {
 protected:
  void SetUp() override {
    LclTest::SetUp();
    prefix_.MakeDir(kSave + std::string("logo\\"));
    prefix_.MakeDir(kSave + std::string("page\\"));
    // Two saves in one folder: an image with its component folder "logo",
    // a link with "page".
    prefix_.WriteFile(kSave + std::string("~data\\logo.INI"),
                      "[Main]\r\nMaxNo=2\r\nUseCacheDir=C:\\Saved Items\\logo\\\r\n"
                      "[2]\r\nAbsURLs=http://h.test/logo.png\r\nOverrdPAFN=C:\\Saved Items\\logo.png|0|GrabIMG\r\n");
    prefix_.WriteFile(kSave + std::string("~data\\page.INI"),
                      "[Main]\r\nMaxNo=2\r\nUseCacheDir=C:\\Saved Items\\page\\\r\n"
                      "[2]\r\nAbsURLs=http://h.test/p\r\nOverrdPAFN=C:\\Saved Items\\page.qimg||\r\n");
  }
  static constexpr const char* kSave = "C:\\Saved Items\\";
};

TEST_F(LclResultPathTest, AcceptsTheCacheFoldersAndExactlyTheOverrideFileOfThatCacheFolder) {
  const std::string logo = "C:\\Saved Items\\logo\\";
  struct Case {
    std::string path;
    std::string cache;
    bool ok;
  };
  const Case cases[] = {
      {pages_ + "h.test\\a.htm", "gPAFN_DirPages", true},
      {logo + "h.test\\a.png.###", logo, true},
      {"C:\\Saved Items\\logo.png", logo, true},
      {"C:\\Saved Items\\logo.png.###", logo, true},
      // The same file spelt through its component folder.
      {"C:\\Saved Items\\logo\\..\\logo.png.###", logo, true},
      // Beside the override file, or the override file of another save.
      {"C:\\Saved Items\\other.png.###", logo, false},
      {"C:\\Saved Items\\logo.png.bak", logo, false},
      {"C:\\Saved Items\\logo.png.###.###", logo, false},
      {"C:\\Saved Items\\page.qimg.###", logo, false},
      {"C:\\Saved Items\\page.qimg.###", "C:\\Saved Items\\page\\", true},
      // The pages folder has no override files; another cache folder has
      // none of these.
      {"C:\\Saved Items\\logo.png.###", "gPAFN_DirPages", false},
      {"C:\\Saved Items\\logo.png.###", "", false},
      {"C:\\Saved Items\\logo.png.###", "C:\\Other\\logo\\", false},
      // Escapes out of the folders.
      {logo + "..\\..\\Velto Data\\param\\Hoardix.ini.###", logo, false},
      {pages_ + "..\\param\\Hoardix.ini.###", "gPAFN_DirPages", false},
      {logo + "..\\~data\\logo.INI", logo, false},
      {"", logo, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " for " + c.cache);
    EXPECT_EQ(LCL_InsideCacheOrOverride(c.path, c.cache), c.ok);
  }
}

TEST_F(LclResultPathTest, OnlyARequestOfThatComponentFolderNamesAnOverride) {
  // A request file that names the target but sends its components
  // elsewhere, and one without any UseCacheDir, vouch for nothing.
  prefix_.MakeDir("C:\\Saved Items\\x\\");
  prefix_.WriteFile(kSave + std::string("~data\\x.INI"),
                    "[Main]\r\nMaxNo=2\r\nUseCacheDir=C:\\Elsewhere\\\r\n"
                    "[2]\r\nOverrdPAFN=C:\\Saved Items\\x.png||\r\n");
  prefix_.WriteFile(kSave + std::string("~data\\y.INI"), "[Main]\r\nMaxNo=2\r\n[2]\r\nOverrdPAFN=C:\\Saved Items\\x.png||\r\n");
  EXPECT_FALSE(LCL_IsOverrideTarget(runtime::ResolvedPath("C:\\Saved Items\\x.png.###"), "C:\\Saved Items\\x\\"));
  // A link section beyond the request's MaxNo is not one of its links.
  prefix_.WriteFile(kSave + std::string("~data\\z.INI"),
                    "[Main]\r\nMaxNo=1\r\nUseCacheDir=C:\\Saved Items\\x\\\r\n[2]\r\nOverrdPAFN=C:\\Saved Items\\x.png||\r\n");
  EXPECT_FALSE(LCL_IsOverrideTarget(runtime::ResolvedPath("C:\\Saved Items\\x.png.###"), "C:\\Saved Items\\x\\"));
  prefix_.WriteFile(kSave + std::string("~data\\z.INI"),
                    "[Main]\r\nMaxNo=2\r\nUseCacheDir=C:\\Saved Items\\x\\\r\n[2]\r\nOverrdPAFN=C:\\Saved Items\\x.png||\r\n");
  EXPECT_TRUE(LCL_IsOverrideTarget(runtime::ResolvedPath("C:\\Saved Items\\x.png.###"), "C:\\Saved Items\\x\\"));
}

}  // namespace
}  // namespace velto::testing
