// The save-page options, the set for saved pages, the defaults for new sets
// and the view and list options: what each button saves, and that Cancel,
// Esc and "no selection" save nothing.
#include "options/opt_savepage.h"

#include "options/opt_hooks.h"
#include "options/opt_view.h"
#include "pages/set_win.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_counters.h"
#include "sets/window/set_saveset.h"
#include "sets/menus/set_defaults.h"
#include "sets/state/set_state.h"
#include "tests/options/opt_fixture.h"
#include "tests/sets/set_stand_ins.h"

namespace velto::testing {
namespace {

using platform::Form;
using Map = std::map<std::string, std::string>;

class SavePageTest : public OptionsDlgTest {
 protected:
  void SetUp() override {
    OptionsDlgTest::SetUp();
    SET_ResetForTest();
    prefix_.WriteFile(sets_, "[Main]\r\nSetSecName_Save=S1\r\n[S1]\r\nUserName4Set=First\r\nDirNm=C:\\Saved\r\n"
                             "[S2]\r\nUserName4Set=Second\r\n");
    for (const char* name : {"SET_Caption", "LST_CntLabel", "LST_LayoutCounters", "SET_ApplyAlwaysOnTop"}) {
      testing::SetStandIn(name, [this, name](BlocksSetfrm* win, const std::string& args) {
        calls_.push_back(args.empty() ? name : std::string(name) + "(" + args + ")");
        // The counters are really laid out: the window shows what the user sees.
        if (std::string_view(name) == "LST_LayoutCounters") LST_LayoutCounters(*win);
      });
    }
  }
  void TearDown() override {
    windows_.clear();
    SET_Services().reset();
    SET_ResetForTest();
    OPT_Hooks().reset();
    OptionsDlgTest::TearDown();
  }
  void LoadSets() {
    INI_PutV("Main", "CntColorsBRAGY", "16711680|255|33023|65280|65535|16711935", settings_);
    for (const char* section : {"S1", "S2"}) {
      auto w = platform::NewForm<BlocksSetfrm>();
      w->Load();
      w->dSetSecName = section;
      windows_.push_back(w);
    }
    SET_SetCurrentWin(windows_[1]);
    SET_State().SaveSetSecName = "S1";
    SET_Services().LoadedSetWins = [this] {
      return std::vector<SetWin*>{&windows_[0]->View(), &windows_[1]->View()};
    };
    calls_.clear();
  }
  std::string Sets(const std::string& s, const std::string& k) { return INI_GetV(s, k, sets_, INI_MissingMode::kMarker); }

  std::vector<std::shared_ptr<BlocksSetfrm>> windows_;
  std::vector<std::string> calls_;
};

TEST_F(SavePageTest, SavePgRoundTrip) {
  const Map before = Entries(sets_);
  std::string title;
  // Cancel and Esc write nothing.
  for (const bool esc : {false, true}) {
    user_.AnswerWith([&](Form& f) {
      title = f.Caption();
      // The stored folder shows as the Linux path it stands for.
      EXPECT_EQ(Ctl(Dlg(f).fTextBox, 3).Text(), prefix_.drive_c() + "/Saved");
      Ctl(Dlg(f).fTextBox, 3).SetText("C:\\Other");
      esc ? user_.PressKey(platform::vbKeyEscape) : user_.Click(Dlg(f).fButton(3));
    });
    std::string section = "S1";
    OPT_SavePgDlg(section);
    EXPECT_EQ(Changed(before, Entries(sets_)), Map{});
  }
  EXPECT_NE(title.find("Save Page / Image"), std::string::npos);
  // An invalid folder is never saved, whichever button asks for it.
  std::string notice;
  user_.AnswerWith([&](Form& f) {
    Ctl(Dlg(f).fTextBox, 3).SetText("C:\\bad|name");
    user_.Click(Dlg(f).fButton(4));
  });
  user_.AnswerWith([&](Form& f) {
    notice = Dlg(f).fValiPic.Visible() ? Dlg(f).fValiLabel(0).Caption() : "";
    if (Dlg(f).fValiPic.Visible()) user_.PressKey(platform::vbKeyReturn);
    user_.PressKey(platform::vbKeyEscape);
  });
  std::string section = "S1";
  OPT_SavePgDlg(section);
  EXPECT_FALSE(notice.empty());
  EXPECT_EQ(Changed(before, Entries(sets_)), Map{});
  // OK saves exactly the changed folder; a set without a folder keeps none.
  user_.AnswerWith([&](Form& f) {
    Ctl(Dlg(f).fTextBox, 3).SetText("C:\\Other");
    user_.Click(Dlg(f).fButton(2));
  });
  OPT_SavePgDlg(section);
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(2)); });
  std::string second = "S2";
  OPT_SavePgDlg(second);
  EXPECT_EQ(Changed(before, Entries(sets_)), (Map{{"[S1] DirNm", "C:\\Other"}}));
}

TEST_F(SavePageTest, FolderPickerAndSaveSetShowTheDialogAgain) {
  LoadSets();
  OPT_Hooks().PickFolder = [](std::string& folder) {
    folder += "\\Picked";
    return true;
  };
  std::vector<std::string> shown;
  // "==" is the save set S1; the picker writes its folder at once.
  user_.AnswerWith([&](Form& f) {
    shown.push_back(Dlg(f).fMsg.Caption());
    user_.Click(Dlg(f).fButton(1));
  });
  user_.AnswerWith([&](Form& f) {
    shown.push_back(Ctl(Dlg(f).fTextBox, 3).Text());
    user_.Click(Dlg(f).fButton(4));
  });
  // The set list: choose the second set.
  user_.AnswerWith([&](Form& f) {
    for (std::int32_t i = 0; i < Dlg(f).fListBox(0).ListCount(); ++i) shown.push_back(Dlg(f).fListBox(0).List(i));
    user_.ClickItem(Dlg(f).fListBox(0), 1);
    user_.Click(Dlg(f).fButton(1));
  });
  // Shown again for the set it was opened for.
  user_.AnswerWith([&](Form& f) {
    shown.push_back(Ctl(Dlg(f).fTextBox, 3).Text());
    user_.Click(Dlg(f).fButton(3));
  });
  std::string section = "==";
  OPT_SavePgDlg(section);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_NE(shown[0].find(">>First<<"), std::string::npos) << shown[0];
  EXPECT_EQ(shown[1], prefix_.drive_c() + "/Saved/Picked");
  EXPECT_EQ(shown[2], "1. Set: First");
  EXPECT_EQ(shown[3], "2. Set: Second");
  EXPECT_EQ(shown[4], prefix_.drive_c() + "/Saved/Picked");
  EXPECT_EQ(section, "S1");
  EXPECT_EQ(SET_State().SaveSetSecName, "S2");
  EXPECT_EQ(Sets("Main", "SetSecName_Save"), "S2");
  EXPECT_EQ(calls_, (std::vector<std::string>{"SET_Caption", "LST_CntLabel(4)", "LST_CntLabel(5)", "LST_LayoutCounters"}));
}

TEST_F(SavePageTest, SelSaveSetChoosesNothingOnCancelEscOrNoSelection) {
  LoadSets();
  const Map before = Entries(sets_);
  struct Case {
    const char* name;
    std::function<void(Msgbxform&)> act;
  } cases[] = {
      {"Cancel", [&](Msgbxform& d) { user_.Click(d.fButton(2)); }},
      {"Esc", [&](Msgbxform&) { user_.PressKey(platform::vbKeyEscape); }},
      {"OK without a selection", [&](Msgbxform& d) {
         d.fListBox(0).SetListIndex(-1);
         user_.Click(d.fButton(1));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    user_.AnswerWith([&](Form& f) {
      EXPECT_EQ(Dlg(f).fListBox(0).ListIndex(), 0);  // the current set, S1
      c.act(Dlg(f));
    });
    EXPECT_EQ(OPT_SelSaveSet("S1", true), "");
    EXPECT_EQ(SET_State().SaveSetSecName, "S1");
    EXPECT_EQ(Changed(before, Entries(sets_)), Map{});
  }
  // A set that is not loaded leaves the position as passed.
  VbArray<std::string> names, sections;
  std::int32_t position = 7;
  SETS_ListLoaded(names, sections, "S9", position, ". Set: ");
  EXPECT_EQ(position, 7);
  EXPECT_EQ(sections.UBound(), 2);
  EXPECT_EQ(sections(0), "");
}

TEST_F(SavePageTest, NewSetDefaultsOkSavesAndEscDoesNot) {
  // A definition with one value besides its inline button.
  INI_PutV("OptCtls", "Dfltops", "{CommandButton||SvPgButt|0|}|{CheckBox|ShowbuCap||10|}", screens_);
  // Missing before the dialog: Esc leaves it missing.
  INI_EraseEntry("Main", "Showbu", settings_);
  for (const bool esc : {true, false}) {
    SCOPED_TRACE(esc ? "Esc" : "OK");
    user_.AnswerWith([&](Form& f) {
      Ctl(Dlg(f).fCheck, 2).SetValue(1);
      esc ? user_.PressKey(platform::vbKeyEscape) : user_.Click(Dlg(f).fButton(2));
    });
    EXPECT_EQ(OPT_NewSetDfltDlg(), esc ? 2 : 1);
    EXPECT_EQ(INI_GetV("Main", "Showbu", settings_, INI_MissingMode::kMarker), esc ? std::string(INI_NotFound) : "True");
  }
  // The inline button edits the save-page options new sets take.
  std::string title;
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(1)); });
  user_.AnswerWith([&](Form& f) {
    title = f.Caption();
    Ctl(Dlg(f).fTextBox, 3).SetText("C:\\New");
    user_.Click(Dlg(f).fButton(2));
  });
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(3)); });
  EXPECT_EQ(OPT_NewSetDfltDlg(), 2);
  EXPECT_NE(title.find("Save Page"), std::string::npos);
  EXPECT_EQ(Sets("NewSetsDefault", "DirNm"), "C:\\New");
}

TEST_F(SavePageTest, ViewAndListRoundTrips) {
  LoadSets();
  INI_PutV("Main", "Showbu", "False", settings_);
  LST_LayoutCounters(*windows_[1]);
  ASSERT_FALSE(windows_[1]->fButt(0).Visible());
  Map before = Entries(settings_);
  // View: Esc and Cancel save nothing and touch no window.
  for (const bool esc : {false, true}) {
    user_.AnswerWith([&](Form& f) {
      Ctl(Dlg(f).fCheck, 2).SetValue(1);
      esc ? user_.PressKey(platform::vbKeyEscape) : user_.Click(Dlg(f).fButton(3));
    });
    OPT_ViewDlg(nullptr);
  }
  EXPECT_EQ(Changed(before, Entries(settings_)), Map{});
  EXPECT_TRUE(calls_.empty());
  // Skins, then OK.
  std::string skins;
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(1)); });
  user_.AnswerWith([&](Form& f) {
    skins = f.Caption();
    user_.PressKey(platform::vbKeyEscape);
  });
  user_.AnswerWith([&](Form& f) {
    Ctl(Dlg(f).fCheck, 2).SetValue(1);
    user_.Click(Dlg(f).fButton(2));
  });
  OPT_ViewDlg(nullptr);
  EXPECT_NE(skins.find("View. Skins."), std::string::npos);
  EXPECT_EQ(Changed(before, Entries(settings_)), (Map{{"[Main] Showbu", "True"}}));
  EXPECT_EQ(calls_, (std::vector<std::string>{"SET_ApplyAlwaysOnTop", "LST_LayoutCounters"}));
  // The current set window shows its buttons at once, below the counters.
  EXPECT_TRUE(windows_[1]->fButt(0).Visible());
  EXPECT_EQ(windows_[1]->fButt(0).Caption(), " List All ");
  // List: a Firefox path that exists is written in its long form; missing stays missing on Esc.
  prefix_.WriteFile("C:\\Programs\\Firefox\\firefox.exe", "x");
  before = Entries(settings_);
  user_.AnswerWith([&](Form& f) {
    Ctl(Dlg(f).fTextBox, 2).SetText("c:\\programs\\FIREFOX\\firefox.exe");
    user_.PressKey(platform::vbKeyEscape);
  });
  OPT_ListShowDlg();
  EXPECT_EQ(Changed(before, Entries(settings_)), Map{});
  user_.AnswerWith([&](Form& f) {
    Ctl(Dlg(f).fTextBox, 2).SetText("c:\\programs\\FIREFOX\\firefox.exe");
    user_.Click(Dlg(f).fButton(1));
  });
  OPT_ListShowDlg();
  EXPECT_EQ(Changed(before, Entries(settings_)), (Map{{"[Main] FireFox", "C:\\Programs\\Firefox\\firefox.exe"}}));
  // A path that does not exist is left as entered.
  INI_PutV("Main", "FireFox", "c:\\nowhere\\ff.exe", settings_);
  OPT_ChkFireFoxPath();
  EXPECT_EQ(INI_GetV("Main", "FireFox", settings_, INI_MissingMode::kMarker), "c:\\nowhere\\ff.exe");
}

}  // namespace
}  // namespace velto::testing
