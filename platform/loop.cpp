#include "platform/loop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <iterator>
#include <optional>
#include <vector>

#include "runtime/change_notices.h"
#include "runtime/clock.h"

namespace velto::platform {

struct LoopTimer::State {
  std::uint64_t id = 0;
  std::int32_t interval = 0;
  bool enabled = false;
  bool in_tick = false;
  bool alive = true;
  std::int64_t due = 0;  // monotonic microseconds
  TickFn on_tick;

  bool Armed() const { return alive && enabled && interval > 0; }
};

namespace {

using TimerPtr = std::shared_ptr<LoopTimer::State>;

struct Watch {
  std::uint64_t serial = 0;
  unsigned interest = 0;
  IoCallback callback;
};

struct LoopState {
  std::map<std::uint64_t, TimerPtr> timers;  // by id: ties on due time go by age
  std::uint64_t next_timer_id = 1;

  std::map<int, std::shared_ptr<Watch>> watches;
  std::uint64_t next_watch_serial = 1;

  std::deque<Message> messages;

  std::mutex task_mutex;
  std::deque<std::function<void()>> tasks;  // guarded by task_mutex
  int wake_fd = -1;                           // eventfd: RunOnLoop from other threads

  std::vector<std::function<void()>> pass_end_tasks;  // loop thread only

  int depth = 0;
  bool quit = false;
  int quit_code = 0;
  bool end_requested = false;
  int end_code = 0;

  std::function<void()> close_handler;

  LoopBackend default_backend;
  LoopBackend* backend = nullptr;

  MessageDispatcher dispatcher = nullptr;  // kept by ResetLoopForTest
};

LoopState& S() {
  // Never destroyed: timers may outlive other statics. The wake-up descriptor
  // exists from the start, so a helper thread never races its creation.
  static LoopState* state = [] {
    auto* s = new LoopState();
    s->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return s;
  }();
  return *state;
}

// Set by RunOnLoop (any thread) and by the close signals' handler, and checked on
// every pass without a system call; the descriptors behind them only wake a
// blocked wait.
std::atomic<bool> g_tasks_pending{false};
volatile std::sig_atomic_t g_term_pending = 0;

// Self-pipe of the close signals: the handler only records the signal and
// writes a byte.
int g_term_pipe[2] = {-1, -1};

void OnCloseSignal(int sig) {
  const int saved = errno;
  g_term_pending = sig;
  char byte = 1;
  if (g_term_pipe[1] >= 0) {
    [[maybe_unused]] ssize_t n = ::write(g_term_pipe[1], &byte, 1);
  }
  errno = saved;
}

std::int64_t Now() { return runtime::MonoMicros(); }

void ThrowIfEnding() {
  if (S().end_requested) throw ProgramEnded{S().end_code};
}

struct DepthGuard {
  DepthGuard() { ++S().depth; }
  ~DepthGuard() { --S().depth; }
};

// The earliest due time of a timer that may tick now (not inside its own tick).
std::optional<std::int64_t> NextTimerDue() {
  std::optional<std::int64_t> next;
  for (auto& [id, t] : S().timers) {
    if (!t->Armed() || t->in_tick) continue;
    if (!next || t->due < *next) next = t->due;
  }
  return next;
}

bool HasPendingWork() {
  if (!S().messages.empty() || !S().pass_end_tasks.empty() || g_tasks_pending.load() || g_term_pending != 0) {
    return true;
  }
  auto next = NextTimerDue();
  return next && *next <= Now();
}

void HandleCloseRequest() {
  const int sig = g_term_pending;
  if (sig == 0) return;
  g_term_pending = 0;
  char buf[64];
  while (g_term_pipe[0] >= 0 && ::read(g_term_pipe[0], buf, sizeof buf) > 0) {
  }
  LoopState& s = S();
  if (!s.close_handler) EndProgram(128 + sig);
  auto handler = s.close_handler;
  handler();
}

// The buffers of one PollDescriptors call, kept between calls (a day of
// virtual time polls a million times); one set per nesting level, as a
// callback may start a nested loop.
struct PollBuffers {
  std::vector<pollfd> fds;
  std::vector<std::pair<std::shared_ptr<Watch>, std::uint64_t>> owners;
  // The look at the change notices after a wait (LookAtNotices).
  std::vector<pollfd> notice_fds;
  std::vector<runtime::NoticePollSource> sources;
  std::vector<std::pair<std::size_t, std::size_t>> source_fds;  // first descriptor, count
};

// After a wait: one poll that does not wait, over the change notices of
// every cache kept by them (INI files, folder indexes), is the look of all
// of them for the turn that follows, so a loop at rest makes one such call
// per wake-up, and none while its turns read nothing they keep. (Waiting on
// them instead would wake the loop at every change in a watched folder,
// however busy.)
void LookAtNotices(PollBuffers& buffers) {
  if (!runtime::NoticeTakeAsked()) return;  // the last turns read nothing watched
  std::vector<pollfd>& fds = buffers.notice_fds;
  std::vector<runtime::NoticePollSource>& sources = buffers.sources;
  std::vector<std::pair<std::size_t, std::size_t>>& source_fds = buffers.source_fds;
  fds.clear();
  source_fds.clear();
  sources = runtime::NoticePollSources();
  for (const runtime::NoticePollSource& source : sources) {
    const std::size_t at = fds.size();
    source_fds.emplace_back(at, source.add(fds));
  }
  if (fds.empty()) return;
  int n;
  do {
    n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return;  // each cache then looks for itself
  const std::uint64_t turn = runtime::NoticeTurnCount();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    sources[i].polled(fds.data() + source_fds[i].first, source_fds[i].second, turn);
  }
}

// Polls the watched descriptors for up to `timeout_ms` and runs the callbacks
// of those that are ready; a blocking wait also listens to the loop's own
// wake-up descriptors. Returns how many watched descriptors were ready.
int PollDescriptors(int timeout_ms) {
  LoopState& s = S();
  if (s.watches.empty() && timeout_ms == 0) return 0;
  static std::vector<std::unique_ptr<PollBuffers>> pool;
  static std::size_t level = 0;
  if (pool.size() <= level) pool.push_back(std::make_unique<PollBuffers>());
  PollBuffers& buffers = *pool[level];
  struct LevelGuard {
    PollBuffers& b;
    LevelGuard(PollBuffers& buffers) : b(buffers) { ++level; }
    ~LevelGuard() {
      --level;
      b.owners.clear();  // drop the references to removed watches
    }
  } guard(buffers);
  std::vector<pollfd>& fds = buffers.fds;
  auto& owners = buffers.owners;
  fds.clear();
  owners.clear();
  for (auto& [fd, w] : s.watches) {
    short events = 0;
    if (w->interest & kIoRead) events |= POLLIN;
    if (w->interest & kIoWrite) events |= POLLOUT;
    fds.push_back(pollfd{fd, events, 0});
    owners.emplace_back(w, w->serial);
  }
  const std::size_t watched = fds.size();
  if (timeout_ms != 0) {
    fds.push_back(pollfd{s.wake_fd, POLLIN, 0});
    if (g_term_pipe[0] >= 0) fds.push_back(pollfd{g_term_pipe[0], POLLIN, 0});
  }
  int n = (s.backend ? *s.backend : s.default_backend).Wait(fds, timeout_ms);
  // What other processes did while the loop waited is looked at anew: the
  // turn that follows begins here.
  runtime::NoticeTurn::Renew();
  if (timeout_ms != 0) LookAtNotices(buffers);
  if (n <= 0) return 0;

  int ready = 0;
  for (std::size_t i = 0; i < watched; ++i) {
    const pollfd p = fds[i];
    if (p.revents == 0) continue;
    ++ready;
    const std::shared_ptr<Watch> watch = owners[i].first;
    const std::uint64_t serial = owners[i].second;
    // The watch may have been removed or replaced by an earlier callback of
    // this pass; its readiness then belongs to a descriptor that is gone.
    auto it = s.watches.find(p.fd);
    if (it == s.watches.end() || it->second != watch || watch->serial != serial) continue;
    unsigned flags = 0;
    if ((p.revents & POLLIN) && (watch->interest & kIoRead)) flags |= kIoRead;
    if ((p.revents & POLLOUT) && (watch->interest & kIoWrite)) flags |= kIoWrite;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= kIoError;
    if ((p.revents & POLLHUP) && (watch->interest & kIoRead)) flags |= kIoRead;
    if (p.revents & POLLNVAL) s.watches.erase(it);  // closed without unwatching
    if (flags == 0) continue;
    IoCallback callback = watch->callback;
    if (callback) callback(p.fd, flags);
    ThrowIfEnding();
  }
  return ready;
}

void RunTasks() {
  if (!g_tasks_pending.load()) return;
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(S().task_mutex);
    tasks.swap(S().tasks);
    g_tasks_pending = false;
    std::uint64_t value = 0;
    [[maybe_unused]] ssize_t r = ::read(S().wake_fd, &value, sizeof value);
  }
  while (!tasks.empty()) {
    auto task = std::move(tasks.front());
    tasks.pop_front();
    if (task) task();
    ThrowIfEnding();
  }
}

// Dispatches the messages queued before this pass; messages posted by the
// procedures wait for the next pass, so a window re-posting to itself cannot
// starve the timers.
void DispatchMessages() {
  LoopState& s = S();
  std::size_t count = s.messages.size();
  while (count-- > 0 && !s.messages.empty()) {
    Message m = s.messages.front();
    s.messages.pop_front();
    if (s.dispatcher != nullptr) s.dispatcher(m);
    ThrowIfEnding();
  }
}

void FireTimer(const TimerPtr& t) {
  t->in_tick = true;
  t->due = Now() + static_cast<std::int64_t>(t->interval) * 1000;
  struct TickGuard {
    const TimerPtr& t;
    ~TickGuard() { t->in_tick = false; }
  } guard{t};
  LoopTimer::TickFn tick = t->on_tick;  // the tick may replace or destroy it
  if (tick) tick();
}

// Runs every timer that was due when the pass began, earliest first (ties by
// age). A tick sets its timer's next due time past `start`, so each timer
// ticks at most once per pass; a timer that an earlier tick disabled,
// restarted or destroyed, or that a nested loop already ran, is skipped.
void RunDueTimers() {
  const std::int64_t start = Now();
  for (;;) {
    TimerPtr next;
    for (auto& [id, t] : S().timers) {
      if (!t->Armed() || t->in_tick || t->due > start) continue;
      if (!next || t->due < next->due) next = t;
    }
    if (!next) return;
    FireTimer(next);
    ThrowIfEnding();
  }
}

// Runs the pass-end tasks queued so far; those they queue wait for the next
// pass.
void RunPassEndTasks() {
  std::vector<std::function<void()>>& queued = S().pass_end_tasks;
  if (queued.empty()) return;
  std::vector<std::function<void()>> tasks;
  tasks.swap(queued);
  std::size_t next = 0;
  try {
    while (next < tasks.size()) {
      std::function<void()> task = std::move(tasks[next++]);
      if (task) task();
      ThrowIfEnding();
    }
  } catch (...) {
    // The tasks not run yet keep their turn, ahead of those queued since.
    queued.insert(queued.begin(), std::make_move_iterator(tasks.begin() + static_cast<std::ptrdiff_t>(next)),
                  std::make_move_iterator(tasks.end()));
    throw;
  }
}

// One pass: backend events, descriptors (waiting up to `timeout_ms`; not
// polled when the caller just did), the close request, tasks, queued
// messages, due timers, pass-end tasks.
void Pass(int timeout_ms, bool poll = true) {
  ThrowIfEnding();
  // A pass is one turn: the caches that change notices keep current (INI
  // files, folder indexes) take the notices once in it, not at every read.
  const runtime::NoticeTurn turn;
  LoopState& s = S();
  (s.backend ? *s.backend : s.default_backend).Dispatch();
  ThrowIfEnding();
  if (poll) PollDescriptors(timeout_ms);
  HandleCloseRequest();
  RunTasks();
  DispatchMessages();
  RunDueTimers();
  RunPassEndTasks();
}

// One iteration of a blocking loop: waits for the next thing to do (a ready
// descriptor, a due timer, the deadline) and does it. Under a virtual clock
// the wait for a timer is a jump of the clock, after a poll of the watched
// descriptors that does not wait.
void Iterate(std::optional<std::int64_t> deadline) {
  if (HasPendingWork()) {
    Pass(0);
    return;
  }
  std::optional<std::int64_t> target = NextTimerDue();
  if (deadline && (!target || *deadline < *target)) target = deadline;
  if (runtime::VirtualClock* vc = runtime::CurrentVirtualClock()) {
    if (!target) {
      Pass(-1);
      return;
    }
    ThrowIfEnding();
    if (PollDescriptors(0) == 0 && !HasPendingWork()) {
      const std::int64_t now = Now();
      if (*target > now) vc->Advance(*target - now);
    }
    Pass(0, false);
    return;
  }
  int timeout_ms = -1;
  if (target) {
    const std::int64_t wait = *target - Now();
    const std::int64_t ms = wait <= 0 ? 0 : (wait + 999) / 1000;
    timeout_ms = static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
  }
  Pass(timeout_ms);
}

}  // namespace

// ---- Ending ------------------------------------------------------------------

void EndProgram(int code) {
  LoopState& s = S();
  if (!s.end_requested) {
    s.end_requested = true;
    s.end_code = code;
  }
  throw ProgramEnded{s.end_code};
}

bool EndRequested() { return S().end_requested; }
int EndCode() { return S().end_code; }

int RunProgram(const std::function<void()>& start) {
  InstallTerminationHandler();
  try {
    start();
    return RunLoop();
  } catch (const ProgramEnded& e) {
    return e.code;
  }
}

// ---- Timers --------------------------------------------------------------------

LoopTimer::LoopTimer(TickFn on_tick) : state_(std::make_shared<State>()) {
  LoopState& s = S();
  state_->id = s.next_timer_id++;
  state_->on_tick = std::move(on_tick);
  s.timers.emplace(state_->id, state_);
}

LoopTimer::~LoopTimer() {
  // A tick in progress keeps the state (and its copy of the callback) alive
  // until it returns; the loop no longer sees the timer.
  state_->alive = false;
  state_->enabled = false;
  S().timers.erase(state_->id);
}

std::uint64_t LoopTimer::Id() const { return state_->id; }
std::int32_t LoopTimer::Interval() const { return state_->interval; }

void LoopTimer::SetInterval(std::int32_t ms) {
  state_->interval = ms < 0 ? 0 : ms;
  state_->due = Now() + static_cast<std::int64_t>(state_->interval) * 1000;
}

bool LoopTimer::Enabled() const { return state_->enabled; }

void LoopTimer::SetEnabled(bool enabled) {
  if (enabled && !state_->enabled) {
    state_->due = Now() + static_cast<std::int64_t>(state_->interval) * 1000;
  }
  state_->enabled = enabled;
}

void LoopTimer::SetOnTick(TickFn on_tick) { state_->on_tick = std::move(on_tick); }
bool LoopTimer::InTick() const { return state_->in_tick; }

// ---- Descriptors -----------------------------------------------------------------

void WatchFd(int fd, unsigned interest, IoCallback callback) {
  LoopState& s = S();
  auto w = std::make_shared<Watch>();
  w->serial = s.next_watch_serial++;
  w->interest = interest;
  w->callback = std::move(callback);
  s.watches[fd] = std::move(w);
}

void SetFdInterest(int fd, unsigned interest) {
  auto it = S().watches.find(fd);
  if (it != S().watches.end()) it->second->interest = interest;
}

void UnwatchFd(int fd) { S().watches.erase(fd); }
bool IsFdWatched(int fd) { return S().watches.count(fd) != 0; }

// ---- Backend -----------------------------------------------------------------------

int LoopBackend::Wait(std::vector<pollfd>& fds, int timeout_ms) {
  for (;;) {
    int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout_ms);
    if (n >= 0 || errno != EINTR) return n;
    // A close signal interrupted the wait: its pipe is now readable.
    timeout_ms = 0;
  }
}

void SetLoopBackend(LoopBackend* backend) { S().backend = backend; }
LoopBackend& CurrentLoopBackend() { return S().backend ? *S().backend : S().default_backend; }

// ---- Messages and tasks ---------------------------------------------------------------

void QueueMessage(const Message& message) { S().messages.push_back(message); }

void SetMessageDispatcher(MessageDispatcher dispatcher) { S().dispatcher = dispatcher; }

void DropQueuedMessages(const std::function<bool(const Message&)>& drop) {
  auto& q = S().messages;
  q.erase(std::remove_if(q.begin(), q.end(), drop), q.end());
}

std::size_t QueuedMessageCount() { return S().messages.size(); }

void RunOnLoop(std::function<void()> task) {
  LoopState& s = S();
  {
    std::lock_guard<std::mutex> lock(s.task_mutex);
    s.tasks.push_back(std::move(task));
    g_tasks_pending = true;
  }
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(s.wake_fd, &one, sizeof one);
}

void RunAtPassEnd(std::function<void()> task) { S().pass_end_tasks.push_back(std::move(task)); }

// ---- Running -----------------------------------------------------------------------------

void DoEvents() {
  DepthGuard depth;
  Pass(0);
}

int RunLoop() {
  {
    DepthGuard depth;
    while (!S().quit) {
      ThrowIfEnding();
      Iterate(std::nullopt);
    }
  }
  const int code = S().quit_code;
  if (S().depth == 0) S().quit = false;
  return code;
}

void QuitLoop(int code) {
  S().quit = true;
  S().quit_code = code;
}

bool QuitRequested() { return S().quit; }

bool RunNestedUntil(const std::function<bool()>& done, std::int64_t timeout_ms) {
  DepthGuard depth;
  std::optional<std::int64_t> deadline;
  if (timeout_ms >= 0) deadline = Now() + timeout_ms * 1000;
  for (;;) {
    ThrowIfEnding();
    if (done && done()) return true;
    if (S().quit) return false;
    if (deadline && Now() >= *deadline) return false;
    Iterate(deadline);
  }
}

int LoopDepth() { return S().depth; }

// ---- Close requests -------------------------------------------------------------------

void SetCloseRequestHandler(std::function<void()> handler) { S().close_handler = std::move(handler); }

void InstallTerminationHandler() {
  if (g_term_pipe[0] < 0) {
    if (::pipe2(g_term_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  }
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // Ctrl+C in the terminal, or the terminal closing, asks for the same
  // orderly close as SIGTERM.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

void ResetLoopForTest() {
  LoopState& s = S();
  s.messages.clear();
  s.pass_end_tasks.clear();
  {
    std::lock_guard<std::mutex> lock(s.task_mutex);
    s.tasks.clear();
    g_tasks_pending = false;
  }
  g_term_pending = 0;
  s.watches.clear();
  s.quit = false;
  s.quit_code = 0;
  s.end_requested = false;
  s.end_code = 0;
  s.close_handler = nullptr;
  s.backend = nullptr;
}

}  // namespace velto::platform
