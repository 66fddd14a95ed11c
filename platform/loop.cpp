#include "platform/loop.h"

namespace velto::platform {

struct LoopTimer::State {
  std::uint64_t id = 0;
  std::int32_t interval = 0;
  bool enabled = false;
  bool in_tick = false;
  TickFn on_tick;
};

namespace {
bool g_end_requested = false;
int g_end_code = 0;
bool g_quit = false;
std::uint64_t g_next_timer_id = 1;
}  // namespace

void EndProgram(int code) {
  g_end_requested = true;
  g_end_code = code;
  throw ProgramEnded{code};
}
bool EndRequested() { return g_end_requested; }
int EndCode() { return g_end_code; }
int RunProgram(const std::function<void()>& start) {
  try {
    start();
    return RunLoop();
  } catch (const ProgramEnded& e) {
    return e.code;
  }
}

LoopTimer::LoopTimer(TickFn on_tick) : state_(std::make_shared<State>()) {
  state_->id = g_next_timer_id++;
  state_->on_tick = std::move(on_tick);
}
LoopTimer::~LoopTimer() = default;
std::uint64_t LoopTimer::Id() const { return state_->id; }
std::int32_t LoopTimer::Interval() const { return state_->interval; }
void LoopTimer::SetInterval(std::int32_t ms) { state_->interval = ms < 0 ? 0 : ms; }
bool LoopTimer::Enabled() const { return state_->enabled; }
void LoopTimer::SetEnabled(bool enabled) { state_->enabled = enabled; }
void LoopTimer::SetOnTick(TickFn on_tick) { state_->on_tick = std::move(on_tick); }
bool LoopTimer::InTick() const { return state_->in_tick; }

void WatchFd(int, unsigned, IoCallback) {}
void SetFdInterest(int, unsigned) {}
void UnwatchFd(int) {}
bool IsFdWatched(int) { return false; }

int LoopBackend::Wait(std::vector<pollfd>& fds, int timeout_ms) {
  return ::poll(fds.data(), fds.size(), timeout_ms);
}
void SetLoopBackend(LoopBackend*) {}
LoopBackend& CurrentLoopBackend() {
  static LoopBackend backend;
  return backend;
}

void QueueMessage(const Message&) {}
void DropQueuedMessages(const std::function<bool(const Message&)>&) {}
std::size_t QueuedMessageCount() { return 0; }
void RunOnLoop(std::function<void()> task) { task(); }
void DoEvents() {}
int RunLoop() { return 0; }
void QuitLoop(int) { g_quit = true; }
bool QuitRequested() { return g_quit; }
bool RunNestedUntil(const std::function<bool()>& done, std::int64_t) { return done(); }
int LoopDepth() { return 0; }
void SetCloseRequestHandler(std::function<void()>) {}
void InstallTerminationHandler() {}
void ResetLoopForTest() {
  g_end_requested = false;
  g_end_code = 0;
  g_quit = false;
}

}  // namespace velto::platform
