/*
 * Drives the control helpers on real forms and controls, with key input and INI files supplied by
 * the shared fixture. Small form classes hold the controls and pass key events on to the helper
 * under test. Two of the helpers finish in a second stage: the key handler runs first, the control
 * then handles the key itself, and only the next DoEvents puts back what the key changed. Those
 * tests therefore look at the control after DoEvents, or both before and after it.
 */
#include "common/ui/ctl.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/controls/label.h"
#include "platform/controls/menu.h"
#include "platform/controls/text_box.h"
#include "platform/controls/timer.h"
#include "platform/profile.h"
#include "tests/common/ui/forms_fixture.h"

namespace velto {
namespace {

using platform::Form;

// A label that takes only some font sizes, as a real font may.
class PickyLabel : public platform::Label {
 public:
  // Drops a font of a refused size without any error, so the caller learns of the refusal only by
  // reading the font back. From 8 upwards, 9 is refused and 10 is the first size taken.
  void SetFont(const platform::Font& font) override {
    if (sizes.count(font.size) != 0) platform::Label::SetFont(font);
  }
  std::set<float> sizes = {8, 10, 12};
};

// Hands each key press to CTL_LBTypeKey and keeps the answer in result for the test to read. The
// answer also comes back through the out argument left, and the handler checks that the two agree.
// True means the key is left to the list, false that its effect is undone.
class ListDialog : public Form {
 public:
  explicit ListDialog(std::string ini) : Form("ListDialog"), ini_(std::move(ini)) {
    // The order matters to the expected indexes: banana at 1 is the starting item, "c" leads to
    // cherry at 2 and "3" to 3rd at 3.
    for (const char* item : {"apple", "banana", "cherry", "3rd", "apricot", "blueberry"}) fList.AddItem(item);
    fList.KeyDown = [this](std::int16_t& key, std::int16_t shift) {
      bool left = false;
      result = CTL_LBTypeKey(fList, key, shift, ini_, left, 0, digits);
      EXPECT_EQ(left, result);
    };
  }
  platform::ListBox& fList = Add<platform::ListBox>("fList");
  VbBool digits = kFalse;
  bool result = false;

 private:
  std::string ini_;
};

using CtlTest = testing::FormsFixture;

// The shift state of the key has to equal the mask read from the INI. With mask 1 a plain "c" has
// state 0, so the list ends up on index 1 again; "+c" has state 1 and moves it to 2.
TEST_F(CtlTest, TypedLettersMoveTheListOnlyWithTheChosenShiftState) {
  struct Case {
    const char* mask;  // nullptr: missing from the INI
    const char* keys;
    VbBool digits;
    bool multi;
    bool want_result;
    std::int32_t want_index;
  } cases[] = {
      {nullptr, "c", kFalse, false, true, 2},   // mask 0: a plain letter is left to the list
      {nullptr, "^c", kFalse, true, false, 1},  // Ctrl keeps list, selection and scroll
      {"1", "c", kFalse, false, false, 1},
      {"1", "c", kFalse, true, false, 1},
      {"1", "+c", kFalse, false, true, 2},
      {"1", "3", kTrue, false, true, 3},        // digits count as the mask
      {"1", "3", kFalse, false, false, 1},
  };
  for (const auto& c : cases) {
    const std::string ini = "C:\\t\\main.ini";
    prefix_.WriteFile("C:\\t\\main.ini",
                      c.mask ? std::string("[Main]\r\nSHIFT MASK REPOSition LB=") + c.mask + "\r\n" : "");
    auto dlg = platform::NewForm<ListDialog>(ini);
    dlg->digits = c.digits;
    if (c.multi) {
      dlg->fList.SetMultiSelect(2);
      // In the multi-select rows items 4 and 5 are selected besides the current one, so that a
      // lost or added selection shows up.
      dlg->fList.SetSelected(4, true);
    }
    dlg->Show();
    dlg->fList.SetFocus();
    dlg->fList.SetListIndex(1);
    if (c.multi) dlg->fList.SetSelected(5, true);
    dlg->fList.SetTopIndex(1);
    // Taken after all the set-up and just before the key, since this is the state that a rejected
    // key must leave behind.
    std::vector<bool> selected_before;
    for (std::int32_t i = 0; i < dlg->fList.ListCount(); ++i) selected_before.push_back(dlg->fList.Selected(i));
    user_.Keys(c.keys);
    platform::DoEvents();  // the list had the key: now its position is put back
    SCOPED_TRACE(std::string(c.mask ? c.mask : "-") + " " + c.keys);
    EXPECT_EQ(dlg->result, c.want_result);
    EXPECT_EQ(dlg->fList.ListIndex(), c.want_index);
    // Scroll position and selection are compared only for rejected keys; an accepted one may
    // change them.
    if (!c.want_result) {
      EXPECT_EQ(dlg->fList.TopIndex(), 1);
      for (std::int32_t i = 0; i < dlg->fList.ListCount(); ++i) {
        EXPECT_EQ(dlg->fList.Selected(i), selected_before[static_cast<std::size_t>(i)]) << i;
      }
    }
    dlg->Unload();
  }
}

// Element 0 of the saved list is the current index as text between blanks, and the selected items
// follow by their text. An index of -1 has to survive the round trip, although restoring also
// selects an item again.
TEST_F(CtlTest, SavedSelectionWithoutCurrentItemRestoresNone) {
  auto dlg = platform::NewForm<ListDialog>("C:\\none.ini");
  dlg->fList.SetMultiSelect(1);
  dlg->fList.SetSelected(2, true);
  dlg->fList.SetListIndex(-1);
  L_ListS saved;
  CTL_LBSaveSel(dlg->fList, saved);
  EXPECT_EQ(saved(0), " -1 ");
  ASSERT_EQ(saved.Ubound(), 1);
  EXPECT_EQ(saved(1), "cherry");
  CTL_LBDeselectAll(dlg->fList);
  EXPECT_EQ(dlg->fList.SelCount(), 0);
  CTL_LBRestoreSel(dlg->fList, saved);
  EXPECT_EQ(dlg->fList.ListIndex(), -1);
  EXPECT_TRUE(dlg->fList.Selected(2));

  // The request flag is handed in set and comes back cleared, so one request is served once. Item
  // 2, still selected from the restore above, loses its selection and only the current item 4
  // keeps one.
  VbBool request = kTrue;
  dlg->fList.SetListIndex(4);
  CTL_LBSelOnlyCur(dlg->fList, request);
  EXPECT_EQ(request, kFalse);
  EXPECT_EQ(dlg->fList.SelCount(), 1);
  EXPECT_TRUE(dlg->fList.Selected(4));
}

// A step goes on past refused sizes until one is taken, and when none is, the old size stays: 12
// is the largest picky size and 8 the smallest, so neither moves outwards.
TEST_F(CtlTest, FontStepsGoToTheNearestSizeTheControlTakes) {
  struct Case {
    bool picky;
    float from;
    bool up;
    float want;
  } cases[] = {
      {false, 8, true, 9},  {true, 8, true, 10},  {true, 12, true, 12},
      {false, 9, false, 8}, {true, 10, false, 8}, {false, 1, false, 1},  // 0 is refused
      {true, 8, false, 8},
  };
  for (const auto& c : cases) {
    PickyLabel label;
    if (!c.picky) label.sizes = {};
    platform::Font f = label.GetFont();
    f.size = c.from;
    // Calls the base class directly, because in the rows that are not picky sizes is still empty
    // here and the override would refuse the starting size.
    label.platform::Label::SetFont(f);
    if (!c.picky) {
      for (int s = 0; s <= 200; ++s) label.sizes.insert(static_cast<float>(s));
      // Size 0 is taken out again, so stepping down from 1 finds nothing and stays at 1.
      label.sizes.erase(0);
    }
    if (c.up) CTL_FontUp(label);
    else CTL_FontDown(label);
    EXPECT_EQ(label.GetFont().size, c.want) << c.picky << " " << c.from << " " << c.up;
  }
}

// Holds controls of several types, with the tab order fixed as a, b, c, which the focus test
// relies on.
class Mixed : public Form {
 public:
  Mixed() : Form("Mixed") {
    a.SetTabIndex(0);
    b.SetTabIndex(1);
    c.SetTabIndex(2);
    timer.SetInterval(300);
  }
  platform::TextBox& a = Add<platform::TextBox>("a");
  platform::TextBox& b = Add<platform::TextBox>("b");
  platform::TextBox& c = Add<platform::TextBox>("c");
  platform::Timer& timer = Add<platform::Timer>("fTimer");
  platform::Menu& menu = Add<platform::Menu>("mnu");
  platform::ListBox& list = Add<platform::ListBox>("fList");
};

class Empty : public Form {
 public:
  Empty() : Form("Empty") {}
};

TEST_F(CtlTest, ValuesTypesRectanglesAndListIndex) {
  auto m = platform::NewForm<Mixed>();
  std::string value, type;
  CTL_ValueByType(m->timer, value, type);
  EXPECT_EQ(type, "Timer");
  EXPECT_EQ(value, "300");
  CTL_ValueByType(m->menu, value, type);
  EXPECT_EQ(type, "Unrecognised.");
  // value still held "300" from the timer, so an unrecognised type has to clear it and not merely
  // leave it alone.
  EXPECT_EQ(value, "");
  m->a.SetText("typed");
  m->Show();
  m->a.SetFocus();
  CTL_ActiveCtlValue(*m, value, type);
  EXPECT_EQ(type, "TextBox");
  EXPECT_EQ(value, "typed");
  auto e = platform::NewForm<Empty>();
  CTL_ActiveCtlValue(*e, value, type);
  EXPECT_EQ(type, "Not defined");
  EXPECT_EQ(value, "");

  // Move takes left, top, width and height, while the rectangle holds edges: right is 100 + 300 =
  // 400 and bottom 200 + 400 = 600.
  m->b.Move(100, 200, 300, 400);
  CtlRect r = CTL_Rect(m->b);
  EXPECT_EQ(r.Left, 100);
  EXPECT_EQ(r.Top, 200);
  EXPECT_EQ(r.Right, 400);
  EXPECT_EQ(r.Bottom, 600);
  EXPECT_TRUE(CTL_HasTag(&m->b));
  EXPECT_FALSE(CTL_HasTag(nullptr));

  // Indexes are clamped to the list: -5 becomes -1, no current item, and 9 becomes 2, the last of
  // three items.
  const std::pair<std::int32_t, std::int32_t> indexes[] = {{-5, -1}, {1, 1}, {9, 2}};
  CTL_SetListIndex(m->list, 4);
  EXPECT_EQ(m->list.ListIndex(), -1);  // empty list
  for (const char* item : {"x", "y", "z"}) m->list.AddItem(item);
  for (const auto& [in, want] : indexes) {
    CTL_SetListIndex(m->list, in);
    EXPECT_EQ(m->list.ListIndex(), want) << in;
  }
  CTL_ToggleChecked(m->menu);
  EXPECT_TRUE(m->menu.Checked());
  CTL_ToggleChecked(m->menu);
  EXPECT_FALSE(m->menu.Checked());
}

// Supplies the sorted list box that CTL_FocusOrNext takes as its third argument.
class Scratch : public Form {
 public:
  Scratch() : Form("Ifrm") { fSortList.SetSorted(true); }
  platform::ListBox& fSortList = Add<platform::ListBox>("fSortList");
};

TEST_F(CtlTest, FocusFallsBackAlongTheTabOrder) {
  auto m = platform::NewForm<Mixed>();
  auto scratch = platform::NewForm<Scratch>();
  m->Show();
  // With b disabled the focus passes to c, the next in tab order; an enabled control such as a
  // takes it itself.
  m->b.SetEnabled(false);
  CTL_FocusOrNext(*m, m->b, scratch->fSortList);
  EXPECT_EQ(m->ActiveControl(), &m->c);
  CTL_FocusOrNext(*m, m->a, scratch->fSortList);
  EXPECT_EQ(m->ActiveControl(), &m->a);
}

// A search starts behind the current item or selection, ignores case and wraps around at the end.
// The number in the message counts from 1, so list index 1 is "No: 2", and line breaks are taken
// out of the quoted text.
TEST_F(CtlTest, FindInListAndTextBox) {
  auto m = platform::NewForm<Mixed>();
  for (const char* item : {"alpha", "the beta one", "gamma\r\nbeta"}) m->list.AddItem(item);
  m->list.SetListIndex(0);
  std::string find = "BETA", msg;
  EXPECT_TRUE(CTL_FindInSection(m->list, find, 0, "", msg));
  EXPECT_EQ(m->list.ListIndex(), 1);
  EXPECT_EQ(msg, "At No: 2. Found >>BETA<< In Text Segment: the beta one");
  EXPECT_TRUE(CTL_FindInSection(m->list, find, 0, "", msg));
  EXPECT_EQ(m->list.ListIndex(), 2);
  EXPECT_EQ(msg, "At No: 3. Found >>BETA<< In Text Segment: gammabeta");
  find = "alpha";
  // Only item 0 holds the text, so the search wraps round to where it began and says so in the
  // message.
  m->list.SetListIndex(0);
  EXPECT_TRUE(CTL_FindInSection(m->list, find, 0, "", msg));
  EXPECT_EQ(msg, "Only one occurrence of that string in list. Found >>alpha<< In Text Segment: alpha");
  EXPECT_EQ(m->list.ListIndex(), 0);
  find = "zzz";
  EXPECT_FALSE(CTL_FindInSection(m->list, find, 0, "", msg));
  EXPECT_EQ(msg, "Not Found: >>zzz<< Entire List [** currect SECTION only **] searched.");

  // Asking: Cancel keeps the previous text; a typed text is searched.
  std::string asked_title;
  CTL_State().ask_find_text = [&](const std::string& title, const std::string&, const std::string&,
                                  const std::string&, std::string& text) -> std::int16_t {
    asked_title = title;
    // The text is filled in although the answer is Cancel, to show that find keeps "zzz" all the
    // same.
    text = "gam";
    return 2;
  };
  EXPECT_FALSE(CTL_FindInSection(m->list, find, 1, "", msg));
  EXPECT_EQ(asked_title, "Find in Current Section");
  EXPECT_EQ(msg, "Find Cancelled.");
  EXPECT_EQ(find, "zzz");
  CTL_State().ask_find_text = [&](const std::string&, const std::string&, const std::string&,
                                  const std::string&, std::string& text) -> std::int16_t {
    text = "gam";
    return 1;
  };
  EXPECT_TRUE(CTL_FindInSection(m->list, find, 1, "", msg));
  EXPECT_EQ(find, "gam");
  EXPECT_EQ(m->list.ListIndex(), 2);

  m->a.SetText("one two one");
  find = "ONE";
  EXPECT_TRUE(CTL_FindInSection(m->a, find, 0, "", msg));
  // The match at offset 0 is passed over for the one at 8, which the message gives as byte 9.
  EXPECT_EQ(m->a.SelStart(), 8);
  EXPECT_EQ(m->a.SelLength(), 3);
  EXPECT_EQ(msg, "At Byte No: 9. Found >>ONE<< In Text Segment: one two one");
  // Only the selected occurrence left after wrapping around: the selection stays.
  m->a.SetText("one");
  m->a.SetSelStart(0);
  m->a.SetSelLength(3);
  EXPECT_TRUE(CTL_FindInSection(m->a, find, 0, "", msg));
  EXPECT_EQ(msg.rfind("Only one occurrence of that string in list. Found", 0), 0u) << msg;
  EXPECT_EQ(m->a.SelLength(), 3);
  m->a.SetText("");
  EXPECT_FALSE(CTL_FindInSection(m->a, find, 0, "", msg));
  EXPECT_EQ(msg, "Not Found: >>ONE<<");
}

// The key handler runs before the text box inserts the letter, so CTL_TBUndoKey can only arrange
// the undo for later.
class UndoForm : public Form {
 public:
  UndoForm() : Form("UndoForm") {
    fText.KeyDown = [this](std::int16_t& key, std::int16_t shift) {
      if (key == 'Q') CTL_TBUndoKey(fText, key, shift);  // a program key
    };
  }
  platform::TextBox& fText = Add<platform::TextBox>("fText");
};

TEST_F(CtlTest, ProgramKeyTypedIntoATextBoxIsUndoneOnce) {
  auto f = platform::NewForm<UndoForm>();
  f->Show();
  f->fText.SetFocus();
  f->fText.SetText("ab");
  f->fText.SetSelStart(2);
  user_.Keys("q");
  EXPECT_EQ(f->fText.Text(), "abq");  // the text box had the key first
  platform::DoEvents();
  EXPECT_EQ(f->fText.Text(), "ab");
  EXPECT_FALSE(f->fText.CanUndo());
  // A second pass through the loop must not undo again and eat into the "ab" that was there
  // before.
  platform::DoEvents();
  EXPECT_EQ(f->fText.Text(), "ab");
}

TEST_F(CtlTest, FontEntriesAreWrittenToTheIni) {
  platform::Label label;
  platform::Font font = label.GetFont();
  font.name = "Arial";
  font.size = 12;
  font.bold = true;
  label.SetFont(font);
  prefix_.MakeDir("C:\\t");
  // "List" is put in front of each entry name, as in "ListSize", and the two styles are written as
  // "True" or "False".
  CTL_FontINI("p", label, "Fonts", "List", "C:\\t\\f.ini");
  EXPECT_EQ(platform::ProfileGet("Fonts", "ListFontname", "C:\\t\\f.ini").value_or("?"), "Arial");
  EXPECT_EQ(platform::ProfileGet("Fonts", "ListSize", "C:\\t\\f.ini").value_or("?"), "12");
  EXPECT_EQ(platform::ProfileGet("Fonts", "ListBold", "C:\\t\\f.ini").value_or("?"), "True");
  EXPECT_EQ(platform::ProfileGet("Fonts", "ListItalic", "C:\\t\\f.ini").value_or("?"), "False");
}

}  // namespace
}  // namespace velto
