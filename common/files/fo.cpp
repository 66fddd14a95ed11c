#include "common/files/fo.h"

#include <cmath>
#include <new>

#include <unistd.h>

#include "common/text/chunk.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/text/txt.h"
#include "platform/loop.h"
#include "runtime/filesys.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "runtime/vbfile.h"

namespace velto {

namespace {

constexpr std::int32_t kNoLimit = 2147483647;
const std::string kTitle = "File Opener";

std::string CR() { return "\r"; }
std::string CRCR() { return "\r\r"; }
std::string LF() { return "\n"; }

// The messages name their files as the user sees them (PAFN_ShownText).
void ShowError(const std::string& text) { MB_Msg(PAFN_ShownText(text), "0", "16|", kTitle); }
void ShowOK(const std::string& text) { MB_Msg(PAFN_ShownText(text), "0", "", ""); }

// The overwrite question: true for OK, false for the dialog's cancel number;
// any other answer raises 1032.
bool AskOverwrite(const std::string& text) {
  const std::int32_t answer = MB_Msg(PAFN_ShownText(text), "1", "48|", kTitle);
  if (answer == 1) return true;
  if (answer == MB_InxCancel()) return false;
  runtime::Raise(kErrFoMissingMode);
}

void CloseQuietly(std::int16_t fn) {
  if (fn == 0) return;
  try {
    runtime::Close(fn);
  } catch (const runtime::VbError&) {
    // a number that was never opened
  }
}

// Bytes of the file from `position` (1-based): at most `count`.
std::string ReadAt(std::int16_t fn, std::int32_t position, std::int32_t count) {
  std::string buffer(static_cast<std::size_t>(std::max(count, 0)), ' ');
  if (!buffer.empty()) runtime::Get(fn, position, buffer);
  return buffer;
}

// Replaces the file's contents: the text goes to a temporary file in the same
// folder, which is then renamed over the file, so the old contents stay
// whole until the new ones are safely written.
bool ReplaceContents(const std::string& file, const std::string& text) {
  if (FM_GetAttr(file) & runtime::vbReadOnly) return false;
  const std::string temp =
      FN_Dir(file, "\\") + "~" + FN_FileName(file, "\\") + "." + std::to_string(getpid()) + ".tmp";
  std::int16_t fn = 0;
  try {
    fn = runtime::FreeFile();
    runtime::Open(temp, runtime::OpenMode::Output, fn);
    runtime::Print(fn, text, false);
    runtime::Close(fn);
    fn = 0;
    runtime::ReplaceFile(temp, file);
    return true;
  } catch (const runtime::VbError&) {
    CloseQuietly(fn);
  }
  try {
    runtime::Kill(temp);
  } catch (const runtime::VbError&) {
    // nothing was left behind
  }
  return false;
}

// The question before an existing file is deleted to be created again.
std::string OverwriteWarning(const std::string& name, const std::string& title_break,
                             const std::string& name_break) {
  return "Warning." + title_break + "File to be created already exists." + name_break +
         "File name: " + name + LF() + LF() + "Press OK to delete, CANCEL to abort.";
}

// Deals with an existing file that is about to be created, as FO_ExistMode
// says: W asks before deleting it, E refuses, D deletes it, A appends to it.
// False when the open must stop (declined, refused, or the old file could not
// be deleted); `append_OUT` is set for A. The two breaks shape the warning
// text, which differs between the openers.
bool SettleExistingFile(const std::string& name, const std::string& title_break,
                        const std::string& name_break, bool& append_OUT) {
  const auto& mode = FO_State().FO_ExistMode;
  bool remove = false;
  if (mode == "W") {
    if (!AskOverwrite(OverwriteWarning(name, title_break, name_break))) {
      return false;
    }
    remove = true;
  } else if (mode == "E") {
    ShowError("Error." + LF() + "File to be created already exists." + LF() + "File name: " + name +
              LF() + LF() + "Action aborted.");
    return false;
  } else if (mode == "D") {
    remove = true;
  } else if (mode == "A") {
    append_OUT = true;
  } else {
    runtime::Raise(kErrFoExistMode);
  }
  return !remove || FM_DeleteFile(name, -2, kFalse);
}

}  // namespace

FoState& FO_State() { return runtime::ModuleState<FoState>(); }

VbBool FO_CheckName(const std::string& name, VbBool& exists_OUT) {
  exists_OUT = kFalse;
  std::string problem;
  const std::string trimmed = runtime::LTrim(name);
  if (trimmed.empty()) {
    problem = "File name is required.";
  } else if (!(name.size() >= 3 &&
               ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z') ||
                name[0] == ',') &&
               name[1] == ':' && name[2] == '\\')) {
    problem = "File name must be of format x:\\name where x is drive letter.";
  } else if (name.ends_with('\\')) {
    problem = "Must include file name after dir spec.";
  } else {
    std::string found;
    if (!FM_Dir(name, runtime::vbHidden | runtime::vbSystem, found)) {
      problem = "File name is invalid. Please check it.";
    } else {
      exists_OUT = ToVbBool(!found.empty());
      return kTrue;
    }
  }
  ShowError(problem + LF() + "File name: " + name + LF() + LF() + "Action aborted.");
  return kFalse;
}

VbBool FO_OpenAs(const std::string& name, const std::string& letter, std::int16_t file_number,
                 std::string& details_INOUT) {
  double mode = CHUNK_GetBrN(1, details_INOUT);
  if (mode == 0) mode = -2;
  else if (mode == -4) mode = 0;
  CHUNK_Put(1, details_INOUT, std::to_string(static_cast<long long>(mode)));
  return FM_OpenFile(name, letter, file_number, details_INOUT);
}

VbBool FO_Open(const std::string& name, const std::string& access, std::int16_t& file_number_OUT,
               VbBool& check_INOUT, std::string& reason_OUT, std::string& details_INOUT) {
  auto& s = FO_State();
  if (access != "I" && access != "O") runtime::Raise(kErrFoAccess);
  // 1. The name must be a valid file name; whether the file exists comes back too.
  VbBool exists = kFalse;
  if (!PAFN_CheckFileName(name, check_INOUT, reason_OUT, exists, kFalse)) return kFalse;
  bool append = false;
  // 2. A file to read that is missing: per FO_MissingMode, quietly or with a message.
  if (access == "I" && !exists) {
    reason_OUT = "File to be read does not exist.";
    if (s.FO_MissingMode == "C") return kFalse;
    if (s.FO_MissingMode != "E") runtime::Raise(kErrFoMissingMode);
    reason_OUT = "Error." + CR() + "File to be read does not exist." + CRCR() + "File name: " +
                 name + CRCR() + "Action aborted.";
    ShowError(reason_OUT);
    return kFalse;
  }
  // 3. A file to create that exists: per FO_ExistMode, replace, append or refuse.
  if (access == "O" && exists) {
    reason_OUT = "File to be created already exists.";
    if (!SettleExistingFile(name, CR(), CRCR(), append)) return kFalse;
  }
  // 4. Open it under a free file number.
  file_number_OUT = runtime::FreeFile();
  if (!FO_OpenAs(name, "B", file_number_OUT, details_INOUT)) {
    reason_OUT = "Error when try to open file.";
    return kFalse;
  }
  // 5. Appending: the write position goes after the last byte.
  if (append) {
    const std::int32_t length = runtime::LOF(file_number_OUT);
    if (length > 0) ReadAt(file_number_OUT, length, 1);
  }
  return kTrue;
}

VbBool FO_OpenRead(const std::string& name, std::int16_t& file_number_OUT,
                   std::string& details_INOUT) {
  auto& s = FO_State();
  VbBool exists = kFalse;
  if (!FO_CheckName(name, exists)) return kFalse;
  if (!exists) {
    if (s.FO_MissingMode == "C") return kFalse;
    if (s.FO_MissingMode != "E") runtime::Raise(kErrFoMissingMode);
    ShowError("Error." + LF() + "File to be read does not exist." + LF() + "File name: " + name +
              LF() + LF() + "Action aborted.");
    return kFalse;
  }
  file_number_OUT = runtime::FreeFile();
  return FO_OpenAs(name, "I", file_number_OUT, details_INOUT);
}

VbBool FO_OpenWrite(const std::string& name, std::int16_t& file_number_OUT,
                    std::string& details_INOUT) {
  VbBool exists = kFalse;
  if (!FO_CheckName(name, exists)) return kFalse;
  bool append = false;
  if (exists && !SettleExistingFile(name, LF(), LF(), append)) return kFalse;
  file_number_OUT = runtime::FreeFile();
  return FO_OpenAs(name, append ? "A" : "O", file_number_OUT, details_INOUT);
}

namespace {

// FO_OpenAt, giving the file's length as it looked at it.
VbBool OpenAtWithLength(const std::string& name, std::int32_t start_byte, VbBool show,
                        std::int16_t& file_number_OUT, std::string& reason_OUT, VbBool& past_end_OUT,
                        std::string& details_INOUT, std::int32_t& length_OUT) {
  // 1. No file number yet; a missing file fails quietly.
  past_end_OUT = kFalse;
  file_number_OUT = 0;
  FO_State().FO_MissingMode = "C";
  VbBool check = kFalse;
  std::string reason;
  // 2. Open for reading; a failure gives its reason, shown when asked.
  if (!FO_Open(name, "I", file_number_OUT, check, reason, details_INOUT)) {
    reason_OUT = "Error opening file >>" + name + "<<." + CRCR() + reason;
    if (show) ShowOK(reason_OUT);
    return kFalse;
  }
  // 3. The byte after the end may start a read; an empty file has nothing.
  const std::int32_t length = length_OUT = runtime::LOF(file_number_OUT);
  if (length == 0 || start_byte > length + 1) {
    past_end_OUT = kTrue;
    reason_OUT = "Error opening file >>" + name + "<<." + CRCR() +
                 "Start at byte specified is after End of file. File length: " +
                 std::to_string(length) + ". Start at Byte: " + std::to_string(start_byte);
    if (show) ShowOK(reason_OUT);
    CloseQuietly(file_number_OUT);
    return kFalse;
  }
  reason_OUT.clear();
  return kTrue;
}

}  // namespace

VbBool FO_OpenAt(const std::string& name, std::int32_t start_byte, VbBool show,
                 std::int16_t& file_number_OUT, std::string& reason_OUT, VbBool& past_end_OUT,
                 std::string& details_INOUT) {
  std::int32_t length = 0;
  return OpenAtWithLength(name, start_byte, show, file_number_OUT, reason_OUT, past_end_OUT, details_INOUT,
                          length);
}

VbBool FO_ReadText(const std::string& name, std::int32_t start_byte, std::int32_t limit,
                   VbBool show, std::string& text_OUT, VbBool& cut_OUT,
                   std::int32_t& bytes_to_read_OUT, std::string& reason_OUT,
                   VbBool& past_end_OUT, std::string& details_INOUT) {
  // 1. Clear the outputs; a limit below 1 means none.
  if (limit < 1) limit = kNoLimit;
  text_OUT.clear();
  reason_OUT.clear();
  cut_OUT = past_end_OUT = kFalse;
  bytes_to_read_OUT = 0;
  // 2. Open at the start byte.
  std::int16_t fn = 0;
  std::int32_t length = 0;
  if (!OpenAtWithLength(name, start_byte, show, fn, reason_OUT, past_end_OUT, details_INOUT, length)) {
    CloseQuietly(fn);
    return kFalse;
  }
  // 3, 4. Read from the start byte, cut at the limit (the length as the
  // open looked at it), straight into the text: the bytes are copied once.
  // Bytes the file no longer holds (cut shorter meanwhile) stay blanks.
  bytes_to_read_OUT = length - start_byte + 1;
  try {
    const std::int64_t take = std::max<std::int64_t>(0, std::min<std::int64_t>(bytes_to_read_OUT, limit));
    text_OUT.assign(static_cast<std::size_t>(take), ' ');
    if (take > 0) runtime::Get(fn, start_byte, text_OUT);
    cut_OUT = ToVbBool(bytes_to_read_OUT >= limit);
  } catch (const std::bad_alloc&) {
    // 5. Too little memory: keep what was read and say so.
    reason_OUT = "File >>" + name + "<< cannot be processed. Insufficient space.";
    if (show) ShowOK(reason_OUT);
    cut_OUT = kTrue;
  }
  // 6. Close the file.
  CloseQuietly(fn);
  return kTrue;
}

VbBool FO_ReadBlocks(const std::string& name, std::int32_t start_byte, VbBool show,
                     VbArray<std::string>& blocks_OUT, std::int16_t& count_OUT,
                     FO_ReadInfo& info_OUT, std::int32_t& limit_INOUT,
                     std::int32_t check_interval, const std::function<std::string()>& cancel_value,
                     std::string& details_INOUT, std::string& reason_OUT) {
  // 1. Clear the outputs.
  blocks_OUT.ReDim(0, 0);
  count_OUT = 0;
  info_OUT = FO_ReadInfo();
  reason_OUT.clear();
  // 2. Open at the start byte.
  std::int16_t fn = 0;
  std::int32_t length = 0;
  if (!OpenAtWithLength(name, start_byte, show, fn, reason_OUT, info_OUT.StartPastEnd, details_INOUT, length)) {
    CloseQuietly(fn);
    return kFalse;
  }
  // 3. The table gets one row per block read, sized for the bytes to read.
  info_OUT.StartByte = start_byte;
  if (limit_INOUT == 0) limit_INOUT = kNoLimit;
  info_OUT.BytesToRead = length - start_byte + 1;
  std::int64_t position = start_byte;
  auto read_next = [&](bool& reached_end) {
    const std::int64_t left = length - position + 1;
    reached_end = left < kFoBlock;
    std::string block =
        ReadAt(fn, static_cast<std::int32_t>(position),
               static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(kFoBlock, left))));
    position += kFoBlock;
    return block;
  };
  bool reached_end = false;
  std::string block = read_next(reached_end);
  const double ratio = static_cast<double>(info_OUT.BytesToRead) / kFoBlock;
  blocks_OUT.ReDim(0, static_cast<std::int32_t>(std::nearbyint(ratio)) + 1);
  // 4. Read block by block into the table; stop at the end, the limit, a cancel or too little memory.
  for (;;) {
    ++count_OUT;
    try {
      if (count_OUT > blocks_OUT.UBound()) blocks_OUT.ReDimPreserve(count_OUT);
      if (reached_end) info_OUT.LastBlockShort = kTrue;
      info_OUT.CharsRead += static_cast<std::int32_t>(block.size());
      blocks_OUT(count_OUT) = std::move(block);
    } catch (const std::bad_alloc&) {
      reason_OUT = "File >> " + name + " <<Truncated." + CRCR() + "First >> " +
                   std::to_string(static_cast<std::int64_t>(kFoBlock) * (count_OUT - 1)) +
                   "<< bytes of >> " + std::to_string(length) + " << will be processed.";
      if (show) ShowOK(reason_OUT);
      info_OUT.Truncated = kTrue;
      break;
    }
    if (check_interval >= 0 && count_OUT % std::max(check_interval, 1) == 0) {
      platform::DoEvents();
      if (cancel_value && cancel_value() == "!") break;
    }
    if (reached_end) break;
    if (info_OUT.CharsRead > limit_INOUT) {
      info_OUT.Truncated = kTrue;
      break;
    }
    block = read_next(reached_end);
  }
  // 5. Close the file.
  CloseQuietly(fn);
  return kTrue;
}

VbBool FO_WriteString(const std::string& file, const std::string& text, std::string& reason_OUT,
                      const std::string& letter) {
  VbBool created = kFalse;
  FM_MakeDirs(FN_Dir(file, "\\"), 0, created, -1);
  FO_State().FO_ExistMode = letter;
  // A file that is replaced keeps its old contents until the new ones are
  // written in full.
  if (letter == "D" || letter == "W") {
    VbBool exists = kFalse;
    if (!PAFN_CheckFileName(file, kFalse, reason_OUT, exists, kFalse)) return kFalse;
    if (exists) {
      reason_OUT = "File to be created already exists.";
      if (letter == "W" &&
          !AskOverwrite(OverwriteWarning(file, CR(), CRCR()))) {
        return kFalse;
      }
      if (!ReplaceContents(file, text)) {
        reason_OUT = "Error when try to open file.";
        return kFalse;
      }
      reason_OUT.clear();
      return kTrue;
    }
    // A new file under "D" is written whole too: it appears complete or
    // not at all.
    if (letter == "D") {
      if (!ReplaceContents(file, text)) {
        reason_OUT = "Error when try to open file.";
        return kFalse;
      }
      return kTrue;
    }
  }
  std::int16_t fn = 0;
  VbBool check = kFalse;
  std::string details = "-1";
  if (!FO_Open(file, "O", fn, check, reason_OUT, details)) {
    CloseQuietly(fn);
    return kFalse;
  }
  runtime::Put(fn, runtime::kCurrentPosition, text);
  CloseQuietly(fn);
  return kTrue;
}

void FO_ReplaceInTextFile(const std::string& file, const VbArray<std::string>& finds,
                          const VbArray<std::string>& replacements, VbBool case_flag,
                          std::string& text_OUT) {
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t to_read = 0;
  std::string reason, details;
  if (!FO_ReadText(file, 1, 0, kFalse, text_OUT, cut, to_read, reason, past_end, details) || cut) {
    return;
  }
  VbBool replaced = kFalse;
  text_OUT = TXT_MultiReplace(text_OUT, finds, replacements, case_flag, replaced);
  if (replaced) ReplaceContents(file, text_OUT);
}

}  // namespace velto
