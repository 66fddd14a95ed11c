// The file opener: a file is opened, used and closed inside one operation.
// Every open checks the name first, reacts to a missing or existing file as
// the caller chose (FO_MissingMode, FO_ExistMode, set just before the call),
// and answers success, the file number and a reason. Files are read in blocks
// of 64,000 bytes. A text that replaces a file is written to a temporary file
// in the same folder first and then renamed over it, so a failed write never
// loses the old file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/core/vbtypes.h"
#include "common/ini/ini.h"

namespace velto {

// Existing file to be created: W ask, E error, D delete, A append.
// Missing file to be read: C quiet, E message.
struct FoState {
  std::string FO_ExistMode = "W";
  std::string FO_MissingMode = "E";
  void reset() { *this = FoState(); }
};
FoState& FO_State();

inline constexpr std::int32_t kFoBlock = 64000;
// A bad access letter raises 1001, the number the INI layer raises for a
// missing entry.
inline constexpr std::int32_t kErrFoAccess = kErrIniMissing;
inline constexpr std::int32_t kErrFoExistMode = 1031;
inline constexpr std::int32_t kErrFoMissingMode = 1032;

struct FO_ReadInfo {
  std::int32_t StartByte = 0;
  std::int32_t CharsRead = 0;
  std::int32_t BytesToRead = 0;
  VbBool Truncated = kFalse;
  VbBool StartPastEnd = kFalse;
  VbBool LastBlockShort = kFalse;
};

// Binary open; `access` "I" or "O".
VbBool FO_Open(const std::string& name, const std::string& access, std::int16_t& file_number_OUT,
               VbBool& check_INOUT, std::string& reason_OUT, std::string& details_INOUT);
VbBool FO_OpenRead(const std::string& name, std::int16_t& file_number_OUT,
                   std::string& details_INOUT);
VbBool FO_OpenWrite(const std::string& name, std::int16_t& file_number_OUT,
                    std::string& details_INOUT);
VbBool FO_OpenAt(const std::string& name, std::int32_t start_byte, VbBool show,
                 std::int16_t& file_number_OUT, std::string& reason_OUT, VbBool& past_end_OUT,
                 std::string& details_INOUT);
VbBool FO_ReadText(const std::string& name, std::int32_t start_byte, std::int32_t limit,
                   VbBool show, std::string& text_OUT, VbBool& cut_OUT,
                   std::int32_t& bytes_to_read_OUT, std::string& reason_OUT,
                   VbBool& past_end_OUT, std::string& details_INOUT);
// `cancel_value` is read after every `check_interval` blocks (below 0:
// never); "!" stops the read.
VbBool FO_ReadBlocks(const std::string& name, std::int32_t start_byte, VbBool show,
                     VbArray<std::string>& blocks_OUT, std::int16_t& count_OUT,
                     FO_ReadInfo& info_OUT, std::int32_t& limit_INOUT,
                     std::int32_t check_interval, const std::function<std::string()>& cancel_value,
                     std::string& details_INOUT, std::string& reason_OUT);
// Writes the text (no line end) by the existing-file letter. "D" (and "W"
// answered OK) replace an existing file through a temporary file renamed
// over it; "D" writes a new file the same way, so it is never seen half
// written.
VbBool FO_WriteString(const std::string& file, const std::string& text, std::string& reason_OUT,
                      const std::string& letter);
void FO_ReplaceInTextFile(const std::string& file, const VbArray<std::string>& finds,
                          const VbArray<std::string>& replacements, VbBool case_flag,
                          std::string& text_OUT);
VbBool FO_CheckName(const std::string& name, VbBool& exists_OUT);
VbBool FO_OpenAs(const std::string& name, const std::string& letter, std::int16_t file_number,
                 std::string& details_INOUT);

}  // namespace velto
