// An inotify instance looked at together with the mount table, for the
// caches that inotify keeps current (the folder name indexes here, the INI
// change watch in platform/).
//
// An inotify watch follows a folder (its inode), not its path. A file system
// mounted over a watched folder, or over any folder above it, hides that
// folder without a single event: the watch goes on reporting the hidden
// folder, and whatever is made, changed or deleted on the new file system is
// never seen. The kernel does mark every open /proc/self/mountinfo when a
// file system of this process's mount namespace is mounted, unmounted, moved
// or remounted; a look at that mark tells a watcher that its watches may no
// longer follow their paths, so it drops them and starts afresh.
// - One look (an epoll wait that does not wait) takes both: no more system
//   calls than the empty read of the inotify descriptor it replaces.
// - The mark is kept per open file: each watcher opens its own set, and a
//   child made by fork closes the set it inherited (shared with the parent,
//   whose mark and events it would take) and opens its own. The child tells
//   an inherited set by the fork generation below: a set opened in another
//   generation is its parent's, and so is everything its watcher built on it.
// - Where any part cannot be had (no inotify, no /proc), the set is not open
//   and the watcher must not trust watches at all.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <sys/inotify.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace velto::runtime {

// The fork generation of this process: one more in every child made by fork
// than in its parent (counted by one handler registered with pthread_atfork
// on the first call, so every cache asks before it builds anything a child
// could inherit). A cache that keeps the generation it was built in knows,
// by a different one, that it is a child's copy of its parent's and drops it.
std::uint64_t ForkGeneration();
// This process's id, asked for once per fork generation (each asking is a
// system call); every time when forks cannot be counted.
pid_t OwnPid();

// What one look without waiting found.
struct NoticeLook {
  // Events wait on the inotify descriptor (or the look failed: read it).
  bool events = false;
  // The mount table changed since the last look (or the look failed).
  bool mounts_changed = false;
};

// ---- Turns of the event loop
//
// A thread's event loop runs in turns (platform/loop.h: one pass of the
// loop is one turn). Inside a turn a watcher needs to take its queued events
// only once: a look taken to its end after the turn began has taken every
// change another process finished before the turn began, and a change
// finished during the turn is taken by the first look of the next turn.
// - A count moves whenever a turn begins or ends on any thread, whenever
//   the loop comes back from its wait, and with every NoticeOwnChange. A
//   watcher keeps the count it read just before its last look that was
//   taken to its end; while that count stays current, a thread inside a
//   turn need not look again (NoticeLookedThisTurn).
// - A change this process makes to files by other means than the watcher's
//   own calls is announced with NoticeOwnChange (the runtime's file calls,
//   FolderScope::LookAgain and ProfileForget do so): the next answer looks
//   again, so this process sees its own change at once.
// - Outside a turn (start-up before the loop runs, tests that call the code
//   directly, helper threads), every answer looks, as a watcher always did.
// - A nested loop's turns end by moving the count, so code that waited in a
//   nested loop (a dialog) looks again afterwards; so do the waits that may
//   not run the loop (a timed wait without events, a wait for a process,
//   which call Renew when they end).
class NoticeTurn {
 public:
  NoticeTurn();
  ~NoticeTurn();
  NoticeTurn(const NoticeTurn&) = delete;
  NoticeTurn& operator=(const NoticeTurn&) = delete;
  // The loop came back from its wait: what happened meanwhile is looked at.
  static void Renew();
};

// The count above, read before a look.
std::uint64_t NoticeTurnCount();
// True when this thread is inside a turn and `looked_at` (the count read
// before the watcher's last look taken to its end) is still the count.
bool NoticeLookedThisTurn(std::uint64_t looked_at);
// This process changed files by other means: every watcher looks again.
void NoticeOwnChange();

class NoticeSet {
 public:
  // Opens the inotify instance (non-blocking), the mount table and the set
  // that holds both; true when open (already or now). On failure nothing is
  // left open.
  bool Open();
  // Closes every descriptor (in a child made by fork: the parent keeps its
  // own).
  void Close();
  // Replaces the inotify instance with a new one holding no watch; false,
  // with everything closed, when it cannot.
  bool Renew();

  bool is_open() const { return notify_fd_ >= 0; }
  // Open, but opened by a parent before the fork that made this process: its
  // descriptors are shared with the parent. Close() it before anything else
  // (closing leaves the parent's open), and drop what was built on it.
  bool inherited() const { return notify_fd_ >= 0 && generation_ != ForkGeneration(); }
  // The inotify descriptor, for adding and removing watches and reading the
  // events a look found.
  int notify_fd() const { return notify_fd_; }
  NoticeLook Look() const;
  // Looked at by the event loop's poll: AddPollFds adds the descriptors to
  // poll when the set is open (the inotify descriptor for POLLIN, the mount
  // table for POLLPRI) and says how many; Polled reads what the poll found
  // on those `n`. A poll of the mount table takes its mark the way a look
  // does: Polled keeps it for the next Look. True when neither was ready,
  // so every change finished before the poll began has been taken.
  std::size_t AddPollFds(std::vector<pollfd>& fds) const;
  bool Polled(const pollfd* fds, std::size_t n) const;
  // What the poll found on those `n`, as a look reports it (the mount
  // table's mark included, taken here as Look takes it): a watcher that
  // takes the events the poll found reads them without a look of its own.
  // A look of its own when `fds` are not this set's.
  NoticeLook PolledLook(const pollfd* fds, std::size_t n) const;
  // Reads every event queued on the inotify descriptor, in order, and hands
  // each to `each` (an IN_Q_OVERFLOW event included: events were lost);
  // returns once the queue is empty or the read fails.
  void ReadQueued(const std::function<void(const inotify_event&)>& each) const;

 private:
  int notify_fd_ = -1;
  int mount_fd_ = -1;
  int set_fd_ = -1;
  std::uint64_t generation_ = 0;  // the fork generation that opened the set
  // A change of the mount table that a poll of the event loop took.
  mutable bool mounts_polled_ = false;
};

// The watchers whose sets the event loop looks at, all in one poll that
// does not wait, each time its wait ends (the folder name indexes, the INI
// change watch). Each adds its set's descriptors, and is told what the poll
// found; a watcher whose set was quiet counts as having looked in the turn
// that follows (NoticeLookedThisTurn), and one with events waiting takes
// them then, so a program at rest makes one look per wake-up for all.
struct NoticePollSource {
  // Adds the set's two descriptors (nothing when it is not open); returns
  // how many were added.
  std::size_t (*add)(std::vector<pollfd>& fds) = nullptr;
  // The poll's result for the descriptors `add` added (at `fds`), with the
  // turn count that the turn after the poll runs under.
  void (*polled)(const pollfd* fds, std::size_t n, std::uint64_t turn) = nullptr;
};
// Registers a watcher once (at its first use); the loop polls every one.
void AddNoticePollSource(const NoticePollSource& source);
std::vector<NoticePollSource> NoticePollSources();
// True when a watcher was asked inside a turn since the last call (which
// clears it): the loop's look after a wait serves only a program whose
// turns read what the watchers keep, and costs nothing to one whose turns
// do not.
bool NoticeTakeAsked();

}  // namespace velto::runtime
