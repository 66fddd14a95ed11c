// File management: each single file-system action (change drive, copy,
// delete, rename, remove a folder, open, set attributes, make folders) runs
// with its run-time error trapped, and a failure is reported through one
// dialog, FM_ErrDialog, as the caller's mode asks:
//
//   mode  0 dialog with OK        1 OK and Cancel
//        -2 OK and Retry (Retry only for a locked file, errors 70 and 75)
//        -3 OK, Retry and Cancel  -1 and any other value: silent
//
// Cancel raises run-time error 1066, which ends the caller's whole batch.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/vbtypes.h"

namespace velto {

namespace runtime {
class WholeRead;
}

struct FmState {
  // [Main] "ReadWrite BkUp File To Change Date", read at the first backup.
  std::string FM_BkUpChangeDate;
  bool bkup_setting_read = false;
  void reset() { *this = FmState(); }
};
FmState& FM_State();

inline constexpr std::int32_t kErrFmListFull = 8074;
inline constexpr std::int32_t kErrFmBackupOpen = 9999;

void FM_DecodeMode(std::int32_t mode, VbBool& show_OUT, VbBool& cancel_OUT, VbBool& retry_OUT);
// The result: the error number on OK (-2 when Cancel was offered), -1 for
// Retry; Cancel raises 1066. `details_INOUT` becomes "mode|{...}|0|button".
std::int32_t FM_ErrDialog(std::int16_t err_no, const std::string& extra, VbBool show,
                          VbBool cancel, VbBool retry, const std::string& verb,
                          const std::string& message, const std::string& file_name,
                          std::string& details_INOUT);

VbBool FM_ChangeDrive(const std::string& drive, std::int32_t mode);
// With `read` (a runtime::WholeRead of the source) the copy takes the bytes
// already read instead of reading the source again.
VbBool FM_CopyFile(const std::string& source, const std::string& target, std::int32_t mode,
                   const runtime::WholeRead* read = nullptr);
VbBool FM_DeleteFile(const std::string& path, std::int32_t mode, VbBool clear_attributes);
VbBool FM_RenameFile(const std::string& old_path, const std::string& new_path, std::int32_t mode);
VbBool FM_MoveFile(const std::string& source, const std::string& target, std::int32_t mode);
VbBool FM_DeleteDir(const std::string& folder, std::int32_t mode);
// Letter "O" output, "I" input, "B" binary, "A" append; the mode is field 1
// of the details.
VbBool FM_OpenFile(const std::string& path, const std::string& letter, std::int16_t file_number,
                   std::string& details_INOUT);
VbBool FM_SetAttr(const std::string& path, std::int32_t bits, std::int32_t mode);
std::int16_t FM_GetAttr(const std::string& path);
// The last change as the platform's date text; "" when it cannot be read.
std::string FM_FileDateTime(const std::string& path);
double FM_FileLen(const std::string& path);
VbBool FM_Dir(const std::string& pattern, std::int16_t attributes, std::string& first_OUT);

// Makes every missing level of the folder (ending in "\"), outermost first;
// `made_OUT` lists the folders made from index 1. Raises every error but 76
// (the level's parent is missing), and the last error when even the drive
// root cannot be made.
void FM_MakeDirPath(const std::string& folder, VbArray<std::string>& made_OUT);
// True when the folder exists afterwards; False when the name check failed.
VbBool FM_MakeDir(std::string& folder_INOUT, std::int16_t bits, VbBool& created_OUT,
                  std::int32_t mode, VbArray<std::string>& made_OUT);
VbBool FM_MakeDirs(const std::string& folder, std::int16_t bits, VbBool& created_OUT,
                   std::int32_t mode);

std::string FM_BackupPath(const std::string& file, const std::string& backup_folder,
                          VbBool per_folder);
VbBool FM_BackupCopy(VbBool move, const std::string& file, const std::string& backup_folder,
                     std::int32_t mode, std::string& new_path_OUT, VbBool per_folder,
                     VbBool dotted);

}  // namespace velto
