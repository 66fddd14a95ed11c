// Dialog keys through TestUser: (option record, key, shift) -> result, whether
// the dialog closed, where the focus went.
#include "tests/dialogs/dialog_buttons.h"
#include "tests/dialogs/dialog_fixture.h"

#include "common/text/chunk.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_keys.h"
#include "dialogs/mbo.h"

namespace velto::testing {
namespace {

using platform::Form;
using runtime::Variant;


constexpr std::int16_t kShift = platform::vbShiftMask;
constexpr std::int16_t kCtrl = platform::vbCtrlMask;
constexpr std::int16_t kAlt = platform::vbAltMask;

// One row per dialog. `result` is compared only when `closed` is true; rows that stay open carry 0
// there as filler.
struct KeyCase {
  const char* name;
  std::string options;
  std::int16_t key, shift;
  bool closed;
  std::int16_t result;  // when closed
};

// Each row opens a fresh dialog with the buttons A, B and C and presses one key. A dialog that
// survives the key is ended by clicking button 3, so Show returns 3 for it. The closing rows
// expect -2 or 2, which keeps a close by the key distinct from that fallback.
TEST_F(DialogTest, KeysThatCloseTheDialog) {
  const KeyCase cases[] = {
      {"any key", MBO_AnyKeyHides(), 'X', 0, true, -2},
      {"any key beats an accelerator", MBO_AnyKeyHides(), 'B', 0, true, -2},
      {"KeyHides 186", MBO_KeyHides(186, 0), 186, 0, true, -2},
      {"KeyHides 186 not 18", MBO_KeyHides(186, 0), 18, 0, false, 0},
      {"KeyHides 13 not 1", MBO_KeyHides(13, 0), 1, 0, false, 0},
      {"KeyHides wrong shift", MBO_KeyHides(88, 2), 88, 0, false, 0},
      {"KeyHides any shift", MBO_KeyHides(88, -1), 88, kCtrl, true, -2},
      {"keypad 5 is main 5", MBO_KeyHides(53, 0), 101, 0, true, -2},
      {"keypad plus is Shift+=", MBO_KeyHides(187, 1), 107, 0, true, -2},
      {"accelerator without Alt", "", 'B', 0, true, 2},
      {"no accelerator for Ctrl+Shift+5", "", '5', kCtrl | kShift, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool open_after = false;
    // The answer has to be registered before Show, because Show runs it while the dialog is up and
    // returns only once the dialog has ended.
    user_.AnswerWith([&](Form& f) {
      user_.PressKey(c.key, c.shift);
      // A key that closes the dialog can leave the form unloaded, so IsLoaded is asked first and
      // the && then skips Visible.
      open_after = f.IsLoaded() && f.Visible();
      if (open_after) user_.Click(Dlg(f).fButton(3));
    });
    const std::int16_t r = Show("m", Variant(std::string("&A|&B|&C")), c.options);
    EXPECT_EQ(!open_after, c.closed);
    EXPECT_EQ(r, c.closed ? c.result : 3);
  }
}

TEST_F(DialogTest, CloseAtReleaseMarkerGivesTheCancelNumber) {
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    // The marker is appended to the tag, so the options already held there stay in force when the
    // key is released.
    d.fOptions_IN.SetTag(d.fOptions_IN.Tag() + std::string(kMbCloseAtRelease));
    user_.PressKey('Q');
  });
  EXPECT_EQ(Show("m", Variant(std::int32_t{3})), 3);
  EXPECT_EQ(CHUNK_Get(1, details_), "True");
}

// One dialog takes all the presses in order, and each step relies on the focus the one before it
// left. P focuses the option button, N goes through the label to the text box, and only from there
// does a plain B count as typing.
TEST_F(DialogTest, AcceleratorsOfButtonsChecksOptionsAndLabels) {
  Table t;
  // The last argument is true for the first control of a table and false for those appended to it.
  MB_AddCtl("CheckBox", "&Tick", "0", t.defs, t.vals, t.lists, true);
  MB_AddCtl("OptionButton", "&Pick", "False", t.defs, t.vals, t.lists, false);
  MB_AddCtl("Label", "", "[n]ame:", t.defs, t.vals, t.lists, false);
  MB_AddCtl("TextBox", "", "", t.defs, t.vals, t.lists, false);
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    user_.PressKey('T');  // no Alt: the check box toggles once
    EXPECT_EQ(d.fCheck(0).Value(), 1);
    user_.PressKey('T', kAlt);  // Alt: the toolkit acts, the scan does not act again
    EXPECT_EQ(d.fCheck(0).Value(), 0);
    user_.PressKey('P');
    EXPECT_TRUE(d.fOption(0).Value());
    EXPECT_EQ(f.ActiveControl(), &d.fOption(0));
    user_.PressKey('N');  // "[n" moves the focus to the control after the label
    EXPECT_EQ(f.ActiveControl(), &d.fTextBox(0));
    user_.PressKey('B');  // typed into the text box, no accelerator
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(d.fTextBox(0).Text(), "b");
    user_.PressKey('B', kAlt);  // Alt+B from a text box: the toolkit's access key
  });
  // A plain B was typed as text, so this 2 can only come from Alt+B pressing the second button.
  EXPECT_EQ(Show("m", Variant(std::string("&A|&B")), "", t), 2);
  // T switched the check box on and Alt+T switched it off again, so control 1 returns its starting
  // "0".
  EXPECT_EQ(t.vals(1), "0");
  // The text box was added fourth, hence slot 4. B was pressed without Shift, hence the lower
  // case.
  EXPECT_EQ(t.vals(4), "b");
}

// The caption "Select &All" makes A the accelerator of button 1. If Ctrl+A were taken for it, the
// dialog would close with 1 before N and Enter are pressed; the expected 2 comes from Enter on the
// default button.
TEST_F(DialogTest, CtrlAInATextBoxSelectsItsTextAndPressesNoButton) {
  Table t;
  MB_AddCtl("TextBox", "", "old words", t.defs, t.vals, t.lists, true);
  bool stayed = false;
  std::int32_t selected = -1;
  user_.AnswerWith([&](Form& f) {
    user_.Click(Dlg(f).fTextBox(0));
    user_.PressKey('A', kCtrl);
    stayed = f.Visible();
    selected = Dlg(f).fTextBox(0).SelLength();
    user_.PressKey('N');  // typing replaces the whole text
    user_.PressKey(platform::vbKeyReturn);
  });
  EXPECT_EQ(Show("m", Variant(std::string("Select &All|&OK")), "DfltButton=2|", t), 2);
  EXPECT_TRUE(stayed);
  // "old words" has 3 + 1 + 5 = 9 characters, so the whole text was selected.
  EXPECT_EQ(selected, 9);
  EXPECT_EQ(t.vals(1), "n");
}

// In "Salt &&s" the doubled ampersand stands for a literal one, so the s after it is no
// accelerator. If it were read as one, S would close the dialog with 1; instead P reaches
// "&pepper" and gives 2.
TEST_F(DialogTest, EscapedAmpersandIsNoAccessKey) {
  bool stayed = false;
  user_.AnswerWith([&](Form& f) {
    user_.PressKey('S');
    stayed = f.Visible();
    user_.PressKey('P');
  });
  EXPECT_EQ(Show("m", Variant(std::string("Salt &&s|and &pepper")), ""), 2);
  EXPECT_TRUE(stayed);
}

TEST_F(DialogTest, KeyReleasedAfterOpeningIsNotAnAccelerator) {
  bool stayed = false;
  user_.AnswerWith([&](Form& f) {
    // The key went down before the dialog opened: only its release arrives.
    std::int16_t key = 'B';
    // Calling the handler directly delivers a release with no key-down before it, which PressKey
    // cannot do since it sends a full press. The PressKey that follows shows that the same key
    // does work once both halves arrive.
    f.Form_KeyUp(key, 0);
    stayed = f.Visible();
    user_.PressKey('B');
  });
  EXPECT_EQ(Show("m", Variant(std::string("&A|&B")), ""), 2);
  EXPECT_TRUE(stayed);
  // With Any Key Hides the same lone release does not close the dialog.
  user_.AnswerWith([&](Form& f) {
    std::int16_t key = 'Z';
    f.Form_KeyUp(key, 0);
    stayed = f.Visible();
    user_.PressKey('Z');
  });
  EXPECT_EQ(Show("m", Variant(std::string("&A|&B")), MBO_AnyKeyHides()), -2);
  EXPECT_TRUE(stayed);
}

TEST_F(DialogTest, CornerKeyMovesTheDialogAndShiftAloneIsIgnored) {
  float left0 = 0, left1 = 0, top1 = 0;
  std::string last_data;
  user_.AnswerWith([&](Form& f) {
    left0 = f.Left();
    user_.PressKey(platform::vbKeyShift, kShift);
    // Read before the next key is pressed, so the tag shows what Shift alone left in it.
    last_data = Dlg(f).fLastData_OUT.Tag();
    user_.PressKey('5', kCtrl | kShift);
    left1 = f.Left();
    top1 = f.Top();
    user_.Click(Dlg(f).fButton(1));
  });
  Show("m", Variant(std::int32_t{0}));
  EXPECT_EQ(last_data, "");
  EXPECT_NE(left0, left1);
  (void)top1;
}

TEST_F(DialogTest, HostKeyHookSeesMappedKeysAndNoKeysReachesIt) {
  std::vector<std::pair<std::int16_t, std::int16_t>> seen;
  std::string options_seen;
  // The hook receives the key and shift by reference and could change them; this one only records
  // them. The options are copied out here because the dialog is gone by the time they are checked.
  HostHooks().HOOK_DlgKeys = [&](HookForm dialog, std::int16_t& key, std::int16_t& shift) {
    seen.emplace_back(key, shift);
    options_seen = static_cast<Msgbxform*>(dialog)->dOptions;
  };
  user_.AnswerWith([&](Form& f) {
    user_.PressKey(96 + 7);  // keypad 7
    user_.Click(Dlg(f).fButton(1));
  });
  Show("m", Variant(std::int32_t{0}), MBO_NoKeys());
  // One entry means that the full press called the hook once and that the click on the button did
  // not call it. The check is an ASSERT because seen[0] is read next.
  ASSERT_EQ(seen.size(), 1u);
  // Keypad 7 arrives as 96 + 7 = 103 and reaches the hook already mapped to the '7' of the main
  // keys.
  EXPECT_EQ(seen[0], (std::pair<std::int16_t, std::int16_t>{'7', 0}));
  EXPECT_NE(options_seen.find("NoKeys"), std::string::npos);
}

TEST_F(DialogTest, BoundDoubleClickKeyRunsTheListAction) {
  // Stands in for the host's key bindings: the action "DblClick" is bound to 13, the Enter key,
  // and other actions get 0.
  HostHooks().KEYS_FindKeyForAc = [](const std::string& code, std::int32_t, std::int16_t&, std::string&) {
    return static_cast<std::int16_t>(code == "DblClick" ? 13 : 0);
  };
  Table t;
  // Field 9 of the spec, the 2 at its end, is the button that the list's double-click action
  // presses.
  MB_AddCtl("ListBox", MB_CtlSpec("||||||True||2"), "a", t.defs, t.vals, t.lists, true);
  MB_PutCtlListRow("b", -1, t.lists);
  user_.AnswerWith([&](Form& f) {
    Dlg(f).fListBox(0).SetListIndex(1);
    // Enter with a list focused: the list's double-click action presses button 2.
    std::int16_t key = 13;
    f.Form_KeyDown(key, 0);
  });
  EXPECT_EQ(Show("m", Variant(std::int32_t{1}), "", t), 2);
  // The list's state goes back to row 0 of its column as a zero-based index, so "b", the second
  // row, is "1".
  EXPECT_EQ(ARR_Get2DStr(t.lists, 1, 0), "1");
}

}  // namespace
}  // namespace velto::testing
