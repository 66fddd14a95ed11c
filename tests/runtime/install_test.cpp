// Runs scripts/install into a temporary prefix and checks the layout the
// programs and the integration tests rely on.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs the script; a desktop entry it lays out goes below `share` (never into
// the user's own folders).
int RunInstall(const std::string& args, const std::string& share) {
  std::string cmd = "XDG_DATA_HOME=" + Quote(share) + " bash '" + VELTO_SOURCE_DIR + "/scripts/install' " + args +
                    " >/dev/null";
  return std::system(cmd.c_str());
}

std::string ReadAll(const std::string& native) {
  std::ifstream in(native, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Install, LaysOutProgramWindowsAndDataFolders) {
  testing::TempPrefix prefix;
  std::string build = prefix.root() + "/build";
  fs::create_directories(build + "/app");
  fs::create_directories(build + "/toolbar/main");
  prefix.WriteFile("C:\\..\\build\\app\\velto", "#!/bin/sh\n");
  prefix.WriteFile("C:\\..\\build\\toolbar\\main\\velto-ietoolbar", "#!/bin/sh\n");

  ASSERT_EQ(RunInstall(Quote(prefix.root()) + " " + Quote(build), prefix.root() + "/share"), 0);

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

// A linked velto gets a desktop entry and an icon in the user's applications
// folder; the entry is valid and starts velto on this prefix (a prefix with a
// blank in its path included).
TEST(Install, LaysOutADesktopEntryThatStartsVeltoOnThePrefix) {
  testing::TempPrefix tmp;
  const std::string prefix = tmp.root() + "/my prefix";
  const std::string build = tmp.root() + "/build";
  const std::string share = tmp.root() + "/share";
  fs::create_directories(build + "/app");
  {
    std::ofstream(build + "/app/velto") << "#!/bin/sh\nprintf '%s' \"$VELTO_PREFIX\" > '" << build << "/ran'\n";
  }
  fs::permissions(build + "/app/velto", fs::perms::owner_all);
  ASSERT_EQ(RunInstall(Quote(prefix) + " " + Quote(build), share), 0);

  const std::string entry = share + "/applications/velto.desktop";
  const std::string text = ReadAll(entry);
  for (const std::string& line : {std::string("[Desktop Entry]\n"), std::string("Type=Application\n"),
                                  std::string("Name=Velto\n"), std::string("Icon=velto\n"),
                                  "Exec=env \"VELTO_PREFIX=" + prefix + "\" \"" + prefix +
                                     "/drive_c/Program Files/Velto/velto\"\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  EXPECT_TRUE(fs::exists(share + "/icons/hicolor/scalable/apps/velto.svg"));
  // The desktop's own checker finds nothing to object to.
  const std::string validate = "desktop-file-validate " + Quote(entry) + " > " + Quote(tmp.root() + "/valid") + " 2>&1";
  EXPECT_EQ(std::system(validate.c_str()), 0) << ReadAll(tmp.root() + "/valid");
  EXPECT_EQ(ReadAll(tmp.root() + "/valid"), "");
  // The Exec line (no escapes in it here, so a shell reads it alike) starts
  // velto with the prefix.
  const std::string exec = text.substr(text.find("Exec=") + 5, text.find('\n', text.find("Exec=")) - text.find("Exec=") - 5);
  ASSERT_EQ(std::system(("sh -c " + Quote(exec)).c_str()), 0);
  EXPECT_EQ(ReadAll(build + "/ran"), prefix);

  // --no-desktop lays out none.
  ASSERT_EQ(RunInstall("--no-desktop " + Quote(prefix) + " " + Quote(build), tmp.root() + "/share2"), 0);
  EXPECT_FALSE(fs::exists(tmp.root() + "/share2"));
}

TEST(Install, RunningAgainKeepsUserFilesAndRestoresMissingOnes) {
  testing::TempPrefix prefix;
  ASSERT_EQ(RunInstall("--no-programs " + Quote(prefix.root()), prefix.root() + "/share"), 0);
  prefix.WriteFile("C:\\Velto Data\\param\\Hoardix.ini", "[Main]\r\nmine=1\r\n");
  prefix.WriteFile("C:\\Program Files\\Velto\\Dir.ini", "[Main]\r\nMain Data Dir=C:\\Elsewhere\r\n");
  prefix.WriteFile("C:\\Windows\\Hoardorl.ini", "[fetchpage]\r\nRDXexe=C:\\moved.exe\r\n");
  fs::remove(prefix.NativeExact("C:\\Windows\\win.ini"));

  // A whole run, programs included, from a build folder of its own: without
  // one the script would look for (or make) a build of the source tree.
  const std::string build = prefix.root() + "/build";
  fs::create_directories(build);
  ASSERT_EQ(RunInstall(Quote(prefix.root()) + " " + Quote(build), prefix.root() + "/share"), 0);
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
  EXPECT_NE(RunInstall(Quote(prefix.root()) + " " + Quote(prefix.root() + "/no-build"), prefix.root() + "/share"), 0);
}

}  // namespace
}  // namespace velto
