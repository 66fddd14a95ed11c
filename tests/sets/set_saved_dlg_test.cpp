// Save Set's questions through TestUser: the folder box with its answers,
// Browse and refused names; replacing a set's saved set file or writing a
// new one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "pages/sets_settings.h"
#include "sets/window/blockssetfrm.h"
#include "sets/saved/set_saved.h"
#include "sets/window/set_menu_handlers.h"
#include "sets/saved/set_saved_dlg.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

using platform::Form;


class SaveSetDlgTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    SET_State().HoardSetsIni = sets_ini_;
    prefix_.WriteFile(sets_ini_, "[Main]\r\nSetsLdd=1\r\n[1]\r\nMaxReqNo=0\r\n");
    platform::ProfileClearCache();
  }
  // The folder box: what it showed, then `act`.
  std::function<void(Form&)> Box(std::function<void(Msgbxform&)> act) {
    return [this, act](Form& f) {
      shown_.push_back(Dlg(f).fTextBox(0).Text());
      act(Dlg(f));
    };
  }
  std::function<void(Form&)> Enter(std::string text) {
    return Box([this, text](Msgbxform& d) {
      d.fTextBox(0).SetText(text);
      user_.Click(d.fButton(1));
    });
  }
  std::function<void(Form&)> Press(std::int32_t button) {
    return Box([this, button](Msgbxform& d) { user_.Click(d.fButton(button)); });
  }
  std::function<void(Form&)> Message() {
    return [this](Form& f) {
      messages_.push_back(Dlg(f).fMsg.Caption());
      user_.PressKey(platform::vbKeyReturn);
    };
  }
  std::string LastSvDir() { return INI_GetV("Main", "LastSvDir", settings_, INI_MissingMode::kEmpty); }

  const std::string sets_ini_ = "C:\\Velto Data\\param\\HoardSets.ini";
  std::vector<std::string> shown_, messages_;
};

TEST_F(SaveSetDlgTest, FolderQuestion) {
  struct Case {
    const char* name;
    std::vector<std::function<void(Form&)>> steps;
    bool cancel_file_dialog;
    std::string folder;
    std::vector<std::string> shown;
    std::string last;  // LastSvDir afterwards
  };
  const std::vector<Case> cases = {
      {"OK", {Enter("C:\\Saves")}, false, "C:\\Saves\\", {"C:\\Old"}, "C:\\Saves"},
      {"Cancel", {Press(2)}, false, "", {"C:\\Old"}, "C:\\Old"},
      {"empty text", {Enter("")}, false, "", {"C:\\Old"}, "C:\\Old"},
      {"a refused name is shown again",
       {Enter("C:\\a|b"), Message(), Enter("C:\\Good")},
       false,
       "C:\\Good\\",
       {"C:\\Old", "C:\\a|b"},
       "C:\\Good"},
      {"Browse takes the chosen name", {Press(3), Press(1)}, false, "C:\\Picked\\", {"C:\\Old", "C:\\Picked"},
       "C:\\Picked"},
      {"Browse cancelled keeps the text", {Press(3), Press(1)}, true, "C:\\Old\\", {"C:\\Old", "C:\\Old"},
       "C:\\Old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    INI_PutV("Main", "LastSvDir", "C:\\Old", settings_);
    shown_.clear();
    user_.AnswerWith(c.steps[0]);
    if (c.steps.size() > 1 && !c.cancel_file_dialog && std::string(c.name).rfind("Browse", 0) == 0) {
      user_.AnswerFile("C:\\Picked");
    } else if (c.cancel_file_dialog) {
      user_.AnswerCancel();
    }
    for (std::size_t i = 1; i < c.steps.size(); ++i) user_.AnswerWith(c.steps[i]);
    EXPECT_EQ(SET_ChooseSaveFolder(), c.folder);
    EXPECT_EQ(user_.PendingAnswers(), 0u);
    // The box shows the stored folders as the Linux paths they stand for.
    std::vector<std::string> shown = c.shown;
    for (std::string& text : shown) text = text == "C:\\a|b" ? text : PAFN_Shown(text);
    EXPECT_EQ(shown_, shown);
    EXPECT_EQ(LastSvDir(), c.last);
  }
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find('|'), std::string::npos) << messages_[0];
}

// The folder as a user on Linux types it: "~", "~/x" and "/x/y" enter in
// the drive form that is stored; a folder no file can be made in and a name
// that is not a folder are refused with a message naming the field, and the
// box comes back with the text as typed.
TEST_F(SaveSetDlgTest, TypedFoldersTable) {
  const std::string c = prefix_.drive_c();
  prefix_.MakeDir("C:\\home\\ann\\x");
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home != nullptr ? old_home : "/root";
  setenv("HOME", (c + "/home/ann").c_str(), 1);
  const std::string field = "Folder to save the set in: ";
  struct Case {
    std::string typed, folder, last, message;  // message "": none
  } cases[] = {
      {"~", "C:\\home\\ann\\", "C:\\home\\ann", ""},
      {"~/x", "C:\\home\\ann\\x\\", "C:\\home\\ann\\x", ""},
      // A folder not made yet is made by the save.
      {c + "/missing/y", "C:\\missing\\y\\", "C:\\missing\\y", ""},
      {"", "", "C:\\Old", ""},
      {"/proc/velto-x", "", "Z:\\proc\\velto-x",
       field + "/proc/velto-x/\r\rThe folder /proc/ cannot be written to: No such file or directory."},
      {"saves", "", "saves",
       field + "saves\\\r\rDir name must be of format x:\\name where x is drive letter.\r\rAction aborted."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    INI_PutV("Main", "LastSvDir", "C:\\Old", settings_);
    shown_.clear();
    messages_.clear();
    user_.AnswerWith(Enter(k.typed));
    if (!k.message.empty()) {
      user_.AnswerWith(Message());
      user_.AnswerWith(Press(2));
    }
    EXPECT_EQ(SET_ChooseSaveFolder(), k.folder);
    EXPECT_EQ(user_.PendingAnswers(), 0u);
    EXPECT_EQ(LastSvDir(), k.last);
    if (k.message.empty()) {
      EXPECT_TRUE(messages_.empty());
    } else {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0], k.message);
      ASSERT_EQ(shown_.size(), 2u);
      EXPECT_EQ(shown_[1], k.typed);  // the box again, as typed
    }
  }
  setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(SaveSetDlgTest, SaveSetReplacesOrWritesANewFile) {
  auto w = NewWindow();
  SetStandIn("fMnu_EA_Click", nullptr);  // the real Save Set
  w->dSetSecName = "1";
  const std::string old = "C:\\Saves\\old.velts";
  prefix_.WriteFile(old, "[Main]\r\nold=1\r\n");
  // No, then Cancel in the folder box: nothing written, nothing changed.
  w->dFromPAFN_Set = old;
  user_.Answer("&No");
  user_.AnswerWith(Press(2));
  fMnu_EA_Click(*w, -1);
  EXPECT_EQ(w->dFromPAFN_Set, old);
  EXPECT_EQ(INI_GetV("1", "Pafn", sets_ini_, INI_MissingMode::kEmpty), "");
  // Esc and the close box on the question are No: the folder question
  // follows; cancelled, the set still belongs to its saved set file.
  for (const bool esc : {true, false}) {
    SCOPED_TRACE(esc ? "Esc" : "close box");
    std::string next;
    user_.AnswerWith([this, esc](Form& f) {
      if (esc) {
        user_.PressKey(platform::vbKeyEscape);
      } else {
        user_.CloseBox(f);
      }
    });
    user_.AnswerWith([this, &next](Form& f) {
      next = Dlg(f).fMsg.Caption();
      user_.Click(Dlg(f).fButton(2));
    });
    fMnu_EA_Click(*w, -1);
    EXPECT_EQ(user_.PendingAnswers(), 0u);
    EXPECT_EQ(next.find("overwrite that set"), std::string::npos) << next;
    EXPECT_FALSE(next.empty());
    EXPECT_EQ(w->dFromPAFN_Set, old);
  }
  // Yes: no folder question; the file is written again under its name.
  user_.Answer("&Yes");
  fMnu_EA_Click(*w, -1);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(w->dFromPAFN_Set, old);
  EXPECT_EQ(INI_GetV("1", "Pafn", sets_ini_, INI_MissingMode::kEmpty), old);
  EXPECT_EQ(INI_GetV("Main", "old", old, INI_MissingMode::kEmpty), "");
  EXPECT_EQ(INI_GetV("Main", "MaxReqNo", old, INI_MissingMode::kEmpty), "0");
  // A set not loaded from a saved set: the folder, then a new dated file.
  w->dFromPAFN_Set.clear();
  user_.AnswerWith(Enter("C:\\Saves"));
  fMnu_EA_Click(*w, -1);
  EXPECT_NE(w->dFromPAFN_Set, old);
  EXPECT_EQ(w->dFromPAFN_Set.rfind("C:\\Saves\\", 0), 0u) << w->dFromPAFN_Set;
  EXPECT_EQ(SET_RecentSavedSets()(1), w->dFromPAFN_Set);
}

}  // namespace
}  // namespace velto::testing
