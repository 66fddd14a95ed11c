/*
 * Builds the message box form and routes its events to the shared MB_ routines, which do the
 * dialog's real work. The constructor sets up element 0 of each control array and attaches the
 * handlers; loading then prepares the dialog and tags the instance, and the first activation
 * finishes the start. Handlers pass state through members: a mouse press leaves shift and height
 * for the double click that follows, and the two form key handlers share their flags. A panel
 * button gives Cancel, Default and focus back to the ordinary controls. The last part keeps one
 * shared helper form with a sorted list.
 */
#include "dialogs/msgbxform.h"

#include "common/core/err.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/mb_select.h"
#include "common/ui/ctl.h"
#include "common/ui/mse.h"
#include "dialogs/grid.h"
#include "dialogs/mb_dblclick.h"
#include "dialogs/mbx_viewer.h"
#include "dialogs/mb_fonts.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_keys.h"
#include "dialogs/mb_state.h"
#include "runtime/clock.h"
#include "runtime/convert.h"

namespace velto {

using platform::Picture;

namespace {

// The four icons the form stores: our own pictures, told apart by handle.
Picture StoredIcon(MbIcon kind) {
  // Indexed by the numeric value of kind, so the order here must match the enumerators, counted
  // from 0.
  static const char* const names[] = {"stop", "question", "exclamation", "information"};
  Picture p;
  // Each kind gets its own handle: value 0 gives 0x7E000001, value 2 gives 0x7E000003.
  p.handle = 0x7E000001 + static_cast<std::int32_t>(kind);
  p.path = std::string("velto-icon:") + names[static_cast<int>(kind)];
  p.kind = "ico";
  return p;
}

// The handler names of the events of one list array. A handler holding the
// form and one of these is small enough for std::function to keep in place,
// so the copy made to raise an event allocates nothing: a list selecting
// thousands of rows raises thousands of Clicks.
struct ListEventNames {
  int which;  // 0 fListBox, 1 fLBMulti1, 2 fLBMulti2
  const char* click;
  const char* dbl;
  const char* down;
};

// The event handlers keep pointers to these rows, so the table must have static lifetime.
constexpr ListEventNames kListEvents[] = {
    {0, "fListBox_Click", "fListBox_DblClick", "fListBox_MouseDown"},
    {1, "fLBMulti1_Click", "fLBMulti1_DblClick", "fLBMulti1_MouseDown"},
    {2, "fLBMulti2_Click", "fLBMulti2_DblClick", "fLBMulti2_MouseDown"},
};

// Any number other than 1 or 2 falls back to fListBox.
platform::ControlArray<platform::ListBox>& ListArray(Msgbxform& form, int which) {
  if (which == 1) return form.fLBMulti1;
  if (which == 2) return form.fLBMulti2;
  return form.fListBox;
}

}  // namespace

Msgbxform::Msgbxform() : Form("Msgbxform") {
  // Key preview lets Form_KeyDown and Form_KeyUp see a key before the control that has the focus.
  SetKeyPreview(true);
  platform::Font form_font;
  form_font.name = "MS Serif";
  form_font.bold = true;
  SetFont(form_font);
  SetBorderStyle(3);

  fMsg.SetAutoSize(true);
  fMsg.SetBackColor(0x00C0C0C0);
  fMsg.Move(120, 120, 6975, 195);
  fIcon.SetVisible(false);
  fIcon.Move(120, 120, 495, 495);
  fSzCtl.SetVisible(false);
  fSzCtl.SetAutoSize(true);
  fSzCtl.SetHeight(195);
  fButton(0).SetVisible(false);
  fButton(0).SetCaption("OK");
  fButton(0).SetWidth(855);
  fButton(0).SetHeight(300);
  fLastData_OUT.SetVisible(false);
  fLastData_OUT.SetCaption("fLastData_OUT");
  fOptions_IN.SetVisible(false);
  fValiPic.SetVisible(false);
  fValiPic.SetBackColor(0x000000C0);
  fValiLabel(0).SetContainer(&fValiPic);
  fValiLabel(0).SetForeColor(0x00FFFFFF);
  fValiLabel(0).SetBackColor(0x000000C0);
  fValiButton.SetContainer(&fValiPic);
  fValiButton.SetCaption("OK");
  fValiButton.SetWidth(855);
  fValiButton.SetHeight(300);
  fInvisibleFramex.SetVisible(false);
  fInvisibleFramex.SetCaption("Invisible Frame 4 xtra features");
  // DragIcon serves here as storage for three of the icons; IconPicture reads them back from the
  // same three controls, so both places must change together.
  fInvisibleFramex.SetDragIcon(StoredIcon(MbIcon::kStop));
  fValiButton.SetDragIcon(StoredIcon(MbIcon::kQuestion));
  fValiPic.SetDragIcon(StoredIcon(MbIcon::kExclamation));
  // 1 toggles rows with plain clicks, 2 is the extended mode with Shift and Ctrl. Each mode has an
  // array of its own, as has each combo box style below.
  fLBMulti1(0).SetMultiSelect(1);
  fLBMulti2(0).SetMultiSelect(2);
  fComboBox(0).SetStyle(2);
  fComboBoxstyle0(0).SetStyle(0);
  fTextBoxM(0).SetMultiLine(true);
  fTextBoxM(0).SetScrollBars(2);
  // Element 0 of each of these arrays starts hidden; fButton is not in the list because its
  // element 0 was hidden above.
  for (platform::ControlArrayBase* array :
       {static_cast<platform::ControlArrayBase*>(&fTextBox), static_cast<platform::ControlArrayBase*>(&fTextBoxM),
        static_cast<platform::ControlArrayBase*>(&fOption), static_cast<platform::ControlArrayBase*>(&fCheck),
        static_cast<platform::ControlArrayBase*>(&fLabel), static_cast<platform::ControlArrayBase*>(&fShape),
        static_cast<platform::ControlArrayBase*>(&fLine), static_cast<platform::ControlArrayBase*>(&fImage),
        static_cast<platform::ControlArrayBase*>(&fListBox), static_cast<platform::ControlArrayBase*>(&fLBMulti1),
        static_cast<platform::ControlArrayBase*>(&fLBMulti2), static_cast<platform::ControlArrayBase*>(&fComboBox),
        static_cast<platform::ControlArrayBase*>(&fComboBoxstyle0), static_cast<platform::ControlArrayBase*>(&fGrid)}) {
    array->Element(0).SetVisible(false);
  }

  fButton(0).Click = [this](std::int16_t index) { fButton_Click(index); };
  for (const ListEventNames& names : kListEvents) {
    // The pointer is captured by value and refers to the static table, not to the loop variable,
    // so it stays valid after the constructor ends.
    const ListEventNames* e = &names;
    platform::ListBox& first = ListArray(*this, e->which)(0);
    first.Click = [this, e](std::int16_t index) { fList_Click(ListArray(*this, e->which)(index), e->click); };
    first.DblClick = [this, e](std::int16_t index) { fList_DblClick(ListArray(*this, e->which)(index), e->dbl); };
    // A double click brings no shift state or position of its own, so the press records them for
    // it.
    first.MouseDown = [this, e](std::int16_t, std::int16_t, std::int16_t shift, float, float y) {
      MSE_Handler(this, e->down, false, [&] { fList_MouseDown(shift, y); });
    };
  }
  fGrid(0).DblClick = [this](std::int16_t index) { fGrid_DblClick(index); };
  fGrid(0).MouseDown = [this](std::int16_t, std::int16_t, std::int16_t shift, float, float y) {
    MSE_Handler(this, "fGrid_MouseDown", false, [&] { fList_MouseDown(shift, y); });
  };
  fTextBoxM(0).KeyDown = [this](std::int16_t index, std::int16_t& key, std::int16_t shift) {
    fTextBoxM_KeyDown(index, key, shift);
  };
  fValiButton.Click = [this] { fValiButton_Click(); };

  DefineMember("dOptions", [this] { return platform::Value(dOptions); },
               [this](const platform::Value& v) { dOptions = runtime::VarCStr(v); });
  DefineMember("dInxCancel", [this] { return platform::Value(dInxCancel); },
               [this](const platform::Value& v) { dInxCancel = runtime::VarCInt(v); });
  // This member and the next are given only a getter, so they can be read by name but not set.
  DefineMember("dLastKeyCode_B4IntrprtKeyPadKeys",
               [this] { return platform::Value(dLastKeyCode_B4IntrprtKeyPadKeys); });
  DefineMember("dLastShift_B4IntrprtKeyPadKeys",
               [this] { return platform::Value(dLastShift_B4IntrprtKeyPadKeys); });
}

const Picture& Msgbxform::IconPicture(MbIcon kind) const {
  switch (kind) {
    case MbIcon::kStop: return fInvisibleFramex.DragIcon();
    case MbIcon::kQuestion: return fValiButton.DragIcon();
    case MbIcon::kExclamation: return fValiPic.DragIcon();
    case MbIcon::kInformation: break;
  }
  // A function static, because the result is returned by reference and must outlive the call.
  static const Picture information = StoredIcon(MbIcon::kInformation);
  return information;
}

void Msgbxform::Form_Load() {
  MSE_Handler(this, "Form_Load", false, [&] {
    std::string none;
    MB_DlgLoad(*this, none);
    dFirstActivate = true;
    // The clock value tells instances apart across ticks; the serial within one.
    const std::uint64_t serial = ++MB_State().instance_serial;
    // With a clock value of 3600 and serial 7 the tag reads "MsgBxForm|3600|7". It is set after
    // MB_DlgLoad, so that call runs before the new tag exists.
    SetTag("MsgBxForm|" + runtime::CStr(runtime::Timer()) + "|" + std::to_string(serial));
  });
}

void Msgbxform::Form_Activate() {
  MSE_Handler(this, "Form_Activate", false, [&] {
    if (!dFirstActivate) return;
    // Cleared before the call, so an activation raised while MB_OnActivate runs does not start it
    // a second time.
    dFirstActivate = false;
    MB_OnActivate(*this, dKeyHandled);
  });
}

void Msgbxform::Form_QueryUnload(std::int16_t& cancel, std::int16_t unload_mode) {
  MSE_Handler(this, "Form_QueryUnload", false, [&] {
    if (unload_mode != platform::vbFormControlMenu) return;
    // The close box presses the button with the Cancel mark, if any.
    for (std::int32_t index : fButton.Indexes()) {
      // Pressing a button can unload the form or remove buttons, so both are checked again at each
      // step of the loop.
      if (!IsLoaded()) break;
      if (fButton.Exists(index) && fButton(index).Cancel()) {
        MB_ButtonPressed(*this, static_cast<std::int16_t>(index));
      }
    }
    cancel = -1;
  });
  // Repeated outside the handler, so the close box is still refused when the body above stopped
  // before its own assignment.
  if (unload_mode == platform::vbFormControlMenu) cancel = -1;
}

void Msgbxform::Form_KeyDown(std::int16_t& key_code, std::int16_t shift) {
  // Shift, Ctrl and Alt alone (16 to 18) are left out and do not touch the key flags.
  if (key_code >= 16 && key_code <= 18) return;
  ErrTrap t("Form_KeyDown", this);
  t([&] {
    std::int16_t s = shift;
    // Read before the call, so MB_DlgKeyDown receives the pointer as it was when the key arrived.
    std::int16_t saved = MSE_State().MSE_CurPtr;
    MB_DlgKeyDown(*this, key_code, s, dKeyHandled, dKeyDownSeen, saved);
  });
}

void Msgbxform::Form_KeyUp(std::int16_t& key_code, std::int16_t shift) {
  ErrTrap t("Form_KeyUp", this);
  t([&] {
    std::int16_t s = shift;
    MB_DlgKeyUp(*this, key_code, s, dKeyHandled, dKeyDownSeen);
  });
}

void Msgbxform::fButton_Click(std::int16_t index) {
  ErrTrap t("fButton_Click", this);
  t([&] { MB_ButtonPressed(*this, index); });
}

void Msgbxform::fList_Click(platform::ListBox& list, const char* handler_name) {
  // A list filled before the dialog shows raises Click for each row it
  // selects. A hidden dialog acts on none of them (MB_ListClick), so they
  // skip the handler's frame too: no pointer set and put back per row.
  if (!Visible()) return;
  MSE_Handler(this, handler_name, false, [&] { MB_ListClick(*this, list); });
}

void Msgbxform::fList_DblClick(platform::Control& list, const char* handler_name) {
  MSE_Handler(this, handler_name, false, [&] { MB_ListDblClick(*this, list, dMouseDownShift, false); });
}

void Msgbxform::fGrid_DblClick(std::int16_t index) {
  MSE_Handler(this, "fGrid_DblClick", false, [&] {
    platform::FlexGrid& grid = fGrid(index);
    // The limit itself counts as header: with fixed rows 480 high, a press at 300 or 480 is on the
    // header, one at 481 is not.
    const bool header = dMouseDownY <= static_cast<float>(GRID_FixedRowsHeight(grid));
    MB_ListDblClick(*this, grid, dMouseDownShift, header);
  });
}

void Msgbxform::fList_MouseDown(std::int16_t shift, float y) {
  dMouseDownShift = shift;
  dMouseDownY = y;
}

void Msgbxform::fTextBoxM_KeyDown(std::int16_t index, std::int16_t& key_code, std::int16_t shift) {
  MSE_Handler(this, "fTextBoxM_KeyDown", false, [&] {
    // 1. Only F3 with the remembered search text.
    bool found = false;
    std::int32_t position = -1;
    std::string search = MB_GetFndLastVal(*this, found, position);
    // 114 is the key code of F3.
    if (!found || key_code != 114) return;
    // 2. The search, asking again with Shift.
    std::string message;
    CTL_FindInSection(fTextBoxM(index), search, shift, "", message);
    // 3. The text searched for is remembered.
    if (position > 0) CHUNK_Put(position + 1, dOptions, search);
  });
}

void Msgbxform::fValiButton_Click() {
  MSE_Handler(this, "fValiButton_Click", false, [&] {
    // 1. The panel goes; its Tag holds the buttons' old roles.
    fValiPic.SetVisible(false);
    // Chunk 1 is the index of the Cancel button, chunk 2 that of the Default button, and a
    // negative index means none. Chunk 3 tells whether a control was remembered for the focus.
    const std::string tag = fValiButton.Tag();
    const auto cancel = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(1, tag)));
    const auto dflt = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(2, tag)));
    // The panel's button gives up both roles before the dialog's buttons take them, so the roles
    // are not held twice.
    fValiButton.SetCancel(false);
    fValiButton.SetDefault(false);
    // 2.-3. The buttons take their roles back.
    if (dflt >= 0 && fButton.Exists(dflt)) fButton(dflt).SetDefault(true);
    if (cancel >= 0 && fButton.Exists(cancel)) fButton(cancel).SetCancel(true);
    // 4. The focus returns to the control that had it, else the default button.
    platform::Control* focus = nullptr;
    if (IsTrueTxt(CHUNK_Get(3, tag)) != kFalse) {
      focus = MB_State().MB_PanelReturnCtl;
    } else if (dflt >= 0 && fButton.Exists(dflt)) {
      focus = &fButton(dflt);
    }
    // The remembered control lives in state shared by the dialogs, so it gets the focus only when
    // it belongs to this form and can take it.
    if (focus != nullptr && &focus->Parent() == this && focus->CanTakeFocus()) focus->SetFocus();
  });
}

Ifrm::Ifrm() : Form("Ifrm") { fSortList.SetSorted(true); }

// Creates and loads the form on first use and again once it has been unloaded. The static pointer
// owns it, so callers should ask anew rather than keep the reference: a replacement releases the
// old form.
Ifrm& MB_Ifrm() {
  static std::shared_ptr<Ifrm> form;
  if (!form || !form->IsLoaded()) {
    form = platform::NewForm<Ifrm>();
    form->Load();
  }
  return *form;
}

}  // namespace velto
