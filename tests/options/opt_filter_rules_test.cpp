// The link filter rules dialog as the grab options open it: choosing,
// cancelling, removing (refused for a rule a multi rule uses, clearing the
// selection for the selected rule), adding, and renaming in name mode.
#include "options/opt_filter_rules.h"

#include "common/text/chunk.h"
#include "options/opt_grab.h"
#include "tests/options/opt_fixture.h"

namespace velto::testing {
namespace {

using platform::Form;

// Buttons of the list: OK, Edit, New, Remove, Copy, Up, Down, Cancel.
constexpr int kOK = 1, kEdit = 2, kNew = 3, kRemove = 4, kCancel = 8;

class FilterRulesTest : public OptionsDlgTest {
 protected:
  void SetUp() override {
    OptionsDlgTest::SetUp();
    prefix_.WriteFile(ftr_,
                      "[Filters]\r\nSelLst=R1|R2|M1\r\nFltr Sel=R1\r\n"
                      "[R1]\r\nTyp=1\r\nVal=http://a\r\nMC=False\r\nColType=1\r\n"
                      "[R2]\r\nTyp=2\r\nVal=foo\r\nMC=False\r\nColType=0\r\n"
                      "[M1]\r\nCDSCndns=R2\r\nAny=True\r\n");
    INI_PutV("Main", "EL", "False", settings_);
  }
  std::string Ftr(const std::string& s, const std::string& k) { return INI_GetV(s, k, ftr_, INI_MissingMode::kMarker); }
  // The list dialog: pick line `line` (-1: none) and press `button`.
  void List(int line, int button, std::vector<std::string>* lines = nullptr) {
    user_.AnswerWith([=, this](Form& f) {
      platform::ListBox& list = Dlg(f).fListBox(0);
      if (lines) {
        lines->clear();
        for (std::int32_t i = 0; i < list.ListCount(); ++i) lines->push_back(list.List(i));
      }
      if (line >= 0) user_.ClickItem(list, line);
      user_.Click(Dlg(f).fButton(button));
    });
  }
};

TEST_F(FilterRulesTest, CancelAndEscChangeNothingAndSwitchTheFilterBack) {
  const auto ftr_before = Entries(ftr_);
  const auto main_before = Entries(settings_);
  std::vector<std::string> lines;
  List(1, kCancel, &lines);
  OPT_LnkFltrDlg(nullptr);
  user_.AnswerWith([&](Form&) { user_.PressKey(platform::vbKeyEscape); });
  OPT_LnkFltrDlg(nullptr);
  EXPECT_EQ(Changed(ftr_before, Entries(ftr_)), (std::map<std::string, std::string>{}));
  EXPECT_EQ(Changed(main_before, Entries(settings_)), (std::map<std::string, std::string>{}));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], FLT_RuleText("R1", FLT_LinkColumns(), ftr_));
  // Choosing a line stores its rule and leaves the filter on.
  List(1, kOK);
  OPT_LnkFltrDlg(nullptr);
  EXPECT_EQ(Ftr("Filters", "Fltr Sel"), "R2");
  EXPECT_EQ(INI_GetV("Main", "EL", settings_, INI_MissingMode::kMarker), "True");
}

TEST_F(FilterRulesTest, RemoveRefusedForRuleOfMultiRule) {
  std::string message;
  List(1, kRemove);
  user_.AnswerWith([&](Form& f) {
    message = Dlg(f).fMsg.Caption();
    user_.PressKey(platform::vbKeyReturn);
  });
  List(-1, kCancel);
  OPT_LnkFltrDlg(nullptr);
  EXPECT_EQ(message.rfind("Cannot delete that rule. It is used in a multi rule condition.", 0), 0u) << message;
  EXPECT_NE(message.find("The Rule has been re-added at the end."), std::string::npos);
  EXPECT_EQ(Ftr("R2", "Val"), "foo");
  EXPECT_EQ(Ftr("Filters", "SelLst"), "R1|M1|R2");
}

TEST_F(FilterRulesTest, RemovingTheSelectedRuleClearsTheSelection) {
  List(0, kRemove);
  List(-1, kCancel);
  OPT_LnkFltrDlg(nullptr);
  EXPECT_EQ(Ftr("R1", "Typ"), std::string(INI_NotFound));
  EXPECT_EQ(Ftr("Filters", "SelLst"), "R2|M1");
  EXPECT_EQ(Ftr("Filters", "Fltr Sel"), "");
  std::string name;
  FltrCond cond;
  std::int16_t column = 0;
  EXPECT_FALSE(FLT_SelectedRule(ftr_, name, cond, column));
}

TEST_F(FilterRulesTest, NewRuleInTextModeGetsDatedName) {
  List(-1, kNew);
  user_.AnswerWith([&](Form& f) {
    EXPECT_NE(f.Caption().find("Enter Rule"), std::string::npos);
    Ctl(Dlg(f).fTextBox, 5).SetText("Bar");
    Ctl(Dlg(f).fOption, 6).SetValue(true);
    user_.ClickItem(Ctl(Dlg(f).fListBox, 2), 1);
    user_.Click(Dlg(f).fButton(1));
  });
  List(-1, kCancel);
  OPT_LnkFltrDlg(nullptr);
  VbArray<std::string> names;
  CHUNK_Split(Ftr("Filters", "SelLst"), names, 0);
  ASSERT_EQ(names.UBound(), 3);
  const std::string created = names(3);
  EXPECT_EQ(Ftr(created, "Typ"), "2");
  EXPECT_EQ(Ftr(created, "Val"), "bar");
  EXPECT_EQ(Ftr(created, "ColType"), "1");
}

// A rule without a value ("Starts with" an empty text takes every link) is
// refused with the editor's notice; the rule keeps what was chosen.
TEST_F(FilterRulesTest, EmptyValueIsRefusedWithItsReason) {
  std::string notice;
  List(-1, kNew);
  user_.AnswerWith([&](Form& f) {
    Ctl(Dlg(f).fTextBox, 5).SetText("   ");
    Ctl(Dlg(f).fOption, 6).SetValue(true);
    user_.Click(Dlg(f).fButton(1));
  });
  user_.AnswerWith([&](Form& f) {
    notice = Dlg(f).fValiPic.Visible() ? Dlg(f).fValiLabel(0).Caption() : "(none)";
    if (Dlg(f).fValiPic.Visible()) user_.PressKey(platform::vbKeyReturn);
    EXPECT_TRUE(Ctl(Dlg(f).fOption, 6).Value());
    Ctl(Dlg(f).fTextBox, 5).SetText("Bar");
    user_.Click(Dlg(f).fButton(1));
  });
  List(-1, kCancel);
  OPT_LnkFltrDlg(nullptr);
  EXPECT_EQ(notice, "Value is required. Enter the text (or number) the rule compares with.");
  VbArray<std::string> names;
  CHUNK_Split(Ftr("Filters", "SelLst"), names, 0);
  ASSERT_EQ(names.UBound(), 3);
  EXPECT_EQ(Ftr(names(3), "Typ"), "2");
  EXPECT_EQ(Ftr(names(3), "Val"), "bar");
}

TEST_F(FilterRulesTest, RenameInNameModeRenamesTheSelection) {
  INI_PutV("Main", "V1.2EnterName", "True", settings_);
  // Another rule's name is refused with the editor's notice; then a new name.
  std::string notice;
  List(0, kEdit);
  user_.AnswerWith([&](Form& f) {
    EXPECT_EQ(Ctl(Dlg(f).fTextBox, 2).Text(), "R1");
    Ctl(Dlg(f).fTextBox, 2).SetText("r2");
    user_.Click(Dlg(f).fButton(1));
  });
  user_.AnswerWith([&](Form& f) {
    notice = Dlg(f).fValiPic.Visible() ? Dlg(f).fValiLabel(0).Caption() : "";
    if (Dlg(f).fValiPic.Visible()) user_.PressKey(platform::vbKeyReturn);
    Ctl(Dlg(f).fTextBox, 2).SetText("Renamed");
    user_.Click(Dlg(f).fButton(1));
  });
  List(-1, kCancel);
  OPT_LnkFltrDlg(nullptr);
  EXPECT_NE(notice.find("Name already exists"), std::string::npos) << notice;
  EXPECT_EQ(Ftr("Filters", "SelLst"), "R2|M1|Renamed");
  EXPECT_EQ(Ftr("Filters", "Fltr Sel"), "Renamed");
  EXPECT_EQ(Ftr("Renamed", "Val"), "http://a");
}

}  // namespace
}  // namespace velto::testing
