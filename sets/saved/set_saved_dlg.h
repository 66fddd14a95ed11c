// The questions of Save Set: the folder a set is saved into, then the save
// of up to five colour lists with their request-file copies and the saved
// set file (set_saved.h).
//
// Contract:
// - SET_ChooseSaveFolder asks for the folder (default: Hoardix.ini [Main]
//   LastSvDir, which keeps what was typed). "&Browse" opens the file dialog
//   at the text and a chosen name replaces it. Cancel or an empty text
//   answers "" (nothing is saved). A folder name the check refuses shows the
//   check's message and the question again with the refused text. The
//   answer ends in "\".
// - SET_SaveAsSetDlg saves; a saved_path_INOUT that is not empty names the
//   file to replace and its folder is used without a question.
// - Save Set ("fMnu_EA_Click") of a set loaded from a saved set asks whether
//   to replace that file (Yes) or write a new one (No); the Blue, Amber,
//   Green, Purple and Red lists are saved whole, and the file written becomes
//   the set's saved set file (dFromPAFN_Set and Pafn of its section). A save
//   that wrote nothing leaves both as they were.
#pragma once

#include <array>
#include <map>
#include <string>

#include "common/core/llist.h"

namespace velto {

// One colour list to save: "*" every item, a "|" list of 1-based item
// numbers, or "" nothing.
struct SaveListArg {
  std::string filter;
  const L_ListS* list = nullptr;
};

std::string SET_ChooseSaveFolder();

void SET_SaveAsSetDlg(const std::array<SaveListArg, 5>& lists, const L_ListS& link_list,
                      const L_ListS& link_src_list, bool write_set, const std::string& section,
                      std::string& saved_path_INOUT, const std::string& list_progress, bool replace);

}  // namespace velto
