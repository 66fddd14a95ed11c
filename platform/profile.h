// Private-profile INI files: the reader and writer every setting and every
// queue of the system goes through.
//
// The file layout and the lookup rules are those of the document model
// (platform/ini_document.h); the edits a write makes are those of
// platform/ini_edit.h. This header gives the calls on files; behind it the
// folder locks (platform/profile_lock.h), the cache of parsed files
// (platform/profile_cache.h) and its change watch (platform/profile_watch.h),
// the writer (platform/profile_write.cpp) and its ways of changing a file
// on disk (platform/profile_file_write.h).
//
// Several processes share these files (the queues above all), so every write
// holds an exclusive lock and replaces the file atomically (a temporary file in
// the same folder, then rename; or whole lines appended in one write; or a few
// bytes within one page overwritten in one write; or, for a change that leaves
// the file as long or longer (a key added inside a section, a value grown),
// the file written from its first changed byte to its new end in one write
// within one page; or erased key lines
// overwritten by comments of their length, see ProfileBlankKeys), and every
// read holds a shared lock. The lock is taken on the file's folder: one
// lock covers every INI file of a folder, which lets a queue and its side
// files be changed under one `ProfileLock`, and leaves no lock files behind.
// Parsed files are cached per process and parsed again only when the file
// changed: a change is noticed through
// inotify watches of the file's folder and of the folders above it, looked at
// once per turn of the event loop (platform/loop.h), or before every read
// outside the loop, or once per ProfileReadScope (platform/profile_watch.h),
// or, where no watch can be had, through the file's status. What a read
// sees:
// - this process's own writes through these calls, at once (a write updates
//   the cached copy itself), and its own changes by other means once
//   announced (ProfileForget, the runtime's file calls);
// - another process's changes: inside a turn of the loop, those finished
//   before the turn began (one made during the turn by the next turn);
//   outside the loop, those finished before the read; and under a hold of
//   the folder's ProfileLock, those finished before the hold began (so a
//   queue's take under the lock sees every append made before it).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_document.h"
#include "platform/ini_edit.h"

namespace velto::platform {

// Reads one value, or a list of names into a caller buffer of `nSize`
// characters. `lpReturnedString` receives exactly what the call writes into
// that buffer, terminating NUL(s) included; the result is the number of
// characters copied, without the terminating NUL.
// - Section and key given: the value, or the default (NULL reads as empty,
//   trailing blanks removed) when the file, section or key is missing. A text
//   that does not fit is cut to nSize-1 characters and the result is nSize-1.
// - lpAppName NULL: every section name, each followed by a NUL, and one more
//   NUL at the end. lpKeyName NULL: every key name of the section, the same
//   way. When the list does not fit, the last name is cut and followed by two
//   NULs, and the result is nSize-2. A name met twice is listed once (the
//   second one can be neither read nor written).
// - nSize 0: nothing is written and the result is 0.
std::uint32_t GetPrivateProfileStringA(ProfileText lpAppName, ProfileText lpKeyName,
                                       ProfileText lpDefault, std::string& lpReturnedString,
                                       std::uint32_t nSize, std::string_view lpFileName);

// Writes one entry; nonzero on success, 0 on failure.
// - lpString NULL deletes the key; lpKeyName NULL deletes the whole section.
// - All three NULL (or an empty section name with no key and no value) only
//   asks for the cached copy to be written out: every write already is, so
//   this succeeds at once.
// - A new key goes after the last non-blank line of its section, a new section
//   at the end of the file. A missing file is created; a missing folder makes
//   the write fail (no folder is created).
// - A name or value that the file could not give back as written fails the
//   call and leaves the file as it was: a line break in any argument, a key
//   holding "=" or beginning with "[" or ";". (Written unchecked, these would
//   cut the line and make up other entries.)
std::int32_t WritePrivateProfileStringA(ProfileText lpAppName, ProfileText lpKeyName,
                                        ProfileText lpString, std::string_view lpFileName);

// Several changes of one file made as one write, each as
// WritePrivateProfileStringA would make it, in order (a missing key or value
// deletes as there). Nonzero when all were made; 0, with the file as it was,
// when any is refused or the write fails.
std::int32_t WritePrivateProfileChanges(const std::vector<ProfileChange>& changes, std::string_view lpFileName);

// Erases keys the way a queue reader erases the entries it took: the key
// lines WritePrivateProfileChanges would delete for these changes (each a
// section and a key, no value) are overwritten in place, each by a comment
// of its own length (";" then blanks, the line end kept). The file keeps its
// size and every other byte, so the write costs no new file, no rename and
// no free space, and a write cut short leaves each line whole or a comment
// (see BlankIniKeysText); a reader finds the keys missing, as after a
// delete, and the next key added to the section still goes at its end.
// The comments stay until the file is rewritten or deleted: for files that
// are deleted whole once read (a queue's side files), not for settings.
// Nonzero on success (found_OUT: some key line was found and overwritten);
// 0, with the file as it was, when a change is refused or the write fails.
std::int32_t ProfileBlankKeys(const std::vector<ProfileChange>& erasures, std::string_view lpFileName,
                              bool& found_OUT);

// File names are Windows paths; a bare file name ("x.ini") names a file of the
// Windows folder "C:\Windows".

// The same on WIN.INI in the Windows folder ("C:\Windows\win.ini").
inline constexpr std::string_view kWinIniPath = "C:\\Windows\\win.ini";
std::uint32_t GetProfileStringA(ProfileText lpAppName, ProfileText lpKeyName, ProfileText lpDefault,
                                std::string& lpReturnedString, std::uint32_t nSize);
std::int32_t WriteProfileStringA(ProfileText lpAppName, ProfileText lpKeyName, ProfileText lpString);

// Plain forms without a buffer size: the whole value (std::nullopt when the
// file, section or key is missing) and the name lists.
std::optional<std::string> ProfileGet(std::string_view section, std::string_view key,
                                      std::string_view file);
std::vector<std::string> ProfileSectionNames(std::string_view file);
// The file as a read sees it, parsed (an empty document when it is missing);
// the same object while the file is unchanged.
std::shared_ptr<const IniDocument> ProfileDocument(std::string_view file);
// The same without taking the folder's lock, for a hint that a locked read
// then confirms (whether a queue has anything new): a file replaced whole or
// changed in place is seen whole, but the last line of a file being grown
// may be seen cut.
std::shared_ptr<const IniDocument> ProfilePeekDocument(std::string_view file);
// The copy the change watch keeps of the file when it is the file as it
// stood during a hold of the folder's lock by this process and nothing
// touched the file since, so no writer was halfway through a change of
// several steps (an entry and its parts); null otherwise. No system call
// beyond taking the watch's queued events.
std::shared_ptr<const IniDocument> ProfileSettledDocument(std::string_view file);
std::vector<std::string> ProfileKeyNames(std::string_view section, std::string_view file);

// Makes this thread's reads of INI files, for its lifetime, one read: the
// change watch's queued events are taken once, at the first read in the
// scope, instead of at every call. Every change another process finished
// before the scope began is seen; one finished while the scope lasts may
// not be. Reads made while the thread holds the file's ProfileLock keep the
// hold's own rule (the queue is looked at once per hold). For a caller that
// reads several keys of one file, or a few files, as one reading. Scopes
// nest (the outermost one counts); a scope serves only the thread that made
// it.
class ProfileReadScope {
 public:
  ProfileReadScope();
  ~ProfileReadScope();
  ProfileReadScope(const ProfileReadScope&) = delete;
  ProfileReadScope& operator=(const ProfileReadScope&) = delete;
};

// Sets this thread's read scope aside for its lifetime (a message whose
// event loop runs other readers on this thread while a scope is open): reads
// made meanwhile are each a read of their own, and the scope's first read
// afterwards looks again.
class ProfileReadPause {
 public:
  ProfileReadPause();
  ~ProfileReadPause();
  ProfileReadPause(const ProfileReadPause&) = delete;
  ProfileReadPause& operator=(const ProfileReadPause&) = delete;

 private:
  int depth_;
};

struct FolderLock;

// Holds the exclusive lock of an INI file's folder for its lifetime, so that
// several calls (an entry, its long parts, then the queue's counter) happen
// as one change for every other process. Calls made by this process while it
// holds the lock go through without waiting; holding it twice is allowed.
// Other threads of this process wait like other processes do; a lock is
// released by the thread that took it. The lock covers the whole folder (a
// queue and its side files alike); holding it while writing a file of another
// folder is safe only when every process takes such pairs in the same order.
class ProfileLock {
 public:
  explicit ProfileLock(std::string_view windows_path);
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;
  // False when the folder does not exist or cannot be locked.
  bool held() const { return folder_ != nullptr; }

 private:
  FolderLock* folder_ = nullptr;
};

// The system error (an errno value) of this thread's last write call that
// failed, taken right after the failing system call; 0 when the last write
// succeeded or was refused without one (a name that cannot be written back).
// A failure made by a switch below reports ENOSPC (a full disk), or EACCES
// for an unwritable name.
int ProfileLastWriteError();

// Switches for tests only.
struct ProfileTestSwitches {
  // A write whose result would be larger than this many bytes (and larger
  // than the file was) fails; negative: no limit.
  std::int64_t size_limit = -1;
  // The next write fails once (then the switch clears itself).
  bool fail_next_write = false;
  // Every write to a file of this name (the last part of its path, compared
  // ignoring case) fails, as on a file that cannot be changed.
  std::string unwritable_name;
  // Parse the file on every read instead of using the cache.
  bool bypass_cache = false;
  // How long ago a file must have changed, when it was read, for its cached
  // copy to be trusted on status alone (time stamps move in coarse ticks).
  std::int64_t settle_ns = 2'000'000'000;
};
ProfileTestSwitches& ProfileTesting();
// Number of times a file was parsed by this process (cache misses).
std::uint64_t ProfileParseCount();
// Forgets every cached file.
void ProfileClearCache();
// Forgets the cached copy of one file. Whoever deletes, copies over or
// renames an INI file by other means than these calls, while it may hold the
// file's ProfileLock, says so here: inside a hold, a copy seen during that
// hold is trusted without looking at the disk again.
void ProfileForget(std::string_view windows_path);
// True when this thread read or wrote the file during the ProfileLock of its
// folder that it holds now (the file exists then; no system call is made).
bool ProfileSeenInHold(std::string_view windows_path);
// True when the file exists as this thread's hold of its folder's
// ProfileLock finds it: seen in the hold, or the change watch's copy
// confirmed for the hold (one look at the watch per hold at most). The file
// is neither read nor parsed; false also when that cannot be told so (the
// caller then makes sure of the file by other means).
bool ProfileExistsInHold(std::string_view windows_path);

}  // namespace velto::platform
