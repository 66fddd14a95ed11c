// The uninstall options: what Velto does when the uninstaller starts it with
// "/UNINST", before the program itself is removed.
//
// Contract:
// - First a running Velto (the window "Velto MainTmrFrm" of a program of the
//   program folder) is asked to quit with a close request, which makes it end
//   in order: its sets saved, its background programs asked to quit. Only a
//   Velto still there after UninstState::quit_wait_secs is ended.
// - The user chooses: keep both, delete the pages, delete the lists, or
//   both (lists first); Esc and the close box keep both. The maker's
//   uninstall page ([Main] "UninstallURL") is opened afterwards in every
//   case, with nothing filled into it.
// - Only files Velto made are deleted; files the user placed in those
//   folders stay, and symbolic links are neither followed nor removed:
//   * Pages: under the pages folder, Velto's bookkeeping files ("~!..."
//     names, "~.htm", downloads ending ".###") and every file inside a host
//     folder (a sub-folder of the pages folder named like a host: letters,
//     digits, "-", "_", "~" and ".", with a "." or starting with "~"). This
//     month's request folder is left to the lists.
//   * Lists: in this month's request folder, the request files (INI files
//     whose [Main] has "ReqSeqNo"), the saved page beside each (same name,
//     ".htm" or ".html"), the dated request page and Velto's bookkeeping
//     files; HoardSets.ini [Main] "SetsLdd" is emptied.
//   Emptied sub-folders are removed; the folders themselves stay.
// - A pages folder that is a drive root, the home folder or a folder holding
//   it, a system folder, the data folder or the program folder is refused:
//   nothing in it is deleted and the user is told why.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velto {

inline constexpr std::int32_t kUninstKeepBoth = 1;
inline constexpr std::int32_t kUninstDeletePages = 2;
inline constexpr std::int32_t kUninstDeleteLists = 3;
inline constexpr std::int32_t kUninstDeleteBoth = 4;

struct UninstState {
  // How long a running Velto has to end in order before it is ended.
  float quit_wait_secs = 60;
  // Removes the toolbar band's registration; unset: not available here.
  std::function<void()> remove_toolbar;
  // A tree removal left some of Velto's files behind.
  bool DeleteFailed = false;
  void reset() { *this = UninstState(); }
};
UninstState& UNINST_State();

// Asks every running Velto to quit in order; true when none is left.
bool UNINST_QuitRunningVelto();
// Why a folder must not have its files deleted; "" when it may.
std::string UNINST_FolderRefusal(const std::string& folder);
// Deletes Velto's pages, or its lists; false when the folder was refused.
bool UNINST_DeletePages();
bool UNINST_DeleteLists();
std::string UNINST_PageURL();
void START_UninstallDlg();

}  // namespace velto
