// The key definition dialogs through TestUser: defining a new key, changing
// and cancelling (nothing written), moving a standard key to another key,
// deleting one of two definitions, and a definition typed into keydef.ini by
// hand that names a screen the program does not have.
#include "tests/keys/keys_fixture.h"

#include "keys/kdef_dialogs.h"
#include "keys/keys_help.h"
#include "platform/controls/check_box.h"
#include "platform/controls/command_button.h"
#include "platform/controls/list_box.h"

namespace velto::testing {
namespace {

using platform::Form;

Msgbxform& Dlg(Form& f) { return static_cast<Msgbxform&>(f); }

std::string Msg(Form& f) { return Dlg(f).fMsg.Caption(); }

class KeyDefineTest : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    WriteKeys(
        "Reqd Key defns={|DblClick|88|}|{}|{}|{}|{}\r\nProcess Alt for Std keys=4\r\n"
        "KC65=[ES|True];[ 0| 9];[ 2]\r\n"
        "KC66=[EK|True];[ 0];[ 2]~<[EG|True];[ 0];[ 1]>\r\n"
        "KC67=[{EM|True}|{EZ|True}];[ 0];[ 0]\r\n"
        "KC113=[DblClick|True];[ 0];[ 0]\r\n"
        "KC120=[EZ|True];[ 0| 4];[ 0]\r\n");
    KEYS_BuildMap();
    // The message option's controls, as the main settings file ships them.
    PAFN_State().gPAFN_MainIni = settings_;
    prefix_.WriteFile(settings_,
                      "[KeyDef]\r\nXBot=KeyDefCtls|XBot\r\n61=IEMsg|0.0.0|3\r\n[KeyDefCtls]\r\n"
                      "XBot={CheckBox|IEMsgSpec||61|}\r\nIEMsgSpec=Show the action's &message\r\n");
    screen_ = std::make_shared<MenuScreen>();
    screen_->menu = "|EZ|EK|EG|ES|-|EM|-U|EFL|ZZ1|";
    screen_->rows["-"] = "-|0|0|-1|-1||||False";
    KDEF_State().MenuCodes = [](std::string& tree, std::string& user) {
      tree = "|EZ|EK|EG|ES|EM|-U|EFL|";
      user = "|Z_(0)|ZZ1|ZZ1_(0)|";
    };
  }
  void TearDown() override {
    screen_.reset();
    KeysTest::TearDown();
  }

  // Clicks the visible button with this caption.
  void Press(Form& f, const std::string& caption) {
    for (platform::Control* c : f.Controls()) {
      auto* b = dynamic_cast<platform::CommandButton*>(c);
      if (b != nullptr && b->IsLoaded() && b->Visible() && b->Caption() == caption) {
        user_.Click(*b);
        return;
      }
    }
    ADD_FAILURE() << "no button " << caption << " in: " << Msg(f);
  }
  // Selects the row of the form's visible list that reads `text`.
  void Pick(Form& f, const std::string& text) {
    for (platform::Control* c : f.Controls()) {
      auto* l = dynamic_cast<platform::ListBox*>(c);
      if (l == nullptr || !l->IsLoaded() || !l->Visible()) continue;
      for (std::int32_t i = 0; i < l->ListCount(); ++i) {
        if (l->List(i) == text) {
          user_.ClickItem(*l, i);
          return;
        }
      }
    }
    ADD_FAILURE() << "no row " << text << " in: " << Msg(f);
  }
  // Clicks the check box whose caption begins with `text`.
  void Tick(Form& f, const std::string& text) {
    for (platform::Control* c : f.Controls()) {
      auto* b = dynamic_cast<platform::CheckBox*>(c);
      if (b != nullptr && b->IsLoaded() && b->Visible() && b->Caption().rfind(text, 0) == 0) {
        user_.Click(*b);
        return;
      }
    }
    ADD_FAILURE() << "no check box " << text;
  }
  // Queues an answer that records the dialog's message and acts on it.
  void Then(std::function<void(Form&)> act) {
    user_.AnswerWith([this, act](Form& f) {
      shown_.push_back(Msg(f));
      act(f);
    });
  }
  void Answer(const std::string& caption) {
    Then([this, caption](Form& f) { Press(f, caption); });
  }
  bool Define(std::int32_t key) {
    const bool r = KDEF_DefineKey(*screen_, key);
    EXPECT_EQ(user_.PendingAnswers(), 0u);
    return r;
  }

  std::shared_ptr<MenuScreen> screen_;
  std::vector<std::string> shown_;
};

TEST_F(KeyDefineTest, DefineANewKey) {
  // The key prompt: Backspace cannot be defined, Q can.
  Then([this](Form&) { user_.PressKey(8); });
  Then([this](Form&) { user_.PressKey('Q'); });
  // Not used yet: a new definition on the set window.
  Then([this](Form& f) {
    Pick(f, "Set Window");
    Press(f, "Ne&w");
  });
  // OK without a menu item is refused; then EM with Ctrl.
  Answer("&OK");
  Answer("&OK");
  Then([this](Form& f) {
    Pick(f, "Caption EM");
    Tick(f, "Ctrl  [");
    Press(f, "&OK");
  });
  const std::string before = Raw();
  EXPECT_TRUE(Define(0));
  ASSERT_EQ(shown_.size(), 6u);
  EXPECT_NE(shown_[1].find("Keys 0 to 9, a to z, PageUp"), std::string::npos) << shown_[1];
  EXPECT_NE(shown_[2].find("The key is Currently not used."), std::string::npos) << shown_[2];
  EXPECT_EQ(shown_[3], "Define Key: Q" + gCR() + "On screens: Set Window");
  EXPECT_NE(shown_[4].find("Select Menu Item for Action to be done when key is pressed."), std::string::npos);
  // The message option is saved with it (off).
  EXPECT_EQ(Raw(), before + "KC81=[EM|True];[ 0];[ 2]\r\n[IEMsg]\r\n81. 0. 2=False\r\n");
}

TEST_F(KeyDefineTest, MessageOptionSavedWithTheDefinitionAndRefusedForSomeCodes) {
  // The check of which links are available (EFL) shows no message either.
  const struct {
    const char* item;
    std::int16_t key;
    const char* stored;
  } cases[] = {{"Caption EM", 'R', "True"}, {"Caption -U", 'T', "False"}, {"Caption EFL", 'U', "False"}};
  const std::string warning =
      "Warning. Show Message is not allowed for this menu item." + gCRCR() + "Option has been switched off.";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    shown_.clear();
    Then([this, key = c.key](Form&) { user_.PressKey(key); });
    Then([this](Form& f) {
      Pick(f, "Set Window");
      Press(f, "Ne&w");
    });
    Then([this, item = c.item](Form& f) {
      Pick(f, item);
      Tick(f, "Ctrl  [");
      Tick(f, "Show the action's");
      Press(f, "&OK");
    });
    const bool refused = std::string(c.stored) == "False";
    if (refused) Answer("&OK");
    EXPECT_TRUE(Define(0));
    ASSERT_EQ(shown_.size(), refused ? 4u : 3u);
    if (refused) EXPECT_EQ(shown_[3], warning);
    EXPECT_EQ(INI_GetV("IEMsg", std::to_string(c.key) + ". 0. 2", keydef_, INI_MissingMode::kEmpty), c.stored);
  }
  // The key map reads the option back.
  KEYS_BuildMap();
  EXPECT_EQ(KEYS_State().KeyMap.At(82, 0, 2), "EM|True|True");
  EXPECT_EQ(KEYS_State().KeyMap.At(84, 0, 2), "-U|True");
}

TEST_F(KeyDefineTest, CancelledDialogsWriteNothing) {
  const std::string before = Raw();
  // Esc at the key prompt.
  Then([this](Form&) { user_.PressKey(27); });
  EXPECT_FALSE(Define(0));
  // F9's one definition: choose another item and states, then Cancel.
  Answer("&OK");
  Then([this](Form& f) {
    Pick(f, "Caption EK");
    Tick(f, "Shift  [");
    Press(f, "&Cancel");
  });
  EXPECT_FALSE(Define(120));
  // The screens dialog cancelled, then the menu-item dialog.
  Answer("&OK");
  Answer("Change List of &Screens");
  Then([this](Form& f) {
    Pick(f, "Lists");
    Press(f, "&Cancel");
  });
  Then([this](Form& f) { user_.PressKey(27); (void)f; });
  EXPECT_FALSE(Define(120));
  EXPECT_EQ(Raw(), before);
}

TEST_F(KeyDefineTest, MoveAStandardKey) {
  // F2 is standard on the set window: OK moves it, there is no Delete.
  Then([this](Form& f) {
    for (platform::Control* c : f.Controls()) {
      auto* b = dynamic_cast<platform::CommandButton*>(c);
      if (b != nullptr && b->Visible()) EXPECT_NE(b->Caption(), "D&elete");
    }
    Press(f, "&OK");
  });
  // F is reserved: Yes, another key; B holds other codes; F3 is not definable; T is free.
  Then([this](Form&) { user_.PressKey('F'); });
  Answer("&Yes");
  Then([this](Form&) { user_.PressKey('B'); });
  Then([this](Form&) { user_.PressKey(114); });
  Then([this](Form&) { user_.PressKey('T'); });
  const std::string before = Raw();
  EXPECT_TRUE(Define(113));
  ASSERT_EQ(shown_.size(), 6u);
  EXPECT_NE(shown_[0].find("Shift-Alt-Ctrl: ** Std Key **"), std::string::npos) << shown_[0];
  EXPECT_EQ(shown_[1], "Press new key to use as:" + gCR() + "Caption DblClick" + gCR() +
                           "or press \"Cancel\" to abort key definition.");
  EXPECT_NE(shown_[2].find("Key F cannot be changed."), std::string::npos) << shown_[2];
  EXPECT_EQ(shown_[4].rfind("That key is already defined for one or more of the forms selected.", 0), 0u) << shown_[4];
  EXPECT_NE(shown_[5].find("Keys 0 to 9, a to z can be defined."), std::string::npos) << shown_[5];
  EXPECT_EQ(Raw(), TXT_Replace(before, "KC113=[DblClick|True];[ 0];[ 0]\r\n", "", kTrue) +
                       "KC84=[DblClick|True];[ 0];[ 0]\r\n");
}

TEST_F(KeyDefineTest, DeleteOneOfTwoDefinitions) {
  // Delete needs a selected row; then EG goes and the list shows again.
  Answer("D&elete");
  Answer("&OK");
  Then([this](Form& f) {
    Pick(f, TXT_FmtChars("Caption EG", "!" + std::string(31, '@') + "  ") +
                TXT_FmtChars("S", "!" + std::string(19, '@') + "  ") + "Set Window");
    Press(f, "D&elete");
  });
  Answer("&Cancel");
  EXPECT_FALSE(Define(66));
  ASSERT_EQ(shown_.size(), 4u);
  EXPECT_NE(shown_[1].find("Select Definition to delete and try again."), std::string::npos);
  EXPECT_NE(shown_[3].find("Current Definition is: Caption EK"), std::string::npos) << shown_[3];
  EXPECT_NE(Raw().find("KC66=<[EK|True];[ 0];[ 2]>\r\n"), std::string::npos) << Raw();
  // The map was rebuilt at once.
  EXPECT_EQ(KEYS_State().KeyMap.At(66, 0, 1), "");
}

TEST_F(KeyDefineTest, HandTypedDefinitionWithAMissingScreenIsRefused) {
  const std::string before = Raw();
  Answer("&OK");
  Answer("&OK");  // ES on Ctrl stays chosen: screen 9 is refused
  Answer("&OK");
  Answer("&Cancel");
  EXPECT_FALSE(Define(65));
  ASSERT_EQ(shown_.size(), 4u);
  EXPECT_EQ(shown_[2], "Select Form(s) or Press \"Cancel\" to abort.");
  EXPECT_EQ(Raw(), before);
}

TEST_F(KeyDefineTest, MultiListKeepsTheOrderTheUserGives) {
  // The chosen items come in menu order (EZ, EM); the user moves EZ down.
  Answer("&OK");
  Answer("&OK");
  Answer("Do&wn");
  Then([this](Form& f) {
    EXPECT_NE(Msg(f).find("Change Sequence in which menu items will be done"), std::string::npos) << Msg(f);
    Press(f, "&OK");
  });
  EXPECT_TRUE(Define(67));
  EXPECT_NE(Raw().find("KC67=[{EM|True}|{EZ|True}];[ 0];[ 0]\r\n"), std::string::npos) << Raw();
}

TEST_F(KeyDefineTest, HelpScreenDefinesTheKeyOfTheSelectedRow) {
  const std::string before = Raw();
  Then([this](Form& f) {
    platform::FlexGrid& g = Dlg(f).fGrid(0);
    for (std::int32_t r = 1; r < g.Rows(); ++r) {
      if (g.TextMatrix(r, 1) == "F9") g.SetRow(r);
    }
    Press(f, "Define &Key");
  });
  Answer("&Cancel");
  Answer("&OK");
  KEYS_HelpScreen(*screen_, 0, true, false);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[1].rfind("Define Key: F9" + gCR() + "Current Definition is: Caption EZ", 0), 0u) << shown_[1];
  EXPECT_EQ(Raw(), before);
}

TEST_F(KeyDefineTest, CheckBeforeWriting) {
  // The set window's menu as the dialogs fetch it.
  KdefState& st = KDEF_State();
  st.AllMnuKeys = {"EZ", "EK", "EG", "ES", "-", "EM", "ZZ1"};
  st.UserMenuCodes = "|Z_(0)|ZZ1|ZZ1_(0)|";
  st.MenuLoaded = true;
  struct Case {
    const char* name;
    std::string action;
    std::vector<std::int32_t> screens, shifts;
    std::string refusal;
  };
  const std::string again = gCR() + "Try again or press \"Cancel\" to abort.";
  const Case cases[] = {
      {"menu code", "EM|True", {0, 4}, {2}, ""},
      {"multi list", "{EM|True}|{EZ|True}", {0}, {0}, ""},
      {"code not in the menu", "XX|True", {0}, {2}, "Selected Menu Item cannot be defined as a key." + again},
      {"user-menu code", "ZZ1|True", {0}, {2}, "Selected Menu Item cannot be defined as a key." + again},
      {"no action", "", {0}, {2}, "Select Menu Item for Action to be done when key is pressed." + again},
      {"screen out of range", "EM|True", {0, 5}, {2}, "Select Form(s) or Press \"Cancel\" to abort."},
      {"negative screen", "EM|True", {-1}, {2}, "Select Form(s) or Press \"Cancel\" to abort."},
      {"shift state 8", "EM|True", {0}, {8}, "Select Alt-Shift_Ctrl combinations that you want to define." + again},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KdefEdit e;
    e.key = 81;
    e.action = c.action;
    e.screens = c.screens;
    e.shifts = c.shifts;
    EXPECT_EQ(KDEF_CheckDef(e, true), c.refusal);
  }
}

}  // namespace
}  // namespace velto::testing
