// Plain file operations on native paths, for callers that keep files of
// their own outside the profile calls and have mapped their paths already
// (the queue files: an owner-only file made before its first write, and the
// repair of a damaged one).
//
// Contract:
// - Every path is native (runtime/paths.h ToNative). Nothing here raises:
//   a failure is the answer (false, or what could be had).
// - Files made here are private: made with the rights 0600 (less the
//   creation mask).
// - MakePrivateFile announces a file it made as this thread's own change
//   (runtime/change_notices.h NoticeOwnChange), so readers of this process
//   look again; the other calls announce nothing, as their callers forget
//   what they keep of the file themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto::runtime {

// Makes an empty private file at `native` unless an entry stands there
// already (which is left as it is). True when this call made it.
bool MakePrivateFile(const std::string& native);

// The bytes of the file at `native`, read to its end (a read that fails
// midway ends it there). False, with nothing read, when it cannot be opened.
bool ReadWholeNative(const std::string& native, std::string& bytes_OUT);

// The names the folder `native` lists ("." and ".." among them), in the
// system's order; none when it cannot be listed.
std::vector<std::string> FolderEntryNames(const std::string& native);

// Whether an entry stands at `native` (a link is looked at itself, so a
// dangling one counts).
bool EntryThere(const std::string& native);

// Renames `from` to `to` (replacing a file there); false when the system
// refuses.
bool RenameNative(const std::string& from, const std::string& to);

// Removes the file at `native`; false when the system refuses.
bool RemoveNative(const std::string& native);

// Writes `bytes` as the private file at `native` in one step, through the
// runtime's one staging-and-rename path (runtime/whole_file.h ReplaceWhole):
// the staging file is made owner-only before any byte goes in, so that no
// reader sees part of the file nor anyone else its bytes. False when any step
// fails; the staging file is gone then and a file under `native` stays as it
// was.
bool ReplacePrivateFile(const std::string& native, std::string_view bytes);

}  // namespace velto::runtime
