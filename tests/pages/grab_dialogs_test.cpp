// The grab's three questions, answered by a scripted user over the shipped
// option definitions: which button gives which result, when warnings are
// shown and used up, the option check boxes reaching the settings and the
// set window's menu marks, and the links picked coming back in the user's
// order.
#include "pages/grab_dialogs.h"


#include "platform/controls/check_box.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/pages/fake_set_win.h"
#include "tests/support/shipped_param.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {
namespace {

using platform::Form;

// A 1-based list as the grab keeps it, element 0 blank.
L_ListS List(std::initializer_list<std::string> items) {
  L_ListS l(0, 0);
  for (const auto& i : items) L_PutS(l, -1, i);
  return l;
}

// What the scripted user saw in one dialog.
struct Seen {
  std::string title, msg;
  std::vector<std::string> buttons, checks;
};

class GrabDialogsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    PAFN_State().gPAFN_MainIni = settings_;
    // The shipped option definitions and settings (the link limit among them).
    prefix_.WriteFile("C:\\Velto Data\\param\\screens.ini", ShippedParam("screens.ini"));
    prefix_.WriteFile(settings_, ShippedParam("Hoardix.ini"));
    platform::ProfileClearCache();
    INI_PutV("Main", "EL", "False", settings_);
    INI_PutV("Main", "ES", "False", settings_);
    web::IE_SetAccess(&browser_);
  }
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    DialogTest::TearDown();
  }

  // Records the dialog, ticks the check boxes captioned in `tick`, then
  // presses `press`: a caption, "Esc" or "Enter".
  void Answer(const std::string& press, std::vector<std::string> tick = {}) {
    user_.AnswerWith([this, press, tick](Form& f) {
      Msgbxform& d = Dlg(f);
      Seen s{f.Caption(), d.fMsg.Caption(), {}, {}};
      for (std::int32_t i : d.fButton.Indexes()) {
        if (i > 0 && d.fButton(i).Visible()) s.buttons.push_back(d.fButton(i).Caption());
      }
      for (std::int32_t i : d.fCheck.Indexes()) {
        if (!d.fCheck(i).Visible()) continue;
        s.checks.push_back(d.fCheck(i).Caption());
        for (const auto& t : tick) {
          if (d.fCheck(i).Caption() == t) d.fCheck(i).SetValue(1);
        }
      }
      seen_.push_back(s);
      if (press == "Esc") {
        user_.PressKey(platform::vbKeyEscape);
      } else if (press == "Enter") {
        user_.PressKey(platform::vbKeyReturn);
      } else {
        user_.Click(Button(f, press));
      }
    });
  }
  bool Main(const char* key) { return INI_GetBool("Main", key, settings_, INI_MissingMode::kEmpty); }

  static constexpr const char* kEL = "Get only &links containing ... (the selected rule)";
  static constexpr const char* kES = "&Selected links only";
  std::vector<Seen> seen_;
  FakeSetWin win_{"Set1"};
  web::FakeIeAccess browser_;
};

TEST_F(GrabDialogsTest, ConfirmLimitByCountAndButton) {
  struct Case {
    double count;
    std::string press;  // "" : no dialog expected
    bool result, repeat;
  } cases[] = {
      {12, "", true, false},    {49, "", true, false},       {60, "&Yes", true, false},
      {60, "&No", false, false}, {60, "Esc", false, false},  {60, "Enter", true, true},
      {60, "&Retry", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " " + c.press);
    seen_.clear();
    if (!c.press.empty()) Answer(c.press);
    std::string warnings = "***** WARNING. frame *****";
    bool repeat = !c.repeat;
    EXPECT_EQ(GRAB_ConfirmLimit(c.count, &win_, kGrabKeyRule, warnings, "\r\rRule: x", repeat), c.result);
    EXPECT_EQ(repeat, c.repeat);
    EXPECT_EQ(user_.PendingAnswers(), 0u);
    if (c.press.empty()) {
      // Not shown: the warnings are left for the grab to show.
      EXPECT_TRUE(seen_.empty());
      EXPECT_EQ(warnings, "***** WARNING. frame *****");
      continue;
    }
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].buttons, (std::vector<std::string>{"&Yes", "&No", "&Retry"}));
    EXPECT_NE(seen_[0].title.find("- Confirm Grab. No of links exceeds limit."), std::string::npos);
    for (const char* part : {"You have selected 60 links. ", "***** WARNING. frame *****", "Rule: x"}) {
      EXPECT_NE(seen_[0].msg.find(part), std::string::npos) << seen_[0].msg;
    }
    EXPECT_EQ(seen_[0].checks, (std::vector<std::string>{kEL, kES}));
    EXPECT_EQ(warnings, "");
  }
}

TEST_F(GrabDialogsTest, OptionsSwitchedInTheDialogReachSettingsAndMenu) {
  // The rule-less key offers only "selected only"; ticking it stores the
  // option and the set window's mark follows it.
  win_.SetMenuChecked("fMnu_ES", false);
  win_.SetMenuChecked("fMnu_EL", true);
  Answer("&Retry", {kES});
  std::string warnings;
  bool repeat = false;
  EXPECT_TRUE(GRAB_ConfirmLimit(60, &win_, kGrabKeyNoRule, warnings, "", repeat));
  EXPECT_TRUE(repeat);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].checks, (std::vector<std::string>{kES}));
  EXPECT_TRUE(Main("ES"));
  EXPECT_TRUE(win_.MenuChecked("fMnu_ES"));
  EXPECT_FALSE(win_.MenuChecked("fMnu_EL"));

  // The none-found dialog with the rule key switches the rule on.
  Answer("&OK", {kEL});
  std::string rule;
  EXPECT_FALSE(GRAB_NoneFoundDlg("Add All Links. No Links found.", "", 0, "", L_ListS(0, 0), &win_, kGrabKeyRule,
                                 warnings, rule));
  EXPECT_TRUE(Main("EL"));
  EXPECT_TRUE(win_.MenuChecked("fMnu_EL"));
}

TEST_F(GrabDialogsTest, NoneFoundButtonsTextsAndProblemFrame) {
  struct Case {
    std::string frame;
    std::string press;
    bool result;
  } cases[] = {
      {"", "&OK", false},
      {"", "&Retry", true},
      {"", "Esc", false},
      {"", "Enter", true},
      {"http://other.test/f.htm", "Open &Problem Frame 1 in New Window", false},
  };
  const L_ListS tags = List({"html", "frameset", "frame"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press);
    seen_.clear();
    browser_.calls.clear();
    Answer(c.press);
    std::string warnings = "WARNING. cut";
    std::string rule = "\r\rRule for Get Links Containing: \r x";
    EXPECT_EQ(GRAB_NoneFoundDlg("Add All Links. No Links found.", "Rule1", 7, c.frame, tags, &win_, kGrabKeyRule,
                                warnings, rule),
              c.result);
    ASSERT_EQ(seen_.size(), 1u);
    std::vector<std::string> buttons = {"&OK", "&Retry"};
    if (!c.frame.empty()) buttons.push_back("Open &Problem Frame 1 in New Window");
    EXPECT_EQ(seen_[0].buttons, buttons);
    EXPECT_NE(seen_[0].title.find("- Add All Links. No Links found."), std::string::npos);
    EXPECT_EQ(seen_[0].msg,
              "Add All Links. No Links found.\r\rSelect Link(s) to pages you require or change options and try "
              "again.\r\rWARNING. cut\r\rRule for Get Links Containing: \r x\r\rGet Links without "
              "applying this rule will select: 7 links.\r\rNB This page uses Frames.\r\rTo get All Links on "
              "a frame:\rSelect any text and/or links on the frame and press F7 again.");
    EXPECT_EQ(warnings, "");
    // The texts added for this showing are not carried into the next.
    EXPECT_EQ(rule, "\r\rRule for Get Links Containing: \r x");
    bool opened = false;
    for (const auto& call : browser_.calls) opened |= call.find("http://other.test/f.htm") != std::string::npos;
    EXPECT_EQ(opened, !c.frame.empty());
  }
  // A page without frames and no rule: neither text.
  seen_.clear();
  Answer("&OK");
  std::string warnings, rule;
  GRAB_NoneFoundDlg("m", "", 0, "", List({"a", "frames"}), &win_, kGrabKeyNoRule, warnings, rule);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].msg, "m\r\rSelect Link(s) to pages you require or change options and try again.");
}

TEST(GrabPickEntry, NumbersAreRightAlignedToTheWidthOfTheCount) {
  TXT_InitConsts();
  EXPECT_EQ(GRAB_PickEntry(1, 105, "One", "http://a/"), "  1. One .  .  .  \r\r http://a/");
  EXPECT_EQ(GRAB_PickEntry(105, 105, "T", "u"), "105. T .  .  .  \r\r u");
  EXPECT_EQ(GRAB_PickEntry(7, 9, "", "u"), "7.  .  .  .  \r\r u");
}

class PickFromListTest : public GrabDialogsTest {
 protected:
  // One pass of the two-list dialog: chooses the entries numbered `pick`, one
  // "Add" at a time so the right list keeps that order, then presses `press`.
  void Pick(std::vector<int> pick, const std::string& press) {
    for (int n : pick) {
      user_.AnswerWith([this, n](Form& f) {
        Msgbxform& d = Dlg(f);
        platform::ListBox* left = nullptr;
        for (std::int32_t i : d.fLBMulti2.Indexes()) {
          if (d.fLBMulti2(i).Visible() && (left == nullptr || d.fLBMulti2(i).Left() < left->Left())) {
            left = &d.fLBMulti2(i);
          }
        }
        ASSERT_NE(left, nullptr);
        for (std::int32_t k = 0; k < left->ListCount(); ++k) {
          left->SetSelected(k, TXT_Val(TXT_BeforeFirst(left->List(k), ".", kTrue)) == n);
        }
        user_.Click(Button(f, "&Add -->"));
      });
    }
    Answer(press);
  }
  L_ListS urls_ = List({"http://a/1", "http://a/2", "http://a/3"});
  L_ListS texts_ = List({"one", "two", "three"});
};

TEST_F(PickFromListTest, OkGivesTheChosenLinksInTheUsersOrder) {
  Pick({3, 1}, "&OK");
  std::string warnings = "WARNING. x";
  bool repeat = true;
  EXPECT_TRUE(GRAB_PickFromList(urls_, texts_, warnings, repeat));
  EXPECT_FALSE(repeat);
  EXPECT_EQ(urls_.Items(), List({"http://a/3", "http://a/1"}).Items());
  EXPECT_EQ(texts_.Items(), List({"three", "one"}).Items());
  EXPECT_EQ(warnings, "");
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_.back().msg, "WARNING. x");
  // No dialog window is left behind.
  for (Form& f : platform::Forms()) EXPECT_NE(f.TypeName(), "Msgbxform");
}

TEST_F(PickFromListTest, CancelAndChangeOptions) {
  // Cancel: the grab ends, the lists stay.
  Pick({2}, "&Cancel");
  std::string warnings;
  bool repeat = true;
  EXPECT_FALSE(GRAB_PickFromList(urls_, texts_, warnings, repeat));
  EXPECT_FALSE(repeat);
  EXPECT_EQ(urls_.Items(), List({"http://a/1", "http://a/2", "http://a/3"}).Items());

  // Options, OK: back to the list (the pick kept); Options, Retry with the
  // pick-mode "selected only" ticked: a repeat with that option stored.
  seen_.clear();
  Pick({2}, "Change Op&tions");
  Answer("&OK");
  Answer("Change Op&tions");
  Answer("&Retry", {kES});
  EXPECT_TRUE(GRAB_PickFromList(urls_, texts_, warnings, repeat));
  EXPECT_TRUE(repeat);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(texts_.Items(), List({"one", "two", "three"}).Items());
  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_EQ(seen_[1].checks, (std::vector<std::string>{kEL, kES}));
  EXPECT_EQ(seen_[1].buttons, (std::vector<std::string>{"&OK", "&Retry"}));
  EXPECT_TRUE(INI_GetBool("Main", "GrabListES", settings_, INI_MissingMode::kEmpty));
  EXPECT_FALSE(Main("ES"));
}

}  // namespace
}  // namespace velto::testing
