#include "common/files/fm.h"

#include <cmath>
#include <optional>

#include "common/text/chunk.h"
#include "common/files/fn.h"
#include "common/files/fo.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/files/pafn.h"
#include "runtime/filesys.h"
#include "runtime/format.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "runtime/vbfile.h"

namespace velto {

namespace {

constexpr std::int16_t kAttrDirectory = 16;
constexpr std::int32_t kAttrArchive = 32;
constexpr std::int32_t kRetry = -1;
constexpr std::int32_t kCancelOffered = -2;
constexpr std::int32_t kBackupChunk = 5000;
constexpr std::size_t kBackupNameLimit = 230;
const std::string kTo = "To:            ";  // twelve blanks after the colon

std::string CR() { return "\r"; }
std::string CRCR() { return "\r\r"; }

std::string NumberText(double n) {
  if (std::floor(n) == n && std::fabs(n) < 1e15) return std::to_string(static_cast<long long>(n));
  return runtime::Format(runtime::Variant(n));
}

// Runs one platform action with its error trapped; 0 on success.
template <class F>
std::int32_t Attempt(F&& action) {
  try {
    action();
    return 0;
  } catch (const runtime::VbError& e) {
    return e.Number();
  }
}

// The shared pattern of the action operations: act, report through the
// dialog, retry on request.
template <class F>
VbBool RunAction(std::int32_t mode, const std::string& verb, const std::string& message,
                 const std::string& file_name, std::string& details, F&& action) {
  VbBool show = kFalse, cancel = kFalse, retry = kFalse;
  FM_DecodeMode(mode, show, cancel, retry);
  for (;;) {
    const std::int32_t err = Attempt(action);
    const std::int32_t r = FM_ErrDialog(static_cast<std::int16_t>(err), "", show, cancel, retry,
                                        verb, message, file_name, details);
    if (r == kRetry) continue;
    if (r == kCancelOffered) return kFalse;
    return ToVbBool(r == 0);
  }
}

std::string NoTrailingSep(std::string path) {
  if (path.ends_with('\\')) path.pop_back();
  return path;
}

// Whether a folder stands at `path` now (false for a file, nothing, or a
// path that cannot be looked at).
bool IsFolderNow(const std::string& path) {
  std::optional<std::int16_t> attr;
  if (Attempt([&] { attr = runtime::FindAttr(NoTrailingSep(path)); }) != 0) return false;
  return attr && (*attr & kAttrDirectory) != 0;
}

}  // namespace

FmState& FM_State() { return runtime::ModuleState<FmState>(); }

void FM_DecodeMode(std::int32_t mode, VbBool& show_OUT, VbBool& cancel_OUT, VbBool& retry_OUT) {
  show_OUT = cancel_OUT = retry_OUT = kFalse;
  switch (mode) {
    case 0: show_OUT = kTrue; break;
    case 1: show_OUT = cancel_OUT = kTrue; break;
    case -2: show_OUT = retry_OUT = kTrue; break;
    case -3: show_OUT = cancel_OUT = retry_OUT = kTrue; break;
    default: break;
  }
}

std::int32_t FM_ErrDialog(std::int16_t err_no, const std::string& extra, VbBool show,
                          VbBool cancel, VbBool retry, const std::string& verb,
                          const std::string& message, const std::string& file_name,
                          std::string& details_INOUT) {
  // 1. The details record is rewritten with no button pressed yet.
  std::int32_t result = err_no;
  const std::string field1 = NumberText(CHUNK_GetBrN(1, details_INOUT));
  const std::string field2 = CHUNK_GetBr(2, details_INOUT);
  auto rewrite = [&](std::int32_t button) {
    details_INOUT = field1 + "|{" + field2 + "}|0|" + std::to_string(button);
  };
  rewrite(0);
  // 2. Nothing to show: hand back the error number.
  if (!show || (err_no == 0 && extra.empty())) return result;
  // 3. The message opens with the verb and the caller's text.
  std::string text = "Error from Windows when attempted to " + verb + "." + CR() + verb + " not " +
                     "done.";
  if (!message.empty()) text += CRCR() + PAFN_ShownText(message);
  // 4, 5. A locked file with Retry offered explains the lock; otherwise the error is named.
  std::string buttons = "&OK";
  std::string closing = "Press OK to ";
  std::int32_t retry_button = 0;
  if ((err_no == 70 || err_no == 75) && retry) {
    buttons += "|&Retry";
    retry_button = 2;
    text += CRCR() + "The file is locked by another application. (Error 70, Permission denied.)" +
            CR() + "Close the file in the other application and press Retry to try again.";
    closing = "Press OK to skip " + verb + " of this file and ";
  } else if (err_no != 0) {
    text += CRCR() + "Error:  >> " + std::to_string(err_no) + " " +
            runtime::ErrorDescription(err_no) + " <<";
  } else {
    text += CRCR() + "Error:  >> " + extra + " <<";
  }
  // 6. The closing line, with Cancel when the mode offers it.
  closing += "continue";
  std::int32_t cancel_button = 0;
  std::int32_t esc_button = 1;
  if (cancel) {
    closing += " with other files & directories. Press Cancel to stop.";
    buttons += "|&Cancel";
    cancel_button = retry_button ? 3 : 2;
    esc_button = cancel_button;
    result = kCancelOffered;
  } else {
    closing += ".";
  }
  // 7. Show the message; Esc presses Cancel when offered, else OK.
  text += CRCR() + closing;
  const std::int32_t pressed =
      MB_Msg(text, buttons, "Esc=" + std::to_string(esc_button) + "|", "");
  // 8. A file name given is checked again, so a vanished file shows.
  if (!file_name.empty()) {
    std::string f = file_name;
    FN_CheckExists(f, kFalse);
  }
  // 9, 10. Record the button: Retry asks to try again, Cancel raises 1066.
  rewrite(pressed);
  if (retry_button != 0 && pressed == retry_button) return kRetry;
  if (cancel_button != 0 && pressed == cancel_button) runtime::Raise(kErrUserCancel);
  return result;
}

VbBool FM_ChangeDrive(const std::string& drive, std::int32_t mode) {
  std::string details;
  return RunAction(mode, "Change Default Drive", "Change Drive To:  " + drive, "", details,
                   [&] { runtime::ChDrive(drive); });
}

VbBool FM_CopyFile(const std::string& source, const std::string& target, std::int32_t mode,
                   const runtime::WholeRead* read) {
  std::string details;
  return RunAction(mode, "Copy", "Copy File:  " + source + CR() + kTo + target, source, details,
                   [&] { runtime::FileCopy(source, target, read); });
}

VbBool FM_DeleteFile(const std::string& path, std::int32_t mode, VbBool clear_attributes) {
  std::string details;
  return RunAction(mode, "Delete", "Delete File:  " + path, path, details, [&] {
    const std::int32_t first = Attempt([&] { runtime::Kill(path); });
    if (first == 0) return;
    if (clear_attributes &&
        Attempt([&] { runtime::SetAttr(path, runtime::vbNormal); runtime::Kill(path); }) == 0) {
      return;
    }
    runtime::Raise(first);
  });
}

VbBool FM_RenameFile(const std::string& old_path, const std::string& new_path, std::int32_t mode) {
  std::string details;
  return RunAction(mode, "Rename", "Rename File From:  " + old_path + CR() + kTo + new_path,
                   old_path, details, [&] { runtime::Name(old_path, new_path); });
}

VbBool FM_MoveFile(const std::string& source, const std::string& target, std::int32_t mode) {
  return FM_RenameFile(source, target, mode);
}

VbBool FM_DeleteDir(const std::string& folder, std::int32_t mode) {
  std::string details;
  return RunAction(mode, "Delete Directory", "Directory name:  " + folder, folder, details,
                   [&] { runtime::RmDir(folder); });
}

VbBool FM_OpenFile(const std::string& path, const std::string& letter, std::int16_t file_number,
                   std::string& details_INOUT) {
  const auto mode = static_cast<std::int32_t>(CHUNK_GetBrN(1, details_INOUT));
  runtime::OpenMode open_mode = runtime::OpenMode::Binary;
  if (letter == "O") open_mode = runtime::OpenMode::Output;
  if (letter == "I") open_mode = runtime::OpenMode::Input;
  if (letter == "A") open_mode = runtime::OpenMode::Append;
  return RunAction(mode, "Open", "Open File:  " + path, path, details_INOUT,
                   [&] { runtime::Open(path, open_mode, file_number); });
}

VbBool FM_SetAttr(const std::string& path, std::int32_t bits, std::int32_t mode) {
  const std::string target = NoTrailingSep(path);
  const auto clean = static_cast<std::int16_t>(bits & ~static_cast<std::int32_t>(kAttrDirectory));
  std::string details;
  return RunAction(mode, "Change Hidden/System/Read-Only Attribute",
                   "Change Attribute of File:  " + path + CR() + kTo + FN_AttrText(clean), path,
                   details, [&] { runtime::SetAttr(target, clean); });
}

std::int16_t FM_GetAttr(const std::string& path) {
  std::optional<std::int16_t> bits;
  if (Attempt([&] { bits = runtime::FindAttr(path); }) != 0) return 0;
  return bits.value_or(0);
}

std::string FM_FileDateTime(const std::string& path) {
  std::string text;
  Attempt([&] { text = runtime::FormatDate(runtime::FileDateTime(path), "General Date"); });
  return text;
}

double FM_FileLen(const std::string& path) {
  double n = -1;
  if (Attempt([&] { n = runtime::FileLen(path); }) != 0) return -1;
  return n;
}

VbBool FM_Dir(const std::string& pattern, std::int16_t attributes, std::string& first_OUT) {
  first_OUT.clear();
  return ToVbBool(Attempt([&] { first_OUT = runtime::Dir(pattern, attributes); }) == 0);
}

void FM_MakeDirPath(const std::string& folder, VbArray<std::string>& made_OUT) {
  made_OUT.ReDim(0, 0);
  const std::string target = FN_Dir(folder, "\\");
  for (;;) {
    std::string level = target;
    bool made_here = true;
    for (;;) {
      const std::int32_t err = Attempt([&] { runtime::MkDir(NoTrailingSep(level)); });
      if (err == 0) break;
      // Another program (the fetcher and the localiser make the same
      // folders) may make this level between the look and the make: a
      // folder standing there now is as good, though not ours to list.
      if (err == runtime::kErrPathFileAccess && IsFolderNow(level)) {
        made_here = false;
        break;
      }
      if (err != runtime::kErrPathNotFound) runtime::Raise(err);
      // The parent is missing: make it first. At the root there is nothing
      // left to make, so the error stands.
      const std::string parent = FN_Dir(NoTrailingSep(level), "\\");
      if (parent.size() <= 3 || parent == level) runtime::Raise(err);
      level = parent;
    }
    if (made_here) {
      const std::int32_t next = made_OUT.UBound() + 1;
      if (next < 0) runtime::Raise(kErrFmListFull);
      made_OUT.ReDimPreserve(next);
      made_OUT(next) = level;
    }
    if (level == target) return;
  }
}

VbBool FM_MakeDir(std::string& folder_INOUT, std::int16_t bits, VbBool& created_OUT,
                  std::int32_t mode, VbArray<std::string>& made_OUT) {
  // 1. Decode the mode; nothing made yet.
  VbBool show = kFalse, cancel = kFalse, retry = kFalse;
  FM_DecodeMode(mode, show, cancel, retry);
  created_OUT = kFalse;
  made_OUT.ReDim(0, 0);
  // 2. A name that fails the check is not a folder the caller can use.
  std::string msg;
  VbBool exists = kFalse;
  if (!PAFN_CheckDirName(folder_INOUT, kTrue, msg, exists, kFalse)) return kFalse;
  if (exists) return kTrue;
  // 3. Make the folder and every missing folder above it, reporting per the mode.
  VbBool result = kFalse;
  for (;;) {
    const std::int32_t err = Attempt([&] { FM_MakeDirPath(folder_INOUT, made_OUT); });
    std::string details;
    const std::int32_t r = FM_ErrDialog(static_cast<std::int16_t>(err), "", show, cancel, retry,
                                        "Make Directory", "Make Directory:  " + folder_INOUT, "",
                                        details);
    if (r == kRetry) continue;
    if (r == 0) {
      created_OUT = kTrue;
      result = kTrue;
    }
    break;
  }
  // 4. Apply the attribute bits other than archive and folder.
  const std::int32_t rest = bits & ~kAttrArchive;
  if (rest != 0 && rest != kAttrDirectory) FM_SetAttr(folder_INOUT, rest, -3);
  return result;
}

VbBool FM_MakeDirs(const std::string& folder, std::int16_t bits, VbBool& created_OUT,
                   std::int32_t mode) {
  std::string f = folder;
  VbArray<std::string> made;
  return FM_MakeDir(f, bits, created_OUT, mode, made);
}

std::string FM_BackupPath(const std::string& file, const std::string& backup_folder,
                          VbBool per_folder) {
  if (!per_folder) return backup_folder;
  std::string sub = runtime::Replace(FN_Dir(file, "\\"), "\\", "-");
  sub = runtime::Replace(sub, ":", "");
  if (sub.size() > kBackupNameLimit) sub.resize(kBackupNameLimit);
  return backup_folder + sub + "\\";
}

VbBool FM_BackupCopy(VbBool move, const std::string& file, const std::string& backup_folder,
                     std::int32_t mode, std::string& new_path_OUT, VbBool per_folder,
                     VbBool dotted) {
  // 1. The backup folder; a file already in it is its own backup.
  std::string target = FM_BackupPath(file, backup_folder, per_folder);
  if (runtime::TextEquals(target, FN_Dir(file, "\\"))) {
    new_path_OUT = file;
    return kTrue;
  }
  // 2. Make the backup folder.
  VbBool created = kFalse;
  VbArray<std::string> made;
  if (!FM_MakeDir(target, 0, created, mode, made)) return kFalse;
  // 3. A free name in it.
  if (!FN_MakeUnusedName(target + FN_FileName(file, "\\"), new_path_OUT, dotted, kFalse)) {
    return kFalse;
  }
  // 4. Read once whether a backup gets a new change date.
  auto& s = FM_State();
  if (!s.bkup_setting_read) {
    INI_State().INI_CurMode = INI_MissingMode::kEmpty;
    s.FM_BkUpChangeDate =
        INI_IsOn("Main", "ReadWrite BkUp File To Change Date", std::string(INI_HostFile)) ? "True"
                                                                                        : "False";
    s.bkup_setting_read = true;
  }
  // 5. Without a new date: a plain copy or move.
  if (s.FM_BkUpChangeDate != "True") {
    return move ? FM_MoveFile(file, new_path_OUT, mode) : FM_CopyFile(file, new_path_OUT, mode);
  }
  // 6. A copy through the file opener, so that the backup gets a new date.
  VbBool show = kFalse, cancel = kFalse, retry = kFalse;
  FM_DecodeMode(mode, show, cancel, retry);
  const std::string verb = "Make Backup Copy ";
  const std::string message = "Backup File:  " + file + CR() + kTo + target;
  for (;;) {
    std::int16_t src = 0, dst = 0;
    std::string reason;
    VbBool check = kFalse;
    // a.
    FO_State().FO_MissingMode = "C";
    std::string src_details = std::to_string(mode);
    if (!FO_Open(file, "I", src, check, reason, src_details)) {
      std::string details;
      FM_ErrDialog(kErrFmBackupOpen, reason, show, cancel, retry, verb, message, file, details);
      return kFalse;
    }
    // b.
    FO_State().FO_ExistMode = "E";
    std::string dst_details;
    if (!FO_Open(new_path_OUT, "O", dst, check, reason, dst_details)) {
      runtime::Close(src);
      return kFalse;
    }
    // c.
    const std::int32_t err = Attempt([&] {
      const std::int32_t length = runtime::LOF(src);
      std::int32_t done = 0;
      std::string buffer;
      while (done < length) {
        const std::int32_t n = std::min(kBackupChunk, length - done);
        buffer.assign(static_cast<std::size_t>(n), ' ');
        runtime::Get(src, done + 1, buffer);
        runtime::Put(dst, done + 1, buffer);
        done += n;
      }
    });
    runtime::Close(src);
    runtime::Close(dst);
    if (err == 0) {
      // e.
      if (move) FM_DeleteFile(file, mode, kFalse);
      return kTrue;
    }
    // d.
    std::string details;
    const std::int32_t r = FM_ErrDialog(static_cast<std::int16_t>(err), "", show, cancel, retry,
                                        verb, message, file, details);
    if (r != kRetry) return kFalse;
    // A retry starts afresh: the partial copy goes first.
    Attempt([&] { runtime::Kill(new_path_OUT); });
  }
}

}  // namespace velto
