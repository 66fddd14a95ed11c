#include "dialogs/mb_fonts.h"

#include <algorithm>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_captions.h"
#include "dialogs/mb_instances.h"
#include "runtime/text.h"

namespace velto {

using platform::Control;

void MB_DlgLoad(Msgbxform& dialog, std::string& override_INOUT) {
  MB_ApplyIniFonts(dialog, override_INOUT);
  HOOK_MsgColours(&dialog);
}

void MB_ApplyIniFonts(Msgbxform& dialog, std::string& /*override: always empty*/) {
  // 1. The measuring label is marked as such.
  dialog.fSzCtl.SetTag("Occ0 used for sizing");
  const std::string section(kMbFontSection);
  auto key = [](const char* word) { return std::string(kMbFontKeyPrefix) + word; };
  auto missing = [](const std::string& v) { return v.rfind(INI_NotFound, 0) == 0; };
  // 2. Without a font name the dialog keeps its design fonts.
  const std::string name = INI_GetV(section, key("Fontname"), std::string(INI_HostFile), INI_MissingMode::kMarker);
  if (missing(name)) return;
  // 3. A missing size keeps each control's size; a missing style reads as off.
  const std::string size_text = INI_GetV(section, key("Size"), std::string(INI_HostFile), INI_MissingMode::kMarker);
  const std::string bold_text = INI_GetV(section, key("Bold"), std::string(INI_HostFile), INI_MissingMode::kMarker);
  const std::string italic_text = INI_GetV(section, key("Italic"), std::string(INI_HostFile), INI_MissingMode::kMarker);
  const bool has_size = !missing(size_text) && TXT_Val(size_text) > 0;
  const float size = static_cast<float>(TXT_Val(size_text));
  const bool bold = !missing(bold_text) && IsTrueTxt(bold_text) != kFalse;
  const bool italic = !missing(italic_text) && IsTrueTxt(italic_text) != kFalse;
  // 4. Every control but those marked "-FIXFONT-" takes the INI font; the form measures in it, bold.
  for (Control* c : dialog.Controls()) {
    if (!c->Has(platform::kCapFont)) continue;
    if (CHUNK_Get(5, c->Tag()).find("-FIXFONT-") != std::string::npos) continue;
    IgnoreErrors([&] { c->SetFontName(name); });
    if (has_size) IgnoreErrors([&] { c->SetFontSize(size); });
    IgnoreErrors([&] { c->SetFontBold(bold); });
    IgnoreErrors([&] { c->SetFontItalic(italic); });
  }
  // 5. Text measured on the form uses the dialog font in bold.
  IgnoreErrors([&] {
    platform::Font f = dialog.GetFont();
    f.name = dialog.fSzCtl.GetFont().name;
    f.size = dialog.fSzCtl.GetFont().size;
    f.bold = true;
    dialog.SetFont(f);
  });
}

void MB_ApplySpecFont(Control& control, const VbArray<std::string>& spec, const MBBaseFont& base) {
  // 1. The base font first.
  IgnoreErrors([&] { control.SetFontBold(base.FontBold); });
  IgnoreErrors([&] { control.SetFontName(base.FontName); });
  IgnoreErrors([&] { control.SetFontSize(base.FontSize); });
  IgnoreErrors([&] { control.SetFontItalic(base.FontItalic); });
  if (!control.Has(platform::kCapFont)) return;
  // 2. The definition's variation: bold, italic, name and size.
  const std::int32_t f = MB_FieldCount(spec);
  if (f >= 3 && IsTrueTxt(spec(3)) != kFalse) control.SetFontBold(true);
  if (f >= 4 && IsTrueTxt(spec(4)) != kFalse) control.SetFontItalic(true);
  if (f >= 6 && !spec(6).empty()) control.SetFontName(spec(6));
  if (f >= 5 && TXT_Val(spec(5)) > 0) control.SetFontSize(static_cast<float>(TXT_Val(spec(5))));
  // 3. A size counts relative to 8 points once the base is above 9.6.
  const float size = control.GetFont().size;
  if (size != base.FontSize && base.FontSize / 8 > 1.2f) control.SetFontSize(size * base.FontSize / 8);
}

void MB_FitToCaption(Msgbxform& dialog, Control& control, float extra, float margin) {
  // 1. The form measures in the control's font.
  IgnoreErrors([&] { dialog.SetFont(control.GetFont()); });
  // 2. The caption's lines.
  IgnoreErrors([&] {
    const std::string caption = runtime::VarCStr(control.GetProperty("Caption"));
    VbArray<std::string> lines;
    CHUNK_SplitX(caption, "\r", CHUNK_NoExclude, lines, 0, CHUNK_EscMark);
    // 3. The control as wide as its widest line needs, never narrower.
    for (std::int32_t i = lines.LBound(); i <= lines.UBound(); ++i) {
      const double w = extra + dialog.TextWidth(runtime::RTrim(lines(i))) + 2 * margin;
      control.SetWidth(std::max(control.Width(), static_cast<float>(w)));
    }
  });
}

void MB_RowLayout(Msgbxform& dialog, Control& control, Control* prev_control, const MbRowRequest& req,
                  MbRowResult& row) {
  const MbRowMetrics& metrics = req.metrics;
  const std::string& definition = req.definition;
  const VbArray<std::string>& CtlDefs = *req.CtlDefs;
  const VbArray<std::string>& CtlVals = *req.CtlVals;
  // 1. Where the control stood before.
  const float top_before = control.Top();
  auto last_label_rule = [&] {
    if (row.row_count == 2 && control.TypeName() == "Label") {
      control.SetWidth(std::max(0.0f, metrics.width - control.Left() - 240));
    }
  };
  auto adjust_next_top = [&] {
    row.next_top -= std::min(top_before - control.Top(), control.Height() + metrics.gap);
  };
  // 2. A control without the row mark starts no row.
  if (definition.empty() || definition.front() != '_') {
    row.row_count = 0;
    return;
  }
  // 3. A later member of a row already measured.
  if (row.row_count > 0) {
    --row.row_count;
    control.SetLeft(static_cast<float>(row.prev_rect.Right + 60));
    control.SetWidth(std::min(control.Width(), row.share_width));
    last_label_rule();
    control.SetTop(static_cast<float>(row.prev_rect.Top));
    adjust_next_top();
    return;
  }
  // 4. This entry starts a row with the previous one: measure the row.
  row.row_count = 0;
  dialog.fSzCtl.SetWidth(15);
  // The measuring label sizes itself to each new caption and font, so the
  // widest member is kept apart.
  float widest = 15;
  for (std::int32_t i = req.index - 1; i <= CtlDefs.UBound(); ++i) {
    if (i != req.index - 1 && (CtlDefs(i).empty() || CtlDefs(i).front() != '_')) break;
    ++row.row_count;
    VbArray<std::string> fields;
    MB_SplitCtlDef(CtlDefs(i), fields);
    MB_ApplySpecFont(dialog.fSzCtl, fields, req.base);
    const std::string value = CtlVals.IsDimensioned() && i <= CtlVals.UBound() ? CtlVals(i) : "";
    dialog.fSzCtl.SetCaption(MB_CtlCaptionText(fields, value));
    MB_FitToCaption(dialog, dialog.fSzCtl, 0, metrics.left_margin);
    widest = std::max(widest, dialog.fSzCtl.Width());
  }
  const std::int32_t n = std::max<std::int32_t>(1, row.row_count);
  dialog.fSzCtl.SetWidth(widest);
  row.row_width = static_cast<float>(n) * widest + static_cast<float>(n - 1) * 60;
  // 5. Each member gets an equal share of the line; the previous control is narrowed to it.
  IgnoreErrors([&] {
    row.share_width = std::max(0.0f, (metrics.width - metrics.left_margin - 240 -
                                        static_cast<float>(n - 1) * 60) / static_cast<float>(n));
    control.SetWidth(std::min(control.Width(), row.share_width));
    if (prev_control != nullptr) {
      const float old_height = prev_control->Height();
      prev_control->SetWidth(std::min(
          static_cast<float>(row.prev_rect.Right - row.prev_rect.Left), row.share_width));
      row.prev_rect = CTL_Rect(*prev_control);
      if (prev_control->Height() > old_height) row.next_top += prev_control->Height() - old_height;
    }
  });
  // 6. Right of the previous control, at its top.
  control.SetLeft(static_cast<float>(row.prev_rect.Right + 60));
  last_label_rule();
  control.SetTop(static_cast<float>(row.prev_rect.Top));
  adjust_next_top();
}

std::string MB_BreakRuns(const std::string& text_in) {
  // 2. A blank at the end ends the last run.
  std::string text = text_in + " ";
  // 3. Runs without a break longer than 90 characters get a blank every 90.
  std::size_t pos = 0;
  for (;;) {
    auto next_break = [&] {
      const std::size_t blank = text.find(' ', pos);
      const std::size_t line = text.find_first_of("\r\n", pos);
      return std::min(blank, line);
    };
    if (text.find(' ', pos) == std::string::npos) break;
    std::size_t brk = next_break();
    while (brk - pos >= kMbLongestRun) {
      text.insert(pos + kMbLongestRun, 1, ' ');
      pos += kMbLongestRun;
      brk = next_break();
    }
    pos = brk + 1;
    if (pos >= text.size()) break;
  }
  return text;
}

void MB_BreakLongRuns(Msgbxform& dialog, const std::string& text, float width) {
  // 1. The label wraps, at the given width.
  dialog.fMsg.SetWordWrap(true);
  dialog.fMsg.SetCaption("");
  dialog.fMsg.SetWidth(width);
  // 4. The broken text.
  dialog.fMsg.SetCaption(MB_BreakRuns(text));
}

}  // namespace velto
