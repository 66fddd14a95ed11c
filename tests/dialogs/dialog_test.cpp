// MB_Dialog through the user's eyes: buttons and their numbers, Esc and the
// close box, titles and messages, icons, sizes, rebuilds, NoHide, nested
// dialogs, and every control type's value in and out.
#include "tests/dialogs/dialog_fixture.h"

#include "common/text/chunk.h"
#include "common/ui/act.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mbo.h"
#include "tests/support/error_of.h"
#include "tests/dialogs/dialog_buttons.h"

namespace velto::testing {
namespace {

using platform::Form;
using runtime::Variant;


// Index 0 and hidden buttons are skipped, so the list holds the captions the user could press, in
// the order Indexes() gives.
std::vector<std::string> Captions(Msgbxform& d) {
  std::vector<std::string> out;
  for (std::int32_t i : d.fButton.Indexes()) {
    if (i > 0 && d.fButton(i).Visible()) out.push_back(d.fButton(i).Caption());
  }
  return out;
}

struct StyleCase {
  std::int32_t style;
  std::vector<std::string> captions;
  // A value of 0 also makes the test click button 1 afterwards, so Show then returns 1.
  std::int16_t esc_result;  // 0: Esc presses nothing (the dialog stays)
  // Expected MB_State().MB_InxCancel once Show has returned. -99 does not mean that Esc is dead:
  // styles 0 and 4 expect -99, yet Esc returns 1 and 2 there.
  std::int16_t inx_cancel;
};

TEST_F(DialogTest, StyleNumbersGiveCaptionsAndCancelButton) {
  const StyleCase cases[] = {
      {0, {"&OK"}, 1, -99},
      {1, {"&OK", "&Cancel"}, 2, 2},
      {2, {"&Abort", "&Retry", "&Ignore"}, 0, -99},
      {3, {"&Yes", "&No", "&Cancel"}, 3, 3},
      {4, {"&Yes", "&No"}, 2, -99},
      {5, {"&Retry", "&Cancel"}, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    std::vector<std::string> seen;
    bool stayed = false;
    // The answer runs while Show is waiting, so captions and visibility must be read here. After
    // Show the form is gone and dialog_ is null.
    user_.AnswerWith([&](Form& f) {
      seen = Captions(Dlg(f));
      user_.PressKey(platform::vbKeyEscape);
      stayed = f.Visible();
      // Where Esc did nothing, a click must still end the dialog. For style 2 that is Abort, so r
      // is 1 and stayed is true.
      if (stayed) user_.Click(Dlg(f).fButton(1));
    });
    const std::int16_t r = Show("Message", Variant(c.style));
    EXPECT_EQ(seen, c.captions);
    EXPECT_EQ(r, c.esc_result == 0 ? 1 : c.esc_result);
    EXPECT_EQ(stayed, c.esc_result == 0);
    EXPECT_EQ(MB_State().MB_InxCancel, c.inx_cancel);
    EXPECT_EQ(dialog_, nullptr);
  }
}

TEST_F(DialogTest, CloseBoxPressesTheCancelButtonAndIsRefusedWithoutOne) {
  // With style 1 the close box ends the dialog with Cancel's number, 2, although CloseBox itself
  // returns false. Its return value therefore does not tell whether the dialog was answered.
  user_.AnswerWith([&](Form& f) { EXPECT_FALSE(user_.CloseBox(f)); });
  EXPECT_EQ(Show("Q", Variant(std::int32_t{1})), 2);
  bool stayed = false;
  user_.AnswerWith([&](Form& f) {
    user_.CloseBox(f);
    stayed = f.IsLoaded() && f.Visible();
    // Style 2 has no cancel button, so the dialog is still open after the close box. The click on
    // Retry is what produces the 2 below.
    user_.Click(Dlg(f).fButton(2));
  });
  EXPECT_EQ(Show("Q", Variant(std::int32_t{2})), 2);
  EXPECT_TRUE(stayed);
}

TEST_F(DialogTest, StyleNumbersFollowTheTableButtons) {
  Table t;
  // The two table buttons take numbers 1 and 2, so the style's own buttons are numbered on from
  // there: OK becomes 3 and Cancel 4. Code that compares the result with fixed style numbers would
  // go wrong once a table brings buttons.
  MB_AddCmdButts(true, "", "&One|&Two", t.defs, t.vals, t.lists, true);
  std::vector<std::string> seen;
  user_.AnswerWith([&](Form& f) {
    seen = Captions(Dlg(f));
    user_.PressKey(platform::vbKeyEscape);
  });
  EXPECT_EQ(Show("Q", Variant(std::int32_t{1}), "", t), 4);
  EXPECT_EQ(seen, (std::vector<std::string>{"&One", "&Two", "&OK", "&Cancel"}));
  EXPECT_EQ(MB_State().MB_InxCancel, 4);
  // The same table serves a second display, and a table button answers with its own place in the
  // row, here 2.
  user_.Answer("&Two");
  EXPECT_EQ(Show("Q", Variant(std::int32_t{1}), "", t), 2);
}

TEST_F(DialogTest, OtherNumbersAndTextsAreCaptionLists) {
  std::vector<std::string> seen;
  user_.AnswerWith([&](Form& f) {
    seen = Captions(Dlg(f));
    user_.Click(Dlg(f).fButton(1));
  });
  // 7 is not taken as a style here. The number is turned into text and becomes the caption of a
  // single button.
  EXPECT_EQ(Show("Q", Variant(std::int32_t{7})), 1);
  EXPECT_EQ(seen, std::vector<std::string>{"7"});
  user_.AnswerWith([&](Form& f) {
    seen = Captions(Dlg(f));
    user_.Click(Dlg(f).fButton(3));
  });
  EXPECT_EQ(Show("Q", Variant(std::string("&a|&b|&c"))), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"&a", "&b", "&c"}));
  // The text "1" is a style too.
  user_.AnswerWith([&](Form& f) { seen = Captions(Dlg(f)); });
  Show("Q", Variant(std::string("1")));
  EXPECT_EQ(seen, (std::vector<std::string>{"&OK", "&Cancel"}));
}

TEST_F(DialogTest, TitleAndMessageText) {
  platform::SetAppTitle("Velto");
  struct Case {
    // A title that starts with "- " is appended to the application title after a space, while a
    // plain one such as "Own" replaces it.
    std::string title, caption;
  } cases[] = {{"", "Velto"}, {"- Select x", "Velto - Select x"}, {"Own", "Own"}};
  for (const auto& c : cases) {
    std::string caption;
    user_.AnswerWith([&](Form& f) { caption = f.Caption(); });
    Table t;
    Show("m", Variant(std::int32_t{0}), "", t, c.title);
    EXPECT_EQ(caption, c.caption);
  }
  std::string label;
  user_.AnswerWith([&](Form& f) { label = Dlg(f).fMsg.Caption(); });
  // Each & in the message is doubled in the label's caption, so && becomes &&&&, because a caption
  // shows a doubled & as one. The sequence #h160# comes out as one & that is not doubled.
  Show("Salt && #h160#Pepper", Variant(std::int32_t{0}));
  EXPECT_EQ(label, "Salt &&&& &Pepper");
}

TEST_F(DialogTest, NumericOptionsShowIconsAndMoveTheDefault) {
  // A numeric item is a sum of the classic message box values: 288 is 256 (second button is
  // default) plus 32 (question icon). DfltButton names the button directly, and in the last row it
  // wins over the 256 before it.
  struct Case {
    std::string options;
    bool icon;
    std::string icon_path;
    std::int32_t default_button;
  } cases[] = {
      {"", false, "", 1},
      {"48", true, "velto-icon:exclamation", 1},
      {"64", true, "velto-icon:information", 1},
      {"288", true, "velto-icon:question", 2},
      {"16|DfltButton=3|", true, "velto-icon:stop", 3},
      {"DfltButton=2|256|", false, "", 2},
      {"DfltButton=3|512|", false, "", 3},
      {"256|DfltButton=3|", false, "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    bool icon = false;
    std::string path;
    float msg_left = 0;
    std::int32_t dflt = -1;
    user_.AnswerWith([&](Form& f) {
      Msgbxform& d = Dlg(f);
      icon = d.fIcon.Visible();
      path = d.fIcon.GetPicture().path;
      msg_left = d.fMsg.Left();
      // The loop notes the button carrying the Default mark; dflt would stay -1 if none had it.
      // Return then presses that button, which ties the mark to the result checked below.
      for (std::int32_t i : d.fButton.Indexes()) {
        if (d.fButton(i).Default()) dflt = i;
      }
      user_.PressKey(platform::vbKeyReturn);
    });
    // Style 3 supplies three buttons, so that a default of 3 names a button that exists.
    const std::int16_t r = Show("Message", Variant(std::int32_t{3}), c.options);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(path, c.icon_path);
    // A visible icon pushes the message 615 to the right, from 120 to 735.
    EXPECT_EQ(msg_left, c.icon ? 120 + 615 : 120);
    EXPECT_EQ(dflt, c.default_button);
    EXPECT_EQ(r, c.default_button);
  }
  // A whole option string given as a number is one numeric item.
  bool icon = false;
  user_.AnswerWith([&](Form& f) { icon = Dlg(f).fIcon.Visible(); });
  Table t;
  details_.clear();
  // The options arrive here as a number and not as text, and 48 must still bring up an icon.
  MB_Dialog("m", Variant(std::int32_t{0}), Variant(std::int32_t{48}), "", t.defs, t.vals, t.lists, details_,
            dialog_);
  EXPECT_TRUE(icon);
}

TEST_F(DialogTest, EscAndDefaultOptionsOnOkCancel) {
  user_.AnswerWith([&](Form&) { user_.PressKey(platform::vbKeyReturn); });
  // MBO_ functions return option items as text, so several are joined with +. Return follows the
  // default button and gives 1; the close box below follows the Esc item and gives 2.
  EXPECT_EQ(Show("m", Variant(std::int32_t{1}), MBO_Esc(2) + MBO_DfltButton(1)), 1);
  user_.AnswerWith([&](Form& f) { user_.CloseBox(f); });
  EXPECT_EQ(Show("m", Variant(std::int32_t{1}), MBO_Esc(2) + MBO_DfltButton(1)), 2);
  // Esc naming a button that does not exist: Esc and the close box do nothing.
  bool stayed = false;
  user_.AnswerWith([&](Form& f) {
    user_.PressKey(platform::vbKeyEscape);
    user_.CloseBox(f);
    stayed = f.Visible();
    user_.Click(Dlg(f).fButton(1));
  });
  EXPECT_EQ(Show("m", Variant(std::string("&A|&B")), MBO_Esc(5)), 1);
  EXPECT_TRUE(stayed);
}

TEST_F(DialogTest, KeysAreExactAndUnknownOnesChangeNothing) {
  // Wrong case, a space before the key and a space before the equals sign each make a key unknown.
  // Had one been read as Esc=2, the close box would have pressed button 2 and Show would return 2.
  for (const std::string opts : {"esc=2|", " Esc=2|", "Esc =2|", "Nonsense|", "", "|||"}) {
    SCOPED_TRACE(opts);
    bool stayed = false;
    user_.AnswerWith([&](Form& f) {
      user_.CloseBox(f);
      stayed = f.Visible();
      user_.Click(Dlg(f).fButton(1));
    });
    EXPECT_EQ(Show("m", Variant(std::string("&A|&B")), opts), 1);
    EXPECT_TRUE(stayed);
  }
}

TEST_F(DialogTest, DetailsKeepOtherChunksAndLastDataGoesToCtlValsZero) {
  Table t;
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(1)); });
  // The details text is filled beforehand to show which chunks the dialog writes: 1 and 2 are
  // replaced, while 5 comes back untouched. Callers can keep data of their own there.
  details_ = "a|b|c|d|five";
  MB_Dialog("m", Variant(std::int32_t{0}), Variant(std::string()), "", t.defs, t.vals, t.lists, details_,
            dialog_);
  EXPECT_EQ(CHUNK_Get(1, details_), "False");
  // Chunk 2 is the width of the form, which the test of the tall form compares with the work area.
  EXPECT_FALSE(CHUNK_Get(2, details_).empty());
  EXPECT_EQ(CHUNK_Get(5, details_), "five");
  EXPECT_EQ(t.vals(0), "");
  // A key pressed in the dialog is its last data.
  user_.AnswerWith([&](Form& f) {
    user_.PressKey('X', 0);
    user_.Click(Dlg(f).fButton(1));
  });
  Show("m", Variant(std::int32_t{0}), "", t);
  // The last data begins with the key code and the shift state: X has code 88, and it was pressed
  // with shift 0. The same text is handed out twice, in vals(0) and in chunk 4 of the details.
  EXPECT_EQ(CHUNK_Get(1, t.vals(0)), "88");
  EXPECT_EQ(CHUNK_Get(2, t.vals(0)), "0");
  EXPECT_EQ(CHUNK_Get(4, details_), t.vals(0));
}

TEST_F(DialogTest, NoShowBuildsWithoutShowing) {
  // Building without showing returns 0, which is no button number, since buttons count from 1.
  // Without a NoHide item the form is unloaded again before Show returns.
  EXPECT_EQ(Show("m", Variant(std::int32_t{1}), "No show|"), 0);
  EXPECT_EQ(dialog_, nullptr);
  EXPECT_EQ(platform::Forms().Count(), 0);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  // With a NoHide item it stays loaded for the caller.
  EXPECT_EQ(Show("status", Variant(std::int32_t{0}), "No show|" + MBO_NoHide("", 0, 0)), 0);
  ASSERT_NE(dialog_, nullptr);
  EXPECT_TRUE(dialog_->IsLoaded());
  EXPECT_FALSE(dialog_->Visible());
  // A NoHide form outlives Show, so the test has to unload it, or it would still be counted in
  // Forms().
  MB_UnloadDialogs("");
}

TEST_F(DialogTest, AFormTallerThanTheWorkAreaIsRebuiltAtItsWidth) {
  std::string msg;
  // Eighty short lines make the form too tall while no single line is wide. The full width
  // expected below can therefore only come from the rebuild.
  for (int i = 0; i < 80; ++i) msg += "line\r";
  float width = 0;
  std::int32_t shown = 0;
  user_.AnswerWith([&](Form& f) {
    ++shown;
    width = f.Width();
  });
  Show(msg, Variant(std::int32_t{0}));
  float waw = 0, wah = 0;
  WRK_AreaSize(waw, wah, 1);
  // The rebuild happens before the display: the user sees one dialog, and one answer is enough.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(width, waw);
  EXPECT_EQ(TXT_Val(CHUNK_Get(2, details_)), waw);
  // A short message stays narrow.
  Show("short", Variant(std::int32_t{0}));
  EXPECT_LT(TXT_Val(CHUNK_Get(2, details_)), waw);
}

TEST_F(DialogTest, MinusOneRebuildsKeepingTheEnteredValues) {
  Table t;
  MB_AddCtl("TextBox", "", "first", t.defs, t.vals, t.lists, true);
  std::vector<std::string> texts;
  // Answers are used up in the order they were queued, one for each display. This one serves the
  // first build and the next one the rebuilt form.
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    texts.push_back(d.fTextBox(0).Text());
    d.fTextBox(0).SetText("typed");
    // A last data of -1 asks for a rebuild in place of an answer. It has to be set before Hide,
    // because Hide ends the display and the dialog then looks at it.
    d.fLastData_OUT.SetCaption("-1");
    f.Hide();
  });
  user_.AnswerWith([&](Form& f) {
    texts.push_back(Dlg(f).fTextBox(0).Text());
    user_.Click(Dlg(f).fButton(1));
  });
  EXPECT_EQ(Show("m", Variant(std::int32_t{0}), "", t), 1);
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "typed"}));
  // Controls count from 1 in the table because vals(0) is taken by the last data. The typed text
  // goes through the table, which is how the second build shows it.
  EXPECT_EQ(t.vals(1), "typed");
  EXPECT_EQ(platform::Forms().Count(), 0);
}

TEST_F(DialogTest, NoHideLeavesTheWindowAndFlagAGreysItAndReplacesOthers) {
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(2)); });
  EXPECT_EQ(Show("m", Variant(std::int32_t{1}), MBO_NoHide("", 0, 0)), 2);
  ASSERT_NE(dialog_, nullptr);
  // This second reference keeps the form object alive after dialog_ is given the next dialog, so
  // that IsLoaded can still be asked in the answer below.
  auto first = dialog_;
  EXPECT_TRUE(first->Visible());
  // Once answered, the window stays on screen but no longer blocks the others.
  EXPECT_FALSE(first->IsModal());
  // A second dialog with flag a unloads the first before it shows, and is
  // left greyed out.
  user_.AnswerWith([&](Form& f) {
    EXPECT_FALSE(first->IsLoaded());
    user_.Click(Dlg(f).fButton(1));
  });
  EXPECT_EQ(Show("m", Variant(std::int32_t{1}), MBO_NoHide("", -1, 0)), 1);
  ASSERT_NE(dialog_, nullptr);
  EXPECT_TRUE(dialog_->Visible());
  EXPECT_FALSE(dialog_->fButton(1).Enabled());
  MB_UnloadDialogs("");
  EXPECT_EQ(platform::Forms().Count(), 0);
}

TEST_F(DialogTest, NoticePanelHoldsTheCancelRoleUntilItsOkIsPressed) {
  bool refused = false, panel_first = false, panel_after = true;
  // While the notice panel is up, its OK button holds the cancel role. The order matters: the
  // close box finds no button to press, the first Esc closes the panel and gives the role back,
  // and the second Esc presses Cancel, number 2.
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    panel_first = d.fValiPic.Visible();
    EXPECT_EQ(d.fValiLabel(0).Caption(), "Fix it");
    EXPECT_LE(d.fValiPic.Width(), f.Width() / 2);
    // The OK button sits 420 above the lower edge of the panel, whatever height the text gives it.
    EXPECT_EQ(d.fValiButton.Top(), d.fValiPic.Height() - 300 - 120);
    user_.CloseBox(f);  // no fButton has the cancel mark now
    refused = f.Visible();
    user_.PressKey(platform::vbKeyEscape);  // the panel's OK
    panel_after = d.fValiPic.Visible();
    user_.PressKey(platform::vbKeyEscape);  // now the dialog's Cancel
  });
  EXPECT_EQ(Show("m", Variant(std::int32_t{1}), MBO_NoHide("Fix it", 0, 0)), 2);
  EXPECT_TRUE(panel_first);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(panel_after);
  MB_UnloadDialogs("");
}

TEST_F(DialogTest, NestedDialogRestoresTheOuterCancelNumber) {
  std::int16_t inner = 0;
  user_.AnswerWith([&](Form& f) {
    // The inner answer is queued while the outer one is running, just before the inner dialog
    // opens, so it goes to that dialog.
    user_.AnswerWith([&](Form& g) { user_.Click(Dlg(g).fButton(1)); });
    // The inner dialog gets its own table, details and form pointer. Sharing those of the outer
    // call would overwrite them while that call is still in progress.
    Table t;
    std::string d;
    std::shared_ptr<Msgbxform> dlg;
    inner = MB_Dialog("inner", Variant(std::int32_t{0}), Variant(std::string()), "", t.defs, t.vals, t.lists, d,
                      dlg);
    EXPECT_EQ(MB_State().MB_InxCancel, -99);
    // The inner dialog has left -99 in the shared state, yet Esc must still press the outer
    // Cancel. After the outer dialog ends, the shared number is 3 again.
    user_.PressKey(platform::vbKeyEscape);
    (void)f;
  });
  EXPECT_EQ(Show("outer", Variant(std::int32_t{3})), 3);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(MB_State().MB_InxCancel, 3);
}

// A code arriving while a dialog is open cancels that dialog with its own
// cancel number, also after a dialog built later (here one nested inside it)
// changed the program-wide one.
TEST_F(DialogTest, CancellingAnOpenDialogGivesItsOwnCancelNumber) {
  user_.AnswerWith([&](Form& f) {
    user_.AnswerWith([&](Form& g) { user_.Click(Dlg(g).fButton(1)); });
    Table t;
    std::string d;
    std::shared_ptr<Msgbxform> dlg;
    // Style 4 has no cancel number, so this call leaves -99 in the shared state. A cancel that
    // trusted that state would give -99, not the 2 of the outer style 1.
    MB_Dialog("inner", Variant(std::int32_t{4}), Variant(std::string()), "", t.defs, t.vals, t.lists, d, dlg);
    ASSERT_EQ(MB_State().MB_InxCancel, -99);
    // The outer form is passed explicitly, as a shared pointer taken from the form itself, so its
    // own stored number can be used.
    EXPECT_TRUE(MB_CancelOpenDialog(std::static_pointer_cast<Msgbxform>(f.shared_from_this())));
  });
  EXPECT_EQ(Show("outer", Variant(std::int32_t{1})), 2);
}

TEST_F(DialogTest, DialogsLoadedInOneTickHaveDistinctTags) {
  // The virtual clock does not move between the two loads.
  auto a = platform::NewForm<Msgbxform>();
  auto b = platform::NewForm<Msgbxform>();
  a->Load();
  b->Load();
  EXPECT_EQ(CHUNK_Get(1, a->Tag()), "MsgBxForm");
  // The second chunk is equal because the clock stands still, so a later part of the tag must tell
  // the two forms apart.
  EXPECT_EQ(CHUNK_Get(2, a->Tag()), CHUNK_Get(2, b->Tag()));
  EXPECT_NE(a->Tag(), b->Tag());
  // The tag passed in names the dialog to spare; the other one is unloaded.
  MB_UnloadDialogs(b->Tag());
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_TRUE(b->IsLoaded());
  MB_UnloadDialogs("");
  EXPECT_FALSE(b->IsLoaded());
}

TEST_F(DialogTest, EveryControlTypeValueInAndOut) {
  Table t;
  MB_AddCtl("Label", "", "A label", t.defs, t.vals, t.lists, true);
  // MB_AddCtl returns the control's number in the table, which is kept to find its value or
  // selection record afterwards.
  const auto text = MB_AddCtl("TextBox", "", "hello", t.defs, t.vals, t.lists, false);
  // The last field of the spec picks the variant: True gives the multi-line box fTextBoxM, 2 the
  // multi-select list fLBMulti2 and 0 the combo fComboBoxstyle0.
  const auto multi = MB_AddCtl("TextBox", MB_CtlSpec("|||||||||True"), "a\r\nb", t.defs, t.vals, t.lists, false);
  const auto opt1 = MB_AddCtl("OptionButton", "&First", "True", t.defs, t.vals, t.lists, false);
  const auto opt2 = MB_AddCtl("OptionButton", "&Second", "False", t.defs, t.vals, t.lists, false);
  const auto check = MB_AddCtl("CheckBox", "&Tick", "0", t.defs, t.vals, t.lists, false);
  const auto list = MB_AddCtl("ListBox", "", "a", t.defs, t.vals, t.lists, false);
  // The row calls are not given the control's table number, so they must directly follow the
  // MB_AddCtl they belong to. The value passed there is the first row, so a, b and c make three.
  MB_PutCtlListRow("b", -1, t.lists);
  MB_PutCtlListRow("c", -1, t.lists);
  const auto multi_list = MB_AddCtl("ListBox", MB_CtlSpec("|||||||||2"), "x", t.defs, t.vals, t.lists, false);
  MB_PutCtlListRow("y", -1, t.lists);
  MB_PutCtlListRow("z", -1, t.lists);
  // Element 0 of a control's row in lists is its selection record. Rows count from 0, so "0|2"
  // selects x and z and leaves y.
  ARR_Put2D(t.lists, static_cast<std::int16_t>(multi_list), 0, Variant(std::string("0|2")));
  const auto combo = MB_AddCtl("ComboBox", MB_CtlSpec("|||||||||0"), "one", t.defs, t.vals, t.lists, false);
  MB_PutCtlListRow("two", -1, t.lists);
  // What follows CBtxt is the text of the edit field, with its leading space: the box shows "
  // typed".
  ARR_Put2D(t.lists, static_cast<std::int16_t>(combo), 0, Variant(std::string("CBtxt typed")));
  const auto grid = MB_AddCtl("Grid", MB_CtlSpec("|||||||||1"), "H1\tH2", t.defs, t.vals, t.lists, false);
  MB_PutCtlListRow("a1\ta2", -1, t.lists);
  MB_PutCtlListRow("b1\tb2", -1, t.lists);
  ARR_Put2D(t.lists, static_cast<std::int16_t>(grid), 0, Variant(std::string("2|1|2|1|2|1")));
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    EXPECT_EQ(d.fLabel(0).Caption(), "A label");
    EXPECT_EQ(d.fTextBox(0).Text(), "hello");
    EXPECT_EQ(d.fTextBoxM(0).Text(), "a\r\nb");
    EXPECT_TRUE(d.fOption(0).Value());
    EXPECT_EQ(d.fListBox(0).ListCount(), 3);
    // No selection record was set for this list, so nothing is selected at the start.
    EXPECT_EQ(d.fListBox(0).ListIndex(), -1);
    EXPECT_TRUE(d.fLBMulti2(0).Selected(0));
    EXPECT_TRUE(d.fLBMulti2(0).Selected(2));
    EXPECT_EQ(d.fComboBoxstyle0(0).Text(), " typed");
    EXPECT_EQ(d.fGrid(0).Rows(), 3);
    // Column 0 holds the row number, so the cells given in the table begin at column 1 and "b2"
    // lands in column 2.
    EXPECT_EQ(d.fGrid(0).TextMatrix(2, 0), "2");
    EXPECT_EQ(d.fGrid(0).TextMatrix(2, 2), "b2");
    EXPECT_EQ(d.fGrid(0).Row(), 2);
    d.fTextBox(0).SetText("changed");
    // The first control of a kind has index 0 and later ones use their table number, hence
    // fOption(0) but fOption(opt2). Setting the second option also clears the first, as the values
    // read back show.
    d.fOption(opt2).SetValue(true);
    d.fCheck(0).SetValue(1);
    d.fListBox(0).SetListIndex(1);
    d.fLBMulti2(0).SetSelected(0, false);
    d.fComboBoxstyle0(0).SetListIndex(1);
    user_.Click(d.fButton(1));
  });
  EXPECT_EQ(Show("m", Variant(std::int32_t{0}), "", t), 1);
  EXPECT_EQ(t.vals(text), "changed");
  EXPECT_EQ(t.vals(multi), "a\r\nb");
  EXPECT_EQ(t.vals(opt1), "False");
  EXPECT_EQ(t.vals(opt2), "True");
  EXPECT_EQ(t.vals(check), "1");
  EXPECT_EQ(ARR_Get2DStr(t.lists, list, 0), "1");
  EXPECT_EQ(ARR_Get2DStr(t.lists, multi_list, 0), "2");
  // For a combo the record holds the row and its text: row 1 is "two". The simple list gives just
  // the row, and the multi-select list gives 2 once row 0 is deselected.
  EXPECT_EQ(ARR_Get2DStr(t.lists, combo, 0), "1|two");
  EXPECT_EQ(CHUNK_Get(1, ARR_Get2DStr(t.lists, grid, 0)), "2");
  EXPECT_EQ(CHUNK_Get(2, ARR_Get2DStr(t.lists, grid, 0)), "1");
}

TEST_F(DialogTest, FocusControlAndFocButDecideWhereTheDisplayStarts) {
  Table t;
  MB_AddCtl("TextBox", "", "a", t.defs, t.vals, t.lists, true);
  MB_AddCtl("TextBox", MB_CtlSpec("||||||True"), "b", t.defs, t.vals, t.lists, false);
  std::string active;
  user_.AnswerWith([&](Form& f) {
    auto* c = f.ActiveControl();
    active = c ? c->Name() + std::to_string(c->Index()) : "";
  });
  Show("m", Variant(std::int32_t{1}), "", t);
  // The name is put together from control name and index: the second text box is entry 2 in the
  // table, so it is fTextBox2.
  EXPECT_EQ(active, "fTextBox2");
  user_.AnswerWith([&](Form& f) {
    auto* c = f.ActiveControl();
    active = c ? c->Name() + std::to_string(c->Index()) : "";
  });
  Show("m", Variant(std::int32_t{3}), MBO_FocBut(2));
  EXPECT_EQ(active, "fButton2");
}

}  // namespace
}  // namespace velto::testing

namespace velto::testing {
namespace {

// The cast is unchecked, so the form passed in must really be a Msgbxform.
Msgbxform& Dialog(platform::Form& f) { return static_cast<Msgbxform&>(f); }

TEST_F(DialogTest, LayoutAndColourOptions) {
  float top = 0, left = 0, gap = 0, back = 0;
  std::int32_t label_back = 0;
  user_.AnswerWith([&](platform::Form& f) {
    Msgbxform& d = Dialog(f);
    top = f.Top();
    left = f.Left();
    // The gap runs from the right edge of button 1 to the left edge of button 2, and equals the
    // first argument of MBO_ButtsGap.
    gap = d.fButton(2).Left() - (d.fButton(1).Left() + d.fButton(1).Width());
    back = static_cast<float>(f.BackColor());
    label_back = d.fMsg.BackColor();
    user_.Click(d.fButton(1));
  });
  Show("m", Variant(std::int32_t{1}),
       MBO_TopLeft("300|400") + MBO_ButtsGap(60, 0, 120) + MBO_BackColor(255) + "TextBold|TextSize=12|");
  EXPECT_EQ(top, 300);
  EXPECT_EQ(left, 400);
  EXPECT_EQ(gap, 60);
  EXPECT_EQ(back, 255);
  EXPECT_EQ(label_back, 255);
  // A colour that is no whole number fails; so does a picture slot outside 0..10.
  EXPECT_EQ(ErrorOf([&] { Show("m", Variant(std::int32_t{0}), "BackColor=blue|"); }), 13);
  EXPECT_EQ(ErrorOf([&] { Show("m", Variant(std::int32_t{0}), "{SetPic=11}|"); }), 9);
}

TEST_F(DialogTest, SetPicShowsTheSlotsPictureOnceAndFreesIt) {
  platform::Picture p;
  p.handle = 4242;
  // MBO_SetPic puts the picture into a slot of MB_PicTable and returns the item that refers to it.
  // The display frees the slot, so the item is good for one dialog.
  const std::string item = MBO_SetPic(p);
  std::int32_t shown = 0;
  std::int16_t back_style = -1;
  user_.AnswerWith([&](platform::Form& f) {
    shown = Dialog(f).dPicture.handle;
    // The message lies over the picture, so its label lets it show through.
    back_style = Dialog(f).fMsg.BackStyle();
    user_.Click(Dialog(f).fButton(1));
  });
  Show("m", Variant(std::int32_t{0}), item);
  EXPECT_EQ(shown, 4242);
  EXPECT_EQ(back_style, 0);
  EXPECT_EQ(MB_State().MB_PicTable[0].in_use, 0);
}

TEST_F(DialogTest, NoHideFlagBShowsAnOffscreenFormDuringTheDisplay) {
  float waw = 0, wah = 0;
  WRK_AreaSize(waw, wah, 1);
  std::int32_t dialogs_during = 0;
  // The value -1 differs from any work area height, so the check below fails if no second visible
  // form was found.
  float offscreen_top = -1;
  user_.AnswerWith([&](platform::Form& f) {
    for (auto& form : platform::Forms()) {
      if (CHUNK_Get(1, form.Tag()) != "MsgBxForm") continue;
      ++dialogs_during;
      if (&form != &f && form.Visible()) offscreen_top = form.Top();
    }
    user_.Click(Dialog(f).fButton(1));
  });
  Show("m", Variant(std::int32_t{0}), MBO_NoHide("", 0, -1));
  EXPECT_EQ(dialogs_during, 2);
  // The extra form stands just below the work area, where the user does not see it. It is gone
  // when Show returns, which leaves one dialog.
  EXPECT_EQ(offscreen_top, wah);
  ASSERT_NE(dialog_, nullptr);
  std::int32_t after = 0;
  for (auto& form : platform::Forms()) after += CHUNK_Get(1, form.Tag()) == "MsgBxForm";
  EXPECT_EQ(after, 1);
  MB_UnloadDialogs("");
}

TEST_F(DialogTest, NoHideInsideAnotherModalFormOnlyHides) {
  bool inner_visible_after = true;
  user_.AnswerWith([&](platform::Form& outer) {
    user_.AnswerWith([&](platform::Form& f) { user_.Click(Dialog(f).fButton(1)); });
    Table t;
    std::string d;
    std::shared_ptr<Msgbxform> inner;
    MB_Dialog("inner", Variant(std::int32_t{0}), Variant(MBO_NoHide("", 0, 0)), "", t.defs, t.vals, t.lists, d,
              inner);
    ASSERT_NE(inner, nullptr);
    // While a modal form is open, Visual Basic cannot show a modeless one, so the answered inner
    // dialog stays loaded but hidden. The test then unloads it itself.
    inner_visible_after = inner->Visible();
    inner->Unload();
    user_.Click(Dialog(outer).fButton(1));
  });
  Show("outer", Variant(std::int32_t{0}));
  EXPECT_FALSE(inner_visible_after);
}

}  // namespace
}  // namespace velto::testing
