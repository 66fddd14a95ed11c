// The data folder, the path and file-name checks, the component-locations
// INI and the main settings INI path.
//
// Every check answers a verdict, an "exists" flag and a reason text, and
// shows the reason on request ("Error In Directory name: " / "Error In File
// Name: "). Names are refused for the characters Windows does not accept (and
// control codes), for "." and ".." as folder or file names, and for a ":" or
// "\" anywhere but after the drive letter of a full path.
#pragma once

#include <string>
#include <string_view>

#include "common/core/vbtypes.h"

namespace velto {

struct PafnState {
  // The data folder without a trailing "\".
  std::string gPAFN_MainDataDir;
  // The main settings INI (param\Hoardix.ini of the data folder, redirected
  // when AltFiles.ini lists it).
  std::string gPAFN_MainIni;
  // The toolbar band shows setup problems but never ends its host.
  bool no_end_on_setup_error = false;
  void reset() { *this = PafnState(); }
};
PafnState& PAFN_State();

inline constexpr std::string_view kProductName = "Velto";
inline constexpr std::string_view kDirIniName = "Dir.ini";
inline constexpr std::string_view kMainIniName = "Hoardix.ini";
inline constexpr std::string_view kClocIniName = "Hoardorl.ini";

// ---- paths as the user types and sees them ---------------------------------------
// The system stores drive paths ("C:\Velto Data\pages\", "Z:\srv\x"); a user
// on Linux types and reads Linux paths. Every place a path is typed converts
// it with PAFN_FromTyped as it enters; every place a stored path reaches a
// screen or the error log's text shows it through PAFN_Shown or
// PAFN_ShownText. Neither looks at the disk.

// A path as typed, in the drive form the system stores: "~" and "~/x" are
// the home folder and what lies below it, "/x/y" the native path; a native
// path inside the prefix's drive_c becomes "C:\...", any other "Z:\...".
// Drive forms, relative names and every other text come back unchanged, so
// the checks that follow name what is wrong with them.
std::string PAFN_FromTyped(const std::string& typed);
// The Linux path a stored drive path stands for: "C:\a\b" is
// "<prefix>/drive_c/a/b", "Z:\x\" is "/x/". A drive that is not mapped, a
// relative name and any other text are shown as they stand.
std::string PAFN_Shown(const std::string& path);
// A text (a message, a line of the error log) with every drive path in it
// shown as PAFN_Shown shows it. A path runs from its drive letter to the end
// of its line or to a character no path holds (" < > | * ?).
std::string PAFN_ShownText(const std::string& text);

// Why no file can be made in `folder` (a drive path that passed the
// folder-name check), or "" when one can. A folder not made yet is judged
// by the nearest level of it that exists, where its levels would be made.
// The reason names the folder as the user sees it.
std::string PAFN_WriteProblem(const std::string& folder);

// ---- character and name checks -------------------------------------------------

// True when no character of `text` is refused; the refused ones are appended
// to `bad_OUT` in order (repeats included). Refused: codes 0 to 31, " * / : <
// > ? \ |, and 128 to 255 unless `extended`. The colon after the drive letter
// of a full path ("C:" at the start, then "\" or the end) is not tested.
VbBool PAFN_FindBadChars(std::string_view text, std::string& bad_OUT, VbBool extended);
// Replaces every refused character of a name by `replacement` (a colon at
// position 2 too: a name has no drive).
void PAFN_ReplaceBadChars(std::string& text_INOUT, std::string_view replacement, VbBool extended);
// Cleans every "\" part of the path (a leading drive part excepted) and makes
// it end in "\" unless it is empty.
void PAFN_CheckPathParts(std::string& path_INOUT, std::string_view replacement, VbBool extended);

VbBool PAFN_CheckDirName(std::string& folder_INOUT, VbBool show, std::string& msg_INOUT,
                         VbBool& exists_OUT, VbBool allow_file);
// The reason PAFN_CheckDirName refuses the folder's name for, before it
// looks at the folder itself ("" when the name passes); the folder gets its
// trailing "\" as there. A name that passes and names a folder that exists
// passes the whole check.
std::string PAFN_DirNameFault(std::string& folder_INOUT);
VbBool PAFN_DirExists(const std::string& folder, VbBool show, std::string& msg_INOUT);
// The reason PAFN_CheckFileName gives for a name whose folder is missing.
inline constexpr std::string_view kPafnNoDirectory = "Directory does not exist.";
VbBool PAFN_CheckFileName(const std::string& path, VbBool show, std::string& msg_INOUT,
                          VbBool& exists_OUT, VbBool allow_folder);
VbBool PAFN_ValidFileName(const std::string& path, VbBool show, std::string& msg_INOUT,
                          VbBool allow_folder);
// Shows only when `show` is exactly -1.
VbBool PAFN_ValidFileNameEx(const std::string& path, std::int16_t show, std::string& msg_INOUT,
                            VbBool& exists_OUT, VbBool allow_folder);
VbBool PAFN_FileExists(const std::string& path, VbBool show, std::string& msg_INOUT);
// Shows only when `show` is exactly -1.
VbBool PAFN_FileThere(const std::string& path, std::int16_t show, std::string& msg_INOUT);

// ---- data folder and component locations ---------------------------------------

// Reads the data folder from Dir.ini in the program's folder; an unusable
// folder is shown in a system box and ends the program.
void PAFN_LoadDataDir();
// The data folder named in Dir.ini next to the program, checked quietly: ""
// when it is usable, else one line saying why not. Hidden programs call it
// before PAFN_LoadDataDir so that a wrong setup ends them with a clear
// message and a non-zero exit instead of the loader's box and code 0.
std::string PAFN_DataDirProblem();
// A full path in the data folder (a drive-qualified name stands as it is).
std::string PAFN_DataPath(const std::string& name, const std::string& subfolder, VbBool end_sep);
// gPAFN_MainIni := param\Hoardix.ini of the data folder, redirected.
void INI_SetMainIniPath();
// The component-locations INI of the Windows folder, copied from the program
// folder's template when missing (the program ends when that fails).
std::string CLOC_IniPath();
std::string CLOC_GetExePath(const std::string& section);
std::string CLOC_GetIniPath(const std::string& section);
void CLOC_Put(const std::string& section, const std::string& value, const std::string& key);

}  // namespace velto
