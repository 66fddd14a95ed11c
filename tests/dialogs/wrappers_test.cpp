// The message and input wrappers, and the places the landed shared library
// reaches the engine through (the INI question, the find dialog).
#include "tests/dialogs/dialog_fixture.h"

#include "common/text/chunk.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_wrappers.h"
#include "tests/support/error_of.h"
#include "tests/dialogs/dialog_buttons.h"

namespace velto::testing {
namespace {

using platform::Form;
using runtime::Variant;


TEST_F(DialogTest, MsgOkEndsOnEscAndTheCloseBox) {
  for (int how = 0; how < 2; ++how) {
    std::vector<std::string> captions;
    user_.AnswerWith([&](Form& f) {
      for (std::int32_t i : Dlg(f).fButton.Indexes()) {
        // The dialog's own buttons start at element 1, so element 0 is left out of the captions.
        if (i > 0) captions.push_back(Dlg(f).fButton(i).Caption());
      }
      if (how == 0) {
        user_.PressKey(platform::vbKeyEscape);
      } else {
        user_.CloseBox(f);
      }
    });
    // The call returns only after the queued answer has ended the dialog, so the captions are
    // complete when they are compared.
    MB_MsgOK("Done");
    EXPECT_EQ(captions, std::vector<std::string>{"&OK"});
    EXPECT_EQ(platform::Forms().Count(), 0);
  }
}

TEST_F(DialogTest, InputBoxReturnsTextOnOkOnly) {
  struct Case {
    std::function<void(Form&)> act;
    std::string result;
  } cases[] = {
      {[&](Form& f) { user_.Click(Dlg(f).fButton(1)); }, "default"},
      {[&](Form& f) {
         Dlg(f).fTextBox(0).SetText("typed");
         user_.PressKey(platform::vbKeyReturn);
       },
       "typed"},
      {[&](Form& f) { user_.Click(Dlg(f).fButton(2)); }, ""},
      {[&](Form&) { user_.PressKey(platform::vbKeyEscape); }, ""},
      {[&](Form& f) { user_.CloseBox(f); }, ""},
  };
  for (const auto& c : cases) {
    // The answer has to be queued before the call, because MB_InputBox does not return until the
    // dialog is closed. OK and Return give the text in the box; Cancel, Esc and the close box all
    // give an empty string, even though the box still holds "default".
    user_.AnswerWith(c.act);
    std::string details;
    EXPECT_EQ(MB_InputBox("Name?", "", "default", details), c.result);
  }
}

// The buttons stand as OK, Cancel, Extra, and the result is the button number less 2: -1 for OK, 0
// for Cancel, 1 for the first extra button. An extra button returns the text just as OK does.
TEST_F(DialogTest, InputBoxXCountsExtraButtonsFromOne) {
  MbInputBoxX a;
  a.extra_buttons = "&Extra";
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(1)); });
  EXPECT_EQ(MB_InputBoxX("m", "", "text", a), "text");
  EXPECT_EQ(a.result, -1);
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(2)); });
  EXPECT_EQ(MB_InputBoxX("m", "", "text", a), "");
  EXPECT_EQ(a.result, 0);
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(3)); });
  EXPECT_EQ(MB_InputBoxX("m", "", "text", a), "text");
  EXPECT_EQ(a.result, 1);
  // Without a Cancel caption Esc presses nothing.
  a.cancel_caption.clear();
  bool stayed = false;
  user_.AnswerWith([&](Form& f) {
    user_.PressKey(platform::vbKeyEscape);
    stayed = f.Visible();
    // Esc has left the dialog open, so the answer must still press a button or the call below
    // would not end.
    user_.Click(Dlg(f).fButton(1));
  });
  MB_InputBoxX("m", "", "text", a);
  EXPECT_TRUE(stayed);
}

TEST_F(DialogTest, MsgOnceShowsUntilTicked) {
  std::string suffix;
  INI_PutV("Main", "Once", "False", settings_);
  user_.AnswerWith([&](Form& f) {
    Dlg(f).fCheck(0).SetValue(1);
    user_.Click(Dlg(f).fButton(1));
  });
  EXPECT_EQ(MB_MsgOnce("m", Variant(std::int32_t{0}), Variant(std::string()), "", "Main", "Once", settings_, suffix), 1);
  EXPECT_EQ(INI_GetV("Main", "Once", settings_, INI_MissingMode::kEmpty), "True");
  // No answer is queued, because the stored "True" must keep the dialog from appearing. The call
  // then gives -1 and sets MB_InxCancel to -4.
  EXPECT_EQ(MB_MsgOnce("m", Variant(std::int32_t{0}), Variant(std::string()), "", "Main", "Once", settings_, suffix),
            -1);
  EXPECT_EQ(MB_State().MB_InxCancel, -4);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

class MsgCountTest : public DialogTest {
 protected:
  std::int32_t Count(double n, bool mode, bool not_again, bool threshold_box, std::function<void(Form&)> act) {
    // A null act means that no dialog is expected. Nothing is queued then, since an unused answer
    // would be taken by the next dialog instead.
    if (act) user_.AnswerWith(std::move(act));
    MbMsgCountArgs a;
    a.things = "pages";
    a.section = "Main";
    a.key = "Warn";
    a.ini_file = settings_;
    a.mode = mode;
    a.offer_not_again = not_again;
    a.offer_threshold = threshold_box;
    return MB_MsgCount(n, "Many", Variant(std::int32_t{0}), Variant(std::string()), "", a);
  }
  std::string Stored() { return INI_GetV("Main", "Warn", settings_, INI_MissingMode::kEmpty); }
};

TEST_F(MsgCountTest, ThresholdDecidesAndTheUserChangesIt) {
  INI_PutV("Main", "Warn", "100", settings_);
  // 99 is below the stored 100, so nothing is shown and the result is -1. The message starts at
  // the threshold itself, as the call with 100 shows.
  EXPECT_EQ(Count(99, false, true, true, nullptr), -1);
  EXPECT_EQ(MB_State().MB_InxCancel, -1);
  std::string label;
  EXPECT_EQ(Count(100, false, true, true,
                  [&](Form& f) {
                    Msgbxform& d = Dlg(f);
                    label = d.fLabel(3).Caption();
                    d.fTextBox(0).SetText("250");
                    user_.Click(d.fButton(1));
                  }),
            1);
  EXPECT_EQ(label, "Number of pages that will give this message [b]:");
  EXPECT_EQ(Stored(), "250");
  Count(300, false, true, true, [&](Form& f) {
    Dlg(f).fCheck(0).SetValue(1);
    user_.PressKey(platform::vbKeyEscape);
  });
  // Ticking the box stores the threshold with a minus sign: the message is off, yet the number 250
  // is kept. It is stored even though the dialog was left with Esc, and a count of 1000 no longer
  // shows anything.
  EXPECT_EQ(Stored(), "-250");
  EXPECT_EQ(Count(1000, false, true, true, nullptr), -1);
}

TEST_F(MsgCountTest, ModeTrueShowsAtOrBelow) {
  INI_PutV("Main", "Warn", "5", settings_);
  // Mode true turns the comparison round: 6 is above the threshold of 5 and stays silent, while 5
  // itself is shown.
  EXPECT_EQ(Count(6, true, false, true, nullptr), -1);
  EXPECT_EQ(Count(5, true, false, true, [&](Form& f) { user_.Click(Dlg(f).fButton(1)); }), 1);
}

TEST_F(MsgCountTest, WithoutTheBoxesTheStoredThresholdStays) {
  INI_PutV("Main", "Warn", "100", settings_);
  // 120 reaches the threshold, so the dialog does appear. With neither box offered, closing it
  // must not write a new value.
  Count(120, false, false, false, [&](Form& f) {
    user_.PressKey('X');  // a key in the dialog is not a threshold
    user_.Click(Dlg(f).fButton(1));
  });
  EXPECT_EQ(Stored(), "100");
}

TEST_F(DialogTest, IniQuestionCancelledRaises1066) {
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(2)); });
  // Cancelling the question raises an error, so a caller can tell it from OK on an empty box,
  // which returns an empty string.
  EXPECT_EQ(ErrorOf([&] { INI_GetV("Main", "Nothing", settings_, INI_MissingMode::kMessage); }), kErrUserCancel);
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(1)); });
  EXPECT_EQ(INI_GetV("Main", "Nothing", settings_, INI_MissingMode::kMessage), "");
}

TEST_F(DialogTest, ShiftF3InAMultiLineBoxAsksAndFindsTypedText) {
  Table t;
  // The True in the spec gives a multi-line box, reached through fTextBoxM instead of fTextBox.
  MB_AddCtl("TextBox", MB_CtlSpec("|||||||||True"), "one two three two", t.defs, t.vals, t.lists, true);
  std::string asked_title;
  std::int32_t sel_start = -1;
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    d.fTextBoxM(0).SetFocus();
    // The find dialog opens on top of this one while the key press is being handled, so its answer
    // is queued from inside the outer answer, just before the key.
    user_.AnswerWith([&](Form& g) {
      asked_title = g.Caption();
      Dlg(g).fTextBox(0).SetText("three");
      user_.Click(Dlg(g).fButton(1));
    });
    // 114 is the key code of F3. The box was given the focus first because the key goes to the
    // focused control.
    user_.PressKey(114, platform::vbShiftMask);
    sel_start = d.fTextBoxM(0).SelStart();
    // The typed text replaces "two" as the remembered search text. It is read here, while the
    // outer dialog is still open.
    EXPECT_EQ(CHUNK_Get(3, d.dOptions), "three");
    user_.Click(d.fButton(1));
  });
  Show("m", Variant(std::int32_t{0}), "FndLastVal=two|", t);
  EXPECT_EQ(asked_title, "Find in Current Section");
  // Selection positions count from 0, and "three" begins after the eight characters of "one two ".
  EXPECT_EQ(sel_start, 8);
  // Without the option F3 does nothing.
  user_.AnswerWith([&](Form& f) {
    Dlg(f).fTextBoxM(0).SetFocus();
    user_.PressKey(114, platform::vbShiftMask);
    user_.Click(Dlg(f).fButton(1));
  });
  Show("m", Variant(std::int32_t{0}), "", t);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

}  // namespace
}  // namespace velto::testing
