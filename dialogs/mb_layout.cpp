#include "dialogs/mb_layout.h"

#include <algorithm>
#include <cmath>

#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_captions.h"
#include "dialogs/mb_fonts.h"
#include "dialogs/mb_instances.h"
#include "platform/forms/screen.h"
#include "runtime/text.h"

namespace velto {

void MB_PlaceButtons(Msgbxform& dialog, MBLayoutPos& pos, MBButtspec& spec,
                     const VbArray<std::string>& captions, std::int32_t m) {
  // 1. Every button has the design button's size.
  const float w = dialog.fButton(0).Width();
  const float h = dialog.fButton(0).Height();
  // 2. Buttons per row: what fits, at most MaxBpl and the caption count.
  const auto per_row = static_cast<std::int64_t>(std::nearbyint(pos.AvailWidth - spec.Margin - spec.RowLeft + spec.ButtGap)) /
                       std::max<std::int64_t>(1, static_cast<std::int64_t>(std::nearbyint(w + spec.ButtGap)));
  const std::int32_t n = std::max<std::int32_t>(
      1, static_cast<std::int32_t>(std::min<std::int64_t>({per_row, m, spec.MaxBpl})));
  // 3. Rows start where a full row is centred.
  const float start = (pos.AvailWidth - (static_cast<float>(n) * w + static_cast<float>(n - 1) * spec.ButtGap)) / 2;
  spec.RowLeft = std::max(spec.RowLeft, start);
  float x = spec.RowLeft;
  // 4. With AtBottom the rows end at the form's inner bottom edge.
  if (spec.AtBottom) {
    const std::int32_t rows = (m - 1) / n + 1;
    pos.Y = std::max(pos.Y, dialog.ScaleHeight() - static_cast<float>(rows) * (h + spec.LineGap));
  }
  // 5. Each button in turn, row by row.
  for (std::int32_t k = 1; k <= m; ++k) {
    const std::int32_t b = spec.ButtCount + k;
    platform::CommandButton& button = dialog.fButton.Exists(b) ? dialog.fButton(b) : dialog.fButton.Load(b);
    button.SetHeight(h);
    button.SetVisible(true);
    button.SetCaption(captions(k));
    button.SetTop(pos.Y);
    button.SetLeft(x);
    button.SetWidth(w);
    if (b == spec.CancelButt) button.SetCancel(true);
    if (b == spec.DfltButt) button.SetDefault(true);
    const std::string mark = "|" + std::to_string(b) + "|";
    button.SetFontBold(spec.BoldList.find(mark) != std::string::npos);
    button.SetFontItalic(spec.ItiList.find(mark) != std::string::npos);
    button.SetFontUnderline(spec.UndrList.find(mark) != std::string::npos);
    if (k % n != 0) {
      x = button.Left() + w + spec.ButtGap;
    } else if (k != m) {
      pos.Y += h + spec.LineGap;
      x = spec.RowLeft;
    }
  }
  // 6. The count goes on; the cursor moves below the last row.
  spec.ButtCount += m;
  dialog.fButton(0).SetVisible(false);
  pos.Y += h + std::max(120.0f, spec.LineGap);
}

namespace {

// Twips added to a measured line, so rounding to whole pixels on a screen
// never wraps it.
constexpr float kPanelSlack = 45;

void Grow(Msgbxform& dialog, MBButtspec& spec, MBLayoutPos& pos, float need, float waw) {
  if (spec.FixedWidth == 0 && need > dialog.Width()) dialog.SetWidth(std::min(waw, need));
  pos.AvailWidth = dialog.Width();
}

// Measures a table control on the ruler of its kind, sized as the builder
// will size the control; nullptr for a kind the width step skips.
platform::Control* MeasureOnRuler(Msgbxform& dialog, const VbArray<std::string>& fields, const std::string& type,
                                  const std::string& value, const MBLayoutPos& pos, const MBBaseFont& base) {
  if (type == "TextBox" || type == "ListBox" || type == "ComboBox" || type == "Grid") {
    platform::ListBox& ruler = dialog.fListBox(0);
    ruler.SetWidth(0);
    ruler.SetLeft(pos.LeftMargin);
    if (!MB_Field(fields, 1).empty()) {
      float w = static_cast<float>(TXT_Val(MB_Field(fields, 1)));
      if (base.FontSize != ruler.GetFont().size && base.FontSize / 8 > 1.2f) w *= base.FontSize / 8;
      ruler.SetWidth(std::max(0.0f, w));
    }
    return &ruler;
  }
  if (type == "OptionButton" || type == "CheckBox") {
    platform::Control& ruler =
        type == "OptionButton" ? static_cast<platform::Control&>(dialog.fOption(0)) : dialog.fCheck(0);
    ruler.SetWidth(0);
    ruler.SetLeft(pos.LeftMargin);
    MB_ApplySpecFont(ruler, fields, base);
    ruler.SetProperty("Caption", runtime::RTrim(MB_CtlCaptionText(fields, value)));
    MB_FitToCaption(dialog, ruler, 300, 0);
    return &ruler;
  }
  return nullptr;
}

}  // namespace

void MB_WidthStep(Msgbxform& dialog, MBButtspec& spec, MBLayoutPos& pos, const MbDialogOpts& opts,
                  const MbWidthInputs& in) {
  const float waw = in.work_area_width;
  const float msg_left = dialog.fMsg.Left();
  if (opts.default_min_width != 0) {
    // 1. "Default and Min Width" is the starting width.
    dialog.SetWidth(opts.default_min_width);
  } else {
    // 2. Otherwise the message's longest line and the button row decide, two thirds of the screen at most.
    dialog.SetWidth(platform::Screen().Width() * 2 / 3);
    dialog.SetFont(dialog.fMsg.GetFont());
    float need_lines = 0;
    VbArray<std::string> lines;
    CHUNK_SplitX(in.label_text, "\r", CHUNK_NoExclude, lines, 0, CHUNK_EscMark);
    for (const std::string& line : lines.Items()) {
      need_lines = std::max(need_lines, 2 * msg_left + static_cast<float>(dialog.TextWidth(runtime::RTrim(line))) + 120);
    }
    if (opts.icon_shown) need_lines += in.icon_room;
    const std::int32_t n = std::min<std::int32_t>(spec.MaxBpl, in.caption_count);
    need_lines = std::max(need_lines, static_cast<float>(n) * (dialog.fButton(0).Width() + spec.ButtGap) +
                                          2 * spec.Margin + spec.RowLeft - spec.ButtGap);
    if (dialog.Width() > need_lines) dialog.SetWidth(need_lines);
  }
  // 3. No word of the message is broken.
  float need_words = 0;
  VbArray<std::string> words;
  CHUNK_SplitX(in.label_text, " ", CHUNK_NoExclude, words, 0, CHUNK_EscMark);
  for (const std::string& word : words.Items()) {
    need_words = std::max(need_words, 2 * msg_left + static_cast<float>(dialog.TextWidth(runtime::RTrim(word))) + 120);
  }
  if (opts.icon_shown) need_words += in.icon_room;
  Grow(dialog, spec, pos, need_words, waw);
  // 4. Controls, each measured on the ruler of its kind; from the second on
  // the ruler is also placed beside the previous one as the builder will
  // place the control, and the natural width of a row of "_" entries (its
  // widest caption for every member) may widen the form further.
  if (in.CtlDefs != nullptr && in.CtlDefs->IsDimensioned()) {
    const VbArray<std::string> no_values;
    const VbArray<std::string>& vals = in.CtlVals != nullptr ? *in.CtlVals : no_values;
    std::int32_t row_count = 0;
    float column_width = 0;
    float ruler_y = pos.Y;
    float row_width = 0;
    CtlRect prev_rect;
    platform::Control* prev_ruler = nullptr;
    for (std::int32_t i = 1; i <= in.CtlDefs->UBound(); ++i) {
      const std::string& definition = (*in.CtlDefs)(i);
      VbArray<std::string> fields;
      const std::string type = MB_SplitCtlDef(definition, fields);
      const std::string value = vals.IsDimensioned() && i <= vals.UBound() ? vals(i) : std::string();
      platform::Control* ruler = MeasureOnRuler(dialog, fields, type, value, pos, in.base);
      if (ruler == nullptr) {
        // A control without a ruler still ends a row for the counter, as
        // the builder's placement of it would.
        if (definition.empty() || definition.front() != '_') row_count = 0;
        continue;
      }
      const float need_ctl = 2 * ruler->Left() + ruler->Width();
      Grow(dialog, spec, pos, need_ctl, waw);
      if (i > 1) {
        // A ruler serving two controls in a row was measured afresh; its
        // earlier placement lives on in prev_rect only.
        platform::Control* prev = prev_ruler == ruler ? nullptr : prev_ruler;
        const MbRowRequest req{.metrics = {dialog.Width(), pos.LeftMargin, pos.Gap},
                               .definition = definition,
                               .index = i,
                               .CtlDefs = in.CtlDefs,
                               .CtlVals = &vals,
                               .base = in.base};
        MbRowResult row{.row_count = row_count,
                        .next_top = ruler_y,
                        .prev_rect = prev_rect,
                        .share_width = column_width,
                        .row_width = row_width};
        MB_RowLayout(dialog, *ruler, prev, req, row);
        row_count = row.row_count;
        ruler_y = row.next_top;
        prev_rect = row.prev_rect;
        column_width = row.share_width;
        row_width = row.row_width;
        Grow(dialog, spec, pos, std::max(need_ctl, row_width), waw);
      }
      prev_rect = CTL_Rect(*ruler);
      prev_ruler = ruler;
    }
  }
  pos.AvailWidth = dialog.Width();
  // 5. The rulers' captions are emptied.
  dialog.fOption(0).SetCaption("");
  dialog.fCheck(0).SetCaption("");
  dialog.fLabel(0).SetCaption("");
}

void MB_MessageLabelStep(Msgbxform& dialog, MBButtspec& spec, MBLayoutPos& pos,
                         const MbDialogOpts& opts, const std::string& label_text, float icon_room,
                         float design_height) {
  platform::Label& msg = dialog.fMsg;
  // 1. The label spans the form less its margins.
  msg.SetWidth(dialog.Width() - 2 * msg.Left());
  // 2. An icon moves the label right.
  if (opts.icon_shown) {
    msg.SetLeft(dialog.fIcon.Left() + icon_room);
    msg.SetWidth(msg.Width() - icon_room);
    if (opts.buttons_under_text) spec.RowLeft = msg.Left();
  }
  // 3. Word wrap only for a message longer than one line.
  msg.SetWordWrap(true);
  msg.SetCaption(label_text);
  if (msg.Height() <= design_height) msg.SetWordWrap(false);
  // 4. The buttons start below an icon taller than the message.
  if (opts.icon_shown && msg.Height() < dialog.fIcon.Height()) {
    spec.TextGap += dialog.fIcon.Height() - msg.Height();
  }
  // 5. Pending window events, so the label has its size.
  MSE_DoEvents();
  // 6. Runs too long for the form are broken.
  if (msg.Left() + msg.Width() > dialog.Width()) {
    MB_BreakLongRuns(dialog, label_text, dialog.Width() - 2 * msg.Left());
  }
  // 7. The cursor below the message; an empty message takes no room.
  if (msg.Caption().empty()) {
    msg.ZOrder(1);
    msg.SetVisible(false);
    pos.Y = msg.Top() - 60;
  } else {
    pos.Y = msg.Top() + msg.Height();
  }
}

void MB_HeightStep(Msgbxform& dialog, const MBLayoutPos& pos, const MbDialogOpts& opts) {
  if (opts.fixed_height_flag) {
    dialog.SetHeight(opts.fixed_height);
  } else {
    dialog.SetHeight(std::max(opts.fixed_height, pos.Y + dialog.Height() - dialog.ScaleHeight()));
  }
  if (opts.min_ht > 0) dialog.SetHeight(std::max(dialog.Height(), opts.min_ht));
}

void MB_ValidationPanelStep(Msgbxform& dialog, MBButtspec& spec, MBLayoutPos& pos,
                            const std::string& text) {
  platform::PictureBox& panel = dialog.fValiPic;
  platform::Label& label = dialog.fValiLabel(0);
  platform::CommandButton& ok = dialog.fValiButton;
  // 1. The panel: half the form, but as wide as its notice's longest line
  //    needs while the form has room, so a short notice is one line; centred.
  label.SetFontBold(true);
  float need = 0;
  VbArray<std::string> lines;
  CHUNK_SplitX(text, "\r", CHUNK_NoExclude, lines, 0, CHUNK_EscMark);
  for (const std::string& line : lines.Items()) {
    need = std::max(need, static_cast<float>(std::ceil(platform::TextWidthTwips(label.GetFont(), line))));
  }
  const float room = dialog.ScaleWidth() - 240;
  panel.SetHeight(dialog.Height() / 2);
  panel.SetWidth(std::max(dialog.Width() / 2, std::min(need + 240 + kPanelSlack, room)));
  panel.SetLeft((dialog.Width() - panel.Width()) / 2);
  panel.SetTop((dialog.Height() - panel.Height()) / 2);
  panel.SetVisible(true);
  panel.ZOrder(0);
  // 2. The notice in bold, the panel no higher than it needs but high
  //    enough for the notice above its OK. Word wrap goes on before
  //    auto-size, so the label keeps the panel's width and takes the height
  //    of its wrapped lines (auto-size alone would shrink it to its text,
  //    which is empty until the caption is set).
  label.SetWidth(panel.Width() - 240);
  label.SetWordWrap(true);
  label.SetCaption(text);
  label.SetAutoSize(true);
  label.SetVisible(true);
  label.ZOrder(0);
  const float least = label.Height() + ok.Height() + 360;
  // A form too low for a long notice grows to hold it.
  if (least > dialog.ScaleHeight() - 240) dialog.SetHeight(dialog.Height() + least - (dialog.ScaleHeight() - 240));
  panel.SetHeight(std::min(std::max(std::min(panel.Height(), 2 * label.Height() + 450), least), dialog.ScaleHeight()));
  panel.SetTop(std::min((dialog.Height() - panel.Height()) / 2, dialog.ScaleHeight() - panel.Height()));
  label.SetTop((panel.Height() - label.Height() - 120 - ok.Height()) / 2);
  label.SetLeft((panel.Width() - label.Width()) / 2);
  // 3. The panel's OK takes the Cancel and Default roles; its Tag keeps the old ones.
  ok.SetCaption("OK");
  ok.SetTop(panel.Height() - ok.Height() - 120);
  ok.SetLeft((panel.Width() - ok.Width()) / 2);
  ok.SetVisible(true);
  ok.ZOrder(0);
  ok.SetCancel(true);
  ok.SetDefault(true);
  ok.SetTag(std::to_string(spec.CancelButt) + "|" + std::to_string(spec.DfltButt) + "|" +
            (pos.FocusTaken ? "True" : "False"));
  // 4. The focus returns to the control that had it; no button is default.
  if (pos.FocusTaken) {
    MB_State().MB_PanelReturnCtl = MB_State().MB_FocusCtl;
    pos.FocusTaken = false;
  }
  spec.DfltButt = -1;
}

}  // namespace velto
