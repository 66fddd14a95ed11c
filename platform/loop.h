// The one message loop of the process. Everything runs on the window thread:
// timers, posted window messages, readiness of file descriptors (sockets,
// the process's inbox, the termination pipe) and the close request that
// SIGTERM turns into. Waits that must keep the program alive (modal forms,
// waiting for a process, blocking socket calls) are nested loops on top of it.
//
// Timer rules:
// - A timer ticks when it is enabled, its Interval is above 0 and its due time
//   (on the monotonic clock) has come. Setting Interval restarts the count
//   from now, also inside the timer's own tick (the new value counts from that
//   tick); enabling a disabled timer starts the count from now.
// - The next due time is set just before a tick runs (tick start + Interval).
// - A timer may tick again inside a nested loop (DoEvents or RunNestedUntil)
//   started from another timer's tick, but never re-enters its own tick while
//   that tick runs: a tick missed that way runs once the tick has returned.
// - A timer may be disabled or destroyed inside its own tick.
//
// Virtual time: when the installed clock is a runtime::VirtualClock and
// nothing is ready, the loop moves that clock forward to the next due timer
// instead of sleeping (descriptors are first polled without waiting).
//
// Ending the program: EndProgram(code) throws ProgramEnded{code}; it unwinds
// every handler and nested loop. Program mains call RunProgram, which turns it
// into the exit code; tests catch it. Once ending is requested, every further
// loop call throws again, so a handler that swallowed the exception cannot
// keep the program alive.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace velto::platform {

// ---- Window message types (the windows themselves are in window.h) --------

using Hwnd = std::int32_t;       // window handle; 0 is no window
using WParam = std::uint64_t;
using LParam = std::int64_t;
using LResult = std::int64_t;

inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_SETTEXT = 0x000C;
inline constexpr std::uint32_t WM_GETTEXT = 0x000D;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_USER = 0x0400;
inline constexpr std::uint32_t WM_APP = 0x8000;

// One queued window message.
struct Message {
  Hwnd hwnd = 0;
  std::uint32_t msg = 0;
  WParam wparam = 0;
  LParam lparam = 0;
};

// ---- Ending the program ----------------------------------------------------

// Thrown by EndProgram. Deliberately not a std::exception, so handlers that
// catch std::exception or runtime::VbError let it pass.
struct ProgramEnded {
  int code = 0;
};

// Ends the program with `code`: throws ProgramEnded out of every nesting level.
[[noreturn]] void EndProgram(int code);
// True once EndProgram was called (until ResetLoopForTest).
bool EndRequested();
int EndCode();

// Runs `start` (the program's start-up, usually loading its first form) and
// then RunLoop; returns the exit code: the code of EndProgram or of QuitLoop.
int RunProgram(const std::function<void()>& start);

// ---- Timers ------------------------------------------------------------------

class LoopTimer {
 public:
  using TickFn = std::function<void()>;
  // A new timer is disabled with Interval 0.
  explicit LoopTimer(TickFn on_tick = {});
  ~LoopTimer();
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;

  // Unique per process, never reused.
  std::uint64_t Id() const;

  std::int32_t Interval() const;
  // Milliseconds; 0 stops ticking (Enabled stays as set). Negative values
  // count as 0. Restarts the count from now.
  void SetInterval(std::int32_t ms);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  void SetOnTick(TickFn on_tick);
  // True while this timer's tick runs.
  bool InTick() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// ---- Descriptors -------------------------------------------------------------

// Interest and readiness flags of a watched descriptor.
inline constexpr unsigned kIoRead = 1;    // readable (or peer closed)
inline constexpr unsigned kIoWrite = 2;   // writable
inline constexpr unsigned kIoError = 4;   // error or hang-up (always reported)

// Called on the loop thread with the readiness flags. Level-triggered: called
// on every pass while the condition holds and the interest is set.
using IoCallback = std::function<void(int fd, unsigned ready)>;

// Watches `fd` (replacing an earlier watch of the same descriptor). Readiness
// seen before the watch was replaced or removed is never delivered to the new
// watch, so a reused descriptor number gets no stale event.
void WatchFd(int fd, unsigned interest, IoCallback callback);
// Changes the interest of a watched descriptor (no effect when not watched).
void SetFdInterest(int fd, unsigned interest);
void UnwatchFd(int fd);
bool IsFdWatched(int fd);

// ---- Backend -----------------------------------------------------------------

// The loop's one blocking wait. The headless default just polls; a graphical
// backend adds its display connection to the same wait and handles its
// events in Dispatch.
class LoopBackend {
 public:
  virtual ~LoopBackend() = default;
  // Waits until one of `fds` is ready or `timeout_ms` passed (-1: no limit,
  // 0: do not wait). Returns as poll() does; fills revents.
  virtual int Wait(std::vector<pollfd>& fds, int timeout_ms);
  // Called once per loop pass to process the backend's own pending events.
  virtual void Dispatch() {}
};
// Installs `backend` (not owned); nullptr restores the headless default.
void SetLoopBackend(LoopBackend* backend);
LoopBackend& CurrentLoopBackend();

// ---- Posted messages ------------------------------------------------------------

// Queues a message for dispatch to its window's procedure by the loop. Posting
// to a window of this process; see PostMessage (window.h) for the general call.
void QueueMessage(const Message& message);
// How the loop hands a queued message to its window. The window layer
// (window.h) installs its SendMessage here before its first window exists,
// so the loop needs nothing of windows; without one, messages are dropped.
using MessageDispatcher = void (*)(const Message& message);
void SetMessageDispatcher(MessageDispatcher dispatcher);
// Drops queued messages for which `drop` answers true (a closed socket's
// notifications, a destroyed window's messages).
void DropQueuedMessages(const std::function<bool(const Message&)>& drop);
std::size_t QueuedMessageCount();

// Runs `task` on the loop thread at the next pass. Safe from any thread
// (helper threads hand their results back this way); wakes a blocked wait.
void RunOnLoop(std::function<void()> task);

// Runs `task` on the loop thread at the end of the current pass, after its
// descriptors, messages and due timers (called outside a pass: at the end of
// the next one, which then comes without waiting). Work that a handler
// finishes can so start its follow-up in the same pass without running it
// inside the handler. Tasks queued by such a task run at the end of the next
// pass, so a task that queues itself cannot hold a pass forever. Loop thread
// only.
void RunAtPassEnd(std::function<void()> task);

// ---- Running -----------------------------------------------------------------

// Processes everything pending once without blocking: backend events, ready
// descriptors, queued messages and tasks, due timers. Returns at once.
void DoEvents();

// Runs until QuitLoop; returns its code. Throws ProgramEnded as EndProgram says.
int RunLoop();
// Makes the outermost RunLoop return `code` (nested loops return false first).
void QuitLoop(int code = 0);
bool QuitRequested();

// Runs a nested loop until `done` answers true (checked before every wait),
// or `timeout_ms` passed (-1: no limit), or QuitLoop was called. Returns true
// when `done` was met. Timers and notifications keep running. `done` is asked
// again after each thing the loop did, so a condition that changes outside the
// loop (a file another process writes) needs a timer to be looked at.
bool RunNestedUntil(const std::function<bool()>& done, std::int64_t timeout_ms = -1);

// Nesting depth of running loops (0 outside any loop).
int LoopDepth();

// ---- Close requests (SIGTERM, SIGINT, SIGHUP) -------------------------------

// Called on the loop thread when the process is asked to close (SIGTERM, or
// Ctrl+C in a terminal, or the terminal closing). The forms layer sets it to close the main
// form. Without a handler the program ends with code 128 + the signal.
void SetCloseRequestHandler(std::function<void()> handler);
// Routes SIGTERM, SIGINT and SIGHUP to the close-request handler through a self-pipe.
// Program mains call it once at start (RunProgram does).
void InstallTerminationHandler();

// ---- Tests -------------------------------------------------------------------

// Forgets every queued message and task (pass-end tasks too), watch, quit and end request and the
// close handler; timers still alive are left to their owners.
void ResetLoopForTest();

}  // namespace velto::platform
