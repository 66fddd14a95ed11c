// The tips of the day driven as the user: which tip each dialog shows and
// under which number, where "Curr No" is left, wrapping both ways, the
// start-up switch, and no tips at all.
#include "options/tips.h"

#include "tests/options/opt_fixture.h"

namespace velto::testing {
namespace {

using platform::Form;

class TipsTest : public OptionsDlgTest {
 protected:
  // Tips T0..T<count-1> with texts "tip 0" ...; curr/at_start empty: missing.
  void WriteTips(int count, const std::string& curr, const std::string& at_start) {
    std::string text = "[Tips]\r\n";
    for (int i = 0; i < count; ++i) text += "T" + std::to_string(i) + "=tip " + std::to_string(i) + "\r\n";
    if (!curr.empty()) text += "Curr No=" + curr + "\r\n";
    if (!at_start.empty()) text += "Show At Start=" + at_start + "\r\n";
    prefix_.WriteFile(settings_, text);
  }
  std::string Tips(const std::string& key) { return INI_GetV("Tips", key, settings_, INI_MissingMode::kMarker); }

  // Answers the dialogs with the given presses ('n' Next, 'p' Prev, 'o' OK,
  // 'e' Esc, 'u' untick the switch and OK) and records "<tip text>@<title>".
  void Press(const std::string& presses) {
    for (const char p : presses) {
      user_.AnswerWith([this, p](Form& f) {
        shown_.push_back(Ctl(Dlg(f).fTextBoxM, 1).Text() + "@" + f.Caption().substr(f.Caption().find('[')));
        Msgbxform& d = Dlg(f);
        switch (p) {
          case 'n': user_.Click(d.fButton(2)); break;
          case 'p': user_.Click(d.fButton(3)); break;
          case 'e': user_.PressKey(platform::vbKeyEscape); break;
          case 'u':
            Ctl(d.fCheck, 3).SetValue(0);
            user_.Click(d.fButton(1));
            break;
          default: user_.Click(d.fButton(1)); break;
        }
      });
    }
  }
  std::vector<std::string> shown_;
};

TEST_F(TipsTest, StepsForwardAndBackAndWrapsBothWays) {
  struct Case {
    const char* name;
    int count;
    const char* curr;
    const char* presses;
    std::vector<std::string> shown;
    const char* curr_after;
  } cases[] = {
      {"last tip, then Next wraps to the first", 5, "4", "no",
       {"tip 4@[Tip No 5]", "tip 0@[Tip No 1]"}, "1"},
      {"Prev shows the one before", 5, "3", "po", {"tip 3@[Tip No 4]", "tip 2@[Tip No 3]"}, "3"},
      {"Prev on the first starts again at the first", 5, "0", "po", {"tip 0@[Tip No 1]", "tip 0@[Tip No 1]"}, "1"},
      {"past the last starts at the first", 3, "17", "e", {"tip 0@[Tip No 1]"}, "1"},
      {"missing number is the first", 3, "", "nno",
       {"tip 0@[Tip No 1]", "tip 1@[Tip No 2]", "tip 2@[Tip No 3]"}, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTips(c.count, c.curr, "True");
    shown_.clear();
    Press(c.presses);
    TIPS_Show(-1, platform::Picture(), "");
    EXPECT_EQ(shown_, c.shown);
    EXPECT_EQ(Tips("Curr No"), c.curr_after);
    EXPECT_EQ(user_.PendingAnswers(), 0u);
  }
}

TEST_F(TipsTest, StartSwitchDecidesAtStartAndIsWrittenBack) {
  // Switched off: the start shows nothing, the Help menu (force) still does.
  WriteTips(2, "0", "False");
  TIPS_Show(0, platform::Picture(), "Welcome|");
  EXPECT_EQ(Tips("Curr No"), "0");
  // The header sits between the caller's two texts.
  std::string msg;
  user_.AnswerWith([&](Form& f) {
    msg = Dlg(f).fMsg.Caption();
    EXPECT_EQ(Ctl(Dlg(f).fCheck, 3).Value(), 0);
    Ctl(Dlg(f).fCheck, 3).SetValue(1);
    user_.Click(Dlg(f).fButton(1));
  });
  TIPS_Show(-1, platform::Picture(), "Welcome. |after");
  EXPECT_EQ(msg, "Welcome. Velto tips." + gCR() + "  *** Tip No 1 *** " + gCR() + "after");
  EXPECT_EQ(Tips("Show At Start"), "True");
  // Switched on, the start shows the next tip; unticking turns it off.
  Press("u");
  TIPS_Show(0, platform::Picture(), "");
  EXPECT_EQ(shown_, std::vector<std::string>{"tip 1@[Tip No 2]"});
  EXPECT_EQ(Tips("Show At Start"), "False");
  EXPECT_EQ(Tips("Curr No"), "2");
}

TEST_F(TipsTest, NoTipsAtAllSaysSoAndKeepsThePosition) {
  for (const char* curr : {"0", "5"}) {
    SCOPED_TRACE(curr);
    WriteTips(0, curr, "True");
    std::string msg;
    user_.AnswerWith([&](Form& f) {
      msg = Dlg(f).fMsg.Caption();
      user_.Click(Dlg(f).fButton(1));
    });
    TIPS_Show(-1, platform::Picture(), "");
    EXPECT_EQ(msg, "All tips have been deleted.");
    EXPECT_EQ(Tips("Curr No"), curr);
  }
}

}  // namespace
}  // namespace velto::testing
