// The forms model: control arrays, properties by name, the Forms collection,
// list, text, grid and label behaviour, timers on the loop.
#include "platform/forms/control_array.h"
#include "platform/forms/font.h"
#include "platform/forms/form.h"
#include "platform/forms/input_codes.h"
#include "platform/forms/object.h"
#include "platform/forms/picture.h"
#include "platform/forms/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/check_box.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/command_button.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/frame.h"
#include "platform/controls/label.h"
#include "platform/controls/list_box.h"
#include "platform/controls/option_button.h"
#include "platform/controls/text_box.h"
#include "platform/controls/timer.h"
#include "platform/headless.h"
#include "platform/loop.h"
#include "testing/test_user.h"
#include "platform/window.h"
#include "runtime/vb_error.h"
#include "tests/platform/forms_fixture.h"

namespace velto::platform {
namespace {

using velto::testing::ErrorOf;

// A named alias of the shared fixture; the prefix_ member used by the picture test and the virtual
// clock behind the timer tests come from there.
class FormsTest : public velto::testing::HeadlessFormsTest {};

// Has two control arrays and two single controls, so one form serves the tests that compare array
// elements with plain controls. Both arrays have an element 0 from the start. The buttons are
// added first, which makes fButton(0) the first control to get the focus.
class ArrayForm : public Form {
 public:
  ArrayForm() : Form("ArrayForm") {}
  ControlArray<CommandButton>& fButton = AddArray<CommandButton>("fButton");
  ControlArray<Timer>& fTmr = AddArray<Timer>("fTmr");
  TextBox& fText = Add<TextBox>("fText");
  Label& fMsg = Add<Label>("fMsg");
};

// Follows one array through loading, lookup, firing and unloading. Everything is set on element 0
// first, because a new element takes its values at the moment it is loaded.
TEST_F(FormsTest, ControlArrayElementsCopyElementZeroAndMayLeaveGaps) {
  auto form = NewForm<ArrayForm>();
  form->Load();
  auto& b0 = form->fButton(0);
  b0.SetCaption("&OK");
  b0.SetTag("t");
  b0.SetWidth(855);
  b0.SetFontBold(true);
  std::vector<int> clicked;
  // Handlers of an array take the element's index, so one handler can serve all elements. It must
  // be assigned before Load(3) to be copied along.
  b0.Click = [&](std::int16_t index) { clicked.push_back(index); };

  auto& b3 = form->fButton.Load(3);
  EXPECT_EQ(b3.Caption(), "&OK");
  EXPECT_EQ(b3.Tag(), "t");
  EXPECT_EQ(b3.Width(), 855);
  EXPECT_TRUE(b3.GetFont().bold);
  EXPECT_FALSE(b3.Visible()) << "a loaded element starts hidden";
  EXPECT_TRUE(b0.Visible());
  EXPECT_EQ(b3.Index(), 3);

  EXPECT_EQ(form->fButton.LBound(), 0);
  EXPECT_EQ(form->fButton.UBound(), 3);
  // Count is the number of elements that exist, not UBound + 1: with elements 0 and 3 it is 2
  // while UBound is 3.
  EXPECT_EQ(form->fButton.Count(), 2);
  EXPECT_EQ(form->fButton.Indexes(), (std::vector<std::int32_t>{0, 3}));

  // The handler copied with element 0 learns which element fired.
  b3.FireClick();
  b0.FireClick();
  EXPECT_EQ(clicked, (std::vector<int>{3, 0}));

  EXPECT_EQ(ErrorOf([&] { form->fButton(1); }), 340) << "the gap";
  // Each misuse has its own number: 360 for an index already loaded, 362 for unloading the element
  // made with the form, 340 for an element that does not exist, whichever way it is looked up.
  EXPECT_EQ(ErrorOf([&] { form->fButton.Load(3); }), 360);
  EXPECT_EQ(ErrorOf([&] { form->fButton.Unload(0); }), 362);
  EXPECT_EQ(ErrorOf([&] { form->fButton.Unload(2); }), 340);
  EXPECT_EQ(ErrorOf([&] { form->ControlByName("fButton", 7); }), 340);
  EXPECT_EQ(&form->ControlByName("FBUTTON", 3), &b3);

  // Array elements count as controls of the form, so unloading one must also take it out of the
  // form's own list, and UBound falls back to 0.
  const auto before = form->ControlCount();
  form->fButton.Unload(3);
  EXPECT_EQ(form->ControlCount(), before - 1);
  EXPECT_EQ(ErrorOf([&] { form->fButton(3); }), 340);
  EXPECT_EQ(form->fButton.UBound(), 0);
  form->fButton.Load(3);  // the index can be used again
  EXPECT_EQ(form->fButton.Count(), 2);
}

// Uses properties by name on a live text box, then checks references to controls and forms,
// stacking and the active control. Names match in any case.
TEST_F(FormsTest, PropertiesByNameReadAndWriteAndRefuseUnknownNames) {
  auto form = NewForm<ArrayForm>();
  form->Load();
  TextBox& t = form->fText;
  t.SetProperty("TEXT", "hello");
  EXPECT_EQ(t.Text(), "hello");
  // The selection starts after one character and covers three, so in "hello" it is "ell".
  t.SetProperty("SelStart", 1);
  t.SetProperty("sellength", "3");  // numeric text converts
  EXPECT_EQ(t.GetProperty("SelText").ToText(), "ell");
  t.SetProperty("Enabled", false);
  EXPECT_EQ(t.GetProperty("enabled").ToText(), "False");
  t.SetProperty("FontSize", 12);
  EXPECT_EQ(t.GetProperty("FontSize").ToDouble(), 12);

  // Controls and forms travel in values as object references.
  Value ref = t.Ref();
  ASSERT_TRUE(ref.IsObject());
  // Comparing addresses shows that the reference leads to the very same control and not to a copy.
  EXPECT_EQ(dynamic_cast<TextBox*>(ref.Obj().get()), &t);
  EXPECT_EQ(runtime::TypeName(ref), "TextBox");
  EXPECT_EQ(dynamic_cast<Form*>(t.GetProperty("Parent").Obj().get()), form.get());
  const auto order = form->Controls();
  // ZOrder(1) sends to the back and ZOrder(0) brings to the front. A higher ZPosition is nearer
  // the front, so the text box ends below the button and the label above it.
  t.ZOrder(1);
  form->fMsg.ZOrder(0);
  EXPECT_EQ(form->Controls(), order) << "stacking leaves the collection order alone";
  EXPECT_LT(t.ZPosition(), form->fButton(0).ZPosition());
  EXPECT_GT(form->fMsg.ZPosition(), form->fButton(0).ZPosition());
  EXPECT_EQ(ErrorOf([&] { form->GetProperty("ActiveControl"); }), 91) << "the form is not shown";
  form->Show();
  // Showing the form gives the focus to the first control in tab order, which is the button
  // because it was added first.
  EXPECT_EQ(form->GetProperty("ActiveControl").Obj().get(), &form->fButton(0));
}

// Each row makes one wrong access by name and expects the matching error number. The actions hold
// references to the controls, so the form must stay alive until the loop has run them all.
TEST_F(FormsTest, PropertyErrorsFollowTheLanguage) {
  auto form = NewForm<ArrayForm>();
  form->Load();
  struct Case {
    const char* what;
    std::function<void()> act;
    int error;
  };
  TextBox& t = form->fText;
  Timer& tmr = form->fTmr(0);
  // 438 is an unknown property, 343 asks a single control for an array index, 450 gives an index
  // to a property that takes none, 13 is text that is no number and 380 a value out of range.
  std::vector<Case> cases = {
      {"unknown property", [&] { t.GetProperty("Caption"); }, 438},
      {"unknown on set", [&] { t.SetProperty("Checked", true); }, 438},
      {"timer has no Visible", [&] { tmr.GetProperty("Visible"); }, 438},
      {"form unknown", [&] { form->GetProperty("Text"); }, 438},
      {"index of a single control", [&] { t.GetProperty("Index"); }, 343},
      {"missing index", [&] { form->fButton(0).GetProperty("Index", {1}); }, 450},
      {"text to number", [&] { t.SetProperty("SelStart", "abc"); }, 13},
      {"negative SelStart", [&] { t.SetProperty("SelStart", -1); }, 380},
      {"interval too large", [&] { tmr.SetProperty("Interval", 70000); }, 380},
      {"font size zero", [&] { t.SetProperty("FontSize", 0); }, 380},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.act), c.error) << c.what;
  // The same Index property that fails on a single control works on an array element.
  EXPECT_EQ(form->fButton(0).GetProperty("Index").ToDouble(), 0);
}

// Shows how a form offers its own variables by name. dInxCancel has a reader and a writer, and the
// writer converts the value to a 16-bit integer; dReadOnly has a reader only, which is what makes
// it read-only.
class MemberForm : public Form {
 public:
  MemberForm() : Form("MemberForm") {
    DefineMember("dInxCancel", [this] { return Value(d_inx_cancel); },
                 [this](const Value& v) { d_inx_cancel = runtime::VarCInt(v); });
    DefineMember("dReadOnly", [] { return Value("x"); });
  }
  std::int16_t d_inx_cancel = -99;
};

TEST_F(FormsTest, FormMembersByNameAndUnloadedFormsRefuseAccess) {
  auto form = NewForm<MemberForm>();
  form->Load();
  form->SetProperty("dinxcancel", 4);
  EXPECT_EQ(form->d_inx_cancel, 4);
  EXPECT_EQ(form->GetProperty("DINXCANCEL").ToDouble(), 4);
  // A member without a writer gives 380, because the name is known; an unknown name gives 438
  // instead.
  EXPECT_EQ(ErrorOf([&] { form->SetProperty("dReadOnly", 1); }), 380);
  form->SetProperty("Tag", "MsgBxForm|1");
  EXPECT_EQ(form->GetProperty("tag").ToText(), "MsgBxForm|1");
  // The shared pointer still holds the object after the unload, so the calls below reach a real
  // form that must refuse them with 364 rather than load itself again.
  ASSERT_TRUE(Unload(*form));
  EXPECT_EQ(ErrorOf([&] { form->GetProperty("Tag"); }), 364) << "a gone form is not loaded again";
  EXPECT_EQ(ErrorOf([&] { form->Show(); }), 364);
}

// Records its tag at the moment Form_Unload runs, which lets a test see the order of unloading.
// The log is optional and is not owned: a caller who passes one must keep it alive as long as the
// form can still unload.
class TagForm : public Form {
 public:
  explicit TagForm(std::string tag, std::vector<std::string>* log = nullptr)
      : Form("TagForm"), log_(log) {
    SetTag(tag);
  }
  void Form_Unload(std::int16_t&) override {
    if (log_) log_->push_back(Tag());
  }
  std::vector<std::string>* log_;
};

// Checks that the Forms collection can change while a range loop runs over it. The forms vector
// keeps the objects alive, so an unloaded form is gone from the collection but can still be
// reached through its pointer.
TEST_F(FormsTest, FormsCollectionKeepsLoadOrderAndSurvivesUnloadWhileWalking) {
  std::vector<std::string> unloaded;
  std::vector<std::shared_ptr<TagForm>> forms;
  for (const char* tag : {"a", "b", "c", "d"}) {
    forms.push_back(NewForm<TagForm>(tag, &unloaded));
    forms.back()->Load();
  }
  ASSERT_EQ(Forms().Count(), 4);
  // Items are numbered from 0, so index 2 is the third form loaded.
  EXPECT_EQ(Forms().Item(2).Tag(), "c");

  // Unloading the current form and a later one while walking: the walk goes
  // on and never visits a form already gone.
  std::vector<std::string> visited;
  for (Form& f : Forms()) {
    visited.push_back(f.Tag());
    // While visiting "a" the loop unloads "c" first and then "a" itself. That gives the unload
    // order c, a, b, d and the visit order a, b, d.
    if (f.Tag() == "a") forms[2]->Unload();
    f.Unload();
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(unloaded, (std::vector<std::string>{"c", "a", "b", "d"}));
  EXPECT_EQ(Forms().Count(), 0);
  EXPECT_EQ(ErrorOf([] { Forms().Item(0); }), 9);
}

// The default instance stays the same object until it is unloaded; the next request then makes a
// new one. Holding on to first keeps the old object alive, so the two addresses cannot happen to
// be equal.
TEST_F(FormsTest, DefaultInstanceIsMadeAnewAfterUnload) {
  auto first = DefaultInstance<ArrayForm>();
  EXPECT_EQ(first, DefaultInstance<ArrayForm>());
  first->Load();
  first->Unload();
  auto second = DefaultInstance<ArrayForm>();
  EXPECT_NE(first, second);
  second->Show();
  EXPECT_TRUE(second->IsLoaded());
}

// Ties the form to its window: it can be found by caption, follows a changed caption, and closing
// the window unloads the form.
TEST_F(FormsTest, FormWindowCarriesTheCaptionAndCloseMessageActsAsTheCloseBox) {
  class Closing : public Form {
   public:
    Closing() : Form("Closing") {}
    // Only notes the reason for closing. The cancel argument is left alone, so the unload goes
    // ahead.
    void Form_QueryUnload(std::int16_t&, std::int16_t mode) override { modes.push_back(mode); }
    std::vector<int> modes;
  };
  auto form = NewForm<Closing>();
  form->SetCaption("Velto MainTmrFrm");
  form->Load();
  // No class name is given, so the window is found by its caption alone.
  Hwnd h = FindWindow({}, "Velto MainTmrFrm");
  ASSERT_NE(h, 0);
  EXPECT_EQ(h, form->hWnd());
  form->SetCaption("Renamed");
  EXPECT_EQ(GetWindowText(h), "Renamed");
  // SendMessage returns after the message has been handled, so the form must already be unloaded
  // on the next line, without running the loop.
  SendMessage(h, WM_CLOSE);
  EXPECT_FALSE(form->IsLoaded());
  EXPECT_EQ(form->modes, (std::vector<int>{vbFormControlMenu}));
  EXPECT_FALSE(IsWindow(h));
}

// Raises a real SIGTERM in the test process. The first form loaded acts as the main form and is
// the one asked to close; the second form is there to show that it is not asked.
TEST_F(FormsTest, TerminationRequestClosesTheMainFormAsTheTaskManagerWould) {
  class Main : public Form {
   public:
    Main() : Form("Main") {}
    // Setting cancel to anything but zero stops the unload, so the refuse flag decides whether the
    // form survives a request.
    void Form_QueryUnload(std::int16_t& cancel, std::int16_t mode) override {
      modes.push_back(mode);
      cancel = refuse ? 1 : 0;
    }
    std::vector<int> modes;
    bool refuse = true;
  };
  auto main = NewForm<Main>();
  auto second = NewForm<Main>();
  main->Load();
  second->Load();
  // Must come before the first raise: without a handler, SIGTERM would end the test program.
  InstallTerminationHandler();
  ASSERT_EQ(::raise(SIGTERM), 0);
  // The checks come after DoEvents because the close request is carried out on the loop.
  DoEvents();
  EXPECT_EQ(main->modes, (std::vector<int>{vbAppTaskManager}));
  EXPECT_TRUE(main->IsLoaded()) << "the main form may refuse";
  EXPECT_TRUE(second->modes.empty());
  main->refuse = false;
  ASSERT_EQ(::raise(SIGTERM), 0);
  DoEvents();
  EXPECT_FALSE(main->IsLoaded());
}

// ---- Lists -----------------------------------------------------------------------------

class ListForm : public Form {
 public:
  ListForm() : Form("ListForm") {}
  ListBox& fList = Add<ListBox>("fList");
  ComboBox& fCombo = Add<ComboBox>("fCombo");
};

// Follows a sorted list through adding, removing and bad indexes. ItemData marks each item with
// its place in the order of adding, so the test can tell where it ended up.
TEST_F(FormsTest, SortedListInsertsIgnoringCaseAndKeepsItemData) {
  auto form = NewForm<ListForm>();
  form->Load();
  ListBox& l = form->fList;
  l.SetSorted(true);
  for (const char* s : {"delta", "Bravo", "alpha", "charlie", "ALPHA", "\xC9tude"}) {
    l.AddItem(s);
    // NewIndex is where the sorted insert put the item, not the end of the list. The mark is the
    // count times ten: delta gets 10, Bravo 20, and so on.
    l.SetItemData(l.NewIndex(), l.ListCount() * 10);
  }
  std::vector<std::string> items;
  for (int i = 0; i < l.ListCount(); ++i) items.push_back(l.List(i));
  EXPECT_EQ(items, (std::vector<std::string>{"alpha", "ALPHA", "Bravo", "charlie", "delta",
                                             "\xC9tude"}));
  EXPECT_EQ(l.ItemData(1), 50) << "ALPHA was the fifth item added and goes after alpha";
  EXPECT_EQ(l.ItemData(4), 10);

  // Item 3 is "charlie". Removing item 0 moves it to 2, and the current index follows it.
  l.SetListIndex(3);
  l.RemoveItem(0);
  EXPECT_EQ(l.ListIndex(), 2) << "the current item keeps its place";
  EXPECT_EQ(l.Text(), "charlie");
  l.RemoveItem(2);
  // Removing the current item itself leaves the list with no current item.
  EXPECT_EQ(l.ListIndex(), -1);
  // Reading text out of range gives empty text and no error, unlike the other calls: ItemData
  // raises 381, removing or inserting raises 5 and setting the current item raises 380.
  EXPECT_EQ(l.List(99), "");
  EXPECT_EQ(ErrorOf([&] { l.ItemData(99); }), 381);
  EXPECT_EQ(ErrorOf([&] { l.RemoveItem(99); }), 5);
  EXPECT_EQ(ErrorOf([&] { l.AddItem("x", 99); }), 5);
  EXPECT_EQ(ErrorOf([&] { l.SetListIndex(99); }), 380);
  l.AddItem("first", 0);  // an explicit index wins over sorting
  EXPECT_EQ(l.List(0), "first");
}

// AddItems gives the list AddItem gives one item at a time: the same items,
// order, ItemData, selection, current item and NewIndex.
TEST_F(FormsTest, AddItemsMatchesAddingOneByOne) {
  // Rows differ in sorting, in what the list holds beforehand and in what is added. The "@0:" mark
  // forces an item to index 0, so {"m", "@0:z"} gives a sorted list that is really z, m; AddItems
  // has to cope with such a list the same way.
  struct Case {
    const char* name;
    bool sorted;
    std::vector<std::string> before;  // added one by one first ("@0:" at index 0)
    std::vector<std::string> added;
  } cases[] = {
      {"sorted, empty", true, {}, {"delta", "Bravo", "alpha", "ALPHA", "charlie", "alpha", "\xC9tude", ""}},
      {"sorted, equal old items first", true, {"b", "Alpha", "d"}, {"alpha", "c", "B", "e", "a"}},
      {"sorted, out of order", true, {"m", "@0:z"}, {"a", "n", "zz"}},
      {"unsorted", false, {"x", "a"}, {"c", "b", "a"}},
  };
  for (const Case& c : cases) {
    auto form = NewForm<ListForm>();
    form->Load();
    auto twin = NewForm<ListForm>();
    twin->Load();
    ListBox& bulk = form->fList;
    ListBox& one = twin->fList;
    // Both lists go through the same steps before the real comparison, so any difference
    // afterwards comes from AddItems.
    for (ListBox* l : {&bulk, &one}) {
      l->SetSorted(c.sorted);
      // With multiple selection the selected items and the current item are separate, so both can
      // be checked.
      l->SetMultiSelect(1);
      for (const std::string& s : c.before) {
        if (s.rfind("@0:", 0) == 0) {
          l->AddItem(s.substr(3), 0);
        } else {
          l->AddItem(s);
        }
        // Each earlier item gets its own number, so items with equal text can still be told apart
        // when new ones are put between them.
        l->SetItemData(l->NewIndex(), l->ListCount());
      }
      // Selection needs an item at index 1, so the row that starts with an empty list skips it.
      if (l->ListCount() > 1) {
        l->SetSelected(1, true);
        l->SetListIndex(l->ListCount() - 1);
      }
    }
    bulk.AddItems(c.added);
    for (const std::string& s : c.added) one.AddItem(s);
    // Stops the test if the counts differ, because the loop below uses the same indexes on both
    // lists.
    ASSERT_EQ(bulk.ListCount(), one.ListCount()) << c.name;
    for (std::int32_t i = 0; i < one.ListCount(); ++i) {
      EXPECT_EQ(bulk.List(i), one.List(i)) << c.name << " item " << i;
      EXPECT_EQ(bulk.ItemData(i), one.ItemData(i)) << c.name << " item " << i;
      EXPECT_EQ(bulk.Selected(i), one.Selected(i)) << c.name << " item " << i;
    }
    EXPECT_EQ(bulk.ListIndex(), one.ListIndex()) << c.name;
    EXPECT_EQ(bulk.NewIndex(), one.NewIndex()) << c.name;
  }
}

// Works through a list in multi-select mode 2 with user clicks. The form is shown, not just
// loaded, because a simulated user can act only on what is visible.
TEST_F(FormsTest, MultiSelectListsTrackSelectionAndClicks) {
  auto form = NewForm<ListForm>();
  form->Show();
  ListBox& l = form->fList;
  l.SetMultiSelect(2);
  for (const char* s : {"a", "b", "c", "d", "e"}) l.AddItem(s);
  int clicks = 0;
  l.Click = [&] { ++clicks; };
  TestUser user;
  user.ClickItem(l, 1);
  // The shift click selects from the last clicked item: click 1, then shift-click 3, gives items
  // 1, 2 and 3.
  user.ClickItem(l, 3, vbShiftMask);
  EXPECT_EQ(l.SelCount(), 3);
  // A ctrl click flips one item and leaves the rest, so 2 drops out while 1 and 3 stay. It still
  // becomes the current item and still fires Click.
  user.ClickItem(l, 2, vbCtrlMask);
  EXPECT_FALSE(l.Selected(2));
  EXPECT_TRUE(l.Selected(1) && l.Selected(3));
  EXPECT_EQ(l.ListIndex(), 2);
  EXPECT_EQ(clicks, 3);
  l.SetSelected(4, true);
  // Items 1 and 3 from the clicks plus item 4 set by code.
  EXPECT_EQ(l.SelCount(), 3);
  EXPECT_EQ(ErrorOf([&] { l.Selected(5); }), 381);
  l.RemoveItem(0);
  EXPECT_TRUE(l.Selected(0)) << "selection moves with the items";
  l.Clear();
  EXPECT_EQ(l.SelCount(), 0);
  EXPECT_EQ(l.ListIndex(), -1);
}

// Compares a combo box with free text against style 2, where the text must be one of the items.
TEST_F(FormsTest, ComboStylesTreatTextDifferently) {
  auto form = NewForm<ListForm>();
  form->Load();
  ComboBox& c = form->fCombo;
  for (const char* s : {"red", "green"}) c.AddItem(s);
  int changes = 0, clicks = 0;
  c.Change = [&] { ++changes; };
  c.Click = [&] { ++clicks; };
  // Free text that matches no item leaves no current item and fires Change. Choosing an item by
  // index below fires Click but not Change, so each counter ends at 1.
  c.SetText("blue");
  EXPECT_EQ(c.Text(), "blue");
  EXPECT_EQ(c.ListIndex(), -1);
  c.SetListIndex(1);
  EXPECT_EQ(c.Text(), "green");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clicks, 1);

  c.SetStyle(2);
  EXPECT_EQ(ErrorOf([&] { c.SetText("blue"); }), 383);
  // In style 2 a text is looked up ignoring case, and the box then shows the item's own spelling:
  // "RED" picks item 0 and reads "red".
  c.SetText("RED");
  EXPECT_EQ(c.ListIndex(), 0);
  EXPECT_EQ(c.Text(), "red");
  c.Clear();
  EXPECT_EQ(c.Text(), "");
}

// ---- Text boxes ------------------------------------------------------------------------

TEST_F(FormsTest, TextBoxEditingHonoursLockedMaxLengthAndUndo) {
  auto form = NewForm<ArrayForm>();
  // The form has to be shown, because SetFocus on a form that is not shown raises an error, and
  // the keys go to the focused control.
  form->Show();
  TextBox& t = form->fText;
  int changes = 0;
  t.Change = [&] { ++changes; };
  t.SetFocus();
  TestUser user;
  user.Keys("abc");
  EXPECT_EQ(t.Text(), "abc");
  // Each typed character is a change of its own.
  EXPECT_EQ(changes, 3);
  // From the end of "abc", left goes between b and c, backspace removes b and X goes in its place.
  // The caret then stands behind the X, at 2.
  user.Keys("{LEFT}{BS}X");
  EXPECT_EQ(t.Text(), "aXc");
  EXPECT_EQ(t.SelStart(), 2);

  // One undo step takes back the last edit; a second undo redoes it.
  t.Undo();
  EXPECT_EQ(t.Text(), "ac");
  t.Undo();
  EXPECT_EQ(t.Text(), "aXc");
  // The same through the window, as edit-control messages.
  ASSERT_EQ(SendMessage(t.hWnd(), EM_CANUNDO), 1);
  SendMessage(t.hWnd(), EM_UNDO);
  EXPECT_EQ(t.Text(), "ac");
  // This second undo brings back "aXc" before the buffer is emptied, so the later Undo has nothing
  // to take back and must leave that text alone.
  SendMessage(t.hWnd(), EM_UNDO);
  SendMessage(t.hWnd(), EM_EMPTYUNDOBUFFER);
  EXPECT_EQ(SendMessage(t.hWnd(), EM_CANUNDO), 0);
  t.Undo();
  EXPECT_EQ(t.Text(), "aXc");

  t.SetMaxLength(4);
  // The caret is still behind the X. With room for four characters, y goes in and gives "aXyc",
  // and z no longer fits.
  user.Keys("yz");
  EXPECT_EQ(t.Text(), "aXyc") << "the fifth character is refused";
  t.SetText("abcdefgh");
  EXPECT_EQ(t.Text(), "abcd") << "code-set text is cut to MaxLength";
  // Setting the text from code also puts the caret back to the start.
  EXPECT_EQ(t.SelStart(), 0);

  t.SetLocked(true);
  // Locked refuses the user's typing and deleting alike.
  user.Keys("q{DEL}");
  EXPECT_EQ(t.Text(), "abcd");

  t.SetLocked(false);
  // A maximum of 0 means no limit; the text at the end of this test is five characters long, which
  // the old limit of 4 would not allow.
  t.SetMaxLength(0);
  t.SetSelStart(1);
  t.SetSelLength(99);
  EXPECT_EQ(t.SelLength(), 3) << "clipped to the text";
  // Replaces the selected "bcd" and puts the caret behind the new text, so "abcd" becomes "aZ"
  // with the caret at 2.
  t.SetSelText("Z");
  EXPECT_EQ(t.Text(), "aZ");
  EXPECT_EQ(t.SelStart(), 2);

  t.SetMultiLine(true);
  // The ~ stands for the Enter key, which a multi-line box stores as two characters, carriage
  // return and line feed.
  user.Keys("~x");
  EXPECT_EQ(t.Text(), "aZ\r\nx");
}

// ---- Labels and metrics -----------------------------------------------------------------

TEST_F(FormsTest, TextMetricsAreDeterministicAndAutoSizeLabelsFollowThem) {
  // Widths are a fixed number of pixels per character times 15 twips per pixel: 6 pixels for the
  // default font, 7 in bold and 9 at size 12. Four characters therefore measure 4 * 6 * 15 = 360
  // twips, the same on every machine.
  Font f;  // MS Sans Serif 8.25
  EXPECT_EQ(TextWidthTwips(f, ""), 0);
  EXPECT_EQ(TextWidthTwips(f, "abcd"), 4 * 6 * 15);
  EXPECT_EQ(TextHeightTwips(f, "one"), 195);
  // Both a carriage return with line feed and a lone carriage return end a line, which makes three
  // lines here.
  EXPECT_EQ(TextHeightTwips(f, "one\r\ntwo\rthree"), 3 * 195);
  EXPECT_EQ(TextWidthTwips(f, "ab\r\nabcde"), 5 * 6 * 15) << "the widest line";
  f.bold = true;
  EXPECT_EQ(TextWidthTwips(f, "ab"), 2 * 7 * 15);
  f.size = 12;
  f.bold = false;
  EXPECT_EQ(TextWidthTwips(f, "ab"), 2 * 9 * 15);

  auto form = NewForm<ArrayForm>();
  form->Load();
  Label& l = form->fMsg;
  l.SetAutoSize(true);
  l.SetCaption("hello world");
  // Eleven characters at 90 twips each; AutoSize takes the label to exactly the size of its
  // caption.
  EXPECT_EQ(l.Width(), 11 * 90);
  EXPECT_EQ(l.Height(), 195);
  // Word wrap keeps the width and grows the height line by line.
  l.SetWidth(6 * 90);
  // The width is now 540 twips, room for six characters, so "hello world" breaks at the blank into
  // two lines.
  l.SetWordWrap(true);
  EXPECT_EQ(l.Width(), 6 * 90);
  EXPECT_EQ(l.Height(), 2 * 195);
  l.SetCaption("abcdefghijklmn");  // one word longer than a line is broken
  // Fourteen characters at six to a line make pieces of 6, 6 and 2, so three lines.
  EXPECT_EQ(l.Height(), 3 * 195);
  EXPECT_EQ(form->TextWidth("abc"), 3 * 90);
}

// ---- Grid --------------------------------------------------------------------------------

class GridForm : public Form {
 public:
  GridForm() : Form("GridForm") {}
  FlexGrid& fGrid = Add<FlexGrid>("fGrid");
};

// Reads one column from top to bottom, starting below the fixed rows, so headings do not get into
// the comparison with the sorted values.
std::vector<std::string> Column(const FlexGrid& g, int col) {
  std::vector<std::string> out;
  for (int r = g.FixedRows(); r < g.Rows(); ++r) out.push_back(g.TextMatrix(r, col));
  return out;
}

// Sorts the same seven cells with each code from 1 to 8. Odd codes sort upwards and even ones
// downwards.
TEST_F(FormsTest, GridSortCodesOrderTheNonFixedRows) {
  struct Case {
    int code;
    std::vector<std::string> want;
  };
  // "b" comes before "B" and "a" before "A" on purpose: where case is ignored these are equal, and
  // the results show that equal cells keep the order in which they were added.
  const std::vector<std::string> cells = {"b", "10", "B", "9", "a", "-1.5", "A"};
  // Codes 1 and 2 tell numbers from text cell by cell, 3 and 4 treat every cell as a number, 5 and
  // 6 compare text ignoring case, 7 and 8 compare text with capitals before small letters. In code
  // 3 the letters count as 0, so they stand between -1.5 and 9.
  const std::vector<Case> cases = {
      {1, {"-1.5", "9", "10", "a", "A", "b", "B"}},   // numbers as numbers, text ignoring case
      {2, {"b", "B", "a", "A", "10", "9", "-1.5"}},
      {3, {"-1.5", "b", "B", "a", "A", "9", "10"}},   // text counts as 0
      {4, {"10", "9", "b", "B", "a", "A", "-1.5"}},
      {5, {"-1.5", "10", "9", "a", "A", "b", "B"}},
      {6, {"b", "B", "a", "A", "9", "10", "-1.5"}},
      {7, {"-1.5", "10", "9", "A", "B", "a", "b"}},
      {8, {"b", "a", "B", "A", "9", "10", "-1.5"}},
  };
  for (const auto& c : cases) {
    // Every code needs a fresh grid: sorting an already sorted one would change the order of equal
    // cells and so the expected result.
    auto form = NewForm<GridForm>();
    form->Load();
    FlexGrid& g = form->fGrid;
    // Cuts the grid down to its fixed row, so that the added items are the only rows to sort.
    g.SetRows(1);
    for (std::size_t i = 0; i < cells.size(); ++i) g.AddItem("x\t" + cells[i] + "\t" + std::to_string(i));
    // The sort takes its key from the current column, so Col must be set first.
    g.SetCol(1);
    g.Sort(static_cast<std::int16_t>(c.code));
    EXPECT_EQ(Column(g, 1), c.want) << "sort code " << c.code;
    EXPECT_EQ(g.TextMatrix(0, 1), "") << "the fixed row stays";
    form->Unload();
  }
}

// Sorts by two key columns and reads column 0 afterwards, where each row carries its own number,
// to see whole rows move.
TEST_F(FormsTest, GridSortsBySeveralColumnsAndKeepsRowsTogether) {
  auto form = NewForm<GridForm>();
  form->Load();
  FlexGrid& g = form->fGrid;
  g.SetCols(3);
  g.SetRows(1);
  g.AddItem("1\tb\t2");
  g.AddItem("2\ta\t9");
  g.AddItem("3\tb\t1");
  g.AddItem("4\ta\t3");
  // Setting Col also resets ColSel, so the two calls cannot change places.
  g.SetCol(2);
  g.SetColSel(1);  // Col to ColSel in either direction: columns 1 and 2
  g.Sort(1);
  // The left column leads even though the range was given from right to left. The rows with "a"
  // come first, by 3 and 9 (rows 4 and 2), then those with "b", by 1 and 2 (rows 3 and 1).
  EXPECT_EQ(Column(g, 0), (std::vector<std::string>{"4", "2", "3", "1"}));
  EXPECT_EQ(ErrorOf([&] { g.Sort(9); }), 380);
}

// Goes through adding and removing rows, the limits set by fixed rows, and the current cell with
// its selection. Each part goes on with the grid the part before it left.
TEST_F(FormsTest, GridAddItemRemoveItemAndCursor) {
  auto form = NewForm<GridForm>();
  form->Load();
  FlexGrid& g = form->fGrid;
  ASSERT_EQ(g.Rows(), 2);
  g.SetCols(3);
  // Tabs separate the cells; the grid has three columns, so the fourth piece is thrown away. The
  // row lands at 2, after the two rows a new grid has.
  g.AddItem("a\tb\tc\tdropped");
  // Inserting at 0 pushes the other rows down, so the row with a, b, c is now row 3.
  g.AddItem("head", 0);
  EXPECT_EQ(g.Rows(), 4);
  EXPECT_EQ(g.TextMatrix(0, 0), "head");
  EXPECT_EQ(g.TextMatrix(3, 2), "c");
  EXPECT_EQ(g.TextMatrix(0, 1), "");
  EXPECT_EQ(ErrorOf([&] { g.AddItem("x", 9); }), 30009);
  EXPECT_EQ(ErrorOf([&] { g.TextMatrix(4, 0); }), 381);
  EXPECT_EQ(ErrorOf([&] { g.RemoveItem(0); }), 30015) << "a fixed row";

  // The dialog builder's way: no fixed rows, then the design lines go.
  g.SetFixedRows(0);
  // Row 0 can go now that no row is fixed. The two calls remove "head" and the first of the
  // original rows; the other original row and the one with a, b, c remain.
  g.RemoveItem(0);
  g.RemoveItem(0);
  EXPECT_EQ(g.Rows(), 2);
  EXPECT_EQ(g.TextMatrix(1, 1), "b");
  g.SetFixedRows(1);
  // With row 0 fixed again, row 1 is the only ordinary row left, and the grid has to keep one.
  EXPECT_EQ(ErrorOf([&] { g.RemoveItem(1); }), 30015) << "the last non-fixed row";

  // Setting Row or Col collapses the selection to the new cell.
  g.SetRows(10);
  g.SetCols(5);
  // A saved cursor as eight numbers. The first two are set and then replaced by the next two; the
  // rest are the end of the selection and the scroll position. Columns are stored one lower than
  // they are used, hence the + 1.
  const int rec[] = {5, 1, 6, 2, 8, 3, 4, 0};
  g.SetRow(rec[0]);
  g.SetCol(rec[1] + 1);
  g.SetRow(rec[2]);
  g.SetCol(rec[3] + 1);
  // The selection ends come after Row and Col, because setting those would collapse the selection
  // again.
  g.SetRowSel(rec[4]);
  g.SetColSel(rec[5] + 1);
  g.SetTopRow(rec[6]);
  g.SetLeftCol(rec[7]);
  EXPECT_EQ(g.Row(), 6);
  EXPECT_EQ(g.Col(), 3);
  EXPECT_EQ(g.RowSel(), 8);
  EXPECT_EQ(g.ColSel(), 4);
  EXPECT_EQ(g.TopRow(), 4);
  EXPECT_EQ(g.LeftCol(), 0);
  g.SetRow(7);
  EXPECT_EQ(g.RowSel(), 7);
  // Ten rows and five columns allow rows 0 to 9 and columns 0 to 4; the first value past the end
  // has its own error for each direction.
  EXPECT_EQ(ErrorOf([&] { g.SetRow(10); }), 30009);
  EXPECT_EQ(ErrorOf([&] { g.SetCol(5); }), 30010);
  g.SetRows(3);
  EXPECT_EQ(g.Row(), 2) << "a shrinking grid pulls the cursor in";
  g.SetText("cell");
  // SetText writes to the current cell, which is row 2 after the shrinking and still column 3.
  EXPECT_EQ(g.GetProperty("TextMatrix", {2, 3}).ToText(), "cell");
  g.SetProperty("ColWidth", {0}, 0);
  EXPECT_EQ(g.ColWidth(0), 0);
  EXPECT_EQ(ErrorOf([&] { g.GetProperty("TextMatrix", {2}); }), 450);
}

// ---- Option buttons and check boxes ------------------------------------------------------

class ChoiceForm : public Form {
 public:
  // The containers are set in the constructor body, when all the references below are already
  // bound. fOpt1 stays directly on the form, while fOpt2 and fOpt3 share the frame and so form a
  // group of their own.
  ChoiceForm() : Form("ChoiceForm") {
    fOpt2.SetContainer(&fFrame);
    fOpt3.SetContainer(&fFrame);
  }
  OptionButton& fOpt1 = Add<OptionButton>("fOpt1");
  Frame& fFrame = Add<Frame>("fFrame");
  OptionButton& fOpt2 = Add<OptionButton>("fOpt2");
  OptionButton& fOpt3 = Add<OptionButton>("fOpt3");
  CheckBox& fCheck = Add<CheckBox>("fCheck");
};

TEST_F(FormsTest, OptionButtonsExcludeEachOtherPerContainer) {
  auto form = NewForm<ChoiceForm>();
  form->Show();
  form->fOpt1.SetValue(true);
  form->fOpt2.SetValue(true);
  EXPECT_TRUE(form->fOpt1.Value()) << "another container";
  // A click on fOpt3 clears fOpt2, which shares its frame.
  TestUser().Click(form->fOpt3);
  EXPECT_FALSE(form->fOpt2.Value());
  EXPECT_TRUE(form->fOpt3.Value());

  int clicks = 0;
  form->fCheck.Click = [&] { ++clicks; };
  TestUser().Click(form->fCheck);
  EXPECT_EQ(form->fCheck.Value(), 1);
  form->fCheck.SetValue(2);
  TestUser().Click(form->fCheck);
  EXPECT_EQ(form->fCheck.Value(), 0);
  // The value set from code fires Click just as the two user clicks do. The second user click
  // takes the box from 2 to 0, not to 1.
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(ErrorOf([&] { form->fCheck.SetProperty("Value", 3); }), 380);

  // A hidden frame hides what it holds from the user.
  form->fFrame.SetVisible(false);
  EXPECT_THROW(TestUser().Click(form->fOpt2), UserActionError);
}

// ---- Timers ------------------------------------------------------------------------------

class TimerForm : public Form {
 public:
  // fTick turns itself off on its third tick, and array elements other than 0 unload themselves on
  // their first. Both happen inside the timer's own handler, so the loop must cope with a timer
  // that stops or disappears while it is being called.
  TimerForm() : Form("TimerForm") {
    fTick.SetInterval(100);
    fTick.TimerEvent = [this] {
      ++ticks;
      if (ticks == 3) fTick.SetEnabled(false);
    };
    fArr(0).SetInterval(50);
    fArr(0).TimerEvent = [this](std::int16_t index) {
      fired.push_back(index);
      // Element 0 is left out because the element made with the form cannot be unloaded.
      if (index > 0) fArr.Unload(index);  // gone inside its own tick
    };
  }
  Timer& fTick = Add<Timer>("fTick");
  ControlArray<Timer>& fArr = AddArray<Timer>("fArr");
  int ticks = 0;
  std::vector<int> fired;
};

// Runs the loop three times: before the form is loaded, while it is loaded and after it is
// unloaded.
TEST_F(FormsTest, TimersTickOnTheLoopAndMayStopOrUnloadThemselves) {
  auto form = NewForm<TimerForm>();
  form->fArr(0).SetEnabled(false);
  // The condition is never true, so the loop runs for the full 1000 ms. That would be enough for
  // several ticks of the 100 ms timer if it were running.
  RunNestedUntil([] { return false; }, 1000);
  EXPECT_EQ(form->ticks, 0) << "timers start with the form";

  form->Load();
  form->fArr.Load(2).SetEnabled(true);  // element 0 was disabled, and so is the copy
  RunNestedUntil([] { return false; }, 1000);
  EXPECT_EQ(form->ticks, 3);
  // One entry only: the element fired once and was gone before its next 50 ms were up.
  EXPECT_EQ(form->fired, (std::vector<int>{2}));
  EXPECT_FALSE(form->fArr.Exists(2));

  // Ticks is already 3, so the handler's own stop would not hold it back at the next tick; only
  // the unload keeps the count at 3.
  form->fTick.SetEnabled(true);
  form->Unload();
  RunNestedUntil([] { return false; }, 1000);
  EXPECT_EQ(form->ticks, 3) << "an unloaded form's timers stop";
}

// ---- Focus and screen -----------------------------------------------------------------------

class FocusForm : public Form {
 public:
  // fC is added last but moved to the front, which pushes the others back: fA gets 1, fB 2 and
  // fLabel 3. The handlers write to log, so a test can check that one control loses the focus
  // before the next one gets it.
  FocusForm() : Form("FocusForm") {
    fC.SetTabIndex(0);  // C, A, B in tab order
    fA.GotFocus = [this] { log.push_back("A+"); };
    fA.LostFocus = [this] { log.push_back("A-"); };
    fB.GotFocus = [this] { log.push_back("B+"); };
    fC.GotFocus = [this] { log.push_back("C+"); };
    fC.LostFocus = [this] { log.push_back("C-"); };
  }
  TextBox& fA = Add<TextBox>("fA");
  TextBox& fB = Add<TextBox>("fB");
  Label& fLabel = Add<Label>("fLabel");
  TextBox& fC = Add<TextBox>("fC");
  std::vector<std::string> log;
};

// Moves the focus by tab keys, then by hiding the focused control, and checks who has it after
// each step.
TEST_F(FormsTest, FocusFollowsTabIndexAndSkipsWhatCannotTakeIt) {
  auto form = NewForm<FocusForm>();
  EXPECT_EQ(ErrorOf([&] { form->fA.SetFocus(); }), 5) << "the form is not shown";
  form->Show();
  EXPECT_EQ(Screen().ActiveForm(), form.get());
  EXPECT_EQ(Screen().ActiveControl(), &form->fC) << "the first in tab order";
  EXPECT_EQ(form->fA.TabIndex(), 1);
  EXPECT_EQ(form->fLabel.TabIndex(), 3) << "labels keep a place in the order";

  TestUser user;
  user.Keys("{TAB}");
  EXPECT_EQ(form->ActiveControl(), &form->fA);
  // fB can still take the focus from code, but the tab key now passes over it. From fA the next
  // tab therefore goes past fB and the label and wraps round to fC.
  form->fB.SetTabStop(false);
  user.Keys("{TAB}");
  EXPECT_EQ(form->ActiveControl(), &form->fC) << "B has no tab stop, the label no focus";
  user.Keys("+{TAB}");
  EXPECT_EQ(form->ActiveControl(), &form->fA);
  EXPECT_EQ(form->log, (std::vector<std::string>{"C+", "C-", "A+", "A-", "C+", "C-", "A+"}));

  // Hiding the focused control moves the focus on.
  form->fA.SetVisible(false);
  // fA was the focused control; fB is passed over for lack of a tab stop, so the focus lands on
  // fC.
  EXPECT_EQ(form->ActiveControl(), &form->fC);
  form->fB.SetEnabled(false);
  // A disabled control refuses the focus with the same error as one on a form that is not shown.
  EXPECT_EQ(ErrorOf([&] { form->fB.SetFocus(); }), 5);
}

// Checks the fixed screen measures of the headless set-up, a replaced work area and loading
// pictures from files.
TEST_F(FormsTest, ScreenDefaultsAndPictures) {
  EXPECT_EQ(Screen().TwipsPerPixelX(), 15);
  // The width is in twips: 1024 pixels at 15 twips each.
  EXPECT_EQ(Screen().Width(), 1024 * 15);
  WorkArea area{0, 30, 800, 570};
  Screen().SetWorkArea(area);
  EXPECT_EQ(Screen().GetWorkArea().top, 30);

  // The two files differ in content as well as in extension: one starts with a GIF signature, the
  // other is plain text.
  prefix_.WriteFile("C:\\pics\\a.gif", "GIF89a....");
  prefix_.WriteFile("C:\\pics\\b.txt", "text");
  Picture p = LoadPicture("C:\\pics\\a.gif");
  EXPECT_NE(p.handle, 0);
  EXPECT_EQ(p.kind, "gif");
  EXPECT_EQ(LoadPicture("").handle, 0);
  // A file that exists but is no picture gives 481, while a missing file gives 53.
  EXPECT_EQ(ErrorOf([] { LoadPicture("C:\\pics\\b.txt"); }), 481);
  EXPECT_EQ(ErrorOf([] { LoadPicture("C:\\pics\\none.gif"); }), 53);
}

}  // namespace
}  // namespace velto::platform
