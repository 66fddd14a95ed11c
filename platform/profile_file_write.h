// The ways the profile writer changes a file on disk, each made so that no
// reader ever sees part of a change. Internal to the profile calls
// (platform/profile.h; the writer that picks the way is
// platform/profile_write.cpp). Every call is made under the exclusive lock
// of the file's folder (platform/profile_lock.h).
//
// - Replace: the new text goes into a temporary file in the same folder,
//   made with the file's access rights, then renamed over the file.
// - Append: whole lines added at the file's end in one write; a write that
//   cannot be made whole is cut back off.
// - In place: bytes written over the file's bytes in one write (a counter's
//   digits, key lines turned into comments of their length, or everything
//   from a change's first byte to the file's new end within one page: a key
//   added inside a section); a write that is given the bytes it covers and
//   cannot be made whole is taken back. Readers, who hold the folder's
//   shared lock, never see it half made, and a write of at most a page is
//   never left half made by a process killed inside it.
// - A descriptor used to append or write in place is kept open per thread
//   between writes, while the change watch (platform/profile_watch.h) says
//   the name still stands for the file it was opened on.
// - A failure returns false and keeps its reason, the system error taken
//   right after the failing call, for ProfileLastWriteError.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace velto::platform {

// Writes `text` as the new content of `native`: a temporary file in the same
// folder, then rename, so no reader ever sees part of it.
bool ReplaceFile(const std::string& native, const std::string& text, bool existed, mode_t mode);

// Adds `tail` (whole lines) at the end of `native`, which is `old_size` bytes
// long, in one write. A write that cannot be made whole is undone, so no
// reader ever finds part of a line.
bool AppendToFile(const std::string& native, std::string_view tail, off_t old_size);

// Writes `bytes` over the file's bytes from `at` on, in one call. With
// `grown_from` (the file's bytes from `at` to its end before, when `bytes`
// reach to its end or past it), a write that cannot be made whole is
// undone: the old bytes written back and the old size restored.
bool OverwriteInPlace(const std::string& native, std::string_view bytes, off_t at,
                      std::optional<std::string_view> grown_from = std::nullopt);

// Records `err` as the reason of the failing write; always false, so a
// failure path can return through it.
bool KeepWriteError(int err);
// A write begins: no reason kept yet.
void ClearWriteError();

}  // namespace velto::platform
