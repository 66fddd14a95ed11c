/*
 * Sorts the items of a dialog's option string into the places later steps read: MBButtspec for the
 * buttons, MbDialogOpts for layout and display, and the form itself for fonts, icon and picture.
 * MB_ParseOptions tests each item for a number first and only then for a key, so icon and
 * default-button flags go through NumericItem. Markers gather in a local tag that is stored after
 * the loop, while those for dOptions are appended at once.
 */
#include "dialogs/mb_options.h"

#include "common/core/err.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/mb_instances.h"
#include "runtime/convert.h"

namespace velto {

namespace {

// Setting icon_shown makes the layout steps reserve room for the icon; a later icon item only
// swaps the picture.
void ShowIcon(Msgbxform& dialog, MbDialogOpts& opts, MbIcon kind) {
  dialog.fIcon.SetPicture(dialog.IconPicture(kind));
  dialog.fIcon.SetVisible(true);
  opts.icon_shown = true;
}

// The flags are bits, so 292 (256 + 32 + 4) shows the question icon and makes button 2 the
// default, the 4 being ignored. 48 contains both 32 and 16 and must be tested before either.
// Without 256 or 512 the default button stays as it was.
void NumericItem(Msgbxform& dialog, double value, MBButtspec& spec, MbDialogOpts& opts) {
  const auto flags = static_cast<std::int64_t>(value);
  if (flags & 64) {
    ShowIcon(dialog, opts, MbIcon::kInformation);
  } else if ((flags & 48) == 48) {
    ShowIcon(dialog, opts, MbIcon::kExclamation);
  } else if (flags & 32) {
    ShowIcon(dialog, opts, MbIcon::kQuestion);
  } else if (flags & 16) {
    ShowIcon(dialog, opts, MbIcon::kStop);
  }
  if (flags & 256) {
    spec.DfltButt = 2;
  } else if (flags & 512) {
    spec.DfltButt = 3;
  }
}

// A colour: a whole number, decimal or "&H" hexadecimal; other text fails.
std::int32_t Colour(const std::string& value) { return runtime::CLng(std::string_view(value)); }

float Num(const std::string& value) { return static_cast<float>(TXT_Val(value)); }

// The form's font changes along with the label's because MB_WidthStep measures message words with
// the form's TextWidth.
void TextFont(Msgbxform& dialog, const std::function<void(platform::Font&)>& change) {
  platform::Font f = dialog.fMsg.GetFont();
  change(f);
  dialog.fMsg.SetFont(f);
  platform::Font g = dialog.GetFont();
  change(g);
  dialog.SetFont(g);
}

}  // namespace

void MB_ParseOptions(Msgbxform& dialog, const std::string& options, MBButtspec& spec,
                     MbDialogOpts& opts) {
  if (options.empty()) return;
  VbArray<std::string> items;
  // Braces keep a value's own bars together: "{Top, left of form=100|200}" is one item, whose
  // chunks 1 and 2 are read below.
  CHUNK_SplitX(options, "|", "{}", items, 1, CHUNK_EscMark);
  std::string tag = dialog.fOptions_IN.Tag();
  for (const std::string& item : items.Items()) {
    if (item.empty()) continue;
    // 1. A number is a numeric option (icons, default button).
    if (runtime::IsNumeric(item)) {
      NumericItem(dialog, runtime::Val(item), spec, opts);
      continue;
    }
    // 2. Key and value.
    const std::size_t eq = item.find('=');
    // Only the first "=" splits, so a value may contain more of them.
    const std::string key = eq == std::string::npos ? item : item.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    // 3. Each key in the order the parser tests them.
    if (key == "IconFromForm") {
      // No host form is kept for this: the information icon stands in.
      ShowIcon(dialog, opts, MbIcon::kInformation);
    } else if (key == "SetPic") {
      dialog.dPicture = MB_TakePicture(static_cast<std::int32_t>(TXT_Val(value)));
      // A failure to set this property must not end the parse.
      IgnoreErrors([&] { dialog.fMsg.SetProperty("BackStyle", 0); });
    } else if (key == "No show") {
      opts.no_show = true;
    } else if (key == "Top, left of form") {
      opts.top_left = true;
      opts.top = Num(CHUNK_Get(1, value));
      opts.left = Num(CHUNK_Get(2, value));
    } else if (key == "MBButtspec.MaxBpl") {
      spec.MaxBpl = static_cast<std::int16_t>(TXT_Val(value));
    } else if (key == "DfltButton") {
      spec.DfltButt = static_cast<std::int32_t>(TXT_Val(value));
    } else if (key == "Esc") {
      // The cancel number is kept twice, in the spec for MB_PlaceButtons and in the shared state;
      // change both together.
      spec.CancelButt = static_cast<std::int32_t>(TXT_Val(value));
      MB_State().MB_InxCancel = static_cast<std::int16_t>(spec.CancelButt);
    } else if (key == "FocBut") {
      opts.foc_but = static_cast<std::int32_t>(TXT_Val(value));
    } else if (key == "BoldButts") {
      // The outer bars let MB_PlaceButtons look for "|2|": "1|12" becomes "|1|12|", where button 2
      // is not found inside 12.
      spec.BoldList = "|" + value + "|";
    } else if (key == "ItiButts") {
      spec.ItiList = "|" + value + "|";
    } else if (key == "UndrButts") {
      spec.UndrList = "|" + value + "|";
    } else if (key == "TextBold") {
      TextFont(dialog, [](platform::Font& f) { f.bold = true; });
    } else if (key == "TextSize") {
      const float size = Num(value);
      TextFont(dialog, [size](platform::Font& f) { f.size = size; });
    } else if (key == "TextFont") {
      TextFont(dialog, [&value](platform::Font& f) { f.name = value; });
    } else if (key == "Buttons gap/gap betw lines") {
      spec.ButtGap = Num(CHUNK_Get(1, value));
      spec.LineGap = Num(CHUNK_Get(2, value));
      spec.TextGap = Num(CHUNK_Get(3, value));
    } else if (key == "BNextToIcon" || key == "BUnderTextOnly") {
      // This takes effect only with an icon, when MB_MessageLabelStep moves RowLeft to the label's
      // left edge.
      opts.buttons_under_text = true;
    } else if (key == "Controls under msg") {
      opts.controls_under_msg = true;
    } else if (key == "NoKeys") {
      dialog.dOptions += "|NoKeys";
    } else if (key == "FndLastVal") {
      dialog.dOptions += "|FndLastVal|" + value;
    } else if (key == "NoHide") {
      tag += "|NoHide";
      // Unlike the flags, the text comes from the last NoHide item.
      opts.no_hide_text = CHUNK_Get(1, value);
      // A flag once set by any NoHide item stays set.
      opts.no_hide_a = opts.no_hide_a || IsTrueTxt(CHUNK_Get(2, value)) != kFalse;
      opts.no_hide_b = opts.no_hide_b || IsTrueTxt(CHUNK_Get(3, value)) != kFalse;
    } else if (key == "Fixed Width") {
      // A non-zero width stops the width step from widening the form to fit its content.
      if (!spec.WidthLocked) spec.FixedWidth = Num(value);
    } else if (key == "Fixed Height") {
      // With the flag the height is exact, otherwise a minimum; MinHt can still raise either.
      opts.fixed_height = Num(CHUNK_Get(1, value));
      opts.fixed_height_flag = IsTrueTxt(CHUNK_Get(2, value)) != kFalse;
    } else if (key == "MinHt") {
      opts.min_ht = Num(value);
    } else if (key == "Default and Min Width") {
      opts.default_min_width = Num(value);
    } else if (key == "BackColor") {
      opts.back_color = Colour(value);
    } else if (key == "ForeColor") {
      opts.fore_color = Colour(value);
    } else if (key == "Any Key Hides") {
      tag += "|Any Key Hides";
    } else if (key == "KeyHides") {
      tag += "|KeyHides|" + value;
    } else if (key == "Buttons At Bottom") {
      spec.AtBottom = true;
    }
  }
  dialog.fOptions_IN.SetTag(tag);
}

}  // namespace velto
