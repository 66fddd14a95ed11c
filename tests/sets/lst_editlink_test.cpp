// The Edit Link dialog through the user: the values it shows (the link's own
// comment, else the request-wide one; the status line only with notes), what
// OK writes, and a walk over chosen items where Cancel goes on and Quit stops.
#include "sets/lists/lst_editlink.h"

#include <gtest/gtest.h>


#include "common/ini/ini.h"
#include "dialogs/msgbxform.h"
#include "pages/uau_extra.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/sets/list_items_fixture.h"
#include "tests/support/shipped_param.h"

namespace velto::testing {
namespace {

using platform::Form;

class LstEditLinkTest : public ListItemsTest {
 protected:
  void SetUp() override {
    ListItemsTest::SetUp();
    prefix_.WriteFile(screens_, ShippedParam("screens.ini"));
    SET_Hooks().ScreensIni = [this] { return screens_; };
    // Items 1 to 3 of Green name link sections 1 to 3 of the request file.
    for (int n = 1; n <= 3; ++n) {
      win_->pPutArr_Inx(-3, n, P(n) + "|" + std::to_string(link_) + "|0;" + std::to_string(n), 0, kColGreen);
    }
  }
  // The next dialog: its message and two values are recorded; the user
  // types `text` and `comment` (unless null) and presses `button`.
  void Answer(const std::string& button, const char* text = nullptr, const char* comment = nullptr) {
    user_.AnswerWith([=, this](Form& f) {
      Msgbxform& d = Dlg(f);
      messages_.push_back(d.fMsg.Caption());
      const std::vector<std::int32_t> boxes = d.fTextBox.Indexes();
      ASSERT_GE(boxes.size(), 2u);
      platform::TextBox& first = d.fTextBox(boxes[boxes.size() - 2]);
      platform::TextBox& second = d.fTextBox(boxes.back());
      shown_.push_back(first.Text() + "|" + second.Text());
      if (text != nullptr) first.SetText(text);
      if (comment != nullptr) second.SetText(comment);
      user_.Click(Button(f, button));
    });
  }
  std::string Req(const std::string& section, const std::string& key) {
    return INI_GetV(section, key, "C:\\req\\r0.ini", INI_MissingMode::kMarker);
  }
  const std::string screens_ = "C:\\Velto Data\\param\\screens.ini";
  std::vector<std::string> messages_, shown_;
};

TEST_F(LstEditLinkTest, OkWritesTextAndCommentAndShowsTheRequestWideComment) {
  INI_PutV("Main", "Save_Comments", "whole page", "C:\\req\\r0.ini");
  UAU_AddExtraInfo(pages_[1], 1, "Timed out");
  Answer("&OK", "New <text>", "mine");
  std::string item = win_->ColourList(kColGreen)->operator()(1);
  EXPECT_EQ(LST_EditLinkDlg(item, win_->SetLinkArr(), win_->SetLinkSrcArr(), "", ""), 1);
  // The page key's form: no counter; notes give the status line.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("Link: . Edit values and press OK to Save.", 0), 0u) << messages_[0];
  EXPECT_NE(messages_[0].find("Status: "), std::string::npos);
  EXPECT_EQ(shown_[0], "Link & Text|whole page");
  EXPECT_EQ(Req("1", "LnkTxts"), "New <text>");
  EXPECT_EQ(Req("1", "Save_Comments"), "mine");
  EXPECT_EQ(win_->SetLinkSrcArr()(0), "C:\\req\\r0.ini|New <text>");
}

TEST_F(LstEditLinkTest, WalkGoesOnAfterCancelAndStopsAtQuit) {
  const struct {
    const char* name;
    std::vector<std::string> buttons;
    std::vector<std::string> written;  // LnkTxts of sections 1..3 ("-" untouched)
  } cases[] = {
      {"quit at the second", {"&OK", "&Quit - Skip rest of selected links."}, {"T1", "-", "-"}},
      {"cancel at the second", {"&OK", "&Cancel", "&OK"}, {"T1", "-", "T3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* s : {"1", "2", "3"}) INI_PutV(s, "LnkTxts", "-", "C:\\req\\r0.ini");
    messages_.clear();
    for (std::size_t k = 0; k < c.buttons.size(); ++k) {
      static const char* const kTexts[] = {"T1", "T2", "T3"};
      Answer(c.buttons[k], kTexts[k]);
    }
    LST_EditLinks(*win_->ColourList(kColGreen), "1|2|3", win_->SetLinkArr(), win_->SetLinkSrcArr());
    EXPECT_EQ(messages_.size(), c.buttons.size());
    EXPECT_EQ(messages_[0].rfind("Link: 1/3.", 0), 0u);
    std::vector<std::string> written;
    for (const char* s : {"1", "2", "3"}) {
      written.push_back(Req(s, "LnkTxts"));
    }
    EXPECT_EQ(written, c.written);
  }
}

}  // namespace
}  // namespace velto::testing
