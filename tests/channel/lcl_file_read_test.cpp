#include "channel/lcl_file_read.h"

#include <filesystem>
#include <memory>

#include "channel/lcl_page_fs.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

class LclFileReadTest : public LclTest {
 protected:
  const std::string dir_ = "C:\\Velto Data\\pages\\h\\";
};

// The one read answers exactly where the checked opener would have read the
// same bytes, in or out of a page scope; everywhere else it leaves the file
// to the opener (which reports the reason), a name the opener refuses
// included even when the file is there.
TEST_F(LclFileReadTest, ReadsOnlyWhereTheCheckedOpenerWould) {
  prefix_.MakeDir(dir_ + "folder");
  prefix_.WriteFile(dir_ + "small.css", "body { color: red }");
  prefix_.WriteFile(dir_ + "Mixed.PNG", "png bytes");
  prefix_.WriteFile(dir_ + "empty", "");
  struct Case {
    std::string name;
    std::size_t limit;
    bool read;
    std::string bytes;
    bool cut;
  } cases[] = {
      {"small.css", 0, true, "body { color: red }", false},
      {"small.css", 4, true, "body", true},
      {"small.css", 19, true, "body { color: red }", true},  // as long as the limit counts as cut
      {"small.css", 20, true, "body { color: red }", false},
      {"mixed.png", 0, true, "png bytes", false},  // another spelling of the name
      {"missing.gif", 0, false, "", false},
      {"empty", 0, false, "", false},
      {"folder", 0, false, "", false},
      {"\\small.css", 0, false, "", false},  // a doubled "\\": the name check refuses it
  };
  for (const bool scoped : {false, true}) {
    const std::unique_ptr<LclPageFs> scope = scoped ? std::make_unique<LclPageFs>() : nullptr;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (scoped ? " in a scope" : ""));
      std::string bytes = "stale";
      bool cut = true;
      EXPECT_EQ(LCL_ReadChecked(dir_ + c.name, c.limit, bytes, cut), c.read);
      EXPECT_EQ(bytes, c.bytes);
      EXPECT_EQ(cut, c.cut);
    }
  }
}

// A page scope whose listing was taken before files changed never answers
// from it with bytes a file no longer holds: a file removed since is left
// to the opener, one rewritten or made since is read as it now is (or left
// to the opener).
TEST_F(LclFileReadTest, AScopeNeverGivesBytesAFileNoLongerHolds) {
  prefix_.WriteFile(dir_ + "gone.css", "old");
  prefix_.WriteFile(dir_ + "changed.css", "old");
  const LclPageFs scope;
  std::string bytes;
  bool cut = false;
  ASSERT_TRUE(LCL_ReadChecked(dir_ + "gone.css", 0, bytes, cut));
  ASSERT_TRUE(LCL_ReadChecked(dir_ + "changed.css", 0, bytes, cut));
  std::filesystem::remove(prefix_.NativeExact(dir_ + "gone.css"));
  prefix_.WriteFile(dir_ + "changed.css", "new and longer");
  prefix_.WriteFile(dir_ + "new.css", "made meanwhile");
  EXPECT_FALSE(LCL_ReadChecked(dir_ + "gone.css", 0, bytes, cut));
  for (const char* name : {"changed.css", "new.css"}) {
    SCOPED_TRACE(name);
    if (LCL_ReadChecked(dir_ + name, 0, bytes, cut)) EXPECT_EQ(bytes, Raw(dir_ + name));
  }
}

}  // namespace
}  // namespace velto::testing
