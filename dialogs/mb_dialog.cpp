#include "dialogs/mb_dialog.h"

#include <algorithm>

#include "common/core/err.h"
#include "common/text/chunk.h"
#include "common/ui/act.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/ctl_table.h"
#include "dialogs/grid.h"
#include "dialogs/mb_build.h"
#include "dialogs/mb_captions.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_keys.h"
#include "dialogs/mb_layout.h"
#include "dialogs/mb_options.h"
#include "platform/forms/msg_box.h"
#include "platform/process.h"
#include "runtime/convert.h"

namespace velto {

using platform::Control;
using runtime::Variant;

std::string MB_DialogCaption(const std::string& title) {
  const std::string& app = platform::AppTitle();
  const std::string program = !app.empty() ? app : platform::App().EXEName;
  if (!title.empty() && title.front() == '-') return program + " " + title;
  if (!title.empty()) return title;
  return program;
}

namespace {

struct StyleButtons {
  std::string captions;
  std::int32_t cancel = 0;      // CancelButt (0: none)
  bool sets_inx_cancel = false; // MB_InxCancel follows CancelButt
};

// A style number as captions and cancel button, numbered after J table buttons.
bool StyleOf(std::int32_t style, std::int32_t j, StyleButtons& out) {
  switch (style) {
    case 0: out = {"&OK", j + 1, false}; return true;
    case 1: out = {"&OK|&Cancel", j + 2, true}; return true;
    case 2: out = {"&Abort|&Retry|&Ignore", 0, false}; return true;
    case 3: out = {"&Yes|&No|&Cancel", j + 3, true}; return true;
    case 4: out = {"&Yes|&No", j + 2, false}; return true;
    case 5: out = {"&Retry|&Cancel", j + 2, true}; return true;
    default: return false;
  }
}

std::string Col0(const platform::FlexGrid& grid, std::int32_t row) { return GRID_CellText(grid, row, 0); }

std::string GridRecord(const platform::FlexGrid& grid) {
  std::int32_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
  GRID_SelRows(grid, r1, r2);
  GRID_SelCols(grid, c1, c2);
  std::string record = Col0(grid, grid.Row());
  CHUNK_Put(2, record, std::to_string(grid.Col() - 1));
  CHUNK_Put(3, record, Col0(grid, r1));
  CHUNK_Put(4, record, std::to_string(c1 - 1));
  CHUNK_Put(5, record, Col0(grid, r2));
  CHUNK_Put(6, record, std::to_string(c2 - 1));
  CHUNK_Put(7, record, Col0(grid, grid.TopRow()));
  CHUNK_Put(8, record, std::to_string(grid.LeftCol()));
  if (IsTrueTxt(CHUNK_Get(7, grid.Tag())) != kFalse) {
    std::int32_t n = 9;
    for (std::int32_t r = r1; r <= r2; ++r) CHUNK_Put(n++, record, Col0(grid, r));
  }
  return record;
}

Variant ListRecord(const platform::ListBox& list) {
  const bool item_data = IsTrueTxt(CHUNK_Get(10, list.Tag())) != kFalse;
  if (list.MultiSelect() == 0) {
    if (!item_data) return Variant(list.ListIndex());
    return list.ListIndex() < 0 ? Variant(std::int32_t{-1}) : Variant(list.ItemData(list.ListIndex()));
  }
  std::string record;
  for (std::int32_t k = 0; k < list.ListCount(); ++k) {
    if (!list.Selected(k)) continue;
    if (!record.empty()) record += "|";
    record += std::to_string(item_data ? list.ItemData(k) : k);
  }
  return Variant(record.empty() ? std::string("-1") : record);
}

// Step 28: the controls' values back into the caller's arrays.
void ReadBack(Msgbxform& d, MbFirstOfKind& first, MbRegister& reg, VbArray<std::string>& defs,
              VbArray<std::string>& vals, ARR_Tbl& lists) {
  for (std::int32_t i = 1; i <= defs.UBound(); ++i) {
    VbArray<std::string> fields;
    const std::string t = MB_SplitCtlDef(defs(i), fields);
    auto element = [&](std::int16_t kind) -> Control& {
      return MB_PickElement(d, false, i, kind, first, reg);
    };
    if (t == "TextBox") {
      vals(i) = static_cast<platform::TextBox&>(element(MB_SpecMultiLine(fields) ? kKindTextBoxM : kKindTextBox)).Text();
    } else if (t == "OptionButton") {
      vals(i) = static_cast<platform::OptionButton&>(element(kKindOption)).Value() ? "True" : "False";
    } else if (t == "CheckBox") {
      vals(i) = std::to_string(static_cast<platform::CheckBox&>(element(kKindCheck)).Value());
    } else if (t == "ComboBox") {
      std::int16_t kind = 0;
      auto& combo = static_cast<platform::ComboBox&>(MB_PickComboBox(d, false, i, fields, first, reg, kind));
      std::string record = std::to_string(combo.ListIndex());
      CHUNK_Put(2, record, combo.Text());
      ARR_Put2D(lists, static_cast<std::int16_t>(i), 0, Variant(record));
    } else if (t == "ListBox") {
      std::int16_t kind = 0;
      auto& list = static_cast<platform::ListBox&>(MB_PickListBox(d, false, i, fields, first, reg, kind));
      ARR_Put2D(lists, static_cast<std::int16_t>(i), 0, ListRecord(list));
    } else if (t == "Grid") {
      ARR_Put2D(lists, static_cast<std::int16_t>(i), 0,
                Variant(GridRecord(static_cast<platform::FlexGrid&>(element(kKindGrid)))));
    }
  }
}

// What outlives one build of the dialog: the work area, the option string,
// the buttons, and the width a rebuild keeps.
struct DialogRun {
  float waw = 0;
  float wah = 0;
  std::string options;
  std::string buttons;
  std::int32_t style_cancel = 0;
  bool width_locked = false;
  float locked_width = 0;
  bool rebuilt = false;
};

// One build of the dialog: the form and its layout records.
struct DialogBuild {
  MbFirstOfKind first = MbFirstOfKind(0, kMbKinds - 1);
  MbRegister reg;
  MBButtspec spec;
  std::shared_ptr<Msgbxform> dialog;
  MBBaseFont base;
  std::string label_text;
  float design_height = 0;
  MbDialogOpts opts;
  float icon_room = 0;
  MBLayoutPos pos;
  VbArray<std::string> captions;
  std::int32_t m = 0;
};

// How the display of one build ended.
struct DialogOutcome {
  bool rebuild = false;
  bool no_hide = false;
};

// Steps 1, 2 and 8: the work area, the option text, the caller's arrays
// dimensioned, no cancel number yet, and a style number as its captions.
DialogRun StartRun(const Variant& Buttons, const Variant& Options, VbArray<std::string>& CtlDefs,
                   VbArray<std::string>& CtlVals) {
  auto& st = MB_State();
  DialogRun run;
  // 1. The work area, and a numeric option string read as text.
  WRK_AreaSize(run.waw, run.wah, 1);
  run.options = runtime::VarCStr(Options);
  if (Options.IsNumber()) run.options += " ";
  if (!CtlDefs.IsDimensioned()) CtlDefs.ReDim(0, 0);
  if (!CtlVals.IsDimensioned()) CtlVals.ReDim(0, 0);
  if (CtlVals.UBound() < CtlDefs.UBound()) CtlVals.ReDimPreserve(CtlDefs.UBound());
  // 2. No cancel number until a style or "Esc" sets one.
  st.MB_InxCancel = kMbNoCancel;
  // 8. A style number becomes its captions once, before the first build.
  run.buttons = runtime::VarCStr(Buttons);
  if (runtime::VarIsNumeric(Buttons) && !run.buttons.empty()) {
    StyleButtons style;
    const double n = runtime::VarCDbl(Buttons);
    if (n == static_cast<std::int32_t>(n) &&
        StyleOf(static_cast<std::int32_t>(n), MB_CountTableButtons(CtlDefs, CtlVals), style)) {
      run.buttons = style.captions;
      run.style_cancel = style.cancel;
      if (style.sets_inx_cancel) st.MB_InxCancel = static_cast<std::int16_t>(style.cancel);
    }
  }
  return run;
}

// Steps 3 to 9: fresh layout records, a new instance of the form, its base
// font, the message text, its caption.
void NewForm(const DialogRun& run, const std::string& Msg, const std::string& Title,
             const VbArray<std::string>& CtlDefs, std::shared_ptr<Msgbxform>& Dialog, DialogBuild& b) {
  auto& st = MB_State();
  // 3. Fresh layout records for this build.
  b.spec.TextGap = CtlDefs.UBound() > 0 ? 120 : 240;
  b.spec.CancelButt = run.style_cancel;
  b.spec.WidthLocked = run.width_locked;
  b.spec.FixedWidth = run.width_locked ? run.locked_width : 0;
  // 4. A new instance of the dialog form.
  b.dialog = platform::NewForm<Msgbxform>();
  Dialog = b.dialog;
  st.MB_CurDialog = b.dialog;
  b.dialog->Load();
  // 5. The base font is the measuring label's (the INI font once loaded).
  const platform::Font& sz = b.dialog->fSzCtl.GetFont();
  b.base.FontName = sz.name;
  b.base.FontSize = sz.size;
  b.base.FontBold = sz.bold;
  b.base.FontItalic = sz.italic;
  // 6. The message as the label shows it.
  b.label_text = MB_LabelText(Msg, true);
  // 7., 9. The message label's design height and the caption.
  b.design_height = b.dialog->fMsg.Height();
  b.dialog->SetCaption(MB_DialogCaption(Title));
}

// Steps 10 to 16: the options read, the buttons measured, the form as wide
// as its content needs and the message label placed.
void SizeForm(const DialogRun& run, VbArray<std::string>& CtlDefs, VbArray<std::string>& CtlVals, DialogBuild& b) {
  Msgbxform& dialog = *b.dialog;
  // 10. The option string sets the layout records and the form's markers.
  MB_ParseOptions(dialog, run.options, b.spec, b.opts);
  if (run.width_locked) b.spec.FixedWidth = run.locked_width;
  // 11. Room for the icon; controls under the message start right of it.
  b.icon_room = dialog.fIcon.Width() + 120;
  if (b.opts.controls_under_msg) b.pos.LeftMargin = dialog.fIcon.Left() + b.icon_room;
  // 12. A fixed width is the form's width from the start.
  if (b.spec.FixedWidth != 0) dialog.SetWidth(b.spec.FixedWidth);
  // 13. The dialog's button captions and their common width.
  float capt_w = 0;
  MB_MeasureButtCaptions(dialog.fSzCtl, b.spec, run.buttons, true, b.captions, capt_w);
  b.m = run.buttons.empty() ? 0 : b.captions.UBound();
  dialog.fButton(0).SetWidth(capt_w + b.spec.ExtraWidth);
  // 14. The form as wide as its message, words and controls need.
  if (b.spec.FixedWidth == 0) {
    MbWidthInputs in;
    in.label_text = b.label_text;
    in.caption_count = b.m;
    in.icon_room = b.icon_room;
    in.work_area_width = run.waw;
    in.CtlDefs = &CtlDefs;
    in.CtlVals = &CtlVals;
    in.base = b.base;
    MB_WidthStep(dialog, b.spec, b.pos, b.opts, in);
  }
  // 15. The message label beside the icon.
  MB_MessageLabelStep(dialog, b.spec, b.pos, b.opts, b.label_text, b.icon_room, b.design_height);
  // 16. A given position replaces the centring.
  if (b.opts.top_left) {
    dialog.SetTop(b.opts.top);
    dialog.SetLeft(b.opts.left);
  }
}

// Steps 17 to 22: the controls, the buttons below them, the form's height,
// the message label kept inside and the notice panel.
void PlaceContent(const DialogRun& run, VbArray<std::string>& CtlDefs, VbArray<std::string>& CtlVals,
                  ARR_Tbl& CtlLists, DialogBuild& b) {
  Msgbxform& dialog = *b.dialog;
  MBLayoutPos& pos = b.pos;
  // 17. The layout cursor for the controls.
  pos.AvailWidth = dialog.Width();
  pos.Gap = 60;
  pos.DefHeight = 285;
  pos.WillShow = !b.opts.no_show;
  pos.FocusTaken = false;
  pos.MaxRight = 0;
  MB_State().MB_FocusCtl = nullptr;
  MB_BuildCtls(dialog, b.base, pos, b.spec, run.waw, b.first, b.reg, b.captions, CtlDefs, CtlVals, CtlLists, 1, 0);
  // 18. The form takes the width the controls left; the message follows it.
  dialog.SetWidth(pos.AvailWidth);
  dialog.fButton(0).SetVisible(false);
  IgnoreErrors([&] {
    dialog.fMsg.SetWidth(std::max(dialog.fMsg.Width(), pos.AvailWidth - 2 * dialog.fMsg.Left()));
  });
  // 19. The button rows below the content, unless the controls placed them.
  if (!b.spec.Placed) {
    if (b.m == 0) {
      pos.Y += b.spec.TextGap + std::max(120.0f, b.spec.LineGap);
    } else {
      pos.Y += b.spec.TextGap;
      if (b.spec.AtBottom) MB_HeightStep(dialog, pos, b.opts);
      MB_PlaceButtons(dialog, pos, b.spec, b.captions, b.m);
    }
  }
  // 20. The form as high as its content.
  MB_HeightStep(dialog, pos, b.opts);
  // 21. Without an icon the message label never reaches past the form.
  if (!b.opts.icon_shown) {
    dialog.fMsg.SetAutoSize(false);
    const float room = dialog.Width() - 2 * dialog.fMsg.Left();
    if (dialog.fMsg.Width() > room) dialog.fMsg.SetWidth(room - 30);
  }
  // 22. A notice shows in the validation panel.
  if (!b.opts.no_hide_text.empty()) MB_ValidationPanelStep(dialog, b.spec, pos, b.opts.no_hide_text);
}

// Steps 23 and 24: centred, coloured, and the focus set where the modal
// display will start.
void ReadyForDisplay(DialogBuild& b) {
  Msgbxform& dialog = *b.dialog;
  const MbDialogOpts& opts = b.opts;
  // 23. Centred in the work area, in the colours asked for.
  if (!opts.top_left) POS_CenterInWorkArea(dialog);
  if (opts.back_color) FRM_SetBackColorAll(dialog, *opts.back_color);
  if (opts.fore_color) FRM_SetForeColorAll(dialog, *opts.fore_color);
  // 24. The focus where the modal display will start.
  if (!opts.no_show && (b.spec.DfltButt > 0 || b.pos.FocusTaken || opts.foc_but > 0) &&
      MSE_State().MSE_ModalOpen == kFalse && platform::TopModalForm() == nullptr) {
    dialog.Show(platform::vbModeless);
    Control* focus = nullptr;
    if (b.pos.FocusTaken) {
      focus = MB_State().MB_FocusCtl;
    } else if (opts.foc_but >= 1 && opts.foc_but <= b.spec.ButtCount && dialog.fButton.Exists(opts.foc_but)) {
      focus = &dialog.fButton(opts.foc_but);
    } else if (b.spec.DfltButt >= 1 && b.spec.DfltButt <= b.spec.ButtCount && dialog.fButton.Exists(b.spec.DfltButt)) {
      focus = &dialog.fButton(b.spec.DfltButt);
    }
    if (focus != nullptr && focus->CanTakeFocus()) focus->SetFocus();
    dialog.Hide();
  }
}

// Step 25 a. to k.: the modal display of a form that fits.
DialogOutcome Display(DialogRun& run, DialogBuild& b) {
  auto& st = MB_State();
  const std::shared_ptr<Msgbxform>& dialog = b.dialog;
  const MbDialogOpts& opts = b.opts;
  DialogOutcome out;
  std::shared_ptr<Msgbxform> default_instance;
  // a. NoHide flag A: other dialogs go.
  if (opts.no_hide_a) MB_UnloadDialogs(dialog->Tag());
  // b. NoHide flag B: the default instance stands off screen during the display.
  if (opts.no_hide_b) {
    IgnoreErrors([&] {
      default_instance = platform::DefaultInstance<Msgbxform>();
      default_instance->Load();
      default_instance->SetTop(run.wah);
      default_instance->Show(platform::vbModeless);
    });
  }
  // c. A rebuilt dialog replaces the window of the earlier build.
  if (run.rebuilt) MB_UnloadDialogs(dialog->Tag());
  // d. The form keeps the cancel number for its handlers.
  dialog->dInxCancel = st.MB_InxCancel;
  // e. The modal display.
  if (!opts.no_show) {
    dialog->dNestedModal = MSE_State().MSE_ModalOpen != kFalse;
    MSE_ShowModal(*dialog);
  }
  // f. Whether the window stays on screen after the press.
  out.no_hide = MB_HasNoHide(*dialog);
  // g. The handlers may have changed the cancel number.
  st.MB_CurDialog = dialog;
  st.MB_InxCancel = dialog->dInxCancel;
  // h. -1 from a handler asks for a rebuild keeping the entered values.
  if (runtime::Val(dialog->fLastData_OUT.Caption()) == -1) out.rebuild = true;
  // i. A NoHide window of flag A is greyed while the caller acts.
  if (opts.no_hide_a && dialog->IsLoaded()) FRM_GreyOut(*dialog, kFalse, kTrue);
  // j. Pending window events, so the hidden window settles.
  MSE_DoEvents();
  // k. The stand-in default instance goes.
  if (default_instance) {
    IgnoreErrors([&] { default_instance->Unload(); });
    default_instance.reset();
  }
  return out;
}

// Step 25: too tall or too narrow forms are rebuilt at a locked width;
// others are shown.
DialogOutcome DisplayOrRebuild(DialogRun& run, DialogBuild& b) {
  if (b.spec.Rerun) {
    run.width_locked = true;
    run.locked_width = b.spec.FixedWidth;
    return {true, false};
  }
  if (!(b.dialog->Height() <= run.wah || b.dialog->Width() >= run.waw || b.spec.FixedWidth >= run.waw)) {
    run.width_locked = true;
    run.locked_width = run.waw;
    return {true, false};
  }
  return Display(run, b);
}

// Steps 26 to 28: the last data, the size, the button used and the
// controls' values go to the caller.
std::int16_t HandBack(DialogBuild& b, VbArray<std::string>& CtlDefs, VbArray<std::string>& CtlVals,
                      ARR_Tbl& CtlLists, std::string& Details) {
  Msgbxform& dialog = *b.dialog;
  // 26. The dialog's last data and its size go to the caller.
  const std::string last_data = dialog.fLastData_OUT.Tag();
  CtlVals(0) = last_data;
  const bool key_hidden = dialog.fOptions_IN.Tag().find(kMbCloseAtRelease) != std::string::npos;
  CHUNK_Put(1, Details, key_hidden ? "True" : "False");
  CHUNK_Put(2, Details, runtime::CStr(dialog.Width()));
  CHUNK_Put(3, Details, runtime::CStr(dialog.Height()));
  CHUNK_Put(4, Details, last_data);
  // 27. The number of the button used.
  const double result = runtime::Val(dialog.fLastData_OUT.Caption());
  // 28. The controls' values back into the caller's arrays.
  if (CtlDefs.UBound() > 0) ReadBack(dialog, b.first, b.reg, CtlDefs, CtlVals, CtlLists);
  return static_cast<std::int16_t>(result);
}

}  // namespace

std::int16_t MB_Dialog(const std::string& Msg, const Variant& Buttons, const Variant& Options,
                       const std::string& Title, VbArray<std::string>& CtlDefs,
                       VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists, std::string& Details,
                       std::shared_ptr<Msgbxform>& Dialog) {
  DialogRun run = StartRun(Buttons, Options, CtlDefs, CtlVals);
  for (;;) {
    DialogBuild b;
    NewForm(run, Msg, Title, CtlDefs, Dialog, b);
    SizeForm(run, CtlDefs, CtlVals, b);
    PlaceContent(run, CtlDefs, CtlVals, CtlLists, b);
    ReadyForDisplay(b);
    const DialogOutcome outcome = DisplayOrRebuild(run, b);
    const std::int16_t result = HandBack(b, CtlDefs, CtlVals, CtlLists, Details);
    // 29. The window goes unless NoHide keeps it.
    if (!outcome.no_hide || outcome.rebuild) {
      if (b.dialog->IsLoaded()) b.dialog->Unload();
      Dialog.reset();
    }
    // 30. A rebuild runs the build again.
    if (!outcome.rebuild) return result;
    run.rebuilt = true;
  }
}

}  // namespace velto
