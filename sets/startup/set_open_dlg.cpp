// The questions of Open Saved Set and of sets from another installation.
#include "sets/startup/set_open_dlg.h"

#include <memory>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_select.h"
#include "dialogs/mb_wrappers.h"
#include "platform/controls/common_dialog.h"
#include "sets/saved/set_otherdrive.h"
#include "sets/saved/set_saved.h"
#include "sets/startup/set_startup.h"
#include "sets/state/set_state.h"
#include "runtime/text.h"

namespace velto {

namespace {

constexpr std::string_view kSaveSet = "SaveSet";
constexpr std::int16_t kSelCancel = 1;
constexpr std::int16_t kSelOK = 2;
constexpr std::int16_t kSelOther = 7;
constexpr std::int32_t kFileMustExist = 0x1000;

// A hidden form that carries the file dialog.
class FileDlgHost : public platform::Form {
 public:
  FileDlgHost() : Form("OpenSetFileDlg") {}
  platform::CommonDialog& dlg = Add<platform::CommonDialog>("fCmDlg");
};

// The file dialog at `name`; true with the chosen name.
bool ChooseFile(std::string& name_INOUT, const std::string& filter, std::int32_t flags) {
  auto host = platform::NewForm<FileDlgHost>();
  FN_State().DLG_FlagsOverride = flags == 0 ? -1 : flags;
  std::string name = name_INOUT;
  if (DLG_ChooseFile(name, host->dlg, filter, 1) == kFalse || name.empty()) return false;
  name_INOUT = name;
  return true;
}

std::string Screens() { return SET_Hooks().ScreensIni ? SET_Hooks().ScreensIni() : std::string(); }

std::string MainIni() { return PAFN_State().gPAFN_MainIni; }

// A list the selection dialog keeps in an entry starts empty: the dialog
// reads it in the layer's current missing-entry mode.
void EnsureListEntry(const std::string& key, const std::string& file) {
  if (INI_GetV("Main", key, file, INI_MissingMode::kMarker) == INI_NotFound) INI_PutV("Main", key, "", file);
}

std::string SaveSetValue(const std::string& key) {
  return INI_GetV(std::string(kSaveSet), key, MainIni(), INI_MissingMode::kEmpty);
}

// Why `path` (drive form) cannot be opened as a saved set, "" when it can:
// the message names the field and the file as the user sees it.
std::string SavedSetProblem(const std::string& path) {
  std::string reason;
  if (PAFN_FileExists(path, kFalse, reason) != kFalse) return {};
  return "Saved set file: " + PAFN_Shown(path) + gCRCR() + runtime::Trim(reason);
}

// Step 5 of the open dialog: the file name, typed (a Linux path is taken in
// its drive form) or browsed; a file that is not there is refused with its
// reason and asked for again.
bool AskFileName(std::string& path_INOUT) {
  std::string shown = PAFN_Shown(path_INOUT);
  for (;;) {
    MbInputBoxX box;
    box.extra_buttons = "&Browse";
    const std::string text = MB_InputBoxX("Enter Full File Name of Saved Set to be loaded", "", shown, box);
    if (box.result == 1) {
      std::string name = text;
      if (ChooseFile(name, "Saved Sets (*.velts)|*.velts|All files (*)|*", kFileMustExist)) {
        path_INOUT = name;
        return true;
      }
      continue;
    }
    if (text.empty()) return false;
    const std::string path = PAFN_FromTyped(text);
    if (const std::string problem = SavedSetProblem(path); !problem.empty()) {
      MB_Msg(problem, "&OK", "", "");
      shown = text;
      continue;
    }
    path_INOUT = path;
    return true;
  }
}

}  // namespace

bool SET_OpenSavedSetDlg(std::string& path_INOUT) {
  bool chosen = false;
  ErrTrap t("SET_OpenSavedSetDlg");
  t([&] {
    for (;;) {
      // 1. The recent list with its editing buttons and the extra buttons.
      EnsureListEntry("LastSvDir", SET_SvdSetsIni());
      MbSelectArgs a;
      a.ini_file = SET_SvdSetsIni();
      a.section = "Main";
      a.key = "LastSvDir";
      a.item_word = "saved set";
      a.message = std::string(kOpenSavedSetHint) + "\r";
      MB_ItemButtons(a);
      MB_ListButtons(a);
      a.add = true;
      a.add_first = true;
      a.ok = true;
      // The entries are stored in drive form and shown as Linux paths; one
      // added by typing is stored in drive form.
      a.shown_as = PAFN_Shown;
      a.stored_as = PAFN_FromTyped;
      a.opt_section = std::string(kSaveSet);
      a.opt_key = "XButtOpen";
      a.opt_file = Screens();
      a.values_file = MainIni();
      if (a.opt_file.empty()) a.opt_section.clear();
      const std::int16_t r = MB_SelectFromList(a);
      MB_UnloadDialogs("");
      // 2. - 4.
      if (r == kSelCancel) return;
      bool ask = false;
      if (r == kSelOK) {
        if (a.selected.empty()) return;
        if (a.selected == kOpenSavedSetHint) {
          ask = true;
        } else {
          // The stored entry of the row picked (an entry kept as typed by an
          // older version is taken in its drive form); one whose file is
          // gone is refused with its reason.
          const std::string path = PAFN_FromTyped(a.selected);
          if (const std::string problem = SavedSetProblem(path); !problem.empty()) {
            MB_Msg(problem, "&OK", "", "");
            continue;
          }
          path_INOUT = path;
        }
      } else if (r == kSelOther && a.other_button == 1) {
        ask = true;
      } else if (r == kSelOther && a.other_button == 2) {
        if (SET_LoadFromOtherDrive()) return;
        continue;
      } else {
        continue;
      }
      // 5. The file name.
      if (ask && !AskFileName(path_INOUT)) return;
      // 6. The file heads the recent saved sets.
      SET_AddRecentSavedSet(path_INOUT);
      chosen = true;
      return;
    }
  });
  return chosen;
}

bool SET_PickOtherInstall(std::string& folder_INOUT, std::string& pages_folder_OUT, std::string& sets_ini_OUT,
                          std::string& mapping_OUT) {
  bool picked = false;
  ErrTrap t("SET_PickOtherInstall");
  t([&] {
    const std::string main_ini = MainIni();
    // 1. No folder taken yet.
    INI_PutV(std::string(kSaveSet), "Parm", "", main_ini);
    bool advanced_opened = false, parm2_set = false, use_parm2 = false;
    for (;;) {
      // 2. The folders chosen before, with the extra buttons.
      EnsureListEntry("SetCpyFromDongle_LastVals", main_ini);
      MbSelectArgs a;
      a.ini_file = main_ini;
      a.section = "Main";
      a.key = "SetCpyFromDongle_LastVals";
      a.item_word = "folder";
      a.message = "Select or enter Folder [directory] for " + std::string(kProductName) + " on removable drive.\r";
      MB_ListButtons(a);
      a.ok = true;
      // The folders are stored in drive form and shown as Linux paths.
      a.shown_as = PAFN_Shown;
      a.selected = folder_INOUT;
      a.opt_section = std::string(kSaveSet);
      a.opt_key = "OpenDongle";
      a.opt_file = Screens();
      a.values_file = main_ini;
      if (a.opt_file.empty()) a.opt_section.clear();
      const std::int16_t r = MB_SelectFromList(a);
      MB_UnloadDialogs("");
      // 3. Cancel.
      if (r == kSelCancel) return;
      if (r == kSelOther) {
        if (a.other_button == 1) {
          // 4. A folder picked becomes the folder and Parm.
          std::string name = SaveSetValue("Parm");
          if (name.empty()) name = folder_INOUT;
          if (ChooseFile(name, "", 0)) {
            std::string unused;
            folder_INOUT = PAFN_DirExists(name, kFalse, unused) != kFalse ? name : FN_Dir(name, "\\");
            INI_PutV(std::string(kSaveSet), "Parm", IniValue(folder_INOUT), main_ini);
          }
        } else if (a.other_button == 3) {
          // 6. The advanced options.
          const std::string folder = SaveSetValue("Parm").empty() ? a.selected : SaveSetValue("Parm");
          if (!advanced_opened) INI_PutV(std::string(kSaveSet), "Parm1", false, main_ini);
          if (!advanced_opened && !folder.empty() && !parm2_set) {
            INI_PutV(std::string(kSaveSet), "Parm2", IniValue(SET_OtherDriveVcache(folder)), main_ini);
            parm2_set = true;
          }
          advanced_opened = true;
          std::string message, val_file = main_ini, val_section = std::string(kSaveSet), details;
          std::int32_t validate = -1;
          std::shared_ptr<Msgbxform> dialog;
          MB_DialogValidated("Advanced options", runtime::Variant(std::string("&OK|&Cancel")), runtime::Variant(""),
                             "", std::string(kSaveSet), "OpenDongleAd", Screens(), message, val_file, val_section,
                             validate, details, dialog);
          MB_UnloadDialogs("");
          use_parm2 = IsTrueTxt(SaveSetValue("Parm1")) != kFalse;
          std::string parm2 = SaveSetValue("Parm2");
          if (!parm2.empty() && parm2.back() != '\\') {
            parm2 += '\\';
            INI_PutV(std::string(kSaveSet), "Parm2", IniValue(parm2), main_ini);
          }
        }
        // 5. "Use folder entered": the box's text is in Parm already.
        continue;
      }
      if (r != kSelOK) continue;
      // 7. Parm overrides the chosen entry; the folder must hold another
      // installation's data.
      const std::string parm = SaveSetValue("Parm");
      std::string folder = parm.empty() ? a.selected : parm;
      if (folder.empty()) continue;
      std::string msg;
      const std::string override_pages = use_parm2 ? SaveSetValue("Parm2") : std::string();
      if (!SET_OtherInstallPaths(folder, override_pages, sets_ini_OUT, pages_folder_OUT, mapping_OUT, msg)) {
        if (!msg.empty()) MB_Msg(msg, "&OK", "", "");
        folder_INOUT = folder;
        continue;
      }
      // 8. The folder leads the list.
      if (folder.back() != '\\') folder += '\\';
      folder_INOUT = folder;
      VbBool added = kFalse;
      std::string positions;
      CHUNK_IniRemoveItem("Main", "SetCpyFromDongle_LastVals", main_ini, folder, "|", CHUNK_NoExclude, kFalse,
                          positions, INI_MissingMode::kEmpty);
      CHUNK_IniAddItem("Main", "SetCpyFromDongle_LastVals", main_ini, folder, "|", CHUNK_NoExclude, kUqIgnoreCase,
                       kTrue, kTrue, added, INI_MissingMode::kEmpty);
      picked = true;
      return;
    }
  });
  return picked;
}

bool SET_LoadFromOtherDrive() {
  bool loaded = false;
  ErrTrap t("SET_LoadFromOtherDrive");
  t([&] {
    // 1. The folder.
    std::string folder, pages, sets_ini, mapping;
    if (!SET_PickOtherInstall(folder, pages, sets_ini, mapping)) return;
    // 2. Its loaded sets.
    std::vector<std::string> sets =
        CHUNK_NonEmpty(INI_GetV("Main", "SetsLdd", sets_ini, INI_MissingMode::kEmpty));
    // 3. The user keeps the sets wanted.
    if (!SET_StartupSelDlg(sets, ".", "Options", "Startup", Screens(), sets_ini, mapping, "&Cancel")) return;
    // 4. The copies.
    loaded = SET_CopyOtherSets(pages, sets_ini, mapping, sets);
  });
  return loaded;
}

}  // namespace velto
