// The set window's menu items: each item picked from the menu leaves its
// last-function text and makes its one call; the same codes through the
// deferred-action entry with the item hidden or disabled; the view toggles,
// the user menus, the help items and the set items.
#include <gtest/gtest.h>

#include "browse/hlp_pages.h"
#include "common/ini/ini.h"
#include "common/ui/doac.h"
#include "common/ui/mse.h"
#include "dialogs/msgbxform.h"
#include "pages/sets_settings.h"
#include "platform/controls/menu.h"
#include "sets/window/blockssetfrm.h"
#include "sets/menus/set_menu_items.h"
#include "keys/keys_map.h"
#include "platform/loop.h"
#include "sets/startup/set_startup.h"
#include "sets/window/set_menu_handlers.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

// Everything the items call by name; each is recorded with its arguments.
const char* const kCallees[] = {
    "CHKKY_ReqAction", "LST_DoPageKeyAc",   "IE_StartQuitBlank", "HLP_ShowTopic",     "HLP_ShowFnHelp",
    "HLP_ShowAgain",   "KEYS_HelpScreen",   "SET_LoadSavedSet",  "SET_ShowStatusInfo", "KEYS_BuildMap",
    "MSE_HideInfoMsg", "OPT_SavePgDlg",     "OPT_GrabOptsDlg",   "OPT_CacheDirDlg",   "OPT_PgFetchDlg",
    "OPT_ViewDlg",     "OPT_ListShowDlg",   "OPT_NewSetDfltDlg", "OPT_GeneralDlg",    "OPT_LnkFltrDlg",
    "IESETUP_Dlg",     "ABT_About",         "DC_RestartCountMsg", "FB_ErrListReport", "LST_LayoutCounters",
    "SetUserMnuChecks"};

// The window's layout and caption settings, so nothing asks for a missing one.
constexpr const char* kWindowSettings =
    "LeftTop=600|900\r\nCntRows=3\r\nMinWd=300\r\nET=False\r\nShort SaveToSet Ind=False\r\n";

// What a window does around the items, outside this test's concern.
void QuietEntries() {
  for (const char* name : {"SET_LoadMenuChecks", "IE_QueueStatusMsg", "LST_CntCaption"}) {
    SetStandIn(name, [](BlocksSetfrm*, const std::string&) {});
  }
}

class MenuItemsTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    // The real handler bodies, recorded callees.
    ResetStandIns();
    QuietEntries();
    for (const char* name : kCallees) Record(name);
    INI_State().INI_CurMode = INI_MissingMode::kEmpty;
    WriteSettings(kWindowSettings);
    SetMenuCalls& c = SET_MenuCalls();
    c.OpenSavedSetDlg = [this](std::string& path) {
      calls_.push_back("SET_OpenSavedSetDlg");
      path = picked_;
      return !picked_.empty();
    };
    c.DefineKey = [this](BlocksSetfrm&) {
      calls_.push_back("KDEF_DefineKey");
      return key_saved_;
    };
    c.ShowErrLog = [this](std::string& text) {
      calls_.push_back("ERR_ShowLog");
      text = "the details";
      return log_answer_;
    };
    c.MnuCheckText = [](const platform::Menu& item) { return std::string(" item: ") + (item.Checked() ? "Y" : "N"); };
    SET_StartupHooks().ExitProgram = [this] { calls_.push_back("SET_ExitProgram"); };
    HLP_State().HelpFolder = "C:\\Velto Data\\help\\";
    w_ = NewWindow();
    w_->dSetSecName = "1";
    w_->Show();
    Calls();
  }
  std::string Main(const std::string& key) {
    platform::ProfileClearCache();
    return INI_GetV("Main", key, settings_, INI_MissingMode::kEmpty);
  }
  std::shared_ptr<BlocksSetfrm> w_;
  std::string picked_;
  bool key_saved_ = false;
  std::int16_t log_answer_ = 0;
};

struct ItemCase {
  const char* code;
  const char* control;  // the menu item's control name
  const char* last_fn;  // "-": the last function is left as it was
  std::vector<std::string> calls;
};

const std::vector<ItemCase>& ItemCases() {
  static const std::vector<ItemCase> cases = {
      // Grab, save and the browser window: one request to the key channel.
      {"EZ", "fMnu_EZ", "EZ", {"CHKKY_ReqAction(EZ)"}},
      {"EK", "fMnu_EK", "EK", {"CHKKY_ReqAction(EK)"}},
      {"EG", "fMnu_EG", "EG", {"CHKKY_ReqAction(EK1)"}},
      {"BN", "fMnu_BN", "BN", {"CHKKY_ReqAction(BN)"}},
      {"BY", "fMnu_BY", "BY", {"CHKKY_ReqAction(BY)"}},
      // Options.
      {"EOXXV", "fMnu_EOXXV", "EOXXV", {"OPT_SavePgDlg(==)"}},
      {"EOXX7", "fMnu_EOxx7", "EOXX7", {"OPT_GrabOptsDlg"}},
      {"EOXXG", "fMnu_EOXXG", "EOXXG", {"OPT_CacheDirDlg"}},
      {"EOXXF", "fMnu_EOXXF", "EOXXF", {"OPT_PgFetchDlg"}},
      {"EOXXW", "fMnu_EOXXW", "EOXXW", {"OPT_ViewDlg"}},
      {"EOXXI", "fMnu_EOXXI", "EOXXI", {"IESETUP_Dlg"}},
      {"EOXXT", "fMnu_EOXXT", "EOXXT", {"OPT_ListShowDlg"}},
      {"EOXXS", "fMnu_EOXXS", "-", {}},
      {"EOXXL", "fMnu_EOXXL", "EOXXL", {"OPT_NewSetDfltDlg"}},
      {"EOXXD", "fMnu_EOXXD", "EID", {"KDEF_DefineKey"}},
      {"EIO", "fMnu_EIO", "EIO", {"OPT_GeneralDlg"}},
      // Key definitions cancelled: no status window, no new key map.
      {"EID", "fMnu_EID", "EID", {"KDEF_DefineKey"}},
      // View options.
      {"EM", "fMnu_EM", "EM", {"LST_DoPageKeyAc(-redspcur)"}},
      {"EN", "fMnu_EN", "EN", {"LST_DoPageKeyAc(-redspcur)"}},
      {"EP", "fMnu_EP", "EP", {"LST_DoPageKeyAc(-redspcur)"}},
      {"EY", "fMnu_EY", "EY", {}},
      {"ES", "fMnu_ES", "ES", {}},
      {"EL", "fMnu_EL", "EL", {"OPT_LnkFltrDlg"}},
      // Link information off: the check turns it on through Show Info.
      {"EFL",
       "fMnu_EFL",
       "EFK",
       {"LST_DoPageKeyAc(-chklnk||Started. Looking for cached version for each link.)",
        "LST_DoPageKeyAc(-redsplnk|New options - item: Y|Started. New options - item: Y)"}},
      // Help.
      {"HC", "fMnu_HC", "hc", {"IE_StartQuitBlank", "HLP_ShowTopic(C:\\Velto Data\\help\\hoardixmenu.htm)"}},
      {"HL", "fMnu_HL", "-", {"IE_StartQuitBlank", "HLP_ShowFnHelp(before)"}},
      {"HM", "fMnu_HM", "hm", {"IE_StartQuitBlank", "HLP_ShowAgain"}},
      {"HK", "fMnu_HK", "hk", {"KEYS_HelpScreen(0|True|False)"}},
      {"HI", "fMnu_HI", "hi", {"KEYS_HelpScreen(4|True|False)"}},
      {"HQ", "fMnu_HQ", "hq", {"DC_RestartCountMsg", "ERR_ShowLog", "LST_LayoutCounters"}},
      {"HA", "fMnu_HA", "HA", {"ABT_About"}},
      // Tips is Velto's own; here it says it is not available.
      {"HT", "fMnu_HT", "ht", {}},
      // Sets.
      {"EE", "fMnu_EE", "EE", {"SET_OpenSavedSetDlg"}},
      {"X", "fMnu_X", "x", {"SET_ExitProgram"}},
  };
  return cases;
}

TEST_F(MenuItemsTest, EachItemLeavesItsLastFunctionAndMakesItsCall) {
  for (const ItemCase& c : ItemCases()) {
    SCOPED_TRACE(c.code);
    SET_State().ShowLinkInfo = false;
    SET_Hooks().SetLastFnCode("before");
    user_.PickMenu(*w_, c.control);
    EXPECT_EQ(SET_Hooks().GetLastFnCode(), std::string(c.last_fn) == "-" ? "before" : c.last_fn);
    EXPECT_EQ(Calls(), c.calls);
  }
}

TEST_F(MenuItemsTest, CodesOfHiddenOrDisabledItemsRunOnlyWhenForced) {
  for (const ItemCase& c : ItemCases()) {
    for (const bool hidden : {true, false}) {
      SCOPED_TRACE(std::string(c.code) + (hidden ? " hidden" : " disabled"));
      auto w = NewWindow();
      w->dSetSecName = "1";
      platform::Menu* item = w->MenuOf(c.code);
      ASSERT_NE(item, nullptr);
      if (hidden) {
        item->SetVisible(false);
      } else {
        item->SetEnabled(false);
      }
      SET_State().ShowLinkInfo = false;
      SET_Hooks().SetLastFnCode("before");
      Calls();
      w->pDoAcFromTmr(-1, std::string(c.code) + "|False");
      EXPECT_EQ(SET_Hooks().GetLastFnCode(), "before");
      EXPECT_TRUE(Calls().empty());
      w->pDoAcFromTmr(-1, std::string(c.code) + "|True");
      EXPECT_EQ(SET_Hooks().GetLastFnCode(), std::string(c.last_fn) == "-" ? "before" : c.last_fn);
      EXPECT_EQ(Calls(), c.calls);
      w->Unload();
    }
  }
}

TEST_F(MenuItemsTest, ViewTogglesStoreTheNewStateAndTwoClicksRestoreIt) {
  WriteSettings(std::string(kWindowSettings) + "EM=True\r\nEN=False\r\n");
  for (const char* code : {"EM", "EN", "EP", "EY", "ES", "EFK", "ET"}) {
    SCOPED_TRACE(code);
    platform::Menu* item = w_->MenuOf(code);
    const std::string before = Main(code);
    item->SetChecked(before == "True");
    const bool was = item->Checked();
    w_->RunHandler(SET_MenuDef(code)->handler);
    EXPECT_EQ(item->Checked(), !was);
    EXPECT_EQ(Main(code), !was ? "True" : "False");
    w_->RunHandler(SET_MenuDef(code)->handler);
    EXPECT_EQ(item->Checked(), was);
    EXPECT_EQ(Main(code), was ? "True" : "False");
    if (!before.empty()) EXPECT_EQ(Main(code), before);
  }
}

TEST_F(MenuItemsTest, AWindowMadeAfterTogglesShowsTheSameChecks) {
  RestoreOp(&SetOps::SET_LoadMenuChecks);
  // Five items on, one on and off again, each toggle writing [Main]; EP and
  // EL were never stored and ask nothing.
  for (const char* code : {"EM", "EY", "EFK", "ET", "ES", "EN", "EN"}) {
    w_->RunHandler(SET_MenuDef(code)->handler);
  }
  SET_State().ShowLinkInfo = false;
  const auto again = NewWindow();
  for (const char* code : {"EM", "EN", "EP", "EY", "ET", "ES", "EFK", "EL"}) {
    EXPECT_EQ(again->MenuOf(code)->Checked(), w_->MenuOf(code)->Checked()) << code;
  }
  EXPECT_TRUE(again->MenuOf("EFK")->Checked());
  EXPECT_FALSE(again->MenuOf("EN")->Checked());
  EXPECT_TRUE(SET_State().ShowLinkInfo);
}

TEST_F(MenuItemsTest, ShowInfoStatusTextsCarryTheNewStateAndTheCheckFollowsIt) {
  // On: the page shown again with the labels, the state shared.
  w_->RunHandler(fMnu_EFK_Click);
  EXPECT_TRUE(SET_State().ShowLinkInfo);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "LST_DoPageKeyAc(-redsplnk|New options - item: Y|Started. New options - item: Y)"}));
  // With link information on, the check changes no setting.
  w_->RunHandler(fMnu_EFL_Click);
  EXPECT_TRUE(SET_State().ShowLinkInfo);
  EXPECT_EQ(Main("EFK"), "True");
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "LST_DoPageKeyAc(-chklnk||Started. Looking for cached version for each link.)",
                         "LST_DoPageKeyAc(-redsplnk|Done. Check for available Links.|)"}));
  // Off again: ": N".
  w_->RunHandler(fMnu_EFK_Click);
  EXPECT_FALSE(SET_State().ShowLinkInfo);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "LST_DoPageKeyAc(-redsplnk|New options - item: N|Started. New options - item: N)"}));
}

TEST_F(MenuItemsTest, UserItemsRunTheirCodeForcedAndOnlyTopItemsRefreshTheMarks) {
  SET_BuildUserMenus(*w_, kMnuTreeDef);
  Calls();
  auto item = [&](const std::string& name, std::int32_t i) -> platform::Menu& {
    return dynamic_cast<platform::Menu&>(w_->ControlByName(name, i));
  };
  // The real items hidden and disabled: the copies still run them.
  w_->MenuOf("EK")->SetEnabled(false);
  w_->MenuOf("EFK")->SetVisible(false);
  w_->MenuOf("EF")->SetEnabled(false);
  item("fMnu_z_", 1).SetTag("EZ|extra");
  struct Pick {
    const char* name;
    std::int32_t index;
    std::vector<std::string> calls;
  } picks[] = {
      {"fMnu_z_", 2, {"CHKKY_ReqAction(EK)", "SetUserMnuChecks"}},
      {"fMnu_z_", 1, {"CHKKY_ReqAction(EZ)", "SetUserMnuChecks"}},
      {"fMnu_zz2_", 0,
       {"LST_DoPageKeyAc(-redsplnk|New options - item: Y|Started. New options - item: Y)"}},
      {"fMnu_zz1_", 0, {"OPT_SavePgDlg(==)"}},
  };
  for (const Pick& p : picks) {
    SCOPED_TRACE(std::string(p.name) + std::to_string(p.index));
    SET_Hooks().SetLastFnCode("before");
    user_.PickMenu(*w_, std::string(p.name) + "(" + std::to_string(p.index) + ")");
    EXPECT_EQ(Calls(), p.calls);
  }
  // A separator runs nothing, but the marks are refreshed.
  w_->RunHandler(fMnu_z__Click, 4);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetUserMnuChecks"}));
  // "ZZ5_(0)": the fifth array's element 0 carries no code.
  SET_Hooks().SetLastFnCode("kept");
  w_->pDoAcFromTmr(-1, "ZZ5_(0)|True");
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(SET_Hooks().GetLastFnCode(), "kept");
}

TEST_F(MenuItemsTest, APickInTheTopUserMenuGivesTheCopiesTheMarksOfTheirItems) {
  ResetStandIns();  // real check marks this time
  for (const char* name : {"LST_DoPageKeyAc", "CHKKY_ReqAction"}) Record(name);
  SET_BuildUserMenus(*w_, kMnuTreeDef);
  auto item = [&](const std::string& name, std::int32_t i) -> platform::Menu& {
    return dynamic_cast<platform::Menu&>(w_->ControlByName(name, i));
  };
  // fMnu_z_(8) is the copy of Show Images.
  ASSERT_EQ(item("fMnu_z_", 8).Tag(), "EM");
  const bool was = w_->MenuOf("EM")->Checked();
  user_.PickMenu(*w_, "fMnu_z_(8)");
  EXPECT_EQ(w_->MenuOf("EM")->Checked(), !was);
  EXPECT_EQ(item("fMnu_z_", 8).Checked(), !was);
  // A pick in a submenu switches the item but not the copies' marks.
  ASSERT_EQ(item("fMnu_zz2_", 0).Tag(), "EFK");
  ASSERT_EQ(item("fMnu_z_", 0).Tag(), "EZ");
  item("fMnu_z_", 8).SetChecked(was);
  user_.PickMenu(*w_, "fMnu_zz1_(0)");  // Save Page Options (not available here)
  EXPECT_EQ(item("fMnu_z_", 8).Checked(), was);
}

TEST_F(MenuItemsTest, HelpForLastFunctionKeepsPointingAtTheFunctionBeforeIt) {
  SET_Hooks().SetLastFnCode("EM");
  // A status text still waiting for the browser's status line is dropped.
  DOAC_QueueSoon(*main_, std::to_string(kSetMtAcStatusText), false);
  ASSERT_TRUE(DOAC_IsQueued(*main_, std::to_string(kSetMtAcStatusText)));
  user_.PickMenu(*w_, "fMnu_HL");
  EXPECT_FALSE(DOAC_IsQueued(*main_, std::to_string(kSetMtAcStatusText)));
  user_.PickMenu(*w_, "fMnu_HL");
  user_.PickMenu(*w_, "fMnu_HC");
  user_.PickMenu(*w_, "fMnu_HL");
  std::vector<std::string> topics;
  for (const std::string& c : Calls()) {
    if (c.rfind("HLP_ShowFnHelp", 0) == 0) topics.push_back(c);
  }
  EXPECT_EQ(topics, (std::vector<std::string>{"HLP_ShowFnHelp(EM)", "HLP_ShowFnHelp(EM)", "HLP_ShowFnHelp(hc)"}));
  // After a command from the browser's context menu the start page differs.
  SET_Hooks().SetLastFnCode("IEContext");
  EXPECT_EQ(HLP_StartPagePath(), "C:\\Velto Data\\help\\strtinfo.htm");
}

TEST_F(MenuItemsTest, ProblemsSendsTheListOnlyWhenTheUserPressedOK) {
  for (const std::int16_t answer : {std::int16_t{0}, std::int16_t{1}, std::int16_t{2}}) {
    SCOPED_TRACE(answer);
    log_answer_ = answer;
    w_->RunHandler(fMnu_HQ_Click);
    std::vector<std::string> expected = {"DC_RestartCountMsg", "ERR_ShowLog"};
    if (answer == 2) expected.push_back("FB_ErrListReport(the details)");
    expected.push_back("LST_LayoutCounters");
    EXPECT_EQ(Calls(), expected);
  }
}

TEST_F(MenuItemsTest, DefineKeysBuildsTheKeyMapOnlyAfterASavedDefinition) {
  key_saved_ = true;
  w_->RunHandler(fMnu_EID_Click);
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "KDEF_DefineKey");
  EXPECT_EQ(calls[1].rfind("SET_ShowStatusInfo(Loading Keys. This will take some time.", 0), 0u) << calls[1];
  EXPECT_NE(calls[1].find("Velto keys and menus will not be available until this process is complete.)"),
            std::string::npos);
  EXPECT_EQ(calls[2], "KEYS_BuildMap");
  EXPECT_EQ(calls[3], "MSE_HideInfoMsg");
  // A failing build still hides the status window when errors resume.
  ERR_State().Err_ResumeNext = true;
  HostHooks().ErrorHandler = [](std::int32_t, HookForm, std::string&, std::string&) {};
  SetStandIn("KEYS_BuildMap", [](BlocksSetfrm*, const std::string&) { runtime::Raise(5); });
  w_->RunHandler(fMnu_EID_Click);
  const auto again = Calls();
  EXPECT_EQ(again.back(), "MSE_HideInfoMsg");
}

TEST_F(MenuItemsTest, OpenSavedSetLoadsIntoThisSetOnlyWhenItIsEmpty) {
  // Cancelled: nothing loaded.
  w_->RunHandler(fMnu_EE_Click);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SET_OpenSavedSetDlg"}));
  picked_ = "C:\\Saves\\a.velts";
  w_->RunHandler(fMnu_EE_Click);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SET_OpenSavedSetDlg", "SET_LoadSavedSet(C:\\Saves\\a.velts|False)"}));
  w_->pPutArr_Inx(-3, 1, "1|0|0;1", 0, kColGreen);
  ASSERT_GT(w_->pUbndLst(-1), 0);
  w_->RunHandler(fMnu_EE_Click);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SET_OpenSavedSetDlg", "SET_LoadSavedSet(C:\\Saves\\a.velts|True)"}));
}

TEST_F(MenuItemsTest, CloseSetAndTheListOfSetsOnlyQueueTheirActions) {
  auto two = NewWindow();
  two->dSetSecName = "2";
  // Two windows closed before the scheduler's next tick: both are queued.
  w_->RunHandler(fMnu_C_Click);
  two->RunHandler(fMnu_C_Click);
  EXPECT_TRUE(main_->ran.empty());
  EXPECT_NE(main_->Queued().find("2|1"), std::string::npos) << main_->Queued();
  EXPECT_NE(main_->Queued().find("2|2"), std::string::npos) << main_->Queued();
  EXPECT_TRUE(w_->IsLoaded());
  EXPECT_TRUE(two->IsLoaded());
  two->RunHandler(fMnu_EIS_Click);
  EXPECT_TRUE(DOAC_IsQueued(*main_, "1"));
}

TEST_F(MenuItemsTest, CycleGoesToTheNextWindowInLoadOrderAndWrapsAround) {
  // One set: the message and nothing else.
  std::vector<std::string> messages;
  auto note = [&](platform::Form& f) {
    auto& d = static_cast<Msgbxform&>(f);
    messages.push_back(d.fMsg.Caption());
    user_.Click(d.fButton(1));
  };
  user_.AnswerWith(note);
  w_->RunHandler(fMnu_EIL_Click);
  EXPECT_EQ(messages, (std::vector<std::string>{"Only one set loaded."}));
  EXPECT_EQ(SET_CurrentWin(), w_.get());
  // Three windows made in one clock tick still tell apart by their Tags.
  auto two = NewWindow();
  auto three = NewWindow();
  EXPECT_NE(w_->Tag(), two->Tag());
  EXPECT_NE(two->Tag(), three->Tag());
  three->RunHandler(fMnu_EIL_Click);
  EXPECT_EQ(SET_CurrentWin(), w_.get());
  w_->RunHandler(fMnu_EIL_Click);
  EXPECT_EQ(SET_CurrentWin(), two.get());
  EXPECT_EQ(messages.size(), 1u);
}

// New set of links on loaded sets: the sets settings file with one set.
class NewSetItemTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    ResetStandIns();
    QuietEntries();
    Record("LST_DoPageKeyAc");
    WriteSettings(kWindowSettings);
    SET_State().HoardSetsIni = sets_;
    INI_State().INI_CurMode = INI_MissingMode::kEmpty;
    SET_Hooks().ScreensIni = [this] { return screens_; };
    prefix_.WriteFile(screens_, "[Options]\r\nSvPgCtls=9\r\n9=Set|DirNm|1\r\n");
    prefix_.WriteFile(sets_, "[Main]\r\nMaxSetNo=3\r\nSetsLdd=3\r\n[3]\r\nDisplayInx=4|5|6|7|8\r\nCDSSelInx=2|3\r\n"
                             "[NewSetsDefault]\r\nCDSSelInx=5\r\n");
    platform::ProfileClearCache();
    SET_InstallSetOpeners();
    SET_InstallServices();
    SET_LoadAtStart(false);
    before_ = SET_CurrentWin();
    ASSERT_NE(before_, nullptr);
    before_->Show();
  }
  std::string Get(const std::string& section, const std::string& key) {
    platform::ProfileClearCache();
    return INI_GetV(section, key, sets_, INI_MissingMode::kEmpty);
  }
  const std::string sets_ = "C:\\Velto Data\\param\\HoardSets.ini";
  const std::string screens_ = "C:\\Velto Data\\param\\screens.ini";
  BlocksSetfrm* before_ = nullptr;
};

// The loader shows the new window itself; the handler hides nothing.
TEST_F(NewSetItemTest, WithAModalDialogOpenTheNewSetBecomesCurrentAndNothingIsHidden) {
  MSE_State().MSE_ModalOpen = kTrue;
  before_->RunHandler(fMnu_EW_Click);
  MSE_State().MSE_ModalOpen = kFalse;
  BlocksSetfrm* now = SET_CurrentWin();
  ASSERT_NE(now, before_);
  EXPECT_EQ(now->dSetSecName, "4");
  EXPECT_TRUE(before_->Visible());
  EXPECT_EQ(SET_Hooks().GetLastFnCode(), "EW");
  // "UseDflts4NewSet" missing: the current set's F8 choice, not the defaults'.
  EXPECT_EQ(Get("4", "CDSSelInx"), "2|3");
}

TEST_F(NewSetItemTest, AKeyBoundToNewSetMakesANewSet) {
  WriteKeys("Reqd Key defns={}|{}|{}|{}|{}\r\nKC120=[EW|True];[ 0];[ 0]\r\n");
  KEYS_BuildMap();
  user_.PressKey(120);
  platform::RunNestedUntil([&] { return SET_CurrentWin() != before_; }, 20000);
  BlocksSetfrm* now = SET_CurrentWin();
  ASSERT_NE(now, before_);
  EXPECT_EQ(now->dSetSecName, "4");
  EXPECT_TRUE(now->Visible());
  EXPECT_FALSE(before_->Visible());
  EXPECT_EQ(Get("Main", "SetsLdd"), "3|4");
}

}  // namespace
}  // namespace velto::testing
