// Every control kind reads back by name what was written by name, through its
// one property table: a table entry wired to the wrong member, a wrong
// conversion or a missing entry shows here. Indexed properties check their
// index count before they touch anything.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/check_box.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/command_button.h"
#include "platform/controls/common_dialog.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/frame.h"
#include "platform/controls/image.h"
#include "platform/controls/label.h"
#include "platform/controls/line.h"
#include "platform/controls/list_box.h"
#include "platform/controls/menu.h"
#include "platform/controls/option_button.h"
#include "platform/controls/picture_box.h"
#include "platform/controls/shape.h"
#include "platform/controls/text_box.h"
#include "platform/controls/timer.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/object.h"
#include "tests/platform/forms_fixture.h"

namespace velto::platform {
namespace {

using velto::testing::ErrorOf;

// Takes its set-up and clean-up from the shared forms fixture, so each test starts with an empty
// forms collection and no controls carried over from the test before.
class ControlPropertiesTest : public velto::testing::HeadlessFormsTest {};

// Holds one control of every kind the tests cover. The members are references bound to what Add
// returns, so tests reach a control directly and also by the name given here. A new control kind
// needs a member here before it can get rows in the tables below.
class GalleryForm : public Form {
 public:
  GalleryForm() : Form("GalleryForm") {}
  Label& fLabel = Add<Label>("fLabel");
  TextBox& fText = Add<TextBox>("fText");
  ListBox& fList = Add<ListBox>("fList");
  ComboBox& fCombo = Add<ComboBox>("fCombo");
  CheckBox& fCheck = Add<CheckBox>("fCheck");
  OptionButton& fOption = Add<OptionButton>("fOption");
  Frame& fFrame = Add<Frame>("fFrame");
  CommandButton& fButton = Add<CommandButton>("fButton");
  PictureBox& fPicture = Add<PictureBox>("fPicture");
  Image& fImage = Add<Image>("fImage");
  Shape& fShape = Add<Shape>("fShape");
  Line& fLine = Add<Line>("fLine");
  Timer& fTimer = Add<Timer>("fTimer");
  Menu& fMenu = Add<Menu>("fMenu");
  FlexGrid& fGrid = Add<FlexGrid>("fGrid");
  CommonDialog& fDialog = Add<CommonDialog>("fDialog");
};

// Writes each property by name, reads it back by name and compares the text form. All rows share
// one loaded form and run from top to bottom, so a row may rely on the state an earlier row left
// behind.
TEST_F(ControlPropertiesTest, EveryKindReadsBackWhatItWroteByName) {
  auto form = NewForm<GalleryForm>();
  form->Load();
  // The list needs two items because ListIndex and TopIndex are both set to 1 below. The combo
  // needs "x" because its Style becomes 2 before its Text is set, and that style refuses text that
  // matches no item.
  form->fList.AddItem("a");
  form->fList.AddItem("b");
  form->fCombo.AddItem("x");
  // The written value and the expected text are kept apart because a write may convert or trim:
  // MaxLength gets the text "12" and reads back as 12, PasswordChar gets "*x" and keeps only "*".
  struct Case {
    Control* control;
    const char* property;
    Value written;
    std::string read;  // as text
  };
  GalleryForm& f = *form;
  // The order of the grid rows matters: Rows becomes 5 and Cols 4 before Row moves to 3, which a
  // smaller grid would refuse. Text then goes into the current cell, and the check after the loop
  // looks for it there.
  const std::vector<Case> cases = {
      {&f.fLabel, "Caption", "Name:", "Name:"},
      {&f.fLabel, "WordWrap", true, "True"},
      {&f.fLabel, "Alignment", 2, "2"},
      {&f.fText, "Text", "hello", "hello"},
      {&f.fText, "MaxLength", "12", "12"},
      {&f.fText, "PasswordChar", "*x", "*"},
      {&f.fText, "Locked", true, "True"},
      {&f.fText, "ScrollBars", 2, "2"},
      {&f.fList, "ListIndex", 1, "1"},
      {&f.fList, "Sorted", true, "True"},
      {&f.fList, "MultiSelect", 2, "2"},
      {&f.fList, "TopIndex", 1, "1"},
      {&f.fCombo, "Style", 2, "2"},
      {&f.fCombo, "Text", "x", "x"},
      {&f.fCheck, "Caption", "&Keep", "&Keep"},
      {&f.fCheck, "Value", 2, "2"},
      {&f.fOption, "Value", true, "True"},
      {&f.fFrame, "Caption", "Group", "Group"},
      {&f.fButton, "Default", true, "True"},
      {&f.fButton, "Cancel", true, "True"},
      {&f.fPicture, "BorderStyle", 0, "0"},
      {&f.fPicture, "CurrentX", 30, "30"},
      {&f.fPicture, "AutoRedraw", true, "True"},
      {&f.fImage, "Stretch", true, "True"},
      {&f.fShape, "Shape", 3, "3"},
      {&f.fShape, "BorderColor", 255, "255"},
      {&f.fShape, "FillStyle", 0, "0"},
      {&f.fShape, "BackStyle", 1, "1"},
      {&f.fShape, "BackColor", 65280, "65280"},
      {&f.fLine, "X2", 500, "500"},
      {&f.fLine, "Y1", 40, "40"},
      {&f.fLine, "BorderWidth", 3, "3"},
      {&f.fTimer, "Interval", 250, "250"},
      {&f.fMenu, "Caption", "&File", "&File"},
      {&f.fMenu, "Checked", true, "True"},
      {&f.fGrid, "Rows", 5, "5"},
      {&f.fGrid, "Cols", 4, "4"},
      {&f.fGrid, "Row", 3, "3"},
      {&f.fGrid, "Text", "cell", "cell"},
      {&f.fGrid, "GridLines", false, "False"},
      {&f.fDialog, "FileName", "C:\\a.txt", "C:\\a.txt"},
      {&f.fDialog, "FilterIndex", 2, "2"},
      {&f.fDialog, "Flags", 4096, "4096"},
      {&f.fDialog, "CancelError", true, "True"},
      {&f.fDialog, "FontName", "Arial", "Arial"},
      {&f.fDialog, "FontBold", true, "True"},
      // The properties every kind shares, with their capabilities.
      {&f.fText, "Left", 120, "120"},
      {&f.fText, "ToolTipText", "tip", "tip"},
      {&f.fLabel, "FontStrikethru", true, "True"},
      {&f.fButton, "TabStop", false, "False"},
      {&f.fList, "Tag", "t", "t"},
  };
  // The trace puts the control and property name, such as fGrid.Text, into the failure message,
  // since all rows share the same comparison.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->Name() + "." + c.property);
    c.control->SetProperty(c.property, c.written);
    EXPECT_EQ(c.control->GetProperty(c.property).ToText(), c.read);
  }
  // A read and a write wired to the same wrong member would still agree by name. These checks read
  // through the typed members instead, so such a pair shows up.
  EXPECT_EQ(f.fShape.BorderColor(), 255);
  EXPECT_EQ(f.fLine.X2(), 500);
  // Row was set to 3 and Col was never touched, so this also shows that the current column of a
  // new grid is 1.
  EXPECT_EQ(f.fGrid.TextMatrix(3, 1), "cell");
  EXPECT_EQ(f.fDialog.font.name, "Arial");
}

// Covers refusals: each row does one thing that must raise an error, and the checks at the end
// show that the refused call left no trace and that the correct form of the call works.
TEST_F(ControlPropertiesTest, DirectionsAndIndexesAreChecked) {
  auto form = NewForm<GalleryForm>();
  form->Load();
  GalleryForm& f = *form;
  f.fList.AddItem("a");
  f.fGrid.SetRows(3);
  // The action is stored as a function so that it runs only inside ErrorOf, where the error number
  // it raises can be compared.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::int32_t error;
  };
  // 438 means the object has no such property or not in that direction, 450 a wrong number of
  // indexes, 381 an index out of range and 380 a value that is not allowed. ItemData at 4 gives
  // 381 because the list holds one item, so only index 0 exists.
  const std::vector<Case> cases = {
      {"read-only ListCount", [&] { f.fList.SetProperty("ListCount", 3); }, 438},
      {"write-only Sort", [&] { f.fGrid.GetProperty("Sort"); }, 438},
      {"write-only Action", [&] { f.fDialog.GetProperty("Action"); }, 438},
      {"shape has no ForeColor", [&] { f.fShape.GetProperty("ForeColor"); }, 438},
      {"image has no FontName", [&] { f.fImage.SetProperty("FontName", "x"); }, 438},
      {"List without index", [&] { f.fList.GetProperty("List"); }, 450},
      {"Caption with an index", [&] { f.fLabel.SetProperty("Caption", {1}, "x"); }, 450},
      {"TextMatrix with one index", [&] { f.fGrid.SetProperty("TextMatrix", {1}, "x"); }, 450},
      {"ItemData outside", [&] { f.fList.SetProperty("ItemData", {4}, 1); }, 381},
      {"dialog font size", [&] { f.fDialog.SetProperty("FontSize", 0); }, 380},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.act), c.error) << c.what;
  }
  // The row that set Caption with an index must fail before the setter runs; otherwise the label
  // would now read "x".
  EXPECT_EQ(f.fLabel.Caption(), "") << "a wrong index count changes nothing";
  // With exactly one index inside the range, the same List and ItemData properties that failed
  // above can be read and written.
  EXPECT_EQ(f.fList.GetProperty("List", {0}).ToText(), "a");
  f.fList.SetProperty("ItemData", {0}, 77);
  EXPECT_EQ(f.fList.ItemData(0), 77);
}

}  // namespace
}  // namespace velto::platform
