// The cache of parsed INI files and the reads that go through it. Internal
// to the profile calls (platform/profile.h, whose header says what a read
// sees).
//
// - Files are cached per process by native path, parsed (or only as text,
//   after this process wrote them or when only a write needed them, parsed
//   when a read first needs them); at most a few dozen, the least recently
//   used dropped first.
// - A copy the change watch vouches for (platform/profile_watch.h) is used
//   with no system call. Otherwise a copy is trusted on the file's status
//   alone only when the status is the same and the file was last changed
//   well before it was read (ProfileTestSwitches::settle_ns): time stamps
//   move in coarse ticks, so a write within the same tick as the cached one
//   could leave size, inode and times unchanged.
// - Inside a hold of the folder's lock (platform/profile_lock.h), a copy
//   seen during that very hold is trusted without looking at the disk.
// - A file read again because it changed is mostly the same text: the
//   parsed form is kept when it is, and when lines were only added at the
//   end or bytes changed in place, only the lines the change touched are
//   read again (IniDocument::Edited).
// - A missing file reads as an empty document; so does one that cannot be
//   read (but then no write may rewrite it: LoadedFile::readable).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile.h"

namespace velto::platform {

// A file as one call sees it: parsed (reads) or as text (writes).
struct LoadedFile {
  std::shared_ptr<const IniDocument> doc;
  std::shared_ptr<const std::string> owned;  // keeps `text` alive when it comes from the cache
  std::string_view text;
  bool exists = false;
  bool readable = false;  // missing counts as readable (and empty)
  off_t size = 0;
  mode_t mode = 0;
};

// The file, from the cache when it can be trusted. Called with the folder's
// lock held (`hold` null when the folder could not be locked). `parse`: the
// caller needs the parsed form; otherwise the text is enough, and a text read
// from disk lives in the thread's read buffer until the next call. `known`:
// the file's status as the caller has just found it (a regular file), so it
// is not asked for again; a file changed since is only read anew.
LoadedFile LoadFile(const std::string& native, const FolderLock* hold, bool parse,
                    const struct stat* known = nullptr);

// The file as a read sees it (ProfileDocument), read without the folder's
// lock (ProfilePeekDocument), or the watch's settled copy
// (ProfileSettledDocument).
std::shared_ptr<const IniDocument> ReadDocument(std::string_view windows_path);
std::shared_ptr<const IniDocument> PeekDocument(std::string_view windows_path);
std::shared_ptr<const IniDocument> SettledDocument(std::string_view file);

// The native path of a file this thread has already met during the hold of
// its folder it is in now, found without a system call (the path as spelt
// is the one cached); std::nullopt otherwise.
std::optional<std::string> NativePathInHold(std::string_view windows_path);
// NativePathInHold, else NativePath (platform/profile_path.h).
std::optional<std::string> NativePathFast(std::string_view windows_path);

// Keeps what this process has just written to `native` (`doc` parsed, else
// `text`) as its cached copy, under the hold of epoch `epoch` that goes on:
// trusted only while that hold lasts, because its status is not known (the
// stamp kept matches no file; only the size and the rights are known).
void KeepWrittenCopy(const std::string& native, off_t size, std::shared_ptr<const IniDocument> doc,
                     std::shared_ptr<const std::string> text, std::uint64_t epoch, mode_t mode);
// Forgets the cached copy of one file, or of every file.
void ForgetCached(const std::string& native);
void ClearCached();

}  // namespace velto::platform
