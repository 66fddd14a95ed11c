/*
 * Turns a double click on a list, combo box or grid into one action. Sorting gets the first chance
 * and ends the handling when it succeeds; after that the control's Tag picks the action, with Ctrl
 * able to override it. The text actions may append the close-at-release marker to the calling
 * dialog's option Tag.
 */
#include "dialogs/mb_dblclick.h"

#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/grid.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_keys.h"
#include "dialogs/mb_select.h"
#include "dialogs/mb_wrappers.h"
#include "platform/forms/input_codes.h"

namespace velto {

void NOHEX_ViewText(const std::string& /*a*/, std::string& /*text*/, const std::string& /*b*/,
                    const std::string& /*c*/, std::string& /*result*/) {}

namespace {

std::string ItemText(platform::Control& control) {
  return runtime::VarCStr(control.GetProperty("Text"));
}

void ShowWholeText(Msgbxform& dialog, platform::Control& control) {
  std::string text = ItemText(control);
  // The limit itself still counts as short: 45 CRs go to the OK message, 46 to the selection list.
  if (TXT_CountOf(text, "\r", kTrue) > kMbMaxMessageLines) {
    MbSelectArgs args;
    args.item_word = "Line";
    args.list_text = text;
    args.separator = "\r";
    args.exclude = std::string(CHUNK_NoExclude);
    args.message = "Select item and press Ctrl+Z to view the whole message.";
    args.plain = true;
    MB_ListButtons(args);
    MB_ItemButtons(args);
    MB_SelectFromList(args);
    return;
  }
  std::string details;
  VbBool no_keys = kFalse;
  MB_MsgOK(text, details, no_keys);
  // The message ran in between, so the dialog is touched only if it is still loaded.
  if (IsTrueTxt(CHUNK_Get(1, details)) != kFalse && dialog.IsLoaded()) {
    dialog.fOptions_IN.SetTag(dialog.fOptions_IN.Tag() + std::string(kMbCloseAtRelease));
  }
}

}  // namespace

void MB_ListDblClick(Msgbxform& dialog, platform::Control& control, std::int16_t shift,
                     bool header_click) {
  // 1. A double click on a grid's header rows sorts it, when the grid allows.
  if (GRID_SortBySel(&dialog, control,
                     header_click && IsTrueTxt(CHUNK_Get(7, control.Tag())) != kFalse)) {
    return;
  }
  // 2. A list without an action code does nothing.
  const std::string chunk6 = CHUNK_Get(6, control.Tag());
  // An empty chunk is caught before the conversion, so it cannot reach the default branch as a
  // button number.
  std::int32_t code = chunk6.empty() ? -1 : static_cast<std::int32_t>(TXT_Val(chunk6));
  // Set after the Tag is read, so Ctrl overrides even -1; Ctrl together with Shift does not match.
  if (shift == platform::vbCtrlMask) code = -2;
  // 3. The action: nothing, the whole text, the text-view hook, or a button.
  switch (code) {
    case -1:
      return;
    case -2:
      ShowWholeText(dialog, control);
      return;
    case -3: {
      std::string text = ItemText(control);
      std::string result;
      NOHEX_ViewText("", text, "", "", result);
      if (IsTrueTxt(CHUNK_Get(1, result)) != kFalse) {
        dialog.fOptions_IN.SetTag(dialog.fOptions_IN.Tag() + std::string(kMbCloseAtRelease));
      }
      return;
    }
    default:
      MB_ButtonPressed(dialog, static_cast<std::int16_t>(code));
  }
}

}  // namespace velto
