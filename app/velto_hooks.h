// Velto's own host hooks of the shared library: the virtual INI keys, the
// default file of an INI section, the error indicator, and the menu-code
// list and key-help headings the key dialogs read.
//
// Virtual INI keys (exact file path, section and key, case-sensitive):
//   chkky.ini     [Main] MaxReq                 in memory only; a write queues
//                                               action -30 soon and is taken
//   Hoarddetl.ini [Main] SecListHoardMaxSecNo_  kept; a write runs action 3 at
//                                               once, then goes to the file
//   Hoarddetl.ini [Main] SecListHoard           kept; a read of an empty kept
//                                               value falls through to the file
// The file entry of SecListHoard is erased at every start (VH_ClearQueuedGrabs),
// so the fall-through never replays grab and save actions of an earlier run.
//
// Dialogs of the dialog engine take Velto's colours when they load: white
// with [Main] MsgWhite, light blue with [Main] MsgBlue, else the button face.
//
// Sections and their default file (the file argument "::*"):
//   "Keys", "IEMsg"                         keydef.ini
//   "Main", "MB formats", "Browser For Help" the main settings INI
//   "Tips"                                  tips.ini
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/vbtypes.h"
#include "platform/forms/form.h"

namespace velto {

inline constexpr std::string_view kUserMenuCodes =
    "|Z_(0)|ZZ1|ZZ1_(0)|ZZ2|ZZ2_(0)|ZZ3|ZZ3_(0)|ZZ4|ZZ4_(0)|ZZ5|ZZ5_(0)|";

struct VeltoHookState {
  std::int32_t MaxReq = 0;
  std::int32_t SecListHoardMaxSecNo = 0;
  std::string SecListHoard;
  // Published beside the menu-code list.
  std::string UserMenuCodeList;
  void reset() { *this = VeltoHookState(); }
};
VeltoHookState& VH_State();

// Installs Velto's hooks into the shared library's hook set.
void VH_Install();

// The hooks themselves (callable directly by tests).
std::string INI_HookVirtualVelto(int op, const std::string& section, const std::string& key,
                                 const std::string& file, const std::string& value);
// Mode 1: the section's default file into path (unchanged for other
// sections); mode 2: the section's group defaults to path from now on.
void INI_SectFileMap(int mode, const std::string& section, std::string& path_INOUT);

inline constexpr std::int32_t kMsgColourWhite = 0xFFFFFF;
inline constexpr std::int32_t kMsgColourBlue = 0xFFF0F0;

// Brings the dialog forward and recolours it and its controls in the
// standard grey with standard text (text boxes and command buttons keep
// their colours).
void HOOK_MsgColoursVelto(platform::Form& dialog);

// Erases [Main] SecListHoard of Hoarddetl.ini (start-up).
void VH_ClearQueuedGrabs();

// "|EZ|U|EK|...|EIO|": the menu codes of the menu tree in order; also sets
// the program-wide user-menu code list.
std::string MNU_CodeList();
// The key-help headings of a section (0 to 8): heads, listA and listB are
// arrays from 0; heads(0) is the section's own heading.
void KEYS_ScreenHeads(std::int16_t section, VbArray<std::string>& heads_OUT, VbArray<std::string>& listA_OUT,
                      VbArray<std::string>& listB_OUT);

}  // namespace velto
