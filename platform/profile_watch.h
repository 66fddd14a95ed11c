// The change watch behind the INI cache: which files are known to be
// unchanged since this process last read or wrote them, told by inotify
// watches on the file's folder and on every folder above it, so that a
// cached read makes no `stat` and does not map its path again.
//
// The rule that keeps a cached copy current: every look at the watch first
// takes what the kernel has queued (one non-blocking read of the inotify
// descriptor). The kernel queues a change's event inside the call that makes
// the change, so a change that any process finished before the look began is
// taken by it. Outside a turn of the event loop every read looks, so the
// next read after a change sees it; inside one, the turn's first read looks
// (see below).
// - A copy is trusted only when the watches were in place before it was read
//   and no event naming the file, or a folder on its path, came since then.
//   Creating, deleting or renaming a name that equals one on the path
//   ignoring case counts, because paths are matched ignoring case.
// - A write of this process is made under its folder's exclusive lock, and
//   every writer of these files takes that lock: the events the write caused
//   are taken before the lock is let go (once the watch has taken every
//   event queued before the hold began, those of all the hold's writes are
//   taken together when it ends, and change no copy), and the text written
//   is then the file.
// - A watch follows a folder, not its path: a file system mounted over a
//   watched folder or one above it hides that folder without an event. Each
//   look therefore takes a change of the mount table with the events
//   (runtime/change_notices.h); after one, and after lost events, every
//   copy is dropped and every watch is put in place anew on the folders the
//   paths now name.
// - Without a watch (no inotify instance to be had, no mount table to look
//   at, a folder that cannot be watched) nothing is trusted here and the
//   caller falls back to looking at the file's status.
// - Inside a hold of the folder's lock by this thread, the copy of an
//   existing file confirmed in that hold is trusted without a new look, as
//   the status checks do (whoever changes such a file by other means inside
//   the hold says so through ProfileForget).
// - Inside a turn of the thread's event loop (runtime/change_notices.h),
//   outside a hold, a look is taken only when none was taken to its end
//   since the turn began or since this process announced a change of its
//   own made by other means: a cached read then makes no system call. A
//   change another process finishes during the turn is taken by the next
//   turn's first look; reads inside a hold keep the hold's rule below, so a
//   locked read (a queue's take) sees every change finished before the hold.
// - A read scope of a thread (ProfileReadScope) is one read: outside a hold,
//   its first look takes the queued events and its later looks do not, so
//   the scope sees every change finished before it began.
// - A child made by fork starts with no watch and trusts nothing it inherited.
// Internal to the profile calls (platform/profile.h); the cache that asks it
// is platform/profile_cache.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velto::platform {

class IniDocument;

// A trusted copy: its parsed form, or only its text after this process wrote
// it (parsed when a read first needs it), and what a write needs to know.
struct WatchedCopy {
  std::shared_ptr<const IniDocument> doc;
  std::shared_ptr<const std::string> text;
  std::string native;
  mode_t mode = 0;
  bool exists = false;
  // The copy was the file while this process held the folder's lock, and
  // nothing touched the file since: no writer was halfway through a change.
  bool settled = false;
};

// The trusted copy of the file `windows_path` names (as a read spells it);
// false when there is none.
bool WatchLookup(std::string_view windows_path, WatchedCopy& out_OUT);
// The same by the file's native path.
bool WatchLookupNative(const std::string& native, WatchedCopy& out_OUT);

// Puts the watches of `native` in place before it is read from disk; the
// ticket (0: the file cannot be watched) goes to WatchTrust after the read.
// `windows_path` is remembered as a spelling of `native` when it is an
// absolute one.
std::uint64_t WatchBegin(std::string_view windows_path, const std::string& native);
// Trusts `doc` (read after WatchBegin gave `ticket`) when nothing touched the
// file or its path since then. `exists`: a regular file stood there.
void WatchTrust(std::uint64_t ticket, const std::shared_ptr<const IniDocument>& doc, mode_t mode, bool exists);
// Keeps the parsed form of a text copy while that text is still the copy.
void WatchKeepParsed(const std::string& native, const std::shared_ptr<const std::string>& text,
                     const std::shared_ptr<const IniDocument>& doc);
// This process has just written `text` as the whole of `native`, while it
// still holds the folder's exclusive lock; `doc`, when given, is `text`
// parsed, and is kept in its place.
void WatchOwnWrite(const std::string& native, const std::shared_ptr<const std::string>& text,
                   const std::shared_ptr<const IniDocument>& doc, mode_t mode);

// This thread is letting go of its hold of `native_folder`'s lock: the
// copies of that folder's files are the files as they stood inside the hold.
void WatchHoldEnds(std::string_view native_folder);

// This thread enters or leaves a read scope (ProfileReadScope in
// platform/profile.h): while it is in one, a look at a copy outside a hold
// of its folder's lock takes the queued events only when no look since the
// outermost scope began has taken them to their end.
void WatchReadScopeBegin();
void WatchReadScopeEnd();
// Sets the thread's read scope aside (ProfileReadPause): returns its depth,
// which Resume puts back; the scope's next read looks again.
int WatchReadScopePause();
void WatchReadScopeResume(int depth);

// True when the file `windows_path` names exists and its copy was confirmed
// during the hold of its folder's lock that this thread is in now (no system
// call is made).
bool WatchSeenInHold(std::string_view windows_path);
// The same, or else true when a look at the copy as WatchLookup makes it
// (inside the hold: taking the queued events when none were taken since
// the hold began) confirms, during that hold, a copy of a file standing
// there. One call for what WatchSeenInHold, WatchLookup and WatchSeenInHold
// again would tell.
bool WatchConfirmInHold(std::string_view windows_path);

// The epoch of the hold of `native_folder`'s lock that this thread is in, 0
// when it holds none (kept by the folder locks of platform/profile_lock.h).
// Inside one hold no other writer can change the folder's files, so a copy
// confirmed during the hold needs no new look for the rest of it.
std::uint64_t ThreadHoldEpoch(std::string_view native_folder);

// A count that stays the same for as long as the name `native` stands for
// the same file: it moves with every event that may bind the file's name, or
// the name of a folder on its path, to another file or folder (made,
// removed, renamed over), and whenever the watch forgets the file. Events
// naming other files leave it as it is. Taken after the events queued so
// far (one look, unless one was made during this thread's hold of the
// folder's lock, or `look` is false: then as the events already taken left
// it). 0 when the file is not watched: nothing can be told then. Counts of
// different files are never compared with each other.
std::uint64_t WatchRebindCount(const std::string& native, bool look = true);

// The same for a folder whose lock descriptor is kept open between holds
// (platform/profile_lock.h): WatchFolderStamp puts the watches of the folder
// and of every folder above it in place and gives the folder's count as the
// events already taken left it, with no look; a descriptor opened after it
// is the folder the path names for as long as the count stays. 0 when the
// folder cannot be watched, or this process has no watch set up yet (by a
// read or write of a file): nothing is to be kept then.
std::uint64_t WatchFolderStamp(const std::string& native_folder);
// True when the folder's count is still `stamp` (non-zero) after the
// events queued so far are taken: one look, unless one was already taken
// to its end after the hold of epoch `epoch` began (0: always look).
bool WatchFolderUnchanged(const std::string& native_folder, std::uint64_t stamp, std::uint64_t epoch);

// The epoch of the latest hold of any folder lock begun in this process
// (kept by platform/profile_lock.h).
std::uint64_t LatestHoldEpoch();

// Forgets one file, or everything.
void WatchForget(const std::string& native);
void WatchClear();

}  // namespace velto::platform
