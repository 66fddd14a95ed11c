/*
 * Answers both the save options and the folder question with false, showing no dialog.
 */
#include "sets/sav_options.h"

namespace velto {

bool SAV_OptionsDlg(bool /*as_flag*/, std::string& /*dir_INOUT*/, std::string& /*name_INOUT*/,
                    bool& html_only_OUT, bool& text_OUT, bool& complete_OUT, std::string& comment_OUT,
                    SetWin*& /*set_win_INOUT*/, const std::string& /*dlg_id*/, std::string& set_sec_OUT) {
  // The outputs are reset before the false answer, so no earlier choice survives in them;
  // directory, name and set window stay as passed.
  html_only_OUT = text_OUT = complete_OUT = false;
  comment_OUT.clear();
  set_sec_OUT.clear();
  return false;
}

// The caller's folder is left unchanged.
bool SAV_PickFolder(std::string& /*folder_INOUT*/) { return false; }

}  // namespace velto
