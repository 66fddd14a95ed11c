#include "dialogs/mb_build.h"

#include <algorithm>
#include <cmath>

#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/ctl.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_captions.h"
#include "dialogs/mb_fonts.h"
#include "dialogs/mb_layout.h"
#include "runtime/convert.h"
#include "runtime/text.h"

namespace velto {

using platform::Control;

namespace {

std::int32_t Whole(const std::string& text) {
  return static_cast<std::int32_t>(std::nearbyint(TXT_Val(text)));
}

// One build of a table: the loop state the steps share.
class Builder {
 public:
  Builder(Msgbxform& d, const MBBaseFont& base, MBLayoutPos& pos, MBButtspec& spec, float max_width,
          MbFirstOfKind& first, MbRegister& reg, const VbArray<std::string>& captions,
          VbArray<std::string>& defs, VbArray<std::string>& vals, ARR_Tbl& lists)
      : d_(d), base_(base), pos_(pos), spec_(spec), max_width_(max_width), first_(first), reg_(reg),
        captions_(captions), defs_(defs), vals_(vals), lists_(lists) {
    buttons_ = captions.IsDimensioned() && captions.LBound() == 1 ? captions.UBound() : 0;
  }

  void Entry(std::int32_t i, std::int32_t c) {
    i_ = i;
    c_ = c;
    // 5.2 The entry's type and fields.
    t_ = MB_SplitCtlDef(defs_(i), fields_);
    f_ = MB_FieldCount(fields_);
    // 5.3 A gap above every entry.
    pos_.Y += pos_.Gap;
    // 5.4-5.5 Empty entries, spacing entries and the early button rows make no control.
    if (t_.empty()) return;
    if (t_ == "JustAddHeight") {
      pos_.Y -= pos_.Gap;
      pos_.Y += f_ > 1 && TXT_Val(Field(2)) > 0 ? static_cast<float>(TXT_Val(Field(2))) : pos_.DefHeight;
      return;
    }
    if (t_ == "AddButtons before RestCtls") {
      if (!spec_.Placed) {
        MB_PlaceButtons(d_, pos_, spec_, captions_, buttons_);
        spec_.Placed = true;
      }
      return;
    }
    Control* made = Make();
    if (made == nullptr) return;
    if (t_ == "Line") {
      pos_.Y -= pos_.Gap;
    } else {
      Finish(*made);
    }
    // 5.6 The rightmost edge so far.
    pos_.MaxRight = std::max(pos_.MaxRight, static_cast<float>(rect_.Right));
  }

 private:
  std::string Field(std::int32_t n) const { return MB_Field(fields_, n); }
  std::string Value() const {
    return vals_.IsDimensioned() && i_ <= vals_.UBound() ? vals_(i_) : std::string();
  }

  Control& Allocate(std::int16_t kind) {
    return MB_PickElement(d_, true, c_, kind, first_, reg_);
  }

  void Place(Control& control, std::int16_t kind) {
    // 1. Tag chunk 3 names the element's first of its kind.
    CHUNK_PutObjTag(3, control, std::to_string(first_(kind)));
    // 2. Visible at the cursor, at the left margin, in the default height and the line's width.
    IgnoreErrors([&] { control.SetVisible(true); });
    IgnoreErrors([&] { control.SetTop(pos_.Y); });
    IgnoreErrors([&] { control.SetLeft(pos_.LeftMargin); });
    IgnoreErrors([&] { control.SetHeight(pos_.DefHeight); });
    IgnoreErrors([&] { control.SetWidth(pos_.AvailWidth - pos_.LeftMargin - 240); });
    if (f_ > 1 && TXT_Val(Field(2)) > 0) {
      IgnoreErrors([&] { control.SetHeight(static_cast<float>(TXT_Val(Field(2)))); });
      if (auto* label = dynamic_cast<platform::Label*>(&control)) {
        IgnoreErrors([&] { label->SetAutoSize(false); });
      }
    }
    IgnoreErrors([&] { control.SetTabIndex(1000); });
  }

  void Font(Control& control) { MB_ApplySpecFont(control, fields_, base_); }

  void Focus(Control& control) {
    if (f_ > 6 && IsTrueTxt(Field(7)) != kFalse) {
      MB_State().MB_FocusCtl = &control;
      pos_.FocusTaken = true;
    }
  }

  Control* Make() {
    if (t_ == "TextBox") return MakeTextBox();
    if (t_ == "OptionButton") return MakeOption();
    if (t_ == "CheckBox") return MakeCheck();
    if (t_ == "Label") return MakeLabel();
    if (t_ == "Shape") return MakeShape();
    if (t_ == "Line") return MakeLine();
    if (t_ == "ListBox" || t_ == "ComboBox" || t_ == "Grid") return MakeList();
    if (t_ == "CommandButton") return MakeButtons();
    // Another word makes no control.
    return nullptr;
  }

  Control* MakeTextBox() {
    // 1. A single- or multi-line box (field 10), placed, with its font and focus.
    const std::int16_t kind = f_ >= 10 && IsTrueTxt(Field(10)) != kFalse ? kKindTextBoxM : kKindTextBox;
    auto& box = static_cast<platform::TextBox&>(Allocate(kind));
    Place(box, kind);
    Font(box);
    Focus(box);
    // 2. The value.
    box.SetText(Value());
    const auto len = static_cast<std::int32_t>(box.Text().size());
    // 3. Field 8: the whole text selected.
    if (f_ > 7 && IsTrueTxt(Field(8)) != kFalse) {
      box.SetSelStart(0);
      box.SetSelLength(len);
    }
    // 4. Fields 11 and 12: a part of the text selected, when the dialog will show.
    if (f_ > 11 && TXT_Val(Field(12)) > 0 && pos_.WillShow) {
      if (TXT_Val(Field(11)) >= 0) box.SetSelStart(Whole(Field(11)));
      box.SetSelLength(std::min(Whole(Field(12)), len - box.SelStart()));
    }
    // 5. Enabled with a border, or as field 13 says.
    if (f_ < 13) {
      box.SetEnabled(true);
      IgnoreErrors([&] { box.SetProperty("BorderStyle", 1); });
    } else if (!Field(13).empty()) {
      box.SetEnabled(IsTrueTxt(Field(13)) != kFalse);
    }
    // 6. Field 9: the back colour.
    if (!Field(9).empty()) IgnoreErrors([&] { box.SetBackColor(runtime::CLng(std::string_view(Field(9)))); });
    return &box;
  }

  Control* MakeOption() {
    // 1. Loading an element must not change element 0's value.
    const bool first_value = d_.fOption(0).Value();
    auto& option = static_cast<platform::OptionButton&>(Allocate(kKindOption));
    if (d_.fOption(0).Value() != first_value) d_.fOption(0).SetValue(first_value);
    Place(option, kKindOption);
    Font(option);
    Focus(option);
    // 2.-3. The caption and the value.
    option.SetCaption(MB_CtlCaptionText(fields_, Value()));
    option.SetValue(IsTrueTxt(Value()) != kFalse);
    return &option;
  }

  Control* MakeCheck() {
    auto& check = static_cast<platform::CheckBox&>(Allocate(kKindCheck));
    Place(check, kKindCheck);
    Font(check);
    Focus(check);
    // 2. The caption and the value.
    check.SetCaption(MB_CtlCaptionText(fields_, Value()));
    check.SetValue(static_cast<std::int16_t>(TXT_Val(Value())));
    // 3. Field 13: enabled or not.
    if (f_ > 12 && !Field(13).empty()) check.SetEnabled(IsTrueTxt(Field(13)) != kFalse);
    return &check;
  }

  Control* MakeLabel() {
    auto& label = static_cast<platform::Label&>(Allocate(kKindLabel));
    label.SetAutoSize(true);
    label.SetWordWrap(true);
    Place(label, kKindLabel);
    Font(label);
    // 2. The caption, without trailing blanks.
    label.SetCaption(runtime::RTrim(MB_CtlCaptionText(fields_, Value())));
    // 3. Field 9: the border.
    label.SetBorderStyle(Field(9).empty() ? 0 : static_cast<std::int16_t>(Whole(Field(9))));
    // 4. Field 15: the text colour, else the design label's.
    if (!Field(15).empty()) {
      IgnoreErrors([&] { label.SetForeColor(runtime::CLng(std::string_view(Field(15)))); });
    } else {
      label.SetForeColor(d_.fLabel(0).ForeColor());
    }
    // 5. Field 16: underlined.
    label.SetFontUnderline(!Field(16).empty() && IsTrueTxt(Field(16)) != kFalse);
    return &label;
  }

  Control* MakeShape() {
    auto& shape = static_cast<platform::Shape&>(Allocate(kKindShape));
    // 1. Field 3: the shape's kind.
    if (f_ > 2) {
      const auto kind = static_cast<std::int16_t>(Whole(Field(3)));
      if (kind != 0) shape.SetShapeKind(kind);
    } else {
      shape.SetShapeKind(0);
    }
    Place(shape, kKindShape);
    // 2. Field 1: the height in per cent of the line, centred in it.
    const float h0 = shape.Height();
    const float h = static_cast<float>(std::nearbyint(h0 * TXT_Val(Field(1)) / 100));
    shape.SetHeight(h);
    pos_.Y += h0;
    shape.SetTop(shape.Top() + static_cast<float>(static_cast<std::int32_t>(h0 - h) / 2));
    // 3. Field 13: enabled or not.
    if (f_ > 12 && !Field(13).empty()) shape.SetEnabled(IsTrueTxt(Field(13)) != kFalse);
    return &shape;
  }

  Control* MakeLine() {
    auto& line = static_cast<platform::Line&>(Allocate(kKindLine));
    Place(line, kKindLine);
    // 2. Field 1: the line's width in pixels.
    const std::int32_t width = std::max(1, Whole(Field(1).empty() ? "1" : Field(1)));
    IgnoreErrors([&] { line.SetProperty("BorderWidth", width); });
    // 3. The x of its start: field 3, or beside the previous control, or the form's middle.
    float x1 = 0;
    if (!Field(3).empty()) {
      x1 = static_cast<float>(TXT_Val(Field(3)));
    } else if (i_ > 1) {
      const float half = static_cast<float>(rect_.Right - rect_.Left) / 2;
      const std::string dx = Field(9);
      x1 = static_cast<float>(rect_.Right) + (dx.empty() ? half : static_cast<float>(TXT_Val(dx)));
    } else {
      x1 = d_.Width() / 2;
    }
    // 4. The rectangle the next control sees.
    rect_.Left = static_cast<std::int32_t>(x1);
    rect_.Right = static_cast<std::int32_t>(x1 + TXT_Val(Field(10)));
    // 5. The ends, style and colour.
    const float y1 = static_cast<float>(TXT_Val(Field(4)));
    const float x2 = Field(5).empty() ? x1 : static_cast<float>(TXT_Val(Field(5)));
    const float extent = Field(2).empty() ? d_.Height() : static_cast<float>(TXT_Val(Field(2)));
    const float y2 = Field(6).empty() ? y1 + extent : static_cast<float>(TXT_Val(Field(6)));
    line.SetEnds(x1, y1, x2, y2);
    IgnoreErrors([&] { line.SetProperty("BorderStyle", Field(7).empty() ? 1 : Whole(Field(7))); });
    IgnoreErrors([&] { line.SetProperty("BorderColor", Field(8).empty() ? 0 : Whole(Field(8))); });
    prev_ = &line;
    return &line;
  }

  Control* MakeList() {
    // 1. The element for the list's kind.
    std::int16_t kind = kKindGrid;
    Control* control = nullptr;
    if (t_ == "ListBox") {
      control = &MB_PickListBox(d_, true, c_, fields_, first_, reg_, kind);
    } else if (t_ == "ComboBox") {
      control = &MB_PickComboBox(d_, true, c_, fields_, first_, reg_, kind);
    } else {
      control = &Allocate(kKindGrid);
    }
    // 2. Placed, with its font and focus.
    Place(*control, kind);
    Font(*control);
    Focus(*control);
    // 3. The rows, selection and Tag chunks.
    if (auto* grid = dynamic_cast<platform::FlexGrid*>(control)) {
      MB_SetupGrid(*grid, fields_, lists_, i_, buttons_);
    } else {
      MB_SetupListContent(*control, fields_, lists_, i_, buttons_);
    }
    return control;
  }

  Control* MakeButtons() {
    // 1. Field 1: the gap between the buttons.
    const float gap = static_cast<float>(TXT_Val(Field(1)));
    // 2. The captions measured in the group's font; every button as wide as the widest.
    MB_ApplySpecFont(d_.fSzCtl, fields_, base_);
    VbArray<std::string> list;
    float w0 = 0;
    MB_MeasureButtCaptions(d_.fSzCtl, spec_, Value(), false, list, w0);
    const std::int32_t m = Value().empty() ? 0 : list.UBound();
    const float bw = w0 + spec_.ExtraWidth;
    // 3. Centred, or at the left margin with field 8.
    float x0 = pos_.LeftMargin;
    if (!(f_ > 7 && IsTrueTxt(Field(8)) != kFalse)) {
      x0 = static_cast<float>(std::nearbyint(std::max(
          0.0f, ((pos_.AvailWidth - pos_.LeftMargin - 240) - static_cast<float>(m) * bw -
                 static_cast<float>(m - 1) * gap) / 2)));
    }
    // 4. One button for each caption, numbered after the buttons so far.
    Control* last = nullptr;
    for (std::int32_t k = 1; k <= m; ++k) {
      const std::int32_t b = ++spec_.ButtCount;
      Control* button = nullptr;
      bool picture = false;
      if (!Field(9).empty()) {
        const std::string p = PAFN_DataPath(Field(9), "", kFalse);
        std::string msg;
        if (PAFN_FileExists(p, kFalse, msg) != kFalse) {
          picture = true;
          auto& image = static_cast<platform::Image&>(Allocate(kKindImage));
          image.SetPicture(platform::LoadPicture(p));
          button = &image;
        }
      }
      if (!picture) {
        button = d_.fButton.Exists(b) ? &d_.fButton(b) : &d_.fButton.Load(b);
        if (reg_.IsDimensioned() && c_ <= reg_.UBound()) reg_(c_) = "12|" + std::to_string(b);
      }
      Place(*button, picture ? kKindImage : kKindButton);
      if (!picture) {
        Font(*button);
        Focus(*button);
      }
      if (Field(2).empty()) button->SetHeight(d_.fButton(0).Height());
      auto* command = dynamic_cast<platform::CommandButton*>(button);
      if (command != nullptr) command->SetCaption(list(k));
      button->SetWidth(bw);
      button->SetLeft(x0 + (bw + gap) * static_cast<float>(k - 1));
      if (b == spec_.CancelButt) {
        if (command == nullptr) runtime::Raise(kErrPictureButtonRole);
        command->SetCancel(true);
      }
      if (b == spec_.DfltButt) {
        if (command == nullptr) runtime::Raise(kErrPictureButtonRole);
        command->SetDefault(true);
      }
      IgnoreErrors([&] { button->SetToolTipText(f_ >= 10 ? Field(10) : std::string()); });
      last = button;
    }
    // 5. A group wider than the form widens it, or asks for a rebuild.
    if (last != nullptr && pos_.AvailWidth < max_width_ &&
        last->Left() + last->Width() + pos_.LeftMargin > d_.ScaleWidth()) {
      const float right = last->Left() + last->Width();
      const float border = pos_.AvailWidth - d_.ScaleWidth();
      if (right + pos_.LeftMargin + border < max_width_) {
        pos_.AvailWidth = right + pos_.LeftMargin;
        spec_.FixedWidth = pos_.AvailWidth;
        spec_.WidthLocked = true;
      } else {
        spec_.Rerun = true;
        spec_.FixedWidth = max_width_;
        spec_.WidthLocked = true;
      }
    }
    return last;
  }

  void Finish(Control& control) {
    // 5.1 Field 1: the width, scaled for a large font, within the line.
    if ((t_ == "TextBox" || t_ == "ComboBox" || t_ == "ListBox" || t_ == "Grid" || t_ == "Label") &&
        !Field(1).empty()) {
      float w = static_cast<float>(TXT_Val(Field(1)));
      const float size = control.GetFont().size;
      if (size / 8 > 1.9f) w = w * size / 8;
      IgnoreErrors([&] {
        control.SetWidth(std::max(0.0f, std::min(w, pos_.AvailWidth - pos_.LeftMargin - 240)));
      });
    }
    // 5.2 Beside the previous control when marked with "_".
    if (i_ > 1) {
      const MbRowRequest req{.metrics = {pos_.AvailWidth, pos_.LeftMargin, pos_.Gap},
                             .definition = defs_(i_),
                             .index = i_,
                             .CtlDefs = &defs_,
                             .CtlVals = &vals_,
                             .base = base_};
      MbRowResult row{.row_count = row_count_, .next_top = pos_.Y, .prev_rect = rect_, .share_width = column_width_};
      MB_RowLayout(d_, control, prev_, req, row);
      row_count_ = row.row_count;
      pos_.Y = row.next_top;
      rect_ = row.prev_rect;
      column_width_ = row.share_width;
    }
    // 5.3 The rectangle and the control the next entry sees.
    rect_ = CTL_Rect(control);
    prev_ = &control;
    // 5.4 The cursor below the control (a shape moved it already).
    if (t_ != "Shape") pos_.Y += control.Height();
  }

  Msgbxform& d_;
  const MBBaseFont& base_;
  MBLayoutPos& pos_;
  MBButtspec& spec_;
  float max_width_;
  MbFirstOfKind& first_;
  MbRegister& reg_;
  const VbArray<std::string>& captions_;
  VbArray<std::string>& defs_;
  VbArray<std::string>& vals_;
  ARR_Tbl& lists_;
  std::int32_t buttons_ = 0;
  std::int32_t i_ = 0, c_ = 0, f_ = 0;
  std::string t_;
  VbArray<std::string> fields_;
  CtlRect rect_;
  Control* prev_ = nullptr;
  std::int32_t row_count_ = 0;
  float column_width_ = 0;
};

}  // namespace

void MB_BuildCtls(Msgbxform& dialog, const MBBaseFont& base, MBLayoutPos& pos, MBButtspec& spec,
                  float max_form_width, MbFirstOfKind& first_of_kind, MbRegister& reg,
                  const VbArray<std::string>& dialog_captions, VbArray<std::string>& CtlDefs,
                  VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists, std::int32_t number_offset,
                  std::int32_t start_button_count) {
  // 1. The width available is the form's when not given.
  if (pos.AvailWidth == 0) pos.AvailWidth = dialog.Width();
  // 2. No buttons placed yet; the count starts where the caller says.
  spec.Placed = false;
  spec.ButtCount = start_button_count;
  // 3. Only a table with controls is built.
  if (CtlDefs.IsDimensioned() && CtlDefs.UBound() >= 1) {
    // 4. The register grows by one entry per control.
    const std::int32_t controls = CtlDefs.UBound();
    const std::int32_t u0 = reg.IsDimensioned() ? reg.UBound() : 0;
    if (!reg.IsDimensioned()) reg.ReDim(0, 0);
    reg.ReDimPreserve(u0 + controls);
    // 5. Each entry in turn.
    Builder builder(dialog, base, pos, spec, max_form_width, first_of_kind, reg, dialog_captions,
                    CtlDefs, CtlVals, CtlLists);
    for (std::int32_t i = 1; i <= controls; ++i) builder.Entry(i, number_offset + i - 1);
  }
  // 6. The measuring label back in the base font.
  MB_ApplySpecFont(dialog.fSzCtl, VbArray<std::string>(), base);
}

}  // namespace velto
