// A path settled once: its stored text kept as given, the file it names
// found once, and the folder test made on what the disk says.
#include "runtime/resolved_path.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_prefix.h"

namespace velto::runtime {
namespace {

class ResolvedPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_.WriteFile("C:\\Velto Data\\pages\\h.test\\a.htm", "a");
    prefix_.WriteFile("C:\\Velto Data\\param\\Hoardix.ini", "[Main]\r\n");
    prefix_.MakeDir("C:\\Velto Data\\pages2");
    prefix_.MakeDir("C:\\Outside");
    // A folder of the pages folder that is a link out of it, and a link in.
    std::filesystem::create_directory_symlink(C("/Outside"), C("/Velto Data/pages/h.test/out"));
    std::filesystem::create_directory_symlink(C("/Velto Data/pages/h.test"), C("/Outside/in"));
  }
  std::string C(const std::string& rest) const { return prefix_.drive_c() + rest; }
  testing::TempPrefix prefix_;
};

TEST_F(ResolvedPathTest, KeepsTheTextAndMapsItOnceToTheFileItNames) {
  struct Case {
    const char* windows;
    std::string native;  // "" for unmapped
  } cases[] = {
      {"C:\\Velto Data\\pages\\h.test\\a.htm", C("/Velto Data/pages/h.test/a.htm")},
      // Other spellings take the disk's; a missing rest stays as written.
      {"c:\\VELTO DATA\\Pages\\H.TEST\\A.HTM", C("/Velto Data/pages/h.test/a.htm")},
      {"C:\\velto data\\pages\\New Host\\x.htm.###", C("/Velto Data/pages/New Host/x.htm.###")},
      {"C:\\Velto Data\\pages\\h.test\\..\\..\\param\\Hoardix.ini", C("/Velto Data/param/Hoardix.ini")},
      {"C:\\Velto Data\\pages\\h.test\\out\\x.htm", C("/Outside/x.htm")},
      {"C:\\Velto Data\\pages\\", C("/Velto Data/pages/")},
      {"Z:\\tmp", "/tmp"},
      // Nothing the mapping refuses raises: a drive not mapped, a wildcard,
      // a device form, the empty text.
      {"D:\\pages\\a.htm", ""},
      {"C:\\Velto Data\\pages\\*.htm", ""},
      {"\\\\server\\share\\a.htm", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    const ResolvedPath p(c.windows);
    EXPECT_EQ(p.Drive(), c.windows);
    EXPECT_EQ(p.Native(), c.native);
    EXPECT_EQ(p.Mapped(), !c.native.empty());
  }
}

TEST_F(ResolvedPathTest, InsideAFolderOnlyWhereTheDiskPutsIt) {
  const ResolvedPath pages("C:\\Velto Data\\pages\\");
  const ResolvedPath pages_no_slash("C:\\Velto Data\\pages");
  struct Case {
    const char* windows;
    bool inside;
  } cases[] = {
      {"C:\\Velto Data\\pages\\h.test\\a.htm", true},
      {"C:\\VELTO DATA\\PAGES\\h.test\\new.htm", true},
      {"C:\\Velto Data\\pages\\h.test\\..\\x.htm", true},
      // Reached through a link from outside: the file is inside.
      {"C:\\Outside\\in\\a.htm", true},
      // Out through "..", through a link, beside it, the folder itself.
      {"C:\\Velto Data\\pages\\h.test\\..\\..\\param\\Hoardix.ini", false},
      {"C:\\Velto Data\\pages\\h.test\\out\\x.htm", false},
      {"C:\\Velto Data\\pages2\\x.htm", false},
      {"C:\\Velto Data\\pages\\", false},
      {"C:\\Velto Data\\pages", false},
      {"D:\\Velto Data\\pages\\x.htm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    EXPECT_EQ(ResolvedPath(c.windows).IsInside(pages), c.inside);
    EXPECT_EQ(ResolvedPath(c.windows).IsInside(pages_no_slash), c.inside);
  }
  // Nothing lies inside a folder that cannot be mapped.
  EXPECT_FALSE(ResolvedPath("D:\\x\\a.htm").IsInside(ResolvedPath("D:\\x\\")));
  EXPECT_FALSE(ResolvedPath("C:\\x\\a.htm").IsInside(ResolvedPath()));
}

TEST_F(ResolvedPathTest, SaysWhatThePathNamedWhenItWasMade) {
  const ResolvedPath before("C:\\Velto Data\\pages\\h.test\\moved\\x.htm");
  std::filesystem::create_directory_symlink(C("/Outside"), C("/Velto Data/pages/h.test/moved"));
  EXPECT_EQ(before.Native(), C("/Velto Data/pages/h.test/moved/x.htm"));
  EXPECT_EQ(ResolvedPath(before.Drive()).Native(), C("/Outside/x.htm"));
}

}  // namespace
}  // namespace velto::runtime
