#include "sets/saving/sav_options.h"

#include <cstdint>
#include <memory>

#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "dialogs/lstx.h"
#include "dialogs/mb_captions.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "pages/req_files.h"
#include "pages/set_win.h"
#include "pages/sets_settings.h"
#include "platform/controls/common_dialog.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "sets/window/blockssetfrm.h"
#include "sets/grab/grab_links.h"
#include "sets/lists/lst_editlink.h"
#include "sets/window/set_saveset.h"
#include "sets/state/set_state.h"
#include "sets/window/set_win_view.h"
#include "sets/window/set_menu_handlers.h"

namespace velto {

namespace {

// A hidden form that carries the file dialog of the folder picker.
class PickFolderHost : public platform::Form {
 public:
  PickFolderHost() : Form("SavPickFolder") {}
  platform::CommonDialog& dlg = Add<platform::CommonDialog>("fCmDlg");
};

constexpr std::int32_t kPick = 1;
constexpr std::int32_t kOK = 2;
constexpr std::int32_t kCancel = 3;
constexpr std::int32_t kSelectSet = 4;
constexpr std::int32_t kPasteDefaults = 5;
constexpr std::int32_t kFirstSetButton = 6;
constexpr std::int32_t kSetCaptionLen = 36;
constexpr const char* kWork = "Main";

std::string SetsIni() { return SET_SetsIni(); }

std::string Work(const std::string& key) { return INI_GetV(kWork, key, SetsIni(), INI_MissingMode::kEmpty); }
bool WorkOn(const std::string& key) { return INI_GetBoolOr(kWork, key, SetsIni(), false); }
void PutWork(const std::string& key, const std::string& value) { INI_PutV(kWork, key, value, SetsIni()); }

// A folder as the saved copy's path uses it: trimmed, ending with "\".
std::string WithClosingSep(const std::string& dir) {
  std::string d = runtime::Trim(dir);
  if (!d.empty() && d.back() != '\\') d += '\\';
  return d;
}

// Name cut so that folder and name together keep to the length limit.
std::string CutName(const std::string& dir, const std::string& name) {
  if (dir.size() + name.size() <= kSavMaxPathLen) return name;
  const std::size_t room = dir.size() >= kSavMaxPathLen ? 0 : kSavMaxPathLen - dir.size();
  return name.substr(0, room);
}

// 9. %xx escapes decoded, characters a file name cannot hold removed,
// trailing dots dropped (blanks trimmed before each test).
std::string CleanName(std::string name) {
  H_UnEscPct(name, "");
  PAFN_ReplaceBadChars(name, "", kTrue);
  name = runtime::Trim(name);
  while (!name.empty() && name.back() == '.') {
    name.pop_back();
    name = runtime::Trim(name);
  }
  return name;
}

std::string CleanFolder(std::string dir) {
  H_UnEscPct(dir, "");
  dir = runtime::Trim(dir);
  while (!dir.empty() && dir.back() == '.') {
    dir.pop_back();
    dir = runtime::Trim(dir);
  }
  PAFN_CheckPathParts(dir, "", kTrue);
  return WithClosingSep(dir);
}

// The one check every way of saving passes: why folder and name cannot be
// saved to, or "" when they can. The entries as typed are checked first, so
// the user is told about a character that is not allowed; then the cleaned
// folder and name, which come back in dir and name.
std::string PathProblem(std::string& dir, std::string& name) {
  dir = PAFN_FromTyped(dir);
  for (const bool cleaned : {false, true}) {
    if (cleaned) {
      dir = CleanFolder(dir);
      name = CleanName(name);
    } else {
      dir = WithClosingSep(dir);
    }
    if (dir.empty()) return "Enter the directory to save to.";
    std::string reason;
    if (PAFN_ValidFileName(dir + name + ".htm", kFalse, reason, kFalse) == kFalse) {
      return reason.empty() ? "The directory or name entered is not valid." : runtime::Trim(reason);
    }
    if (dir.size() + name.size() > kSavMaxPathLen) {
      return "Total length of directory and name entered cannot exceed " + std::to_string(kSavMaxPathLen) +
             " characters.";
    }
  }
  // A folder no file can be made in would fail the save itself, after the
  // dialog, with no word to the user.
  return PAFN_WriteProblem(dir);
}

// 4. The set's own values into the working copy, the proposed name, and
// whether "HTML only" was on.
void Prepare(const std::string& list_key, const std::string& set_sec, const std::string& name, bool& html_was_on) {
  LSTX_ReadKeyVals("Options", list_key, LST_ScreensIni(), SetsIni(), set_sec, "", kWork);
  PutWork("FileNm", name);
  html_was_on = WorkOn("Ohtml");
}

// 4 / 6 and up. Another set receives the save: its window, its stored folder
// and the name cut to fit, shown in the working copy.
void TakeSet(const std::string& section, std::string& set_sec, SetWin*& set_win) {
  set_sec = section;
  SetWin* win = nullptr;
  if (SET_FindWin(section, win)) set_win = win;
  const std::string dir = INI_GetV(section, "DirNm", SetsIni(), INI_MissingMode::kEmpty);
  PutWork("DirNm", dir);
  PutWork("FileNm", CutName(WithClosingSep(dir), Work("FileNm")));
}

// 7. "HTML only" chosen while the set window shows images on display: offer
// to switch the Apply option off.
void AskHtmlOnly(SetWin* set_win) {
  if (set_win == nullptr || !set_win->MenuChecked("fMnu_EM") || !set_win->MenuChecked("fMnu_EY")) return;
  const std::string product(kProductName);
  const std::string msg = "\"HTML only\" selected." + gCRCR() + "On the " + product +
                          " menu, options \"Show Images\" and \"Apply ... \" are checked." + gCR() +
                          "Therefore when you display the saved page using F8, images will be shown (& requested "
                          "from the net when needed)." +
                          gCRCR() +
                          "Do you want to uncheck \"Apply ...\" now so that pages are shown using options specified "
                          "here?";
  std::string none, details, val_file, val_section;
  std::string def_key, def_file;
  if (MB_Msg(msg, runtime::Variant(std::string("&Yes|&No")), runtime::Variant(std::string()), "", none, def_key,
             def_file, details, val_file, val_section) != 1) {
    return;
  }
  if (BlocksSetfrm* w = SET_WindowOf(*set_win); w != nullptr) SET_Ops().RunMenuBody(*w, fMnu_EY_Click, -1);
}

// The extra buttons of step 1: one per loaded set when more than one is.
// The dialog's buttons: the four of its own, then one per loaded set when
// there are two or more. A set's name is the user's text: its "&" stays a
// character, and a "|" in it is escaped the dialog engine's way (the list is
// joined by the chunk joiner, which the engine's split undoes), so it never
// makes a button of its own.
std::string Buttons(VbArray<std::string>& sections_OUT) {
  VbArray<std::string> names;
  std::int32_t position = 0;
  SETS_ListLoaded(names, sections_OUT, "", position, ". Save/Add To: ");
  const std::int32_t sets = sections_OUT.UBound() < 2 ? 0 : names.UBound();
  VbArray<std::string> captions(1, 4 + sets);
  captions(1) = "&OK";
  captions(2) = "&Cancel";
  captions(3) = "Select &Set for saved pages";
  captions(4) = "Paste Set Defau&lts";
  for (std::int32_t i = 1; i <= sets; ++i) {
    captions(4 + i) = "&" + MB_CaptionLiteral(TXT_LeftN(names(i), kSetCaptionLen, ".."));
  }
  return CHUNK_JoinX(captions, "|", CHUNK_NoExclude, 1, false);
}

}  // namespace

bool SAV_OptionsDlg(bool as_flag, std::string& dir_INOUT, std::string& name_INOUT, bool& html_only_OUT,
                    bool& text_OUT, bool& complete_OUT, std::string& comment_OUT, SetWin*& set_win_INOUT,
                    const std::string& dlg_id, std::string& set_sec_OUT) {
  const std::string list_key = dlg_id + "Ctls";
  html_only_OUT = text_OUT = complete_OUT = false;
  comment_OUT.clear();
  // 1. The buttons, with one per loaded set.
  VbArray<std::string> sections;
  const std::string buttons = Buttons(sections);
  // 2. The save set.
  SetWin* save_win = nullptr;
  set_sec_OUT = SET_SaveSetSecName(save_win);
  if (save_win != nullptr) set_win_INOUT = save_win;
  // 3. Quiet path: a plain save with a folder given takes the save set's own
  // values, as long as its stored folder passes the path check.
  std::string values_section = kWork;
  std::string dir, name = name_INOUT;
  bool quiet = false;
  // Why the stored folder was refused: the dialog opens with the reason.
  std::string quiet_problem;
  if (!as_flag && !runtime::Trim(dir_INOUT).empty()) {
    dir = INI_GetV(set_sec_OUT, "DirNm", SetsIni(), INI_MissingMode::kEmpty);
    quiet_problem = PathProblem(dir, name);
    quiet = quiet_problem.empty();
    if (quiet) values_section = set_sec_OUT;
  }
  if (!quiet) {
    // 4. The save set's values into the working copy.
    bool html_was_on = false;
    Prepare(list_key, set_sec_OUT, name_INOUT, html_was_on);
    const std::string product(kProductName);
    const std::string options = MBO_FixedWidth(9000) + MBO_DfltButton(kOK) + MBO_Esc(kCancel);
    std::string notice = quiet_problem;
    for (;;) {
      // 5. The dialog, with the reason a save was refused last time.
      bool generated = false;
      const std::string msg = "Page will be saved to a file in the directory entered and added to " + product +
                              " set " + SET_DisplayName(set_sec_OUT, generated) + gCR();
      std::string val_file = SetsIni(), val_section = kWork, details;
      // Every button but Cancel saves the entries (the definition has no
      // rules; the path check below is the same for every way out).
      std::int32_t validate = -1;
      std::shared_ptr<Msgbxform> dialog;
      const std::int32_t r = MB_DialogValidated(msg, runtime::Variant(buttons), runtime::Variant(options),
                                                "- Save Page Options", "Options", dlg_id, LST_ScreensIni(), notice,
                                                val_file, val_section, validate, details, dialog);
      notice.clear();
      if (r == kPick) {
        std::string folder = Work("DirNm");
        if (SAV_PickFolder(folder)) PutWork("DirNm", folder);
        continue;
      }
      if (r == kCancel || r <= 0) {
        GRAB_PostStatus("Save Cancelled.");
        return false;
      }
      if (r == kSelectSet) {
        const std::string chosen = OPT_SelSaveSet(set_sec_OUT, true);
        if (!chosen.empty()) TakeSet(chosen, set_sec_OUT, set_win_INOUT);
        continue;
      }
      if (r == kPasteDefaults) {
        Prepare(list_key, set_sec_OUT, Work("FileNm"), html_was_on);
        continue;
      }
      if (r >= kFirstSetButton && r - kFirstSetButton + 1 <= sections.UBound()) {
        // A set button saves at once into that set with its stored folder.
        TakeSet(sections(r - kFirstSetButton + 1), set_sec_OUT, set_win_INOUT);
      } else if (r != kOK) {
        continue;
      }
      // Every way out that saves passes the same path check; a refusal
      // shows the dialog again with its reason.
      dir = Work("DirNm");
      name = Work("FileNm");
      notice = PathProblem(dir, name);
      if (!notice.empty()) continue;
      PutWork("DirNm", dir);
      PutWork("FileNm", name);
      break;
    }
    // 6. The values become the set's defaults, and the set the save set.
    if (WorkOn("SvDflt")) {
      LSTX_ReadKeyVals("Options", list_key, LST_ScreensIni(), SetsIni(), kWork, "", set_sec_OUT);
      SETS_SetSaveSet(set_sec_OUT);
    }
    // 7. "HTML only" newly chosen.
    if (WorkOn("Ohtml") && !html_was_on) AskHtmlOnly(set_win_INOUT);
  }
  // 8. The results.
  const auto on = [&](const char* key) { return INI_GetBoolOr(values_section, key, SetsIni(), false); };
  html_only_OUT = on("Ohtml");
  text_OUT = !html_only_OUT && on("Otxt");
  complete_OUT = !html_only_OUT && !text_OUT && on("Ocompl");
  comment_OUT = INI_GetV(values_section, "Comment", SetsIni(), INI_MissingMode::kEmpty);
  // 9. Folder and name as checked and cleaned.
  dir_INOUT = dir;
  name_INOUT = name;
  return true;
}

bool SAV_PickFolder(std::string& folder_INOUT) {
  // 1, 2. The file-open dialog, without checking the typed name, in the folder.
  constexpr std::string_view kTitle = "Select Folder and press Open";
  auto host = platform::NewForm<PickFolderHost>();
  platform::CommonDialog& dlg = host->dlg;
  dlg.dialog_title = std::string(kTitle);
  FN_State().DLG_FlagsOverride = 256;
  std::string name = folder_INOUT + std::string(kTitle);
  if (DLG_ChooseFile(name, dlg, "", 1) == kFalse) return false;
  // 3. The folder part of the answer, up to its last "\".
  const std::size_t sep = name.rfind('\\');
  if (sep == std::string::npos) return false;
  folder_INOUT = name.substr(0, sep + 1);
  return true;
}

}  // namespace velto
