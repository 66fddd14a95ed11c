// The user's side of the forms toolkit, driven through TestUser: modal forms
// and their answers, keys with KeyPreview, Default and Cancel buttons, menus
// and pop-ups, the close box, message boxes and the common dialogs.
#include "platform/headless.h"
#include "testing/test_user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/check_box.h"
#include "platform/controls/command_button.h"
#include "platform/controls/common_dialog.h"
#include "platform/controls/label.h"
#include "platform/controls/menu.h"
#include "platform/controls/picture_box.h"
#include "platform/controls/text_box.h"
#include "platform/controls/timer.h"
#include "platform/forms/control.h"
#include "platform/forms/control_array.h"
#include "platform/forms/font.h"
#include "platform/forms/form.h"
#include "platform/forms/input_codes.h"
#include "platform/forms/msg_box.h"
#include "platform/forms/screen.h"
#include "runtime/vb_error.h"
#include "tests/platform/forms_fixture.h"

namespace velto::platform {
namespace {

using velto::testing::ErrorOf;

// user_ is built after the base fixture and destroyed before it, so the forms environment outlives
// the scripted user.
class TestUserTest : public velto::testing::HeadlessFormsTest {
 protected:
  TestUser user_;
};

// A dialog in the style of the program's own: buttons that record their
// number and hide the form; Esc and the close box press the Cancel button,
// and the close box never unloads it.
class DialogForm : public Form {
 public:
  // The name becomes the caption, which prefixes each log entry and tells two dialogs of this
  // class apart. The form keeps only a pointer to the log, so the tests declare the log before the
  // form.
  explicit DialogForm(std::string name, std::vector<std::string>* log)
      : Form("DialogForm"), log_(log) {
    SetCaption(name);
    fOK.SetCaption("&OK");
    fOK.SetDefault(true);
    fCancel.SetCaption("&Cancel");
    fCancel.SetCancel(true);
    fOK.Click = [this] { Press(1); };
    fCancel.Click = [this] { Press(2); };
  }
  // Hiding ends a modal Show but leaves the form loaded, so the caller can still read result
  // afterwards.
  void Press(int n) {
    result = n;
    Hide();
  }
  void Form_Activate() override { log_->push_back(Caption() + " activate"); }
  void Form_Resize() override { log_->push_back(Caption() + " resize"); }
  // Only the close box is turned into Cancel. Setting cancel keeps the form loaded, while other
  // modes, such as an unload from code, go through.
  void Form_QueryUnload(std::int16_t& cancel, std::int16_t mode) override {
    log_->push_back(Caption() + " query " + std::to_string(mode));
    if (mode == vbFormControlMenu) {
      Press(2);
      cancel = 1;
    }
  }
  // These initialisers run in order of declaration and before the constructor body, which is why
  // the body can already use the buttons.
  CommandButton& fOK = Add<CommandButton>("fOK");
  CommandButton& fCancel = Add<CommandButton>("fCancel");
  TextBox& fText = Add<TextBox>("fText");
  // Stays 0 until a button is pressed, so 0 is distinct from both answers.
  int result = 0;
  std::vector<std::string>* log_;
};

TEST_F(TestUserTest, NestedModalFormsResumeTheOuterOne) {
  std::vector<std::string> log;
  auto outer = NewForm<DialogForm>("outer", &log);
  auto inner = NewForm<DialogForm>("inner", &log);
  int inner_result = -1;
  // Runs while the outer Show is still waiting. It presses nothing on the outer form, so that form
  // stays modal afterwards and asks for another answer.
  user_.AnswerWith([&](Form&) {
    log.push_back("outer acts");
    inner->Show(vbModal);  // waits for its own answer below
    inner_result = inner->result;
    log.push_back("outer resumes");
    EXPECT_TRUE(outer->IsModal());
    EXPECT_EQ(TopModalForm(), outer.get());
  });
  // Answers are used in the order they were queued. The callback goes to the outer form, "cancel"
  // to the inner form that it shows, and "OK" to the outer one again. Captions match without their
  // "&" and in any case, so "cancel" finds "&Cancel".
  user_.Answer("cancel");  // taken by the inner form
  user_.Answer("OK");      // taken by the outer form once it resumes
  outer->Show(vbModal);
  log.push_back("shown");

  EXPECT_EQ(inner_result, 2);
  EXPECT_EQ(outer->result, 1);
  EXPECT_FALSE(outer->Visible());
  EXPECT_TRUE(outer->IsLoaded()) << "hidden, not unloaded";
  EXPECT_EQ(TopModalForm(), nullptr);
  // The second "outer activate" comes before "outer resumes": hiding the inner form reactivates
  // the outer one before the inner Show returns to the callback. There is no second "outer
  // resize", since the outer form was never hidden in between.
  EXPECT_EQ(log, (std::vector<std::string>{"outer resize", "outer activate", "outer acts",
                                           "inner resize", "inner activate", "outer activate",
                                           "outer resumes", "shown"}));
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

TEST_F(TestUserTest, ModalRulesAndTheHeadlessDefault) {
  std::vector<std::string> log;
  auto main = NewForm<DialogForm>("main", &log);
  main->Show();
  auto dialog = NewForm<DialogForm>("dialog", &log);
  auto other = NewForm<DialogForm>("other", &log);

  // Checks the rules from inside the modal display, and leaves the dialog open when it returns.
  user_.AnswerWith([&](Form&) {
    EXPECT_EQ(ErrorOf([&] { other->Show(); }), 401) << "modeless while modal";
    EXPECT_EQ(ErrorOf([&] { dialog->Show(vbModal); }), 400) << "already shown";
    EXPECT_THROW(user_.Click(main->fOK), UserActionError) << "behind the modal form";
    // Keys go to the control with the focus, so the text box has to take it first.
    dialog->fText.SetFocus();
    user_.Keys("abc");
    EXPECT_EQ(dialog->fText.Text(), "abc");
  });
  // No further answer: the headless backend uses the close box, which this
  // dialog turns into its Cancel button.
  dialog->Show(vbModal);
  // The close box reached Form_QueryUnload, which pressed button 2 and refused the unload. The one
  // notice records that no scripted answer was left.
  EXPECT_EQ(dialog->result, 2);
  ASSERT_EQ(user_.Notices().size(), 1u);
  EXPECT_NE(user_.Notices()[0].find("no answer"), std::string::npos);
  EXPECT_EQ(Screen().ActiveForm(), main.get()) << "the main form is active again";
}

TEST_F(TestUserTest, HidingEndsTheModalDisplayEvenWhenShownAgainAtOnce) {
  // A dialog that stays on screen after a button press: hidden (which ends
  // its modal display) and shown again modeless in the same handler.
  std::vector<std::string> log;
  auto dialog = NewForm<DialogForm>("stays", &log);
  // Replaces the handler set by the constructor, so Press no longer runs and result has to be set
  // here.
  dialog->fOK.Click = [&] {
    dialog->result = 1;
    dialog->Hide();
    dialog->Show();
  };
  user_.Answer("OK");
  dialog->Show(vbModal);
  EXPECT_EQ(dialog->result, 1);
  EXPECT_TRUE(dialog->Visible());
  // The second Show is modeless, and the form must not keep the modal state of the first.
  EXPECT_FALSE(dialog->IsModal());
  EXPECT_EQ(TopModalForm(), nullptr);
  // Had the modal wait looked only at whether the form is visible, it would have gone on, found no
  // answer and used the close box. That would leave a notice and a result of 2.
  EXPECT_EQ(user_.Notices().size(), 0u);
}

TEST_F(TestUserTest, AWaitAnswerLetsTimersCloseTheModalForm) {
  class Progress : public Form {
   public:
    Progress() : Form("Progress") {
      fTmr.SetInterval(200);
      // Unloading ends the modal display just as hiding does. The form object itself lives on, so
      // the test can still ask whether it is loaded.
      fTmr.TimerEvent = [this] { Unload(); };
    }
    Timer& fTmr = Add<Timer>("fTmr");
  };
  auto form = NewForm<Progress>();
  // The wait is far longer than the timer's interval of 200, so the timer fires first. The form is
  // then gone before the close box would be tried, hence no notice.
  user_.AnswerWait(10'000);
  form->Show(vbModal);
  EXPECT_FALSE(form->IsLoaded());
  EXPECT_TRUE(user_.Notices().empty());
}

// Logs key events on the form and on its text box in one list, so a test can check their order as
// well as their values. The buttons log only their clicks.
class KeyForm : public Form {
 public:
  KeyForm() : Form("KeyForm") {
    fOK.SetCaption("OK");
    fOK.SetDefault(true);
    fCancel.SetCaption("Cancel");
    fCancel.SetCancel(true);
    fOK.Click = [this] { log.push_back("ok"); };
    fCancel.Click = [this] { log.push_back("cancel"); };
    // The code arrives by reference and is logged as received, so a change made earlier by the
    // form shows up here.
    fText.KeyDown = [this](std::int16_t& code, std::int16_t shift) {
      log.push_back("text down " + std::to_string(code) + "/" + std::to_string(shift));
    };
    fText.KeyPress = [this](std::int16_t& ascii) { log.push_back("text press " + std::to_string(ascii)); };
    fText.KeyUp = [this](std::int16_t& code, std::int16_t) { log.push_back("text up " + std::to_string(code)); };
  }
  // Clearing the code withholds KeyDown from the control. The entry is logged first, so the log
  // shows the code before it is cleared.
  void Form_KeyDown(std::int16_t& code, std::int16_t /*shift*/) override {
    log.push_back("form down " + std::to_string(code));
    if (code == vbKeyF1 + 2) code = 0;  // F3 stays with the form
  }
  void Form_KeyPress(std::int16_t& ascii) override {
    log.push_back("form press " + std::to_string(ascii));
    if (ascii == 'x') ascii = 0;  // swallowed
    // The control receives the changed character: 'a' is logged by the form as 97 and by the text
    // box as 65, and "A" is typed.
    if (ascii == 'a') ascii = 'A';
  }
  void Form_KeyUp(std::int16_t& code, std::int16_t) override { log.push_back("form up " + std::to_string(code)); }
  // Added before the buttons, so it has the focus when the form is shown. The key tests rely on
  // that.
  TextBox& fText = Add<TextBox>("fText");
  CommandButton& fOK = Add<CommandButton>("fOK");
  CommandButton& fCancel = Add<CommandButton>("fCancel");
  std::vector<std::string> log;
};

TEST_F(TestUserTest, KeyPreviewSeesKeysFirstAndCanSwallowThem) {
  auto form = NewForm<KeyForm>();
  form->SetKeyPreview(true);
  form->Show();
  ASSERT_EQ(form->ActiveControl(), &form->fText);
  // Down and up carry the key's code, 65 for the A key whatever the case, while press carries the
  // character, 97 for 'a'. Each event reaches the form before the text box.
  user_.Keys("a");
  EXPECT_EQ(form->log, (std::vector<std::string>{"form down 65", "text down 65/0", "form press 97",
                                                 "text press 65", "form up 65", "text up 65"}));
  // "+b" is Shift with b and types "B", and F3 types nothing. After the earlier "A" the text is
  // therefore "AB".
  user_.Keys("x{F3}+b");
  EXPECT_EQ(form->fText.Text(), "AB") << "x swallowed, a changed into A";
  form->log.clear();
  // F3 is 112 + 2 = 114. It produces no character, so no press is logged, and KeyUp still brings
  // 114 to the text box because the form cleared only its own KeyDown's code.
  user_.PressKey(vbKeyF1 + 2, vbShiftMask);
  EXPECT_EQ(form->log, (std::vector<std::string>{"form down 114", "form up 114", "text up 114"}))
      << "KeyCode 0 keeps KeyDown from the control only";

  form->SetKeyPreview(false);
  form->log.clear();
  // Without KeyPreview the form's handlers stay silent. Ctrl+C arrives as key 67 with shift state
  // 2 and as character 3.
  user_.Keys("^c");
  EXPECT_EQ(form->log, (std::vector<std::string>{"text down 67/2", "text press 3", "text up 67"}));
}

TEST_F(TestUserTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  auto form = NewForm<KeyForm>();
  form->Show();
  form->log.clear();
  // The text box has the focus but logs nothing, because the Default and Cancel buttons take these
  // keys before any key event is raised.
  user_.Keys("{ENTER}{ESC}");
  EXPECT_EQ(form->log, (std::vector<std::string>{"ok", "cancel"}));
  EXPECT_EQ(form->ActiveControl(), &form->fCancel) << "the pressed button took the focus";

  // Enter on a focused button presses that button, not the default one.
  form->log.clear();
  // "~" is another way to write Enter. The focus is still on fCancel from the Esc above, so that
  // button wins over the default fOK.
  user_.Keys("~");
  EXPECT_EQ(form->log, (std::vector<std::string>{"cancel"}));

  // Without usable Default and Cancel buttons the keys reach the control.
  form->fOK.SetEnabled(false);
  form->fCancel.SetDefault(false);
  form->fCancel.SetVisible(false);
  // The focus was last on fCancel, which is now hidden, so it is moved back before typing.
  form->fText.SetFocus();
  form->log.clear();
  // With fOK disabled and fCancel hidden, both keys run the full down, press and up sequence in
  // the text box, as 13 and 27.
  user_.Keys("{ENTER}{ESC}");
  EXPECT_EQ(form->log, (std::vector<std::string>{"text down 13/0", "text press 13", "text up 13",
                                                 "text down 27/0", "text press 27", "text up 27"}));
  EXPECT_THROW(user_.Click(form->fOK), UserActionError) << "a disabled button cannot be clicked";
}

TEST_F(TestUserTest, AltWithAnAccessKeyActsOnThatControl) {
  class AccessForm : public Form {
   public:
    AccessForm() : Form("AccessForm") {
      fName.SetCaption("&Name:");
      // "&&" stands for a plain ampersand and the single "&" marks C, so Alt+C presses this button
      // and Alt+S does not.
      fSave.SetCaption("Save && &Close");
      fSave.Click = [this] { ++saved; };
      fKeep.SetCaption("&Keep");
    }
    // Takes the first focus, so a move to fText by Alt+N cannot be mistaken for the starting
    // state.
    TextBox& fFirst = Add<TextBox>("fFirst");
    // A label cannot hold the focus and hands it to the control added after it. fText must
    // therefore stay directly below this line.
    Label& fName = Add<Label>("fName");
    TextBox& fText = Add<TextBox>("fText");
    CommandButton& fSave = Add<CommandButton>("fSave");
    CheckBox& fKeep = Add<CheckBox>("fKeep");
    int saved = 0;
  };
  auto form = NewForm<AccessForm>();
  form->Show();
  user_.Keys("%s");
  EXPECT_EQ(form->saved, 0) << "an escaped && marks no access key";
  user_.Keys("%c%k");
  // One Alt+C gives one click, and Alt+K toggles the check box from 0 to 1.
  EXPECT_EQ(form->saved, 1);
  EXPECT_EQ(form->fKeep.Value(), 1);
  user_.Keys("%n");
  EXPECT_EQ(form->ActiveControl(), &form->fText) << "a label passes the focus on";
  EXPECT_EQ(form->fText.Text(), "") << "Alt keys type nothing";
}

// A File menu whose items log their clicks. The order in which the items are added is the order in
// which they appear under their parent, and the menu array sits between the separator and Exit so
// that loaded elements have an item after them.
class MenuForm : public Form {
 public:
  MenuForm() : Form("MenuForm") {
    mnuFile.SetCaption("&File");
    mnuOpen.SetCaption("&Open...");
    mnuOpen.SetParentMenu(&mnuFile);
    mnuSep.SetCaption("-");
    mnuSep.SetParentMenu(&mnuFile);
    mnuRecent(0).SetCaption("(none)");
    mnuRecent(0).SetParentMenu(&mnuFile);
    mnuExit.SetCaption("E&xit");
    mnuExit.SetParentMenu(&mnuFile);
    mnuFile.Click = [this] { log.push_back("file"); };
    mnuOpen.Click = [this] { log.push_back("open"); };
    // Set on element 0 but also run for elements loaded later, with their own index in i. Loaded
    // elements need no handler of their own.
    mnuRecent(0).Click = [this](std::int16_t i) { log.push_back("recent " + std::to_string(i)); };
    mnuExit.Click = [this] { log.push_back("exit"); };
  }
  Menu& mnuFile = Add<Menu>("mnuFile");
  Menu& mnuOpen = Add<Menu>("mnuOpen");
  Menu& mnuSep = Add<Menu>("mnuSep");
  ControlArray<Menu>& mnuRecent = AddArray<Menu>("mnuRecent");
  Menu& mnuExit = Add<Menu>("mnuExit");
  std::vector<std::string> log;
};

// Keeps the "&" marks, so expected lists have to spell them out.
std::vector<std::string> Captions(const std::vector<Menu*>& items) {
  std::vector<std::string> out;
  for (Menu* m : items) out.push_back(m->Caption());
  return out;
}

TEST_F(TestUserTest, MenusArePickedByNameOrCaptionWithTheirParentsFirst) {
  auto form = NewForm<MenuForm>();
  form->Show();
  user_.PickMenu(*form, "mnuOpen");
  // No menu is named "exit", so it is found by its caption "E&xit", without the mark and ignoring
  // case. The parent is clicked first on each pick, which is why "file" appears twice.
  user_.PickMenu(*form, "exit");
  EXPECT_EQ(form->log, (std::vector<std::string>{"file", "open", "file", "exit"}));

  // Run-time menu array elements follow the array's last element.
  form->mnuRecent.Load(2).SetCaption("b.velts");
  // Loaded after element 2 on purpose: the position follows the order of loading, not the index,
  // so "b.velts" stays above "a.velts". Both still come before Exit.
  form->mnuRecent.Load(1).SetCaption("a.velts");
  form->mnuRecent(1).SetVisible(true);
  form->mnuRecent(2).SetVisible(true);
  EXPECT_EQ(Captions(form->mnuFile.Items()),
            (std::vector<std::string>{"&Open...", "-", "(none)", "b.velts", "a.velts", "E&xit"}));
  form->log.clear();
  // An array element is named with its index in brackets; the next line reaches its sibling by
  // caption instead.
  user_.PickMenu(*form, "mnuRecent(2)");
  user_.PickMenu(*form, "a.velts");
  EXPECT_EQ(form->log, (std::vector<std::string>{"file", "recent 2", "file", "recent 1"}));

  form->mnuOpen.SetEnabled(false);
  EXPECT_THROW(user_.PickMenu(*form, "mnuOpen"), UserActionError);
  // Exit itself stays enabled, but it can only be reached through File.
  form->mnuFile.SetEnabled(false);
  EXPECT_THROW(user_.PickMenu(*form, "mnuExit"), UserActionError) << "its parent is disabled";
  EXPECT_THROW(user_.PickMenu(*form, "mnuNothing"), UserActionError);
  EXPECT_EQ(form->mnuOpen.GetProperty("Checked").ToText(), "False");
  // Property names ignore case: the value set as "checked" is the one read above as "Checked".
  form->mnuOpen.SetProperty("checked", true);
  EXPECT_TRUE(form->mnuOpen.Checked());
}

TEST_F(TestUserTest, PopupMenusRunANestedChoiceThatTheUserAnswers) {
  auto form = NewForm<MenuForm>();
  form->Show();
  form->mnuFile.SetVisible(false);  // a pop-up menu need not be on the menu bar
  // The answer must be queued before the call, because PopupMenu returns only when the choice has
  // been made or the menu closed.
  user_.AnswerPopup("&Open...");
  form->PopupMenu(form->mnuFile);
  user_.AnswerPopup("mnuRecent(0)");
  form->PopupMenu(form->mnuFile, 0, 100.0f, 200.0f);
  user_.AnswerPopup("");
  form->PopupMenu(form->mnuFile);
  form->PopupMenu(form->mnuFile);  // no answer: closed, with a notice
  // Opening a pop-up clicks its parent menu even if nothing is chosen, so the last two displays
  // add only "file".
  EXPECT_EQ(form->log, (std::vector<std::string>{"file", "open", "file", "recent 0", "file", "file"}));
  EXPECT_EQ(user_.Notices().size(), 1u);
  user_.AnswerPopup("-");
  EXPECT_THROW(form->PopupMenu(form->mnuFile), UserActionError) << "a separator is no choice";
}

class GuardedForm : public Form {
 public:
  GuardedForm() : Form("GuardedForm") {}
  // Records each mode, then refuses only the close box, and only while the flag is set. An unload
  // from code has mode vbFormCode and is let through.
  void Form_QueryUnload(std::int16_t& cancel, std::int16_t mode) override {
    modes.push_back(mode);
    if (mode == vbFormControlMenu && refuse_close_box) cancel = 1;
  }
  // Reached only when Form_QueryUnload did not refuse, so the count shows how far an unload got.
  void Form_Unload(std::int16_t&) override { ++unloads; }
  std::vector<int> modes;
  bool refuse_close_box = true;
  int unloads = 0;
};

TEST_F(TestUserTest, QueryUnloadCanRefuseTheCloseBox) {
  auto form = NewForm<GuardedForm>();
  form->Show();
  // Returns whether the form was unloaded; a refusal gives false and leaves the form visible.
  EXPECT_FALSE(user_.CloseBox(*form));
  EXPECT_TRUE(form->IsLoaded());
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->unloads, 0);
  EXPECT_TRUE(Unload(*form)) << "code may still unload it";
  EXPECT_EQ(form->modes, (std::vector<int>{vbFormControlMenu, vbFormCode}));
  EXPECT_EQ(form->unloads, 1);

  auto second = NewForm<GuardedForm>();
  second->refuse_close_box = false;
  second->Show();
  EXPECT_TRUE(user_.CloseBox(*second));
  EXPECT_FALSE(second->IsLoaded());

  auto boxless = NewForm<GuardedForm>();
  // Without a control box there is no close box to press, so the attempt throws instead of
  // returning false.
  boxless->SetControlBox(false);
  boxless->Show();
  EXPECT_THROW(user_.CloseBox(*boxless), UserActionError);
}

TEST_F(TestUserTest, MessageBoxesTakeAnswersOrTheirDefaultButton) {
  SetAppTitle("Velto");
  // An answer may be a button's caption or its result constant, and calls can be chained. The
  // first box takes No and the second Retry, leaving none for the two that follow.
  user_.Answer("&No").Answer(vbRetry);
  EXPECT_EQ(MsgBox("Save?", vbYesNoCancel + vbQuestion), vbNo);
  EXPECT_EQ(MsgBox("Again?", vbRetryCancel, "Disk"), vbRetry);
  // Of Yes and No, the second button is the default, so the unanswered box returns vbNo. The last
  // box has only OK.
  EXPECT_EQ(MsgBox("Sure?", vbYesNo + vbDefaultButton2), vbNo) << "the default button";
  EXPECT_EQ(MsgBox("Note"), vbOK);
  ASSERT_EQ(user_.MessageBoxes().size(), 4u);
  // A box without a title of its own uses the application title; the second box names its own.
  EXPECT_EQ(user_.MessageBoxes()[0].title, "Velto");
  EXPECT_EQ(user_.MessageBoxes()[1].title, "Disk");
  // One notice for each of the two boxes that had no answer queued.
  EXPECT_EQ(user_.Notices().size(), 2u);

  // A queued answer that fits no button is an error. It does not fall back to the default button,
  // which would hide a mistake in a test.
  user_.Answer(vbIgnore);
  EXPECT_THROW(MsgBox("Only OK"), UserActionError) << "no such button";
}

class DialogHost : public Form {
 public:
  DialogHost() : Form("DialogHost") {}
  CommonDialog& fCD = Add<CommonDialog>("fCD");
};

TEST_F(TestUserTest, CommonDialogsReturnTheChoiceOrRaiseOnCancel) {
  auto form = NewForm<DialogHost>();
  // Loading is enough: the dialogs are used here without the form being shown.
  form->Load();
  CommonDialog& cd = form->fCD;
  // A description and its pattern, separated by a bar. The backend is expected to receive the
  // string unchanged.
  cd.filter = "Sets (*.velts)|*.velts";
  cd.file_name = "old.velts";
  user_.AnswerFile("C:\\Velto Data\\a.velts");
  cd.ShowOpen();
  EXPECT_EQ(cd.file_name, "C:\\Velto Data\\a.velts");
  EXPECT_EQ(HeadlessBackend::Instance().FileDialogs().back().filter, "Sets (*.velts)|*.velts");

  // CancelError is still off, so ShowSave returns normally and only the unchanged name shows that
  // nothing was chosen.
  user_.AnswerCancel();
  cd.ShowSave();
  EXPECT_EQ(cd.file_name, "C:\\Velto Data\\a.velts") << "Cancel keeps the name";
  // From here on, a cancelled dialog raises an error instead of returning quietly.
  cd.SetProperty("CancelError", true);
  user_.AnswerCancel();
  EXPECT_EQ(ErrorOf([&] { cd.ShowOpen(); }), 32755);

  Font f;
  f.name = "Arial";
  f.size = 12;
  f.bold = true;
  user_.AnswerFont(f);
  // Setting Action opens a dialog at once, and 4 is the font dialog, so the font has to be queued
  // beforehand. The choice is then read back through the Font properties.
  cd.SetProperty("Action", 4);
  EXPECT_EQ(cd.GetProperty("FontName").ToText(), "Arial");
  EXPECT_EQ(cd.GetProperty("FontBold").ToText(), "True");
  // The queued font was used up above and CancelError is still on, so the missing answer ends in
  // the same error as a Cancel.
  EXPECT_EQ(ErrorOf([&] { cd.ShowFont(); }), 32755) << "no answer: Cancel";
}

}  // namespace
}  // namespace velto::platform

namespace velto::platform {
namespace {

// A form whose picture box starts a manual drag on a left press and records
// every mouse and drag event it sees.
class DragForm : public Form {
 public:
  DragForm() : Form("DragForm") {
    fPic.MouseDown = [this](std::int16_t button, std::int16_t shift, float x, float y) {
      log.push_back("pic down " + std::to_string(button) + " " + std::to_string(shift) + " " +
                    std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
      // The drag starts inside MouseDown. From then on the release belongs to the drag, so neither
      // the MouseUp nor the Click handler below runs for this press.
      if (button == vbLeftButton) fPic.Drag(vbBeginDrag);
    };
    fPic.MouseUp = [this](std::int16_t button, std::int16_t, float, float) {
      log.push_back("pic up " + std::to_string(button));
    };
    fPic.Click = [this] { log.push_back("pic click"); };
    // Logs the position relative to the label. While the pointer is over the label, this handler
    // runs instead of the form's Form_DragOver.
    fLbl.DragOver = [this](Control* source, float x, float, std::int16_t state) {
      log.push_back("lbl over " + source->Name() + " " + std::to_string(static_cast<int>(x)) + " " +
                    std::to_string(state));
    };
  }
  void Form_MouseDown(std::int16_t button, std::int16_t, float, float) override {
    log.push_back("form down " + std::to_string(button));
  }
  void Form_Click() override { log.push_back("form click"); }
  // Receives drag moves over the form's own surface; coordinates are cut to whole numbers for the
  // log.
  void Form_DragOver(Control& source, float x, float y, std::int16_t state) override {
    log.push_back("form over " + source.Name() + " " + std::to_string(static_cast<int>(x)) + "," +
                  std::to_string(static_cast<int>(y)) + " " + std::to_string(state));
  }
  void Form_DragDrop(Control& source, float, float) override { log.push_back("form drop " + source.Name()); }
  PictureBox& fPic = Add<PictureBox>("fPic");
  Label& fLbl = Add<Label>("fLbl");
  std::vector<std::string> log;
};

TEST_F(TestUserTest, PressesWithAnyButtonAndManualDragRaiseDragEventsUntilTheRelease) {
  auto form = NewForm<DragForm>();
  form->Show();
  // A right press is no click and begins no drag.
  user_.PressMouse(form->fPic, vbRightButton, vbShiftMask, 30, 45);
  // PressMouse includes the release when no drag starts, hence "pic up 2" right after the press.
  // The 1 is the Shift mask.
  EXPECT_EQ(form->log, (std::vector<std::string>{"pic down 2 1 30,45", "pic up 2"}));
  form->log.clear();
  user_.PressForm(*form, vbLeftButton);
  EXPECT_EQ(form->log, (std::vector<std::string>{"form down 1", "form click"}));
  form->log.clear();
  // A left press on the picture box drags it: no MouseUp, no Click.
  user_.PressMouse(form->fPic, vbLeftButton, 0, 15, 15);
  // PressMouse has returned with the drag still under way. The moves and the release below depend
  // on it, so the test stops here if it did not start.
  ASSERT_EQ(DragSource(), &form->fPic);
  user_.MoveOver(*form, 300, 150);
  // Naming the label as the target sends the move to it, with 75 as the label's own x.
  user_.MoveOver(*form, 75, 0, &form->fLbl);
  // Dropping on the form raises Form_DragDrop with the picture box as source and clears the drag
  // source.
  user_.Release(*form, 600, 600);
  EXPECT_EQ(DragSource(), nullptr);
  EXPECT_EQ(form->log, (std::vector<std::string>{"pic down 1 0 15,15", "form over fPic 300,150 2",
                                                  "lbl over fPic 75 2", "form drop fPic"}));
}

TEST_F(TestUserTest, AWindowRegionKeepsPressesOutsideItsEllipseFromTheForm) {
  auto form = NewForm<DragForm>();
  form->Show();
  // The ellipse fills the box of 100 by 50, so its centre is 50,25. Positions on the form use
  // units 15 times smaller, hence the factor of 15 in the calls below.
  form->SetWindowRegion(Form::Region{0, 0, 100, 50});
  EXPECT_TRUE(form->RegionContains(50 * 15, 25 * 15));
  // For the point 2,2 the ellipse sum is (48/50)² + (23/25)², about 1.77. That is above 1, so the
  // point is outside although it lies within the box.
  EXPECT_FALSE(form->RegionContains(2 * 15, 2 * 15));  // a corner of the bounding box
  EXPECT_THROW(user_.PressForm(*form, vbLeftButton, 0, 2 * 15, 2 * 15), UserActionError);
  // Clearing the region makes the corner part of the form again.
  form->SetWindowRegion(std::nullopt);
  EXPECT_TRUE(form->RegionContains(2 * 15, 2 * 15));
}

}  // namespace
}  // namespace velto::platform
