// The Save Page Options dialog: folder, file name, format and comment of a
// page, image or link about to be saved, and the set that receives it; and
// the folder picker the save functions share.
//
// Contract:
// - SAV_OptionsDlg edits the working copy of the save options in
//   HoardSets.ini [Main] (keys DirNm, FileNm, Ohtml, Otxt, Ocompl, Comment,
//   SvDflt) through the options definition [Options] dlg_id "Ctls" of
//   screens.ini ("SvPg" for pages, "SvFile" for images and links). Before it
//   is shown, the save set's own values are copied into [Main] and FileNm
//   becomes the proposed name (name_INOUT).
// - Buttons: 1 the folder picker, 2 "&OK", 3 "&Cancel" (and Esc), 4 "Select
//   &Set for saved pages", 5 "Paste Set Defau&lts", and, when more than one
//   set is loaded, one button per loaded set ("<n>. Save/Add To: <name>", cut
//   at 36 characters). The picker, the set choice and the paste show the
//   dialog again; OK and a set button end it.
// - Every path that ends the dialog with a save (OK or a set button) passes
//   the same check: the folder is not empty, folder + name + ".htm" is a
//   valid file path, and folder + name is at most 180 characters. A failing
//   check shows the dialog again with the reason; a set button's stored
//   folder and name are put into [Main] first, so the user sees what failed.
// - The folder that comes back always ends with "\" (one is added to a typed
//   folder without it); %xx escapes are decoded and characters not allowed
//   in a file name are removed from the name and each folder part; trailing
//   dots go.
// - set_sec_OUT and set_win_INOUT name the set chosen for this save (the
//   save set, or the set of the pressed set button): the caller records the
//   request and adds the items there. With SvDflt on, the [Main] values
//   become that set's defaults and the set becomes the save set.
// - Cancel or Esc posts "Save Cancelled." for the browser's status line and
//   returns false; nothing of the dialog is saved then.
// - SAV_PickFolder shows the file-open dialog "Select Folder and press Open"
//   starting in folder_INOUT; true (folder_INOUT the chosen folder, ending
//   with "\") when the user pressed Open, false (unchanged) when cancelled.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velto {

class SetWin;

// Folder and name of a saved copy together may not be longer than this.
inline constexpr std::size_t kSavMaxPathLen = 180;
// The two options definitions: pages, and single images and links.
inline constexpr std::string_view kSavDlgPage = "SvPg";
inline constexpr std::string_view kSavDlgItem = "SvFile";

bool SAV_OptionsDlg(bool as_flag, std::string& dir_INOUT, std::string& name_INOUT, bool& html_only_OUT,
                    bool& text_OUT, bool& complete_OUT, std::string& comment_OUT, SetWin*& set_win_INOUT,
                    const std::string& dlg_id, std::string& set_sec_OUT);

bool SAV_PickFolder(std::string& folder_INOUT);


}  // namespace velto
