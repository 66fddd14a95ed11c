#include "runtime/change_notices.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <cerrno>
#include <cstdint>
#include <cstddef>
#include <climits>

namespace velto::runtime {
namespace {

bool AddToSet(int set_fd, int fd, std::uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = fd;
  return epoll_ctl(set_fd, EPOLL_CTL_ADD, fd, &ev) == 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::atomic<std::uint64_t> g_fork_generation{0};

// Runs in the child right after fork, before any other code of the child.
void CountFork() { g_fork_generation.fetch_add(1, std::memory_order_relaxed); }

// Starts above 0, so a watcher's 0 ("never looked") is never current.
std::atomic<std::uint64_t> g_turn_count{1};
thread_local int t_turn_depth = 0;
std::atomic<bool> g_asked{false};

}  // namespace

NoticeTurn::NoticeTurn() {
  ++t_turn_depth;
  g_turn_count.fetch_add(1, std::memory_order_acq_rel);
}

NoticeTurn::~NoticeTurn() {
  --t_turn_depth;
  g_turn_count.fetch_add(1, std::memory_order_acq_rel);
}

void NoticeTurn::Renew() { g_turn_count.fetch_add(1, std::memory_order_acq_rel); }

std::uint64_t NoticeTurnCount() { return g_turn_count.load(std::memory_order_acquire); }

bool NoticeLookedThisTurn(std::uint64_t looked_at) {
  if (t_turn_depth == 0) return false;
  g_asked.store(true, std::memory_order_relaxed);
  return looked_at == g_turn_count.load(std::memory_order_acquire);
}

bool NoticeTakeAsked() { return g_asked.exchange(false, std::memory_order_relaxed); }

void NoticeOwnChange() { g_turn_count.fetch_add(1, std::memory_order_acq_rel); }

std::uint64_t ForkGeneration() {
  // A failed registration leaves every child believing it made what it
  // inherited: then no set is trusted at all (see NoticeSet::Open).
  static const bool registered = pthread_atfork(nullptr, nullptr, CountFork) == 0;
  return registered ? g_fork_generation.load(std::memory_order_relaxed) : ~std::uint64_t{0};
}

pid_t OwnPid() {
  const std::uint64_t generation = ForkGeneration();
  if (generation == ~std::uint64_t{0}) return getpid();
  // The generation (plus one, so that 0 stands for none) in the high half,
  // the id in the low half: read and written whole.
  static std::atomic<std::uint64_t> known{0};
  const std::uint64_t tag = ((generation + 1) & 0xffffffffu) << 32;
  const std::uint64_t k = known.load(std::memory_order_relaxed);
  if ((k & ~std::uint64_t{0xffffffffu}) == tag) return static_cast<pid_t>(k & 0xffffffffu);
  const pid_t pid = getpid();
  known.store(tag | static_cast<std::uint32_t>(pid), std::memory_order_relaxed);
  return pid;
}

bool NoticeSet::Open() {
  if (is_open()) return true;
  // Without a fork count a child could not tell its parent's set from its own.
  generation_ = ForkGeneration();
  if (generation_ == ~std::uint64_t{0}) return false;
  set_fd_ = epoll_create1(EPOLL_CLOEXEC);
  mount_fd_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  notify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The mount table reports a change as an exceptional condition (POLLPRI,
  // with POLLERR), and the look that reports it clears it for this file.
  if (set_fd_ < 0 || mount_fd_ < 0 || notify_fd_ < 0 || !AddToSet(set_fd_, mount_fd_, EPOLLPRI) ||
      !AddToSet(set_fd_, notify_fd_, EPOLLIN)) {
    Close();
    return false;
  }
  return true;
}

void NoticeSet::Close() {
  CloseFd(notify_fd_);
  CloseFd(mount_fd_);
  CloseFd(set_fd_);
  mounts_polled_ = false;
}

bool NoticeSet::Renew() {
  if (set_fd_ < 0) return false;
  // Closing the old instance drops its watches and takes it out of the set.
  CloseFd(notify_fd_);
  notify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_fd_ < 0 || !AddToSet(set_fd_, notify_fd_, EPOLLIN)) {
    Close();
    return false;
  }
  return true;
}

std::size_t NoticeSet::AddPollFds(std::vector<pollfd>& fds) const {
  if (!is_open()) return 0;
  fds.push_back(pollfd{notify_fd_, POLLIN, 0});
  fds.push_back(pollfd{mount_fd_, POLLPRI, 0});
  return 2;
}

bool NoticeSet::Polled(const pollfd* fds, std::size_t n) const {
  if (n != 2) return false;
  const pollfd& notify = fds[0];
  const pollfd& mounts = fds[1];
  // The mount table answers a poll with POLLPRI and POLLERR once per change,
  // and the poll took that mark: it is kept for the next look.
  if (mounts.fd == mount_fd_ && mount_fd_ >= 0 && mounts.revents != 0) mounts_polled_ = true;
  if (notify.fd != notify_fd_ || mounts.fd != mount_fd_ || notify_fd_ < 0) return false;
  return notify.revents == 0 && mounts.revents == 0 && !mounts_polled_;
}

NoticeLook NoticeSet::PolledLook(const pollfd* fds, std::size_t n) const {
  if (n != 2 || notify_fd_ < 0 || fds[0].fd != notify_fd_ || fds[1].fd != mount_fd_) return Look();
  NoticeLook look;
  // The poll took the mount table's mark, as a look takes it.
  look.mounts_changed = fds[1].revents != 0 || mounts_polled_;
  mounts_polled_ = false;
  // Anything but plain readiness (an error of the descriptor) is read too:
  // the read then tells.
  look.events = fds[0].revents != 0;
  return look;
}

namespace {

std::mutex g_sources_mutex;
std::vector<NoticePollSource>& Sources() {
  static auto* sources = new std::vector<NoticePollSource>();  // used from exit handlers too
  return *sources;
}

}  // namespace

void AddNoticePollSource(const NoticePollSource& source) {
  std::lock_guard<std::mutex> g(g_sources_mutex);
  for (const NoticePollSource& s : Sources()) {
    if (s.add == source.add) return;
  }
  Sources().push_back(source);
}

std::vector<NoticePollSource> NoticePollSources() {
  std::lock_guard<std::mutex> g(g_sources_mutex);
  return Sources();
}

NoticeLook NoticeSet::Look() const {
  NoticeLook look;
  if (mounts_polled_) {
    // A poll of the loop took the mark: the look reports it.
    mounts_polled_ = false;
    look.mounts_changed = true;
  }
  epoll_event ready[2];
  int n;
  do {
    n = epoll_wait(set_fd_, ready, 2, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    look.events = true;
    look.mounts_changed = true;
    return look;
  }
  for (int i = 0; i < n; ++i) {
    if (ready[i].data.fd == mount_fd_) {
      look.mounts_changed = true;
    } else {
      look.events = true;
    }
  }
  return look;
}

}  // namespace velto::runtime

namespace velto::runtime {

void NoticeSet::ReadQueued(const std::function<void(const inotify_event&)>& each) const {
  alignas(inotify_event) char buf[16384];
  for (;;) {
    const ssize_t got = ::read(notify_fd_, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;  // EAGAIN: nothing further waits
    // A read that left room for another notice of the longest name took
    // every notice queued: asking again would only meet EAGAIN.
    const bool drained = static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buf;
    for (ssize_t at = 0; at < got;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      each(*ev);
    }
    if (drained) return;
  }
}

}  // namespace velto::runtime
