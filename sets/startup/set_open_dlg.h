// The questions of Open Saved Set and of taking sets over from another
// installation's data folder.
//
// Contract:
// - SET_OpenSavedSetDlg shows the recent saved set files (HoardSvdSets.ini
//   [Main] LastSvDir, edited in place) with two extra buttons from the
//   screens definition SaveSet/XButtOpen: the first asks for a file name
//   (with Browse), the second takes sets from another installation. True
//   with the path when a file was chosen; the path then leads the recent
//   list. Cancel, an empty entry or an empty name answer false.
// - SET_PickOtherInstall shows the folders chosen before (Hoardix.ini [Main]
//   SetCpyFromDongle_LastVals) with the buttons of SaveSet/OpenDongle: browse
//   for a folder, take the folder typed into the box ([SaveSet] Parm), and
//   the advanced options SaveSet/OpenDongleAd (Parm1: read pages from the
//   folder in Parm2, proposed as "Vcache\" of the folder's drive). OK takes
//   Parm when set, else the selected entry; a folder without installation
//   data is refused with a message and the dialog shown again. The folder
//   then leads the list.
// - SET_LoadFromOtherDrive: the folder, then the choice of its loaded sets
//   (the start-up's set selection, SET_StartupSelDlg), then the copies.
//   False when the user cancelled anywhere.
#pragma once

#include <string>
#include <string_view>

namespace velto {

// The hint shown in the recent list's message.
inline constexpr std::string_view kOpenSavedSetHint = "** Enter or Browse for .velts file **";

bool SET_OpenSavedSetDlg(std::string& path_INOUT);

bool SET_PickOtherInstall(std::string& folder_INOUT, std::string& pages_folder_OUT, std::string& sets_ini_OUT,
                          std::string& mapping_OUT);

bool SET_LoadFromOtherDrive();

}  // namespace velto
