#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/files/pafn.h"
#include "runtime/filesys.h"
#include "runtime/folder_scope.h"
#include "runtime/paths.h"
#include "tests/common/files/file_layer_support.h"

namespace velto::testing {
namespace {

// HOME set for one test.
class ScopedHome {
 public:
  explicit ScopedHome(const char* home) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    setenv("HOME", home, 1);
  }
  ~ScopedHome() { setenv("HOME", old_.c_str(), 1); }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  std::string old_ = "/root";
};

class PafnTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    prefix_.MakeDir("C:\\Temp");
    prefix_.WriteFile("C:\\Temp\\file.txt", "x");
  }
};

const char* const kDriveFormat =
    "Dir name must be of format x:\\name where x is drive letter.\r\rAction aborted.";

TEST_F(PafnTest, FileNameChecks) {
  struct Case {
    const char* path;
    VbBool valid;
    VbBool exists;
    const char* reason;  // the start of the reason
  } cases[] = {
      {"a.txt", kFalse, kFalse, kDriveFormat},
      {"C:\\Temp\\file.txt", kTrue, kTrue, ""},
      {"c:\\TEMP\\FILE.TXT", kTrue, kTrue, ""},
      {"C:\\Temp\\new.txt", kTrue, kFalse, ""},
      {"C:\\Temp\\ab*c.txt", kFalse, kFalse, "Invalid File name. Includes character(s) * which"},
      {"C:\\Temp\\a*b.txt", kFalse, kFalse, "Invalid File name. Includes character(s) *"},
      {"C:\\Temp\\a:b", kFalse, kFalse, "Invalid File name. Includes character(s) :"},
      {"C:\\Temp\\a\tb.txt", kFalse, kFalse, "Invalid File name. Includes character(s) (code 9) which"},
      {"C:\\Temp\\a.tx?", kFalse, kFalse, "Invalid File type.  Includes character(s) ? which"},
      {"C:\\Temp\\\\x", kFalse, kFalse, " \"\\\\\" with directory name not allowed."},
      {"C:\\Temp\\", kFalse, kFalse, "Must include file name after dir spec.\r\rAction aborted."},
      {"C:\\Temp\\..", kFalse, kFalse, "Invalid File name. \".\" and \"..\""},
      {"C:\\Temp\\..\\x.txt", kFalse, kFalse, "Invalid directory name. \".\" and \"..\""},
      {"C:\\Missing\\x.txt", kFalse, kFalse, "Directory does not exist."},
      {"C:\\Temp", kFalse, kFalse, "That file name currently exists as a directory."},
      {"C:\\Temp\\file.txt\\x.txt", kFalse, kFalse, "Invalid directory name. Name is used as a file"},
  };
  for (const auto& c : cases) {
    std::string msg = "old";
    VbBool exists = 7;
    EXPECT_EQ(PAFN_CheckFileName(c.path, kFalse, msg, exists, kFalse), c.valid) << c.path;
    EXPECT_EQ(exists, c.exists) << c.path;
    EXPECT_EQ(msg.rfind(c.reason, 0), 0u) << c.path << " gave: " << msg;
  }
  EXPECT_TRUE(shown_.empty());
}

TEST_F(PafnTest, UnmappedDriveIsAnInvalidDriveLetter) {
  std::string msg;
  VbBool exists = kFalse;
  EXPECT_EQ(PAFN_CheckFileName("D:\\x.txt", kFalse, msg, exists, kFalse), kFalse);
  EXPECT_EQ(msg, "Invalid drive letter.\r\rAction aborted.");
}

// The checks of one look of a folder scope (a page's local file settled)
// ask about the same names again; each change this program makes meanwhile
// is seen by the next check.
TEST_F(PafnTest, ChecksWithinOneLookSeeThisProgramsOwnChanges) {
  runtime::FolderScope scope;
  const runtime::FolderScope::OneLook look;
  const std::string file = "C:\\Temp\\sub\\a.htm";
  auto check = [&](VbBool& exists_OUT) {
    std::string msg;
    const VbBool valid = PAFN_CheckFileName(file, kFalse, msg, exists_OUT, kFalse);
    return valid ? std::string("valid") : msg;
  };
  VbBool exists = kTrue;
  EXPECT_EQ(check(exists), std::string(kPafnNoDirectory));
  EXPECT_EQ(check(exists), std::string(kPafnNoDirectory));
  runtime::MkDir("C:\\Temp\\sub");
  EXPECT_EQ(check(exists), "valid");
  EXPECT_EQ(exists, kFalse);
  runtime::FileCopy("C:\\Temp\\file.txt", file);
  EXPECT_EQ(check(exists), "valid");
  EXPECT_EQ(exists, kTrue);
  runtime::Kill(file);
  EXPECT_EQ(check(exists), "valid");
  EXPECT_EQ(exists, kFalse);
  std::string folder = "C:\\Temp\\sub", msg;
  EXPECT_EQ(PAFN_CheckDirName(folder, kFalse, msg, exists, kFalse), kTrue);
  EXPECT_EQ(exists, kTrue);
}

// A folder check makes the folder's drive current, also when the same
// folder was found sound a moment ago and another drive was made current
// since.
TEST_F(PafnTest, ARepeatedFolderCheckMakesItsDriveCurrentAgain) {
  std::string msg;
  VbBool exists = kFalse;
  for (int i = 0; i < 2; ++i) {
    runtime::ChDrive("Z");
    std::string folder = "C:\\Temp";
    EXPECT_EQ(PAFN_CheckDirName(folder, kFalse, msg, exists, kFalse), kTrue);
    EXPECT_EQ(runtime::CurrentDrive(), 'C') << "check " << i;
  }
}

TEST_F(PafnTest, FolderChecksAndShownMessages) {
  std::string folder = "C:\\Missing", msg;
  VbBool exists = kTrue;
  EXPECT_EQ(PAFN_CheckDirName(folder, kFalse, msg, exists, kFalse), kTrue);
  EXPECT_EQ(folder, "C:\\Missing\\");
  EXPECT_EQ(exists, kFalse);
  EXPECT_EQ(PAFN_DirExists("C:\\Missing", kTrue, msg), kFalse);
  EXPECT_EQ(msg, "Dir does not exist.");
  ASSERT_EQ(shown_.size(), 1u);
  // The message names the folder as the user sees it.
  EXPECT_EQ(shown_[0].msg, "Error In Directory name: " + prefix_.drive_c() + "/Missing/\r\rDir does not exist.");
  EXPECT_EQ(shown_[0].options, "16|");

  std::string as_dir = "C:\\Temp\\file.txt";
  EXPECT_EQ(PAFN_CheckDirName(as_dir, kFalse, msg, exists, kFalse), kFalse);
  EXPECT_EQ(msg, "Invalid directory name. Name is used as a file name.");
  as_dir = "C:\\Temp\\file.txt";
  EXPECT_EQ(PAFN_CheckDirName(as_dir, kFalse, msg, exists, kTrue), kTrue);

  EXPECT_EQ(PAFN_FileExists("C:\\Temp\\nope.txt", kTrue, msg), kFalse);
  EXPECT_EQ(shown_.back().msg, "Error In File Name: " + prefix_.drive_c() + "/Temp/nope.txt\r\rFile does not exist.");
  EXPECT_EQ(PAFN_FileThere("C:\\Temp\\file.txt", 1, msg), kTrue);
  EXPECT_EQ(PAFN_FileThere("C:\\Temp\\nope.txt", 1, msg), kFalse);  // shows only for -1
  EXPECT_EQ(shown_.size(), 2u);
}

// A path typed as a Linux user types it enters in the drive form the system
// stores; a stored drive path is shown as the Linux path it stands for.
TEST_F(PafnTest, TypedPathsEnterInDriveFormAndStoredPathsShowAsLinuxPaths) {
  ScopedHome home("/home/ann");
  const std::string c = prefix_.drive_c();
  struct Typed {
    std::string typed, stored;
  } typed[] = {
      {"~", "Z:\\home\\ann"},
      {"~/x", "Z:\\home\\ann\\x"},
      {"~/x/", "Z:\\home\\ann\\x\\"},
      {"/x/y", "Z:\\x\\y"},
      {"/", "Z:\\"},
      {c + "/Velto Data/pages", "C:\\Velto Data\\pages"},
      {"  /x/y ", "Z:\\x\\y"},
      // Drive forms, relative names, "~user" and the empty text stay as typed.
      {"C:\\Velto Data\\", "C:\\Velto Data\\"},
      {"pages", "pages"},
      {"~bob/x", "~bob/x"},
      {"", ""},
  };
  for (const auto& t : typed) EXPECT_EQ(PAFN_FromTyped(t.typed), t.stored) << t.typed;

  struct Shown {
    std::string stored, shown;
  } shown[] = {
      {"C:\\Program Files\\Velto\\", c + "/Program Files/Velto/"},
      {"C:\\Velto Data", c + "/Velto Data"},
      {"c:\\", c + "/"},
      {"Z:\\proc\\~data\\badurl.INI", "/proc/~data/badurl.INI"},
      {"Z:\\", "/"},
      // A drive that is not mapped, a relative name and a URL are shown as stored.
      {"D:\\data\\x.txt", "D:\\data\\x.txt"},
      {"param\\x.ini", "param\\x.ini"},
      {"http://a.com/x", "http://a.com/x"},
      {"", ""},
  };
  for (const auto& t : shown) EXPECT_EQ(PAFN_Shown(t.stored), t.shown) << t.stored;
  // Every path typed comes back shown as typed.
  EXPECT_EQ(PAFN_Shown(PAFN_FromTyped("~/a b/c")), "/home/ann/a b/c");

  // Inside a text each drive path is shown, up to the end of its line or a
  // character no path holds; the rest of the text is untouched.
  EXPECT_EQ(PAFN_ShownText("Copy File:  C:\\a\\b.txt\rTo:            Z:\\tmp\\b.txt"),
            "Copy File:  " + c + "/a/b.txt\rTo:            /tmp/b.txt");
  EXPECT_EQ(PAFN_ShownText("from C:\\a\\x.ini to Z:\\b\\y.ini"), "from " + c + "/a/x.ini to /b/y.ini");
  EXPECT_EQ(PAFN_ShownText("file >>Z:\\v\\err.log<< and \"C:\\q\\\" D:\\k\\l"),
            "file >>/v/err.log<< and \"" + c + "/q/\" D:\\k\\l");
  EXPECT_EQ(PAFN_ShownText(" \"\\\\\" with directory name not allowed. AB:\\x"),
            " \"\\\\\" with directory name not allowed. AB:\\x");
}

// A folder that files cannot be made in is refused with the folder named as
// the user sees it; a missing folder is judged where it would be made.
TEST_F(PafnTest, WriteProblemNamesTheFolderAndTheReason) {
  EXPECT_EQ(PAFN_WriteProblem("C:\\Temp\\"), "");
  EXPECT_EQ(PAFN_WriteProblem("C:\\Temp\\new\\deeper"), "");
  EXPECT_FALSE(prefix_.Exists("C:\\Temp\\new"));
  // /proc takes no new files, not even from root.
  const std::string proc = PAFN_WriteProblem("Z:\\proc\\velto-x\\");
  EXPECT_EQ(proc.rfind("The folder /proc/ cannot be written to: ", 0), 0u) << proc;
  EXPECT_EQ(PAFN_WriteProblem("D:\\x\\").rfind("The folder D:\\ cannot be used: ", 0), 0u);
}

TEST_F(PafnTest, ReplacingBadCharacters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a:b?c", "a_b_c"}, {"ab:c?", "ab_c_"}, {"C:\\x", "C__x"}, {"plain", "plain"},
               {"t\x01\x1fz", "t__z"}};
  for (const auto& c : cases) {
    std::string s = c.in;
    PAFN_ReplaceBadChars(s, "_", kTrue);
    EXPECT_EQ(s, c.out) << c.in;
  }
  std::string bad;
  EXPECT_EQ(PAFN_FindBadChars("C:\\x\xE9", bad, kFalse), kFalse);
  EXPECT_EQ(bad, "\\\xE9");
  std::string path = "C:\\ab|c\\de?f";
  PAFN_CheckPathParts(path, "-", kTrue);
  EXPECT_EQ(path, "C:\\ab-c\\de-f\\");
  path = "C:\\a|b";
  PAFN_CheckPathParts(path, "-", kTrue);
  EXPECT_EQ(path, "C:\\a-b\\");
}

TEST_F(PafnTest, DataPaths) {
  PAFN_State().gPAFN_MainDataDir = "D:\\Data";
  EXPECT_EQ(PAFN_DataPath("a.ini", "param", kFalse), "D:\\Data\\param\\a.ini");
  EXPECT_EQ(PAFN_DataPath("a.ini", "", kFalse), "D:\\Data\\a.ini");
  EXPECT_EQ(PAFN_DataPath("C:\\x\\y.ini", "param", kFalse), "C:\\x\\y.ini");
  EXPECT_EQ(PAFN_DataPath("C:\\x\\y.ini", "param", kTrue), "C:\\x\\y.ini\\");
  EXPECT_EQ(PAFN_DataPath("", "param\\install", kTrue), "D:\\Data\\param\\install\\");
}

TEST_F(PafnTest, StartWithAGoodDirIni) {
  PAFN_State().reset();
  prefix_.WriteFile("C:\\Program Files\\Velto\\Dir.ini",
                    "[Main]\r\nMain Data Dir=C:\\Velto Data\\  \r\n");
  PAFN_LoadDataDir();
  INI_SetMainIniPath();
  EXPECT_EQ(PAFN_State().gPAFN_MainDataDir, "C:\\Velto Data");
  EXPECT_EQ(PAFN_State().gPAFN_MainIni, "C:\\Velto Data\\param\\Hoardix.ini");
  EXPECT_TRUE(user_.MessageBoxes().empty());
}

TEST_F(PafnTest, StartWithoutDirIniShowsTheSetupBoxAndEnds) {
  PAFN_State().reset();
  EXPECT_THROW(PAFN_LoadDataDir(), platform::ProgramEnded);
  ASSERT_EQ(user_.MessageBoxes().size(), 1u);
  const auto& box = user_.MessageBoxes()[0];
  EXPECT_EQ(box.title, "Velto");
  EXPECT_EQ(box.flags, platform::vbOKOnly);
  EXPECT_EQ(box.prompt,
            "Error in setup for application.\r\rProblem:\rDirectory does not exist.\r"
            "Dir name must be of format x:\\name where x is drive letter.\r\rAction aborted.\r\r"
            "Re-install Velto\r or Edit entry:\rMain Data Dir\r\rin file:\r"
            "C:\\Program Files\\Velto\\Dir.ini\r\rand then try to start application again.\r\r"
            "Ini file should contain: \r[Main]\rMain Data Dir=C:\\program files\\...");
}

TEST_F(PafnTest, MissingDataFolderEndsButNotInTheToolbar) {
  PAFN_State().reset();
  prefix_.WriteFile("C:\\Program Files\\Velto\\Dir.ini", "[Main]\r\nMain Data Dir=C:\\Nowhere\r\n");
  EXPECT_THROW(PAFN_LoadDataDir(), platform::ProgramEnded);
  EXPECT_NE(user_.MessageBoxes()[0].prompt.find("Problem:\rDirectory does not exist.\r\r"),
            std::string::npos);
  platform::ResetLoopForTest();
  PAFN_State().no_end_on_setup_error = true;
  EXPECT_NO_THROW(PAFN_LoadDataDir());
  EXPECT_EQ(PAFN_State().gPAFN_MainDataDir, "C:\\Nowhere");
}

TEST_F(PafnTest, ComponentLocationsCopiedFromTheTemplateOnce) {
  prefix_.WriteFile("C:\\Program Files\\Velto\\Hoardorl.ini",
                    "[fetchpage]\r\nRDXexe=C:\\Program Files\\Velto\\velto-pagegrabber.exe\r\n");
  EXPECT_EQ(CLOC_IniPath(), "C:\\Windows\\Hoardorl.ini");
  EXPECT_EQ(CLOC_GetExePath("fetchpage"), "C:\\Program Files\\Velto\\velto-pagegrabber.exe");
  CLOC_Put("localise", "C:\\x.ini", "RDXini");
  EXPECT_EQ(CLOC_GetIniPath("localise"), "C:\\x.ini");
  // The copy in the Windows folder is never overwritten by the template.
  prefix_.WriteFile("C:\\Program Files\\Velto\\Hoardorl.ini", "[fetchpage]\r\nRDXexe=other\r\n");
  EXPECT_EQ(CLOC_GetExePath("fetchpage"), "C:\\Program Files\\Velto\\velto-pagegrabber.exe");
}

TEST_F(PafnTest, ComponentLocationsWithoutTemplateEndTheProgram) {
  user_.Answer("OK");  // the copy's own error dialog
  EXPECT_THROW(CLOC_IniPath(), platform::ProgramEnded);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].msg,
            "Error. Cannot find C:\\Program Files\\Velto\\Hoardorl.ini\r\rPlease re-install Velto");
}

}  // namespace
}  // namespace velto::testing
