// Runs scripts/install into a temporary prefix and checks the layout the
// programs and the integration tests rely on.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

namespace fs = std::filesystem;

int RunInstall(const std::string& args) {
  std::string cmd = std::string("bash '") + VELTO_SOURCE_DIR + "/scripts/install' " + args + " >/dev/null";
  return std::system(cmd.c_str());
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

TEST(Install, LaysOutProgramWindowsAndDataFolders) {
  testing::TempPrefix prefix;
  std::string build = prefix.root() + "/build";
  fs::create_directories(build + "/app");
  fs::create_directories(build + "/toolbar/main");
  prefix.WriteFile("C:\\..\\build\\app\\velto", "#!/bin/sh\n");
  prefix.WriteFile("C:\\..\\build\\toolbar\\main\\velto-ietoolbar", "#!/bin/sh\n");

  ASSERT_EQ(RunInstall(Quote(prefix.root()) + " " + Quote(build)), 0);

  EXPECT_EQ(prefix.ReadFile("C:\\Program Files\\Velto\\Dir.ini"), "[Main]\r\nMain Data Dir=C:\\Velto Data\r\n");
  const std::string locations = prefix.ReadFile("C:\\Program Files\\Velto\\Hoardorl.ini");
  for (const char* line : {"[fetchpage]\r\n", "RDXexe=C:\\Program Files\\Velto\\velto-pagegrabber.exe\r\n",
                           "[localise]\r\n", "RDXexe=C:\\Program Files\\Velto\\velto-backgroundlocalise.exe\r\n",
                           "[IEtoolbar]\r\n", "RDXexe=C:\\Program Files\\Velto\\velto.exe\r\n", "[chkkey]\r\n",
                           "RDXini=C:\\Velto Data\\chkky.ini\r\n", "RDXini=C:\\Velto Data\\param\\DC_ReqURL.ini\r\n"})
    EXPECT_NE(locations.find(line), std::string::npos) << line;
  EXPECT_EQ(prefix.ReadFile("C:\\Windows\\Hoardorl.ini"), locations);
  EXPECT_NE(prefix.ReadFile("C:\\Windows\\win.ini").find("[windows]"), std::string::npos);
  EXPECT_EQ(prefix.ReadFile("C:\\Velto Data\\param\\Hoardix.ini").rfind("[Main]\r\n", 0), 0u);
  EXPECT_EQ(prefix.ReadFile("C:\\Velto Data\\param\\install\\Hoardix.ini"),
            prefix.ReadFile("C:\\Velto Data\\param\\Hoardix.ini"));

  // Built deliverables are linked; missing ones are simply absent.
  EXPECT_EQ(fs::read_symlink(prefix.NativeExact("C:\\Program Files\\Velto\\velto")), build + "/app/velto");
  EXPECT_EQ(fs::read_symlink(prefix.NativeExact("C:\\Program Files\\Velto\\velto-ietoolbar")),
            build + "/toolbar/main/velto-ietoolbar");
  // The toolbar's browser extension comes from the source tree.
  EXPECT_TRUE(fs::is_directory(prefix.NativeExact("C:\\Program Files\\Velto\\extension")));
  EXPECT_FALSE(prefix.Exists("C:\\Program Files\\Velto\\velto-pagegrabber"));
}

TEST(Install, RunningAgainKeepsUserFilesAndRestoresMissingOnes) {
  testing::TempPrefix prefix;
  ASSERT_EQ(RunInstall("--no-programs " + Quote(prefix.root())), 0);
  prefix.WriteFile("C:\\Velto Data\\param\\Hoardix.ini", "[Main]\r\nmine=1\r\n");
  prefix.WriteFile("C:\\Program Files\\Velto\\Dir.ini", "[Main]\r\nMain Data Dir=C:\\Elsewhere\r\n");
  prefix.WriteFile("C:\\Windows\\Hoardorl.ini", "[fetchpage]\r\nRDXexe=C:\\moved.exe\r\n");
  fs::remove(prefix.NativeExact("C:\\Windows\\win.ini"));

  ASSERT_EQ(RunInstall(Quote(prefix.root())), 0);
  EXPECT_EQ(prefix.ReadFile("C:\\Velto Data\\param\\Hoardix.ini"), "[Main]\r\nmine=1\r\n");
  EXPECT_EQ(prefix.ReadFile("C:\\Program Files\\Velto\\Dir.ini"), "[Main]\r\nMain Data Dir=C:\\Elsewhere\r\n");
  EXPECT_EQ(prefix.ReadFile("C:\\Windows\\Hoardorl.ini"), "[fetchpage]\r\nRDXexe=C:\\moved.exe\r\n");
  EXPECT_TRUE(prefix.Exists("C:\\Windows\\win.ini"));
}

TEST(Install, DefaultPrefixComesFromTheEnvironment) {
  testing::TempPrefix prefix;
  std::string cmd = "VELTO_PREFIX=" + Quote(prefix.root() + "/p") + " bash '" + VELTO_SOURCE_DIR +
                    "/scripts/install' --no-programs >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(fs::exists(prefix.root() + "/p/drive_c/Velto Data/param/Hoardix.ini"));
  EXPECT_NE(RunInstall(Quote(prefix.root()) + " " + Quote(prefix.root() + "/no-build")), 0);
}

}  // namespace
}  // namespace velto
