/*
 * Drives file deletion, opening, folder creation and backup copying against a temporary drive
 * tree. A test puts files in place through prefix_, queues the button to press in user_ before the
 * call, and afterwards reads shown_ for the dialogs that came up. A mode number decides whether an
 * error brings up a dialog and which buttons it may have; pressing Cancel there surfaces as a
 * thrown VbError, while OK ends in a plain kFalse.
 */
#include <gtest/gtest.h>

#include "common/files/fm.h"
#include "runtime/filesys.h"
#include "runtime/vbfile.h"
#include "tests/common/files/file_layer_support.h"

namespace velto::testing {
namespace {

using runtime::VbError;

class FmTest : public FileLayerTest {
 protected:
  // Opens the file in this program, which makes a delete fail with 70.
  std::int16_t Hold(const std::string& path) {
    // The file number stays open on return, so the caller has to close it; the lock lasts until
    // then.
    const std::int16_t fn = runtime::FreeFile();
    runtime::Open(path, runtime::OpenMode::Binary, fn);
    return fn;
  }
  const std::string file_ = "C:\\data\\a.txt";
};

// Mode 0 shows a plain dialog, 1 adds Cancel, -2 adds Retry, -3 adds both, and -1 stays silent. A
// number without a meaning of its own, such as 7, decodes like -1.
TEST_F(FmTest, DecodeModeTable) {
  struct Case {
    std::int32_t mode;
    VbBool show, cancel, retry;
  } cases[] = {{0, kTrue, kFalse, kFalse},  {1, kTrue, kTrue, kFalse},
               {-1, kFalse, kFalse, kFalse}, {-2, kTrue, kFalse, kTrue},
               {-3, kTrue, kTrue, kTrue},   {7, kFalse, kFalse, kFalse}};
  for (const auto& c : cases) {
    // 5 is neither kTrue nor kFalse, so an output the call left untouched would fail its
    // comparison.
    VbBool show = 5, cancel = 5, retry = 5;
    FM_DecodeMode(c.mode, show, cancel, retry);
    EXPECT_EQ(show, c.show) << c.mode;
    EXPECT_EQ(cancel, c.cancel) << c.mode;
    EXPECT_EQ(retry, c.retry) << c.mode;
  }
}

// Mode -3 allows both extra buttons, so the locked file brings up three, and Esc=3 points at the
// third one, Cancel.
TEST_F(FmTest, LockedDeleteShowsRetryDialogAndCancelRaises1066) {
  prefix_.WriteFile(file_, "x");
  const auto fn = Hold(file_);
  user_.Answer("Cancel");
  try {
    FM_DeleteFile(file_, -3, kFalse);
    FAIL() << "Cancel must raise";
  } catch (const VbError& e) {
    EXPECT_EQ(e.Number(), 1066);
  }
  // Closed ahead of the ASSERT below, which leaves the test at once when it fails and would
  // otherwise leave the file open.
  runtime::Close(fn);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].buttons, "&OK|&Retry|&Cancel");
  EXPECT_EQ(shown_[0].options, "Esc=3|");
  EXPECT_EQ(shown_[0].msg,
            "Error from Windows when attempted to Delete.\rDelete not done.\r\r"
            "Delete File:  " + prefix_.drive_c() + "/data/a.txt\r\r"
            "The file is locked by another application. (Error 70, Permission denied.)\r"
            "Close the file in the other application and press Retry to try again.\r\r"
            "Press OK to skip Delete of this file and continue with other files & directories. "
            "Press Cancel to stop.");
  EXPECT_TRUE(prefix_.Exists(file_));
}

TEST_F(FmTest, RetryRunsTheActionAgain) {
  prefix_.WriteFile(file_, "x");
  const auto fn = Hold(file_);
  // The hook runs while the dialog is up, before Retry is acted on, so the second attempt finds
  // the file closed and no second dialog follows.
  on_show_ = [&](int) { runtime::Close(fn); };  // the other program lets go
  user_.Answer("Retry");
  EXPECT_EQ(FM_DeleteFile(file_, -2, kFalse), kTrue);
  EXPECT_EQ(shown_.size(), 1u);
  EXPECT_FALSE(prefix_.Exists(file_));
}

// Retry is offered where trying again can help: mode -2 permits it, yet error 53 gets OK alone,
// unlike the locked file above. OK makes the call return kFalse, also in mode 1, where Cancel
// would throw.
TEST_F(FmTest, ModesAndAnswersOnAMissingFile) {
  struct Case {
    std::int32_t mode;
    const char* answer;  // nullptr: nothing shown
    const char* buttons;
  } cases[] = {{0, "OK", "&OK"}, {1, "OK", "&OK|&Cancel"}, {-2, "OK", "&OK"}, {-1, nullptr, ""}};
  for (const auto& c : cases) {
    shown_.clear();
    if (c.answer) user_.Answer(c.answer);
    EXPECT_EQ(FM_DeleteFile("C:\\data\\missing.txt", c.mode, kFalse), kFalse) << c.mode;
    if (!c.answer) {
      EXPECT_TRUE(shown_.empty());
      continue;
    }
    ASSERT_EQ(shown_.size(), 1u) << c.mode;
    EXPECT_EQ(shown_[0].buttons, c.buttons) << c.mode;
    EXPECT_NE(shown_[0].msg.find("Error:  >> 53 File not found <<"), std::string::npos);
  }
  user_.Answer("Cancel");
  EXPECT_THROW(FM_DeleteFile("C:\\data\\missing.txt", 1, kFalse), VbError);
}

// The details string goes in as the mode and comes back with fields added. The last one is the
// button: 1 in mode -2, 0 in the silent mode -1.
TEST_F(FmTest, OpenFileRewritesDetailsWithTheButtonPressed) {
  std::string details = "-2";
  const auto fn = runtime::FreeFile();
  EXPECT_EQ(FM_OpenFile("C:\\nofolder\\x.txt", "I", fn, details), kFalse);
  EXPECT_EQ(details, "-2|{}|0|1");
  details = "-1";
  EXPECT_EQ(FM_OpenFile("C:\\nofolder\\x.txt", "I", fn, details), kFalse);
  EXPECT_EQ(details, "-1|{}|0|0");
}

// The last argument permits removing a read-only file. Without it the delete fails quietly in mode
// -1 and the file survives for the second call.
TEST_F(FmTest, DeleteReadOnlyNeedsClearFlag) {
  prefix_.WriteFile(file_, "x");
  runtime::SetAttr(file_, runtime::vbReadOnly);
  EXPECT_EQ(FM_DeleteFile(file_, -1, kFalse), kFalse);
  EXPECT_TRUE(prefix_.Exists(file_));
  EXPECT_EQ(FM_DeleteFile(file_, -1, kTrue), kTrue);
  EXPECT_FALSE(prefix_.Exists(file_));
}

// The folder name is rewritten with a trailing backslash. Entry 0 of the array stays empty, so the
// levels made start at 1; C:\a existed beforehand and is therefore not listed.
TEST_F(FmTest, MakeDirMakesMissingLevelsOutermostFirst) {
  prefix_.MakeDir("C:\\a");
  std::string folder = "C:\\a\\b\\c";
  VbBool created = kFalse;
  VbArray<std::string> made;
  EXPECT_EQ(FM_MakeDir(folder, 0, created, 0, made), kTrue);
  EXPECT_EQ(created, kTrue);
  EXPECT_EQ(folder, "C:\\a\\b\\c\\");
  ASSERT_EQ(made.UBound(), 2);
  EXPECT_EQ(made(0), "");
  EXPECT_EQ(made(1), "C:\\a\\b\\");
  EXPECT_EQ(made(2), "C:\\a\\b\\c\\");
  // An existing folder: True, nothing made, nothing shown.
  EXPECT_EQ(FM_MakeDir(folder, 0, created, 0, made), kTrue);
  EXPECT_EQ(created, kFalse);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(FmTest, MakeDirAnswersFalseForABadName) {
  std::string folder = "C:\\a|b\\";
  // Starts as kTrue to prove that a refused name still resets it.
  VbBool created = kTrue;
  VbArray<std::string> made;
  EXPECT_EQ(FM_MakeDir(folder, 0, created, -1, made), kFalse);
  EXPECT_EQ(created, kFalse);
  ASSERT_EQ(shown_.size(), 1u);  // the name check's own message
  // Searching backwards from position 0 can match at the very start alone, so this is a
  // starts-with test.
  EXPECT_EQ(shown_[0].msg.rfind("Error In Directory name: ", 0), 0u);
}

TEST_F(FmTest, MakeDirPathStopsWhenNoLevelCanBeMade) {
  // A file where a folder should be: no level below it can ever be made.
  prefix_.WriteFile("C:\\f", "x");
  VbArray<std::string> made;
  EXPECT_THROW(FM_MakeDirPath("C:\\f\\g\\h\\", made), VbError);
}

// The fetcher, the localiser and Velto make the same folders: one made by
// another program between the look and the make counts as made, not ours.
TEST_F(FmTest, MakeDirPathTakesAFolderAnotherProgramJustMade) {
  // Making the folder up front puts the call in the position of having lost the race: it must not
  // throw, and the list keeps nothing but its empty entry 0.
  prefix_.MakeDir("C:\\a\\b");
  VbArray<std::string> made;
  ASSERT_NO_THROW(FM_MakeDirPath("C:\\a\\b\\", made));
  EXPECT_EQ(made.UBound(), 0);
  EXPECT_EQ(made(0), "");
}

TEST_F(FmTest, BackupPathPerFolder) {
  EXPECT_EQ(FM_BackupPath("C:\\data\\docs\\a.txt", "D:\\bak\\", kTrue), "D:\\bak\\C-data-docs-\\");
  EXPECT_EQ(FM_BackupPath("C:\\data\\docs\\a.txt", "D:\\bak\\", kFalse), "D:\\bak\\");
}

// The first argument picks copy (kFalse) or move (kTrue). The first call takes the plain name, so
// the second has to fall back to the dotted counter, a.0.txt, and removes the source.
TEST_F(FmTest, BackupCopyFindsFreeNamesAndMoves) {
  prefix_.WriteFile(file_, "one");
  std::string first, second;
  EXPECT_EQ(FM_BackupCopy(kFalse, file_, "C:\\bak\\", 0, first, kFalse, kTrue), kTrue);
  EXPECT_EQ(first, "C:\\bak\\a.txt");
  EXPECT_EQ(FM_BackupCopy(kTrue, file_, "C:\\bak\\", 0, second, kFalse, kTrue), kTrue);
  EXPECT_EQ(second, "C:\\bak\\a.0.txt");
  EXPECT_EQ(prefix_.ReadFile(second), "one");
  EXPECT_FALSE(prefix_.Exists(file_));
  // A file already in the backup folder is its own backup.
  std::string same;
  EXPECT_EQ(FM_BackupCopy(kFalse, first, "C:\\bak\\", 0, same, kFalse, kFalse), kTrue);
  EXPECT_EQ(same, first);
}

TEST_F(FmTest, BackupCopyWithNewDateCopiesThroughTheOpener) {
  prefix_.WriteFile("C:\\Velto Data\\param\\Hoardix.ini",
                    "[Main]\r\nReadWrite BkUp File To Change Date=True\r\n");
  PAFN_State().gPAFN_MainIni = "C:\\Velto Data\\param\\Hoardix.ini";
  // Answers with the main ini whatever section or file is asked for, so the setting written above
  // is the one found.
  HostHooks().INI_SectFile = [](const std::string&, const std::string&) {
    return PAFN_State().gPAFN_MainIni;
  };
  // An uneven length, so a copy made in round-sized pieces has to carry over a short last piece as
  // well.
  std::string big(12345, 'q');
  prefix_.WriteFile(file_, big);
  std::string copy;
  EXPECT_EQ(FM_BackupCopy(kFalse, file_, "C:\\bak\\", 0, copy, kFalse, kFalse), kTrue);
  EXPECT_EQ(FM_State().FM_BkUpChangeDate, "True");
  EXPECT_EQ(prefix_.ReadFile(copy), big);
}

}  // namespace
}  // namespace velto::testing
