// The item viewer: a click shows the item's text, the results and Chosen,
// one viewer at a time, and a long text the box refuses.
#include "dialogs/mbx_viewer.h"
#include "platform/controls/text_box.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/error_of.h"

namespace velto::testing {
namespace {

using platform::Form;

Msgbxform& Dlg(Form& f) { return static_cast<Msgbxform&>(f); }

class ViewerTest : public DialogTest {
 protected:
  void TearDown() override {
    platform::TextBoxRefuseLongerThan() = -1;
    DialogTest::TearDown();
  }
  // Items a, b, c from First 1 (element 0 is not shown); Texts(k + 1) is
  // the text of item k.
  std::int16_t View(std::int32_t& chosen, std::string extra = "", std::int32_t init = -1) {
    std::int32_t first = 1;
    return MBX_ShowItem("set", msg_, items_, texts_, first, extra, chosen, init, "", details_);
  }
  VbArray<std::string> items_{0, {"hidden", "a", "b", "c"}};
  VbArray<std::string> texts_{0, {"", "", "text a", "text b", "text c"}};
  std::string msg_;
};

TEST_F(ViewerTest, AClickShowsTheItemsTextAndEscGivesOk) {
  std::string at_start, after_click, after_dbl_click, dbl_click_message;
  std::int32_t shown = 0;
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    shown = d.fListBox(0).ListCount();
    at_start = d.fTextBoxM(0).Text();
    user_.ClickItem(d.fListBox(0), 2);
    after_click = d.fTextBoxM(0).Text();
    // A double click shows the item's caption; the box keeps the text.
    user_.DblClick(d.fListBox(0));
    after_dbl_click = d.fTextBoxM(0).Text();
    user_.PressKey(platform::vbKeyEscape);
  });
  user_.AnswerWith([&](Form& f) {
    dbl_click_message = Dlg(f).fMsg.Caption();
    user_.PressKey(platform::vbKeyReturn);
  });
  std::int32_t chosen = 99;
  EXPECT_EQ(View(chosen), 0);
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(at_start, "text a");
  EXPECT_EQ(after_click, "text c");
  EXPECT_EQ(after_dbl_click, "text c");
  EXPECT_NE(dbl_click_message.find('c'), std::string::npos);
  EXPECT_EQ(chosen, 1);  // position 2 minus First
  EXPECT_EQ(msg_, "Select a set to display it.\rPress OK to exit.\r");
  EXPECT_FALSE(MBX_State().busy);
  EXPECT_EQ(platform::Forms().Count(), 0);
}

TEST_F(ViewerTest, ButtonsAndChosen) {
  struct Case {
    const char* name;
    std::int32_t select;  // list position, -1 none
    std::string press;    // a caption, or "close box"
    std::int16_t result;
    std::int32_t chosen;
  } cases[] = {
      {"second extra button", 1, "&Delete", 2, 0},
      {"first item", 0, "&OK", 0, -1},
      {"nothing selected", -1, "&OK", 0, -2},
      {"close box", 2, "close box", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    user_.AnswerWith([&](Form& f) {
      Msgbxform& d = Dlg(f);
      d.fListBox(0).SetListIndex(c.select);
      if (c.press == "close box") {
        user_.CloseBox(f);
        return;
      }
      for (std::int32_t i : d.fButton.Indexes()) {
        if (i > 0 && d.fButton(i).Caption() == c.press) user_.Click(d.fButton(i));
      }
    });
    std::int32_t chosen = 99;
    EXPECT_EQ(View(chosen, "&Load|&Delete"), c.result);
    EXPECT_EQ(chosen, c.chosen);
  }
  // Init names the item selected and shown at start.
  std::string at_start;
  user_.AnswerWith([&](Form& f) {
    at_start = Dlg(f).fTextBoxM(0).Text();
    user_.PressKey(platform::vbKeyReturn);
  });
  std::int32_t chosen = 99;
  EXPECT_EQ(View(chosen, "", 2), 0);
  EXPECT_EQ(at_start, "text b");
  EXPECT_EQ(chosen, 0);  // item 2 at list position 1, minus First
}

TEST_F(ViewerTest, OneViewerAtATime) {
  int second = 0;
  user_.AnswerWith([&](Form& f) {
    std::int32_t inner_chosen = 0;
    second = ErrorOf([&] { View(inner_chosen); });
    // The open viewer goes on.
    user_.ClickItem(Dlg(f).fListBox(0), 1);
    user_.PressKey(platform::vbKeyReturn);
  });
  std::int32_t chosen = 99;
  EXPECT_EQ(View(chosen), 0);
  EXPECT_EQ(second, kErrViewerOpen);
  EXPECT_EQ(chosen, 0);
  // A failed call clears the flag too.
  VbArray<std::string> none;
  std::int32_t first = 1;
  EXPECT_NE(ErrorOf([&] { MBX_ShowItem("set", msg_, none, texts_, first, "", chosen, -1, "", details_); }), 0);
  EXPECT_FALSE(MBX_State().busy);
  EXPECT_EQ(platform::Forms().Count(), 0);
}

TEST_F(ViewerTest, ALongTextTheBoxRefusesIsShownCut) {
  texts_(4) = std::string(40000, 'p');
  platform::TextBoxRefuseLongerThan() = 35000;
  std::string notice, shown;
  user_.AnswerWith([&](Form& f) {
    user_.ClickItem(Dlg(f).fListBox(0), 2);
    shown = Dlg(f).fTextBoxM(0).Text();
    user_.PressKey(platform::vbKeyReturn);
  });
  user_.AnswerWith([&](Form& f) {
    notice = Dlg(f).fMsg.Caption();
    user_.PressKey(platform::vbKeyReturn);
  });
  std::int32_t chosen = 0;
  EXPECT_EQ(View(chosen), 0);
  EXPECT_EQ(notice.rfind("Error 7 - ", 0), 0u) << notice;
  EXPECT_NE(notice.find(" when try to show that item. Press OK to attempt to show only the first 30,000 bytes"),
            std::string::npos);
  EXPECT_EQ(shown, std::string(30000, 'p') + "\r\n\r\n.... TRUNCATED due to error.");

  // A shorter refused text is the Click handler's failure.
  user_.AnswerWith([&](Form& f) {
    platform::TextBoxRefuseLongerThan() = 3;
    user_.ClickItem(Dlg(f).fListBox(0), 1);
    platform::TextBoxRefuseLongerThan() = -1;
    shown = Dlg(f).fTextBoxM(0).Text();
    user_.PressKey(platform::vbKeyReturn);
  });
  EXPECT_EQ(View(chosen), 0);
  EXPECT_EQ(shown, "text a");
  ASSERT_EQ(handler_errors_.size(), 1u);
  EXPECT_EQ(handler_errors_[0].rfind("fListBox_Click: 7", 0), 0u) << handler_errors_[0];
  handler_errors_.clear();
}

}  // namespace
}  // namespace velto::testing
