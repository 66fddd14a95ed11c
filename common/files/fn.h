// File names as text (the separator is an argument, so the same operations
// serve file paths with "\" and web paths with "/"), free file names, and the
// search for a text in a file of any size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/vbtypes.h"


namespace velto {

namespace platform {
class Control;
class CommonDialog;
}  // namespace platform

struct FnState {
  // Time-out of FN_FindInFile in tenths of a second; 0 means one tenth.
  std::int32_t FN_FindTimeout = 0;
  // One-shot Flags of the next common dialog: 0 defaults, -1 Flags 0.
  std::int32_t DLG_FlagsOverride = 0;
  void reset() { *this = FnState(); }
};
FnState& FN_State();

// Bytes of one block of FN_FindInFile.
inline constexpr std::int32_t kFnFindBlock = 64000;

std::string FN_Drive(std::string_view path);
std::string FN_Dir(std::string_view path, std::string_view sep = "\\");
std::string FN_FileName(std::string_view path, std::string_view sep = "\\");
std::string FN_BaseName(std::string_view path, std::string_view sep = "\\");
std::string FN_Ext(std::string_view path, std::string_view sep = "\\");
std::string FN_ParentDir(std::string_view path, std::string_view sep = "\\");
void FN_SplitName(std::string_view path, std::string& folder_OUT, std::string& base_OUT,
                  std::string& ext_OUT, std::string_view sep = "\\");
VbBool FN_StartsWithAny(std::string_view text, std::string_view prefix, std::string_view list);
std::string FN_AttrText(std::int16_t bits);
// True when the path is empty or names an existing file (ending in "\": an
// existing folder); otherwise reports on request and calls HOOK_FileNameNop.
VbBool FN_CheckExists(std::string& path_INOUT, VbBool show);

// The successor of the text's last character in the counting alphabet
// ("0".."9", "a".."z"; "A".."Z").
VbBool FN_NextChar(std::string_view text, std::string& next_OUT);
// A name that does not exist yet in the name's folder, counting through the
// end of the base name (plain: "file0001.txt"; dotted: "file.1.txt").
VbBool FN_MakeUnusedName(const std::string& name, std::string& free_OUT, VbBool dotted,
                         VbBool file_check);

// What FN_FindInFile looks for: the file, the start text, the end text, the
// first byte to look at (below 1 means 1), the comparison (exact only when
// case_flag is exactly kTrue) and whether a failed open is shown.
struct FindInFileRequest {
  std::string file;
  std::string start_text;
  std::string end_text;
  std::int32_t start_byte = 1;
  std::int16_t case_flag = kFalse;
  VbBool show = kFalse;
};

// What it found. Positions count bytes of the file from 1; timed_out tells a
// search that gave up from one that reached the end of the file.
struct FindInFileResult {
  // The open failure's reason.
  std::string reason;
  // The text after the start text, up to the end text or the end of the file.
  std::string text;
  VbBool end_found = kFalse;
  // The collected text could not grow further.
  VbBool out_of_space = kFalse;
  std::int32_t start_pos = 0;
  std::int32_t end_pos = 0;
  VbBool open_failed = kFalse;
  VbBool timed_out = kFalse;
};

// Finds the start text in the file from the start byte and collects what
// follows up to the end text. Blocks of 64,000 bytes overlap by the length of
// the text sought less one, so a text across a block boundary is found. True
// when the start text was found; every field of the result is set afresh.
VbBool FN_FindInFile(const FindInFileRequest& req, FindInFileResult& result);

// The font dialog on `dialog`, copied to and from `control`'s font.
VbBool DLG_ChooseFont(platform::Control& control, platform::CommonDialog& dialog);
// The file-open dialog; `name_INOUT` becomes the chosen file.
VbBool DLG_ChooseFile(std::string& name_INOUT, platform::CommonDialog& dialog,
                      const std::string& filter, std::int32_t filter_index);

}  // namespace velto
