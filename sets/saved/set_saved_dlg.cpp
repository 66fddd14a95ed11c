// The questions of Save Set and the save of a set's lists.
#include "sets/saved/set_saved_dlg.h"

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/core/llist.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/ui/doac.h"
#include "common/ui/mse.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "platform/controls/common_dialog.h"
#include "pages/sets_settings.h"
#include "sets/window/blockssetfrm.h"
#include "sets/saved/set_saved.h"
#include "sets/state/set_state.h"
#include "sets/window/set_status.h"
#include "sets/window/set_menu_handlers.h"
#include "runtime/text.h"

namespace velto {

namespace {

constexpr std::string_view kSaveHead = "Saving [selected] pages as a set.";
// The "&No" button of Save Set's replace question.
constexpr std::int32_t kSaveSetNo = 2;

// A hidden form that carries the file dialog.
class FileDlgHost : public platform::Form {
 public:
  FileDlgHost() : Form("SavedSetFileDlg") {}
  platform::CommonDialog& dlg = Add<platform::CommonDialog>("fCmDlg");
};

}  // namespace

std::string SET_ChooseSaveFolder() {
  const std::string main_ini = PAFN_State().gPAFN_MainIni;
  // The stored folder is shown as the Linux path it stands for.
  std::string text = PAFN_Shown(INI_GetV("Main", "LastSvDir", main_ini, INI_MissingMode::kEmpty));
  for (;;) {
    // 1.2 The question, with Browse.
    MbInputBoxX box;
    box.extra_buttons = "&Browse";
    const std::string answer = MB_InputBoxX("Folder [directory] to save all pages selected:", "", text, box);
    if (box.result == 1) {
      auto host = platform::NewForm<FileDlgHost>();
      std::string name = answer;
      FN_State().DLG_FlagsOverride = -1;  // no flags
      if (DLG_ChooseFile(name, host->dlg, "", 1) != kFalse && !name.empty()) text = PAFN_Shown(name);
      continue;
    }
    // 1.3 Cancel or an empty text: nothing is saved.
    if (answer.empty()) return {};
    // 1.4 A queued status-bar message of the scheduler goes.
    if (DoAcHost* main = SET_Hooks().MainTmrHost(); main != nullptr) {
      DOAC_Cancel(*main, std::to_string(kSetMtAcStatusText));
    }
    // 1.5 - 1.6 Kept as the next default in its drive form, then checked.
    std::string folder = PAFN_FromTyped(answer), msg;
    INI_PutV("Main", "LastSvDir", IniValue(folder), main_ini);
    if (SET_CheckSaveFolder(folder, msg)) return folder;
    if (!msg.empty()) {
      MB_Msg("Folder to save the set in: " + PAFN_Shown(folder) + gCRCR() + runtime::Trim(msg), "&OK", "", "");
    }
    text = answer;
  }
}

void SET_SaveAsSetDlg(const std::array<SaveListArg, 5>& lists, const L_ListS& link_list,
                      const L_ListS& link_src_list, bool write_set, const std::string& section,
                      std::string& saved_path_INOUT, const std::string& list_progress, bool replace) {
  ErrTrap t("SET_SaveAsSetDlg");
  t([&] {
    // 1. The folder: the replaced file's, else the user's.
    std::string folder;
    if (!saved_path_INOUT.empty()) {
      folder = FN_Dir(saved_path_INOUT, "\\") + "\\";
    } else {
      folder = SET_ChooseSaveFolder();
      if (folder.empty()) return;
    }
    // 2. The folder with all its levels.
    VbBool made = kFalse;
    FM_MakeDirs(folder, 0, made, -1);
    // 3. - 4. The lists, one after the other.
    SET_ShowStatusInfo(std::string(kSaveHead) + gCRCR() + gCRCR());
    SaveSourceTable table;
    for (std::size_t n = 0; n < lists.size(); ++n) {
      if (lists[n].list == nullptr || lists[n].filter.empty()) continue;
      const std::string progress = list_progress.empty() ? std::to_string(n + 1) + " of 5" : list_progress;
      SET_SaveListPages(lists[n].filter, *lists[n].list, folder, link_list, link_src_list, write_set, table,
                        progress, replace);
    }
    // 5. The request-file copies and the saved set file.
    if (write_set) {
      MSE_InfoMsg(std::string(kSaveHead) + gCRCR() + "Save set details.", kTrue);
      if (SET_WriteSavedSet(table, folder, section, saved_path_INOUT, replace)) {
        SET_AddRecentSavedSet(saved_path_INOUT);
      }
    }
  });
  // 6. The progress message goes once the set is saved.
  MSE_HideInfoMsg();
}

void fMnu_EA_Click(BlocksSetfrm& frm, std::int16_t) {
  // A set loaded from a saved set: replace that file, or write a new one.
  std::string path = frm.dFromPAFN_Set;
  bool replace = false;
  if (!path.empty()) {
    // Esc and the close box answer No (button 2): the set is saved anew.
    replace = MB_Msg("This set was loaded from saved set:" + gCR() + PAFN_Shown(path) + gCRCR() +
                         "Do you want to overwrite that set with new list of pages?" + gCRCR() +
                         "Press Yes to replace the saved set." + gCR() +
                         "Press No to create a new separate saved set.",
                     "&Yes|&No", MBO_Esc(kSaveSetNo), "") == 1;
    if (!replace) path.clear();
  }
  const std::array<SaveListArg, 5> lists{{{"*", frm.ColourList(kColBlue)},
                                          {"*", frm.ColourList(kColAmber)},
                                          {"*", frm.ColourList(kColGreen)},
                                          {"*", frm.ColourList(kColPurple)},
                                          {"*", frm.ColourList(kColRed)}}};
  SET_SaveAsSetDlg(lists, frm.SetLinkArr(), frm.SetLinkSrcArr(), true, frm.dSetSecName, path, "", replace);
  if (path.empty()) return;
  frm.dFromPAFN_Set = path;
  INI_PutV(frm.dSetSecName, "Pafn", IniValue(path), SET_SetsIni());
}

}  // namespace velto
