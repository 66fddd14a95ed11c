#include "dialogs/mb_wrappers.h"

#include <cmath>

#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_state.h"
#include "dialogs/mbo.h"
#include "dialogs/xctl.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace velto {

using runtime::Variant;

namespace {

struct Table {
  VbArray<std::string> defs{0, 0};
  VbArray<std::string> vals{0, 0};
  ARR_Tbl lists{0, 0, 0, 0};
};

std::string StyleCaptions(const Variant& buttons) {
  if (!runtime::VarIsNumeric(buttons) || runtime::VarCStr(buttons).empty()) return runtime::VarCStr(buttons);
  switch (static_cast<std::int32_t>(runtime::VarCDbl(buttons))) {
    case 0: return "&OK";
    case 1: return "&OK|&Cancel";
    case 2: return "&Abort|&Retry|&Ignore";
    case 3: return "&Yes|&No|&Cancel";
    case 4: return "&Yes|&No";
    case 5: return "&Retry|&Cancel";
    default: return runtime::VarCStr(buttons);
  }
}

std::string Plain(std::string caption) {
  std::string out;
  for (char c : caption) {
    if (c != '&') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return runtime::Trim(out);
}

}  // namespace

bool MB_IsCancelCaption(const Variant& buttons, std::int32_t table_buttons, std::int32_t n) {
  if (n <= table_buttons) return false;
  VbArray<std::string> captions;
  CHUNK_Split(StyleCaptions(buttons), captions, 1, CHUNK_EscMark);
  const std::int32_t k = n - table_buttons;
  if (k < captions.LBound() || k > captions.UBound()) return false;
  return Plain(captions(k)) == "cancel";
}

void MB_MsgOK(const std::string& msg) {
  std::string details;
  VbBool no_keys = kFalse;
  MB_MsgOK(msg, details, no_keys);
}

void MB_MsgOK(const std::string& msg, std::string& details_INOUT, VbBool& no_keys_INOUT) {
  const std::string options = (no_keys_INOUT != kFalse ? MBO_NoKeys() : std::string()) + MBO_Esc(1);
  std::string s, k, f, vf, vs;
  MB_Msg(msg, Variant(std::int32_t{0}), Variant(options), "", s, k, f, details_INOUT, vf, vs);
}

void MB_Show(const std::string& msg, const Variant& buttons, const Variant& options, const std::string& title) {
  std::string s, k, f, d, vf, vs;
  MB_Msg(msg, buttons, options, title, s, k, f, d, vf, vs);
}

std::int32_t MB_Msg(const std::string& msg, const Variant& buttons, const Variant& options,
                    const std::string& title, std::string& def_section, std::string& def_key,
                    std::string& def_file, std::string& details, std::string& val_file,
                    std::string& val_section) {
  Table t;
  XctlBindList binds;
  // 1.-2. The options controls with their values.
  if (!def_section.empty()) {
    std::string list_section;
    bool no_inline = true;
    std::int32_t inline_count = 0;
    XCTL_BuildCtls(def_section, def_key, def_file, true, t.defs, t.vals, t.lists, binds, list_section,
                   true, 1, no_inline, inline_count);
    XCTL_LoadVals(def_section, def_file, t.defs, t.vals, t.lists, binds, val_file, val_section);
  }
  const Table shown = t;
  // 3. The dialog.
  std::shared_ptr<Msgbxform> dialog;
  const std::int32_t table_buttons = MB_CountTableButtons(t.defs, t.vals);
  const std::int32_t result = MB_Dialog(msg, buttons, options, title, t.defs, t.vals, t.lists, details, dialog);
  // 4. Every button saves but a Cancel (Esc and the close box give its number).
  if (!def_section.empty() && !MB_IsCancelCaption(buttons, table_buttons, result)) {
    XCTL_KeepMissing(def_section, def_file, t.defs, t.vals, t.lists, shown.vals, shown.lists, binds, val_file,
                     val_section);
    XCTL_SaveVals(def_section, def_file, t.defs, t.vals, t.lists, binds, val_file, val_section);
  }
  return result;
}

std::int16_t MB_MsgOneCtl(const std::string& msg, const Variant& buttons, const Variant& options,
                          const std::string& title, std::string& ctl_def, std::string& ctl_val) {
  Table t;
  t.defs.ReDim(0, 1);
  t.vals.ReDim(0, 1);
  t.defs(1) = ctl_def;
  t.vals(1) = ctl_val;
  std::string details;
  std::shared_ptr<Msgbxform> dialog;
  const std::int16_t r = MB_Dialog(msg, buttons, options, title, t.defs, t.vals, t.lists, details, dialog);
  ctl_val = t.vals(1);
  return r;
}

std::string MB_InputBox(const std::string& msg, const std::string& title, const std::string& dflt,
                        std::string& details_INOUT) {
  // 1. One text box taking the focus, holding the default.
  Table t;
  MB_AddCtl("TextBox", MB_CtlSpec("10000||||||True"), dflt, t.defs, t.vals, t.lists, true);
  // 2. OK and Cancel.
  std::shared_ptr<Msgbxform> dialog;
  const std::int16_t r =
      MB_Dialog(msg, Variant(std::int32_t{1}), Variant(std::string()), title, t.defs, t.vals, t.lists,
                details_INOUT, dialog);
  // 3. Cancel, Esc and the close box give empty text.
  if (r == MB_State().MB_InxCancel) return {};
  return r == 1 ? t.vals(1) : std::string();
}

std::string MB_InputBoxX(const std::string& msg, const std::string& title, const std::string& dflt,
                         MbInputBoxX& a) {
  // 1. Width and bold message options.
  std::string part_a;
  if (a.min_width_pct != -1) part_a += MBO_MinWidthPct(a.min_width_pct);
  if (a.text_bold) part_a += MBO_TextBold();
  // 2. The box's spec from the caller's sizes and flags.
  const std::string sep(kMbFieldSep);
  std::string spec = (a.box_width > 0 ? MBO_Number(a.box_width) : std::string("10000")) + sep +
                     (a.box_height != -1 ? MBO_Number(a.box_height) : std::string()) + sep +
                     (a.box_bold ? "True" : "") + sep + sep + sep + sep + "True" + sep + sep + sep +
                     (a.multi_line ? "True" : "") + sep + sep + sep + (a.enable_flag ? "True" : "");
  Table t;
  MB_AddCtl("TextBox", spec, dflt, t.defs, t.vals, t.lists, true);
  // 3. OK, Cancel and the extra buttons; without a Cancel caption Esc presses nothing.
  auto& st = MB_State();
  st.MB_InxCancel = -1;
  std::string list;
  VbBool reset = kTrue;
  std::int32_t n = 0;
  if (!a.ok_caption.empty()) {
    MB_AddButt(a.ok_caption, list, reset);
    ++n;
  }
  std::int32_t cancel = -1;
  if (!a.cancel_caption.empty()) {
    cancel = MB_AddButt(a.cancel_caption, list, reset);
    ++n;
  }
  if (!a.extra_buttons.empty()) list += "|" + a.extra_buttons;
  // 4. OK is the default, Cancel answers Esc.
  const std::string options = a.extra_options + part_a + MBO_DfltButton(1) + MBO_Esc(cancel);
  // 5. The dialog; the result counts the extra buttons from 1.
  std::string details;
  std::shared_ptr<Msgbxform> dialog;
  const std::int16_t r = MB_Dialog(msg, Variant(list), Variant(options), title, t.defs, t.vals, t.lists,
                                   details, dialog);
  a.last_data = t.vals(0);
  a.result = r - n;
  return r == st.MB_InxCancel ? std::string() : t.vals(1);
}

std::int32_t MB_MsgOnce(const std::string& msg, const Variant& buttons, const Variant& options,
                        const std::string& title, const std::string& section, const std::string& key,
                        const std::string& ini_file, std::string& suffix) {
  // 1. Already answered "not again": the message is not shown.
  VbBool not_again = ToVbBool(INI_IsOn(section, key, ini_file));
  // 2. The message with its check box.
  const std::int32_t r = MB_MsgNotAgain(msg, not_again, buttons, options, title, suffix);
  // 3. A ticked box is remembered.
  if (not_again != kFalse) INI_PutV(section, key, true, ini_file);
  return r;
}

std::int32_t MB_MsgNotAgain(const std::string& msg, VbBool& not_again, const Variant& buttons,
                            const Variant& options, const std::string& title, std::string& suffix) {
  // 1. Not again: no dialog, cancel number -4.
  if (not_again != kFalse) {
    MB_State().MB_InxCancel = -4;
    return -1;
  }
  // 2. An empty label and the check box.
  Table t;
  MB_AddCtl("Label", "", "", t.defs, t.vals, t.lists, true);
  MB_AddCtl("CheckBox", MB_CtlSpec("Do &not Show this Message again" + suffix + "||||||True"), "False",
            t.defs, t.vals, t.lists, false);
  // 3. The dialog; the box's value comes back.
  std::string details;
  std::shared_ptr<Msgbxform> dialog;
  const std::int16_t r = MB_Dialog(msg, buttons, options, title, t.defs, t.vals, t.lists, details, dialog);
  not_again = ToVbBool(TXT_Val(t.vals(2)) == 1);
  return r;
}

std::int32_t MB_MsgCount(double& count, const std::string& msg, const Variant& buttons,
                         const Variant& options, const std::string& title, MbMsgCountArgs& a) {
  // 1. The stored threshold; its sign says whether the message is still wanted.
  const double threshold = TXT_Val(INI_GetV(a.section, a.key, a.ini_file, INI_MissingMode::kCurrent));
  // 2. Below the threshold (above it in mode 1) nothing is shown.
  const bool shown = threshold >= 0 && (a.mode ? count <= threshold : count >= threshold);
  if (!shown) {
    MB_State().MB_InxCancel = -1;
    return -1;
  }
  // 3. The check box and the threshold box, as asked.
  Table t;
  MB_AddCtl("Label", "", "", t.defs, t.vals, t.lists, true);
  std::int32_t check = 0, box = 0;
  if (a.offer_not_again) {
    check = MB_AddCtl("CheckBox", MB_CtlSpec("Do &not Show this Message again||||||True"), "False", t.defs,
                      t.vals, t.lists, false);
  }
  if (a.offer_threshold) {
    MB_AddCtl("Label", "2000", "Number of " + a.things + " that will give this message [b]:", t.defs, t.vals,
              t.lists, false);
    box = MB_AddCtl("_TextBox", MB_CtlSpec("2000|||||||True"),
                    runtime::Format(Variant(std::fabs(threshold)), "0"), t.defs, t.vals, t.lists, false);
  }
  // 4. The options controls.
  XctlBindList binds;
  if (!a.def_section.empty()) {
    std::string list_section;
    bool no_inline = true;
    std::int32_t inline_count = 0;
    XCTL_BuildCtls(a.def_section, a.def_key, a.def_file, false, t.defs, t.vals, t.lists, binds, list_section,
                   true, 1, no_inline, inline_count);
    XCTL_LoadVals(a.def_section, a.def_file, t.defs, t.vals, t.lists, binds, a.val_file, a.val_section);
  }
  // 5. The dialog; the options controls are saved.
  std::string details;
  std::shared_ptr<Msgbxform> dialog;
  const std::int16_t r = MB_Dialog(msg, buttons, options, title, t.defs, t.vals, t.lists, details, dialog);
  if (!a.def_section.empty()) {
    XCTL_SaveVals(a.def_section, a.def_file, t.defs, t.vals, t.lists, binds, a.val_file, a.val_section);
  }
  // 6. Without the threshold box the stored threshold stays; without the
  // check box there is no sign to take.
  double updated = box > 0 ? std::fabs(TXT_Val(t.vals(box))) : std::fabs(threshold);
  if (check > 0 && TXT_Val(t.vals(check)) == 1) updated = -updated;
  INI_PutV(a.section, a.key, runtime::Format(Variant(updated), "0"), a.ini_file);
  return r;
}

std::int32_t MB_DialogValidated(const std::string& msg, const Variant& buttons, const Variant& options,
                                const std::string& title, const std::string& def_section,
                                const std::string& def_key, const std::string& def_file,
                                std::string& message, std::string& val_file, std::string& val_section,
                                std::int32_t& validate_button, std::string& details,
                                std::shared_ptr<Msgbxform>& dialog) {
  // 1. The options controls with their values.
  Table t;
  XctlBindList binds;
  std::string list_section;
  bool no_inline = true;
  std::int32_t inline_count = 0;
  XCTL_BuildCtls(def_section, def_key, def_file, true, t.defs, t.vals, t.lists, binds, list_section, true, 1,
                 no_inline, inline_count);
  XCTL_LoadVals(def_section, def_file, t.defs, t.vals, t.lists, binds, val_file, val_section);
  const Table shown = t;
  // 2. Without buttons, OK only.
  const Variant used_buttons = runtime::VarCStr(buttons).empty() ? Variant(std::int32_t{1}) : buttons;
  // 3. The first notice; no cancel number yet.
  std::string text = message;
  std::int32_t bad = -1;
  auto& st = MB_State();
  st.MB_InxCancel = -1;
  // 4. Until the values pass or the user cancels:
  std::int32_t r = 0;
  for (;;) {
    // a. the control that failed takes the focus;
    if (bad > 0) MB_SetFocusCtl(bad, t.defs);
    // b. the dialog with the notice;
    const std::string opts = runtime::VarCStr(options) + MBO_NoHide(text, 0, 0);
    r = MB_Dialog(msg, used_buttons, Variant(opts), title, t.defs, t.vals, t.lists, details, dialog);
    // c. its window goes;
    MB_UnloadDialogs("");
    dialog.reset();
    // d. Cancel ends without saving;
    if (r == st.MB_InxCancel) break;
    // e. the validating button checks the values;
    if (validate_button == -1 || validate_button == r) {
      XCTL_Validate(def_section, def_file, t.defs, t.vals, t.lists, binds, text, bad);
    }
    // f. passed: the values are saved.
    if (text.empty()) {
      XctlBindList to_save = binds;
      XCTL_KeepMissing(def_section, def_file, t.defs, t.vals, t.lists, shown.vals, shown.lists, to_save, val_file,
                       val_section);
      XCTL_SaveVals(def_section, def_file, t.defs, t.vals, t.lists, to_save, val_file, val_section);
      break;
    }
  }
  // 5. The last notice goes back to the caller.
  message = text;
  return r;
}

}  // namespace velto
