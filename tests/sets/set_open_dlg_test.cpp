// Open Saved Set's questions and the choice of another installation's
// folder through TestUser, on the shipped dialog definitions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>


#include "common/ini/ini.h"
#include "pages/sets_settings.h"
#include "sets/startup/set_open_dlg.h"
#include "sets/saved/set_otherdrive.h"
#include "sets/saved/set_saved.h"
#include "sets/startup/set_startup.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/sets/set_fixture.h"
#include "tests/support/shipped_param.h"

namespace velto::testing {
namespace {

using platform::Form;
using Step = std::function<void(Form&)>;


class OpenDlgTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    SET_OtherDriveState().reset();
    prefix_.WriteFile(screens_, ShippedParam("screens.ini"));
    SET_Hooks().ScreensIni = [this] { return screens_; };
    prefix_.WriteFile("C:\\Velto Data\\param\\HoardSvdSets.ini",
                      "[Main]\r\nLastSvDir=C:\\Saves\\a.velts|C:\\Saves\\b.velts\r\n");
    prefix_.WriteFile("C:\\Other\\param\\Hoardix.ini", "[Main]\r\nDirPages=E:\\Other\\pages\\\r\n");
    prefix_.WriteFile("C:\\Other\\param\\HoardSets.ini", "[Main]\r\nSetsLdd=3\r\n");
    prefix_.MakeDir("C:\\Empty");
    for (const char* f : {"C:\\Saves\\a.velts", "C:\\Saves\\b.velts", "C:\\Saves\\x.velts", "C:\\y.velts"}) {
      prefix_.WriteFile(f, "[Main]\r\n");
    }
    platform::ProfileClearCache();
  }
  void TearDown() override {
    SET_OtherDriveState().reset();
    SetWinTest::TearDown();
  }
  // Presses the visible button of that caption, with list row `row`
  // selected (-1: none) and, when given, the text typed into the box.
  Step Press(std::string caption, std::int32_t row = -1, std::string typed = "\x01") {
    return [this, caption, row, typed](Form& f) {
      Msgbxform& d = Dlg(f);
      if (d.fValiPic.Visible()) user_.PressKey(platform::vbKeyReturn);
      if (d.fListBox.Count() > 0) d.fListBox(0).SetListIndex(row);
      if (typed != "\x01") {
        for (std::int32_t i : d.fTextBox.Indexes()) {
          if (d.fTextBox(i).Visible()) d.fTextBox(i).SetText(typed);
        }
      }
      for (std::int32_t i : d.fButton.Indexes()) {
        if (d.fButton(i).Visible() && d.fButton(i).Caption() == caption) {
          user_.Click(d.fButton(i));
          return;
        }
      }
      ADD_FAILURE() << "no button " << caption << " in " << d.fMsg.Caption();
      user_.PressKey(platform::vbKeyEscape);
    };
  }
  Step Message() {
    return [this](Form& f) {
      messages_.push_back(Dlg(f).fMsg.Caption());
      user_.PressKey(platform::vbKeyReturn);
    };
  }
  Step Look(std::function<void(Msgbxform&)> look, Step then) {
    return [look, then](Form& f) {
      look(Dlg(f));
      then(f);
    };
  }
  std::string Recent() { return INI_GetV("Main", "LastSvDir", SET_SvdSetsIni(), INI_MissingMode::kEmpty); }

  const std::string screens_ = "C:\\Velto Data\\param\\screens.ini";
  std::vector<std::string> messages_;
};

TEST_F(OpenDlgTest, OpenSavedSetAnswers) {
  const std::string kBrowse = "Enter or &Browse for File ...";
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string file;  // answer of the file dialog ("" none, "-" cancel)
    bool result;
    std::string path;
    std::string recent;
  };
  const std::string old = "C:\\Saves\\a.velts|C:\\Saves\\b.velts";
  const std::vector<Case> cases = {
      {"Cancel", {Press("&Cancel")}, "", false, "", old},
      {"an entry chosen", {Press("&OK", 1)}, "", true, "C:\\Saves\\b.velts", "C:\\Saves\\b.velts|C:\\Saves\\a.velts"},
      {"a name typed", {Press(kBrowse), Press("&OK", -1, "C:\\Saves\\x.velts")}, "", true, "C:\\Saves\\x.velts",
       "C:\\Saves\\x.velts|" + old},
      {"the name box cancelled", {Press(kBrowse), Press("&Cancel")}, "", false, "", old},
      {"a file browsed", {Press(kBrowse), Press("&Browse")}, "C:\\Saves\\c.velts", true, "C:\\Saves\\c.velts",
       "C:\\Saves\\c.velts|" + old},
      {"browse cancelled, then a name",
       {Press(kBrowse), Press("&Browse"), Press("&OK", -1, "C:\\y.velts")},
       "-",
       true,
       "C:\\y.velts",
       "C:\\y.velts|" + old},
      {"another drive cancelled shows the list again",
       {Press("Load Sets from Other &Drive ..."), Press("&Cancel"), Press("&Cancel")},
       "",
       false,
       "",
       old},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    INI_PutV("Main", "LastSvDir", old, SET_SvdSetsIni());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      user_.AnswerWith(c.steps[i]);
      if (i == 1 && c.file == "-") user_.AnswerCancel();
      if (i == 1 && !c.file.empty() && c.file != "-") user_.AnswerFile(c.file);
    }
    std::string path;
    EXPECT_EQ(SET_OpenSavedSetDlg(path), c.result);
    EXPECT_EQ(user_.PendingAnswers(), 0u);
    if (c.result) EXPECT_EQ(path, c.path);
    EXPECT_EQ(Recent(), c.recent);
  }
}

// The file name as a user on Linux types it, in the list or in the name
// box: "~/x" and "/x/y" are taken in their drive form; a file that is not
// there is refused with a message naming the field, and the question comes
// back.
TEST_F(OpenDlgTest, TypedFileNamesTable) {
  const std::string kBrowse = "Enter or &Browse for File ...";
  const std::string c = prefix_.drive_c();
  prefix_.WriteFile("C:\\home\\ann\\s.velts", "[Main]\r\n");
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home != nullptr ? old_home : "/root";
  setenv("HOME", (c + "/home/ann").c_str(), 1);
  const std::string old = "C:\\Saves\\a.velts|C:\\Saves\\b.velts";
  const std::string missing = "Saved set file: " + c + "/home/ann/none.velts\r\rFile does not exist.";
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool result;
    std::string path, message;
  } cases[] = {
      {"~/ typed in the box", {Press(kBrowse), Press("&OK", -1, "~/s.velts")}, true, "C:\\home\\ann\\s.velts", ""},
      {"/ typed in the box", {Press(kBrowse), Press("&OK", -1, c + "/Saves/a.velts")}, true, "C:\\Saves\\a.velts", ""},
      {"empty in the box", {Press(kBrowse), Press("&OK", -1, "")}, false, "", ""},
      {"missing in the box",
       {Press(kBrowse), Press("&OK", -1, "~/none.velts"), Message(), Press("&Cancel")},
       false,
       "",
       missing},
      {"a folder in the box",
       {Press(kBrowse), Press("&OK", -1, "~"), Message(), Press("&Cancel")},
       false,
       "",
       "Saved set file: " + c + "/home/ann\r\rThat file name currently exists as a directory. Action aborted."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    INI_PutV("Main", "LastSvDir", old, SET_SvdSetsIni());
    messages_.clear();
    for (const Step& step : k.steps) user_.AnswerWith(step);
    std::string path;
    EXPECT_EQ(SET_OpenSavedSetDlg(path), k.result);
    EXPECT_EQ(user_.PendingAnswers(), 0u);
    if (k.result) {
      EXPECT_EQ(path, k.path);
      // The file heads the recent list, once.
      EXPECT_EQ(Recent(), k.path == "C:\\Saves\\a.velts" ? old : k.path + "|" + old);
    } else {
      EXPECT_EQ(Recent(), old);
    }
    if (k.message.empty()) {
      EXPECT_TRUE(messages_.empty());
    } else {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0], k.message);
    }
  }
  // A recent entry whose file is gone is refused the same way, and the list
  // comes back.
  std::filesystem::remove(prefix_.NativeExact("C:\\Saves\\b.velts"));
  INI_PutV("Main", "LastSvDir", old, SET_SvdSetsIni());
  messages_.clear();
  user_.AnswerWith(Press("&OK", 1));
  user_.AnswerWith(Message());
  user_.AnswerWith(Press("&Cancel"));
  std::string path;
  EXPECT_FALSE(SET_OpenSavedSetDlg(path));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Saved set file: " + c + "/Saves/b.velts\r\rFile does not exist.");
  setenv("HOME", saved_home.c_str(), 1);
}

// The recent lists keep drive paths and show them as Linux paths; the row
// picked gives the stored entry, and a file added by typing its Linux path
// is stored in drive form.
TEST_F(OpenDlgTest, RecentListsShowLinuxPathsAndGiveTheStoredEntry) {
  const std::string c = prefix_.drive_c();
  std::vector<std::string> rows, selected;
  auto rows_of = [&](Msgbxform& d) {
    rows.clear();
    platform::ListBox& l = d.fListBox(0);
    for (std::int32_t i = 0; i < l.ListCount(); ++i) rows.push_back(l.List(i));
    selected.push_back(l.ListIndex() >= 0 ? l.List(l.ListIndex()) : std::string());
  };
  user_.AnswerWith(Look(rows_of, Press("&OK", 1)));
  std::string path;
  ASSERT_TRUE(SET_OpenSavedSetDlg(path));
  EXPECT_EQ(path, "C:\\Saves\\b.velts");
  EXPECT_EQ(rows, (std::vector<std::string>{c + "/Saves/a.velts", c + "/Saves/b.velts"}));
  EXPECT_EQ(Recent(), "C:\\Saves\\b.velts|C:\\Saves\\a.velts");

  // New, typed as a Linux path: stored in drive form, shown as typed.
  user_.AnswerWith(Press("&New "));
  user_.AnswerWith(Press("&OK", -1, c + "/Saves/x.velts"));
  user_.AnswerWith(Look(rows_of, Press("&OK", 0)));
  ASSERT_TRUE(SET_OpenSavedSetDlg(path));
  EXPECT_EQ(path, "C:\\Saves\\x.velts");
  EXPECT_EQ(rows.front(), c + "/Saves/x.velts");
  EXPECT_EQ(Recent(), "C:\\Saves\\x.velts|C:\\Saves\\b.velts|C:\\Saves\\a.velts");

  // The other installation's folders: shown as Linux paths, the folder
  // given preselected, and the row picked is the stored folder.
  INI_PutV("Main", "SetCpyFromDongle_LastVals", "C:\\Empty\\|C:\\Other\\", settings_);
  selected.clear();
  std::string folder = "C:\\Other\\", pages, sets_ini, mapping;
  user_.AnswerWith(Look(rows_of, Press("&OK", 1)));
  ASSERT_TRUE(SET_PickOtherInstall(folder, pages, sets_ini, mapping));
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(rows, (std::vector<std::string>{c + "/Empty/", c + "/Other/"}));
  EXPECT_EQ(selected, std::vector<std::string>{c + "/Other/"});
  EXPECT_EQ(folder, "C:\\Other\\");
  EXPECT_EQ(pages, "E:\\Other\\pages\\");
}

TEST_F(OpenDlgTest, OtherInstallationFolder) {
  // A folder without installation data is refused; then one with it.
  std::string folder, pages, sets_ini, mapping;
  user_.AnswerWith(Press("Use &Folder Entered", -1, "C:\\Empty"));
  user_.AnswerWith(Press("&OK"));
  user_.AnswerWith(Message());
  user_.AnswerWith(Press("Use &Folder Entered", -1, "C:\\Other"));
  user_.AnswerWith(Press("&OK"));
  ASSERT_TRUE(SET_PickOtherInstall(folder, pages, sets_ini, mapping));
  EXPECT_EQ(messages_, std::vector<std::string>{"The folder entered does not have Velto installation data."});
  EXPECT_EQ(folder, "C:\\Other\\");
  EXPECT_EQ(pages, "E:\\Other\\pages\\");
  EXPECT_EQ(mapping, "E:\\Other\\pages\\|E:\\Other\\pages\\");
  EXPECT_EQ(INI_GetV("Main", "SetCpyFromDongle_LastVals", settings_, INI_MissingMode::kEmpty), "C:\\Other\\");

  // The advanced options: the proposed pages folder is the drive's Vcache.
  std::string proposed;
  user_.AnswerWith(Press("Ad&vanced ...", 0));
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    for (std::int32_t i : d.fTextBox.Indexes()) {
      if (d.fTextBox(i).Visible()) proposed = d.fTextBox(i).Text();
    }
    for (std::int32_t i : d.fCheck.Indexes()) {
      if (d.fCheck(i).Visible()) d.fCheck(i).SetValue(1);
    }
    user_.Click(d.fButton(1));
  });
  user_.AnswerWith(Press("&OK", 0));
  folder.clear();
  ASSERT_TRUE(SET_PickOtherInstall(folder, pages, sets_ini, mapping));
  EXPECT_EQ(proposed, SET_OtherDriveVcache("C:\\Other\\"));
  EXPECT_EQ(pages, proposed);
  EXPECT_EQ(mapping, "E:\\Other\\pages\\|" + proposed);

  // Cancel.
  user_.AnswerWith(Press("&Cancel"));
  EXPECT_FALSE(SET_PickOtherInstall(folder, pages, sets_ini, mapping));
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

// The start-up's hint stands under the prompt, not in the notice panel that
// takes the first key: the first Enter acts as OK.
TEST_F(OpenDlgTest, StartupSetChoiceFirstEnterIsOK) {
  prefix_.WriteFile(SET_SetsIni(), "[1]\r\nUserName4Set=One\r\n[2]\r\nUserName4Set=Two\r\n");
  platform::ProfileClearCache();
  std::string message;
  bool panel = true;
  user_.AnswerWith([&](Form& f) {
    message = Dlg(f).fMsg.Caption();
    panel = Dlg(f).fValiPic.Visible();
    user_.PressKey(platform::vbKeyReturn);
  });
  std::vector<std::string> sets{"1", "2"};
  EXPECT_TRUE(SET_StartupSelDlg(sets, ".", "", "", "", "", "", "E&xit"));
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_FALSE(panel);
  EXPECT_NE(message.find("(Use Remove button) until have list of sets to load"), std::string::npos) << message;
  EXPECT_EQ(sets, (std::vector<std::string>{"1", "2"}));
}

TEST_F(OpenDlgTest, LoadFromOtherDriveCancelledAtTheSetChoice) {
  // The installation's one loaded set is offered in the start-up's grid,
  // whose exit button reads Cancel.
  prefix_.WriteFile(SET_SetsIni(), "[3]\r\nUserName4Set=Third\r\n");
  platform::ProfileClearCache();
  std::string message;
  std::vector<std::string> offered;
  user_.AnswerWith(Press("Use &Folder Entered", -1, "C:\\Other"));
  user_.AnswerWith(Press("&OK"));
  user_.AnswerWith(Look(
      [&](Msgbxform& d) {
        message = d.fMsg.Caption();
        platform::FlexGrid& g = d.fGrid(0);
        for (std::int32_t r = 1; r < g.Rows(); ++r) {
          std::string row;
          for (std::int32_t c = 0; c < g.Cols(); ++c) row += g.TextMatrix(r, c) + "|";
          offered.push_back(row);
        }
      },
      Press("&Cancel")));
  EXPECT_FALSE(SET_LoadFromOtherDrive());
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(message.rfind("Remove Sets which you don't want to load now.", 0), 0u) << message;
  EXPECT_EQ(offered, std::vector<std::string>{"1|1.|Third|0|0||"});
}

}  // namespace
}  // namespace velto::testing
