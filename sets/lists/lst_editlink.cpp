/*
 * Edits a link's text and comment through a round trip over an ini section. LST_EditLinks walks
 * the selection and calls LST_EditLinkDlg per position, which puts both values into [TempVals] of
 * the screens file, lets the dialog work on them there and reads them back after button 1. The
 * values must be written before the dialog opens, since the same two keys serve each item in turn.
 */
#include "sets/lists/lst_editlink.h"

#include <memory>

#include "common/core/llist.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "pages/lst_items.h"
#include "pages/lst_linkedit.h"
#include "pages/req_summary.h"
#include "pages/uau_extra.h"
#include "pages/uau_table.h"
#include "sets/lists/lst_itemsreqd.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr std::string_view kTempVals = "TempVals";

}  // namespace

// The ScreensIni hook wins when it is set and returns a path; an unset hook or an empty answer
// falls back to screens.ini in the param folder.
std::string LST_ScreensIni() {
  const std::string file = SET_Hooks().ScreensIni ? SET_Hooks().ScreensIni() : std::string();
  return file.empty() ? PAFN_DataPath("screens.ini", "param", kFalse) : file;
}

std::int16_t LST_EditLinkDlg(std::string& item, const L_ListS& link_arr, L_ListS& link_src_arr,
                             const std::string& counter, const std::string& extra_buttons) {
  // 1. The link, its notes and its comment.
  const std::int32_t link_index = LST_ItemIndex(CHUNK_Get(2, item));
  std::string link_text, link_url, req_file;
  LST_ItemLinkInfo(link_index, link_arr, link_src_arr, link_text, link_url, req_file);
  // Cleaned before the text is offered for editing, so OK saves it with entities decoded and tabs
  // removed.
  LST_CleanLinkTexts(link_text, link_url);
  const std::int32_t page = LST_ItemIndex(CHUNK_Get(1, item));
  const std::string err_text =
      UAU_GetFldNum(kUauFldExtraInfo, page) > 0 ? UAU_ErrText(LST_ItemIndex(UAU_GetFld(kUauFldExtraInfo, page))) : "";
  const std::string comment = LST_ItemComments(item);
  // 2. The values the dialog edits.
  const std::string screens = LST_ScreensIni();
  INI_PutV(std::string(kTempVals), "1", link_text, screens);
  INI_PutV(std::string(kTempVals), "2", comment, screens);
  // 3.-4. The message.
  const std::string status = err_text.empty() ? "" : gCR() + "Status: " + err_text;
  const std::string msg = "Link: " + counter + ". Edit values and press OK to Save." + gCRCR() + "URL Grabbed:   [ " +
                          URL_SiteName(link_url) + " ]" + gCR() + link_url + status + gCR();
  // 5. The validated options dialog.
  std::string notice, val_file = screens, val_section, details;
  std::int32_t validate = -1;
  std::shared_ptr<Msgbxform> dialog;
  const auto r = static_cast<std::int16_t>(MB_DialogValidated(
      msg, runtime::Variant("&OK|&Cancel" + extra_buttons),
      runtime::Variant(MBO_FixedWidth(9000) + MBO_DfltButton(1) + MBO_Esc(2)), "- [Edit Link]", "Options", "EditLink",
      screens, notice, val_file, val_section, validate, details, dialog));
  // 6. OK: the new text and the comment.
  if (r == 1) {
    std::string link_no;
    LST_ItemReqFile(item, link_no);
    const std::string new_text = INI_GetV(std::string(kTempVals), "1", screens, INI_MissingMode::kEmpty);
    // Uses the req_file found for the link above and the link_no just filled from the item, which
    // also names the section that takes Save_Comments.
    LST_SetLinkText(link_index, link_arr, link_src_arr, new_text, req_file, link_no);
    INI_PutV(link_no, "Save_Comments", INI_GetV(std::string(kTempVals), "2", screens, INI_MissingMode::kEmpty),
             req_file);
  }
  // 7. The button.
  return r;
}

void LST_EditLinks(const L_ListS& colour_list, const std::string& sel, const L_ListS& link_arr,
                   L_ListS& link_src_arr) {
  const std::int32_t n = sel.empty() ? 0 : CHUNK_Count(sel);
  for (std::int32_t c = 1; c <= n; ++c) {
    std::string item = colour_list(LST_ItemIndex(CHUNK_Get(c, sel)));
    const std::string counter = std::to_string(c) + "/" + std::to_string(n);
    // Button 3 is the Quit text appended after OK and Cancel. With sel "4|9|2" the counters run
    // 1/3, 2/3, 3/3, and Quit on the second leaves item 2 unopened.
    if (LST_EditLinkDlg(item, link_arr, link_src_arr, counter, std::string(kEditLinkQuit)) == 3) return;
  }
}

}  // namespace velto
