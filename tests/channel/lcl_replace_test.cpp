// Replacing a cache file whole: a process that ends after any step leaves
// the old file or the new one under the name, and doing the replace again
// (what a restart does) leaves the new one and no staging file.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "channel/lcl_block.h"
#include "channel/lcl_replace.h"
#include "runtime/paths.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

class LclReplaceTest : public LclTest {
 protected:
  void TearDown() override {
    LCL_SetReplaceStop(0);
    LclTest::TearDown();
  }
  // The names in the pages folder, sorted.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(prefix_.NativeExact(pages_))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(LclReplaceTest, StopAfterAnyStepLeavesOldOrNewAndRedoingLeavesTheNew) {
  const std::string page = pages_ + "p.htm", download = pages_ + "p.htm.###";
  // Text written over a file, text where the caller found none (a file
  // that appeared meanwhile included), and a second name of the download.
  enum Mode { kText, kTextNoneSeen, kLink };
  for (const Mode mode : {kText, kTextNoneSeen, kLink}) {
    for (const bool had_old : {false, true}) {
      for (std::int32_t stop = 1; stop <= 3; ++stop) {
        SCOPED_TRACE("mode " + std::to_string(mode) + (had_old ? ", old page" : ", no page") +
                     ", stopped after step " + std::to_string(stop));
        std::filesystem::remove(prefix_.NativeExact(page));
        if (had_old) prefix_.WriteFile(page, "old page");
        prefix_.WriteFile(download, "new page");
        const std::string native = runtime::ToNative(page), from = runtime::ToNative(download);
        auto replace = [&](int& err) {
          if (mode == kLink) return LCL_ReplaceWithLink(from, native, err);
          return LCL_ReplaceWithText(native, "new page", err, mode == kText);
        };
        int err = 0;
        LCL_SetReplaceStop(stop);
        EXPECT_FALSE(replace(err));
        EXPECT_EQ(err, ECANCELED);
        // An ended process changes nothing more.
        const std::string left = Exists(page) ? Raw(page) : std::string("(none)");
        EXPECT_FALSE(replace(err));
        EXPECT_EQ(Exists(page) ? Raw(page) : std::string("(none)"), left);
        // A link made under the missing file's own name is one step.
        if (stop == 1 && (had_old || mode != kLink)) {
          EXPECT_EQ(left, had_old ? "old page" : "(none)");
        } else {
          EXPECT_EQ(left, "new page");
        }
        // The restart does it again.
        LCL_SetReplaceStop(0);
        ASSERT_TRUE(replace(err)) << std::strerror(err);
        EXPECT_EQ(Raw(page), "new page");
        EXPECT_EQ(Raw(download), "new page");
        EXPECT_EQ(Names(), (std::vector<std::string>{"p.htm", "p.htm.###"}));
      }
    }
  }
}

TEST_F(LclReplaceTest, PageWrittenOverALinkedDownloadLeavesTheDownloadAsItCame) {
  const std::string page = pages_ + "q.htm", download = pages_ + "q.htm.###";
  prefix_.WriteFile(page, "older copy");
  prefix_.WriteFile(download, "<html>as fetched</html>");
  int err = 0;
  ASSERT_TRUE(LCL_ReplaceWithLink(runtime::ToNative(download), runtime::ToNative(page), err)) << std::strerror(err);
  EXPECT_EQ(Raw(page), "<html>as fetched</html>");
  LclOutput out(page);
  LCL_PutText(out, "<HTML>localised");
  std::string reason;
  ASSERT_TRUE(out.Commit(reason)) << reason;
  EXPECT_EQ(Raw(page), "<HTML>localised");
  EXPECT_EQ(Raw(download), "<html>as fetched</html>");
  EXPECT_EQ(Names(), (std::vector<std::string>{"q.htm", "q.htm.###"}));
  // A download that is gone fails the link with its reason.
  std::filesystem::remove(prefix_.NativeExact(download));
  EXPECT_FALSE(LCL_ReplaceWithLink(runtime::ToNative(download), runtime::ToNative(page), err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(Raw(page), "<HTML>localised");
}

}  // namespace
}  // namespace velto::testing
