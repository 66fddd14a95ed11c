// The Save Page Options dialog through TestUser: its buttons with one and
// with three sets loaded, the path check every way of saving passes, the
// folder picker, the "HTML only" question, and Cancel and Esc saving nothing.
#include "sets/saving/sav_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/ini/ini.h"
#include "pages/sets_settings.h"
#include "platform/profile.h"
#include "runtime/paths.h"
#include "sets/window/blockssetfrm.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/keys/status_line_recorder.h"
#include "tests/sets/set_fixture.h"
#include "tests/support/shipped_param.h"

namespace velto::testing {
namespace {

using platform::Form;

class SavOptionsTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    prefix_.WriteFile(screens_, ShippedParam("screens.ini"));
    SET_Hooks().ScreensIni = [this] { return screens_; };
    SET_State().HoardSetsIni = sets_;
    for (const char* dir : {"C:\\Saved", "C:\\Third", "C:\\Typed", "C:\\Picked"}) prefix_.MakeDir(dir);
    prefix_.WriteFile(sets_,
                      "[Main]\r\nSetSecName_Save=S1\r\n"
                      "[S1]\r\nUserName4Set=First\r\nDirNm=C:\\Saved\\\r\nComment=kept\r\nOcompl=True\r\n"
                      "[S2]\r\nUserName4Set=Second\r\n"
                      "[S3]\r\nUserName4Set=A third set whose name is long\r\nDirNm=C:\\Third\r\n");
    platform::ProfileClearCache();
    for (const char* name : {"SET_Caption", "LST_CntLabel", "LST_LayoutCounters", "fMnu_EY_Click"}) Record(name);
  }
  void TearDown() override {
    SET_Services().reset();
    windows_.clear();
    SetWinTest::TearDown();
  }
  void Load(int n) {
    const char* sections[] = {"S1", "S2", "S3"};
    for (int i = 0; i < n; ++i) {
      windows_.push_back(NewWindow());
      windows_.back()->dSetSecName = sections[i];
    }
    SET_SetCurrentWin(windows_.front());
    SET_State().SaveSetSecName = "S1";
    SET_Services().LoadedSetWins = [this] {
      std::vector<SetWin*> out;
      for (auto& w : windows_) out.push_back(&w->View());
      return out;
    };
    Calls();
  }
  std::string Sets(const std::string& s, const std::string& k) {
    return INI_GetV(s, k, sets_, INI_MissingMode::kMarker);
  }
  // A control by its number in the definition (the first of its kind is
  // element 0): 3 the folder, 5 the name, 6 "HTML only", 10 the comment,
  // 11 "defaults".
  template <typename T>
  static T& Ctl(platform::ControlArray<T>& arr, std::int32_t c) {
    return arr.Exists(c) ? arr(c) : arr(0);
  }
  static platform::TextBox& Box(Form& f, int c) { return Ctl(Dlg(f).fTextBox, c); }
  static std::vector<std::string> Captions(Form& f) {
    std::vector<std::string> out;
    for (std::int32_t i : Dlg(f).fButton.Indexes()) {
      if (i > 0 && Dlg(f).fButton(i).Visible()) out.push_back(Dlg(f).fButton(i).Caption());
    }
    return out;
  }
  struct Result {
    bool ok = false;
    std::string dir, name, comment, section;
    bool html = false, text = false, complete = false;
    SetWin* win = nullptr;
  };
  Result Run(const std::string& dlg_id = "SvPg") {
    Result r;
    r.name = "2026.12.15 04-00 Proposed";
    r.ok = SAV_OptionsDlg(true, r.dir, r.name, r.html, r.text, r.complete, r.comment, r.win, dlg_id, r.section);
    return r;
  }

  // A native folder outside drive C:, and the Windows forms of it and of the home folder.
  std::string native_, home_win_, native_win_;
  const std::string screens_ = "C:\\Velto Data\\param\\screens.ini";
  const std::string sets_ = "C:\\Velto Data\\param\\HoardSets.ini";
  std::vector<std::shared_ptr<BlocksSetfrm>> windows_;
  std::vector<std::string> status_;
  StatusLineRecorder status_line_{status_};
};

TEST_F(SavOptionsTest, ButtonsWithOneAndWithThreeSets) {
  for (const int sets : {1, 3}) {
    SCOPED_TRACE(sets);
    for (auto& w : windows_) w->Unload();
    windows_.clear();
    Load(sets);
    std::vector<std::string> captions;
    std::string folder, name, message;
    user_.AnswerWith([&](Form& f) {
      captions = Captions(f);
      folder = Box(f, 3).Text();
      name = Box(f, 5).Text();
      message = Dlg(f).fMsg.Caption();
      user_.Click(Button(f, "&OK"));
    });
    const Result r = Run();
    ASSERT_TRUE(r.ok);
    std::vector<std::string> expected = {"&Browse for the folder ...", "&OK", "&Cancel",
                                         "Select &Set for saved pages", "Paste Set Defau&lts"};
    if (sets == 3) {
      expected.insert(expected.end(), {"&1. Save/Add To: First", "&2. Save/Add To: Second",
                                       "&3. Save/Add To: A third set whose .."});
    }
    EXPECT_EQ(captions, expected);
    // The save set's values are offered, with the proposed name; the folder
    // as the Linux path it stands for.
    EXPECT_EQ(folder, prefix_.drive_c() + "/Saved/");
    EXPECT_EQ(name, "2026.12.15 04-00 Proposed");
    EXPECT_NE(message.find("added to Velto set First"), std::string::npos) << message;
    EXPECT_EQ(r.dir, "C:\\Saved\\");
    EXPECT_EQ(r.section, "S1");
    ASSERT_NE(r.win, nullptr);
    EXPECT_EQ(r.win->dSetSecName(), "S1");
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.comment, "kept");
  }
}

// A set's name is the user's text: a "|" in it makes no button of its own
// (the buttons after it keep their actions), and an "&" shows as one.
TEST_F(SavOptionsTest, ASetNameWithBarAndAmpersandIsOneButton) {
  INI_PutV("S2", "UserName4Set", "Docs a|b & c", sets_);
  Load(3);
  std::vector<std::string> captions;
  user_.AnswerWith([&](Form& f) {
    captions = Captions(f);
    user_.Click(Button(f, "&3. Save/Add To: A third set whose .."));
  });
  const Result r = Run();
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(captions, (std::vector<std::string>{"&Browse for the folder ...", "&OK", "&Cancel",
                                                "Select &Set for saved pages", "Paste Set Defau&lts",
                                                "&1. Save/Add To: First", "&2. Save/Add To: Docs a|b && c",
                                                "&3. Save/Add To: A third set whose .."}));
  EXPECT_EQ(r.section, "S3");
}

TEST_F(SavOptionsTest, CancelAndEscSaveNothing) {
  Load(3);
  for (const bool esc : {false, true}) {
    user_.AnswerWith([&](Form& f) {
      Box(f, 3).SetText("C:\\Typed\\");
      Box(f, 10).SetText("typed");
      esc ? user_.PressKey(platform::vbKeyEscape) : user_.Click(Button(f, "&Cancel"));
    });
    EXPECT_FALSE(Run().ok);
  }
  EXPECT_EQ(status_, (std::vector<std::string>{"Save Cancelled.", "Save Cancelled."}));
  EXPECT_EQ(Sets("Main", "DirNm"), "C:\\Saved\\");
  EXPECT_EQ(Sets("Main", "Comment"), "kept");
  EXPECT_EQ(Sets("S1", "FileNm"), "*** not found ***");
  EXPECT_EQ(SET_State().SaveSetSecName, "S1");
}

// A set button checks its set's stored folder like OK checks the typed one:
// a set without a folder shows the dialog again, and the save is recorded in
// the set whose button was pressed.
TEST_F(SavOptionsTest, SetButtonsPassThePathCheck) {
  Load(3);
  std::string notice, shown_folder;
  user_.AnswerWith([&](Form& f) { user_.Click(Button(f, "&2. Save/Add To: Second")); });
  user_.AnswerWith([&](Form& f) {
    notice = Dlg(f).fValiPic.Visible() ? Dlg(f).fValiLabel(0).Caption() : "";
    shown_folder = Box(f, 3).Text();
    Box(f, 3).SetText("C:\\Typed");
    user_.Click(Button(f, "&OK"));
  });
  Result r = Run();
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(notice.empty());
  EXPECT_EQ(shown_folder, "");
  EXPECT_EQ(r.dir, "C:\\Typed\\");
  EXPECT_EQ(r.section, "S2");
  ASSERT_NE(r.win, nullptr);
  EXPECT_EQ(r.win->dSetSecName(), "S2");
  EXPECT_EQ(SET_State().SaveSetSecName, "S1");

  // A stored folder without its closing "\" gets one; with "defaults" on the
  // chosen set keeps the values and becomes the save set.
  user_.AnswerWith([&](Form& f) {
    Ctl(Dlg(f).fCheck, 11).SetValue(1);
    user_.Click(Button(f, "&3. Save/Add To: A third set whose .."));
  });
  r = Run();
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dir, "C:\\Third\\");
  EXPECT_EQ(r.section, "S3");
  EXPECT_EQ(SET_State().SaveSetSecName, "S3");
  EXPECT_EQ(Sets("S3", "DirNm"), "C:\\Third\\");
  EXPECT_EQ(Sets("S3", "SvDflt"), "True");
}

TEST_F(SavOptionsTest, OkChecksThePath) {
  Load(1);
  // A home folder and a native folder outside the prefix's drive C:.
  const std::string home = prefix_.root() + "/home";
  native_ = prefix_.root() + "/native";
  std::filesystem::create_directories(home + "/saved");
  std::filesystem::create_directories(native_ + "/typed");
  const char* was_home = std::getenv("HOME");
  const std::string saved_home = was_home == nullptr ? "" : was_home;
  ::setenv("HOME", home.c_str(), 1);
  home_win_ = runtime::ToWindows(home) + "\\";
  native_win_ = runtime::ToWindows(native_) + "\\";
  const std::string long_name(200, 'n');
  struct Case {
    const char* what;
    std::string folder, name;
    bool refused;
    std::string dir_out, name_out;
  } cases[] = {
      {"empty folder", "", "page", true, "", ""},
      {"blank folder", "   ", "page", true, "", ""},
      {"missing folder", "C:\\Nowhere\\", "page", true, "", ""},
      {"too long", "C:\\Saved\\", long_name, true, "", ""},
      {"no closing separator", "C:\\Typed", "page", false, "C:\\Typed\\", "page"},
      {"escapes and trailing dots", "C:\\Saved\\", "my%20page.. .", false, "C:\\Saved\\", "my page"},
      {"bad characters", "C:\\Saved\\", "a|b", true, "", ""},
      // Folders as a Linux user types them: the home folder and native paths.
      {"home folder", "~/saved", "page", false, home_win_ + "saved\\", "page"},
      {"native folder", native_ + "/typed/", "page", false, native_win_ + "typed\\", "page"},
      {"missing native folder", native_ + "/nowhere", "page", true, "", ""},
      {"the home folder itself", "~", "page", false, home_win_, "page"},
      {"unwritable folder", "/proc", "page", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string notice;
    user_.AnswerWith([&](Form& f) {
      Box(f, 3).SetText(c.folder);
      Box(f, 5).SetText(c.name);
      user_.Click(Button(f, "&OK"));
    });
    if (c.refused) {
      user_.AnswerWith([&](Form& f) {
        notice = Dlg(f).fValiPic.Visible() ? Dlg(f).fValiLabel(0).Caption() : "(none)";
        if (Dlg(f).fValiPic.Visible()) user_.PressKey(platform::vbKeyReturn);
        user_.PressKey(platform::vbKeyEscape);
      });
    }
    const Result r = Run();
    EXPECT_EQ(r.ok, !c.refused);
    if (c.refused) {
      EXPECT_FALSE(notice.empty());
      EXPECT_NE(notice, "(none)");
    } else {
      EXPECT_EQ(r.dir, c.dir_out);
      EXPECT_EQ(r.name, c.name_out);
    }
  }
  // A folder no file can be made in is refused before the save, with the
  // folder and the reason; so is a stored folder of the quiet save, whose
  // dialog opens with the reason.
  std::string notice;
  user_.AnswerWith([&](Form& f) {
    Box(f, 3).SetText("/proc");
    user_.Click(Button(f, "&OK"));
  });
  user_.AnswerWith([&](Form& f) {
    notice = Dlg(f).fValiPic.Visible() ? Dlg(f).fValiLabel(0).Caption() : "(none)";
    if (Dlg(f).fValiPic.Visible()) user_.PressKey(platform::vbKeyReturn);
    user_.PressKey(platform::vbKeyEscape);
  });
  EXPECT_FALSE(Run().ok);
  EXPECT_EQ(notice, "The folder /proc/ cannot be written to: No such file or directory.");
  INI_PutV("S1", "DirNm", "Z:\\proc\\", sets_);
  notice.clear();
  user_.AnswerWith([&](Form& f) {
    notice = Dlg(f).fValiPic.Visible() ? Dlg(f).fValiLabel(0).Caption() : "(none)";
    if (Dlg(f).fValiPic.Visible()) user_.PressKey(platform::vbKeyReturn);
    user_.PressKey(platform::vbKeyEscape);
  });
  Result quiet;
  quiet.name = "page";
  quiet.dir = "Z:\\proc\\";
  EXPECT_FALSE(SAV_OptionsDlg(false, quiet.dir, quiet.name, quiet.html, quiet.text, quiet.complete, quiet.comment,
                              quiet.win, "SvPg", quiet.section));
  EXPECT_EQ(notice, "The folder /proc/ cannot be written to: No such file or directory.");
  ::setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(SavOptionsTest, FolderButtonAndPicker) {
  Load(1);
  std::string folder;
  user_.AnswerWith([&](Form& f) { user_.Click(Button(f, "&Browse for the folder ...")); });
  user_.AnswerFile("C:\\Picked\\Select Folder and press Open");
  user_.AnswerWith([&](Form& f) {
    folder = Box(f, 3).Text();
    user_.Click(Button(f, "&OK"));
  });
  const Result r = Run("SvFile");
  ASSERT_TRUE(r.ok);
  // The picked folder is shown as a Linux path and saved in its drive form.
  EXPECT_EQ(folder, prefix_.drive_c() + "/Picked/");
  EXPECT_EQ(r.dir, "C:\\Picked\\");
  // A cancelled pick leaves the folder as it was.
  std::string kept = "C:\\Saved\\";
  user_.AnswerCancel();
  EXPECT_FALSE(SAV_PickFolder(kept));
  EXPECT_EQ(kept, "C:\\Saved\\");
}

TEST_F(SavOptionsTest, HtmlOnlyAsksOnceAboutTheApplyOption) {
  Load(1);
  windows_[0]->View().SetMenuChecked("fMnu_EM", true);
  windows_[0]->View().SetMenuChecked("fMnu_EY", true);
  std::string question;
  user_.AnswerWith([&](Form& f) {
    user_.Click(Ctl(Dlg(f).fOption, 6));
    user_.Click(Button(f, "&OK"));
  });
  user_.AnswerWith([&](Form& f) {
    question = Dlg(f).fMsg.Caption();
    user_.Click(Button(f, "&Yes"));
  });
  Result r = Run();
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.html);
  EXPECT_FALSE(r.complete);
  EXPECT_NE(question.find("\"HTML only\" selected."), std::string::npos) << question;
  EXPECT_EQ(Calls(), std::vector<std::string>{"fMnu_EY_Click"});
  // Already on in the set's values: no question.
  INI_PutV("S1", "Ohtml", "True", sets_);
  INI_PutV("S1", "Ocompl", "False", sets_);
  user_.AnswerWith([&](Form& f) { user_.Click(Button(f, "&OK")); });
  r = Run();
  EXPECT_TRUE(r.html);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(Calls(), std::vector<std::string>{});
}

}  // namespace
}  // namespace velto::testing
