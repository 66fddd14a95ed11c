// The dialog option string (MBOptSpec): items ended by "|", each a number
// (message-box flags: icon and default button), a key, "key=value", or the
// braced "{key=chunk|chunk}" form. Items are read left to right in one pass;
// a later item overrides an earlier one of the same target, marker keys add
// their marker once per item. Keys are compared exactly (case and blanks
// count); unknown keys and empty items are skipped.
//
// Markers: "Any Key Hides", "KeyHides" (with its shift|key value) and
// "NoHide" go to fOptions_IN.Tag, "NoKeys" and "FndLastVal" (with its value)
// to dOptions, each as "|" and the key (and "|" and the value).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/mb_state.h"
#include "dialogs/msgbxform.h"

namespace velto {

// What the option string sets beyond MBButtspec and the form.
struct MbDialogOpts {
  bool icon_shown = false;
  bool no_show = false;
  bool top_left = false;
  float top = 0, left = 0;
  float fixed_height = 0;
  bool fixed_height_flag = false;
  float min_ht = 0;
  float default_min_width = 0;
  bool controls_under_msg = false;
  bool buttons_under_text = false;
  std::int32_t foc_but = 0;
  std::optional<std::int32_t> back_color, fore_color;
  std::string no_hide_text;
  bool no_hide_a = false, no_hide_b = false;
};

void MB_ParseOptions(Msgbxform& dialog, const std::string& options, MBButtspec& spec,
                     MbDialogOpts& opts);

}  // namespace velto
