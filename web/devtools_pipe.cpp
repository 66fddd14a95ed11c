#include "web/devtools_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/loop.h"

namespace velto::web {

bool DevToolsFrameReader::Feed(std::string_view bytes,
                               const std::function<void(std::string&& message)>& on_message) {
  while (!bytes.empty()) {
    if (state_ == State::Failed) return false;
    const std::size_t nul = bytes.find('\0');
    const std::size_t take = nul == std::string_view::npos ? bytes.size() : nul;
    // 1. The limit holds before anything is stored.
    if (partial_.size() + take > max_) {
      state_ = State::Failed;
      failed_ = true;
      partial_.clear();
      partial_.shrink_to_fit();
      return false;
    }
    partial_.append(bytes.substr(0, take));
    if (nul == std::string_view::npos) return true;
    // 2. A NUL ends the message; the reader is ready for the next at once.
    std::string message = std::move(partial_);
    partial_.clear();
    bytes.remove_prefix(nul + 1);
    on_message(std::move(message));
  }
  return state_ != State::Failed;
}

namespace {

struct Pending {
  std::string session;
  bool done = false;
  CallResult result;
};

struct QueuedEvent {
  std::string method;
  JsonValue params;
  std::string session;
};

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

struct DevToolsPipe::State {
  int to_fd = -1;
  int from_fd = -1;
  bool open = true;
  std::string outbox;
  DevToolsFrameReader reader;
  std::int64_t next_id = 1;
  std::map<std::int64_t, std::shared_ptr<Pending>> pending;
  // Per session: ids of calls that timed out and whose answer is still due.
  std::map<std::string, std::set<std::int64_t>, std::less<>> late;
  std::deque<QueuedEvent> events;
  bool draining = false;
  EventFn on_event;
  ClosedFn on_closed;

  void End(const std::string& reason);
  void Flush();
  void OnReadable();
  void OnMessage(std::string&& text);
  void DrainEvents();
};

void DevToolsPipe::State::End(const std::string& reason) {
  if (!open) return;
  open = false;
  // 1. Both ends go: the browser sees its input end and stops.
  for (int* fd : {&to_fd, &from_fd}) {
    if (*fd >= 0) {
      platform::UnwatchFd(*fd);
      ::close(*fd);
      *fd = -1;
    }
  }
  outbox.clear();
  events.clear();
  late.clear();
  // 2. Every waiting call learns why.
  for (auto& [id, p] : pending) {
    p->done = true;
    p->result.status = CallStatus::kClosed;
    p->result.message = reason;
  }
  pending.clear();
  // 3. The owner hears it once.
  if (on_closed) {
    ClosedFn fn = on_closed;
    fn(reason);
  }
}

void DevToolsPipe::State::Flush() {
  while (open && !outbox.empty()) {
    const ssize_t n = ::write(to_fd, outbox.data(), outbox.size());
    if (n > 0) {
      outbox.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      platform::SetFdInterest(to_fd, platform::kIoWrite);
      return;
    }
    End(std::string("write to the browser failed: ") + std::strerror(errno));
    return;
  }
  if (open) platform::SetFdInterest(to_fd, 0);
}

void DevToolsPipe::State::OnReadable() {
  char buf[kReadChunk];
  while (open) {
    const ssize_t n = ::read(from_fd, buf, sizeof buf);
    if (n > 0) {
      const bool fits = reader.Feed(std::string_view(buf, static_cast<std::size_t>(n)),
                                    [this](std::string&& m) { OnMessage(std::move(m)); });
      if (!fits && open) End("message from the browser above the size limit");
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    End(n == 0 ? "the browser closed the channel" : std::string("read failed: ") + std::strerror(errno));
    return;
  }
  DrainEvents();
}

void DevToolsPipe::State::OnMessage(std::string&& text) {
  if (!open) return;
  JsonValue msg;
  std::string reason;
  if (!JsonParse(text, msg, reason) || !msg.IsObject()) {
    End("unreadable message from the browser (" + (reason.empty() ? std::string("not an object") : reason) + ")");
    return;
  }
  const std::string& session = msg.Get("sessionId").AsString();
  std::int64_t id = 0;
  if (msg.Has("id")) {
    if (!msg.Get("id").AsInt(id)) return;
    // 1. A late answer clears the hung mark once all late answers are in.
    auto late_it = late.find(session);
    if (late_it != late.end() && late_it->second.erase(id) && late_it->second.empty()) late.erase(late_it);
    // 2. A waiting call takes its answer; nothing runs here, so answers
    // reach nested waits in any order.
    auto it = pending.find(id);
    if (it == pending.end()) return;
    std::shared_ptr<Pending> p = it->second;
    pending.erase(it);
    p->done = true;
    if (msg.Has("error")) {
      const JsonValue& err = msg.Get("error");
      p->result.status = CallStatus::kError;
      err.Get("code").AsInt(p->result.code);
      p->result.message = err.Get("message").AsString();
    } else {
      p->result.status = CallStatus::kOk;
      p->result.result = msg.Get("result");
    }
    return;
  }
  // 3. A session that ended fails its waiting calls now: no answer will come.
  if (msg.Get("method").AsString() == "Target.detachedFromTarget") {
    const std::string& ended = msg.Get("params").Get("sessionId").AsString();
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->second->session == ended) {
        it->second->done = true;
        it->second->result.status = CallStatus::kDetached;
        it->second->result.message = "the page was closed";
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    late.erase(ended);
  }
  // 4. Events run after the read, never inside the frame reader.
  if (msg.Get("method").IsString()) {
    events.push_back(QueuedEvent{msg.Get("method").AsString(), msg.Get("params"), session});
  }
}

void DevToolsPipe::State::DrainEvents() {
  // A handler may wait for a call, whose nested loop reads again; the events
  // read then wait for this drain, so handlers never run inside each other.
  if (draining) return;
  draining = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{draining};
  while (open && !events.empty()) {
    QueuedEvent ev = std::move(events.front());
    events.pop_front();
    if (ev.method == "Target.detachedFromTarget") late.erase(ev.params.Get("sessionId").AsString());
    if (on_event) {
      EventFn fn = on_event;
      fn(ev.method, ev.params, ev.session);
    }
  }
}

DevToolsPipe::DevToolsPipe(int to_browser, int from_browser) : state_(std::make_shared<State>()) {
  // A write to a browser that has just died must fail with EPIPE, not end
  // this program; started programs get the default back (process.cpp).
  struct sigaction old {};
  if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
  state_->to_fd = to_browser;
  state_->from_fd = from_browser;
  for (int fd : {to_browser, from_browser}) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  std::weak_ptr<State> weak = state_;
  platform::WatchFd(from_browser, platform::kIoRead, [weak](int, unsigned) {
    if (auto s = weak.lock()) s->OnReadable();
  });
  platform::WatchFd(to_browser, 0, [weak](int, unsigned ready) {
    auto s = weak.lock();
    if (!s) return;
    if (ready & platform::kIoError) {
      s->End("the browser closed the channel");
      return;
    }
    s->Flush();
  });
}

DevToolsPipe::~DevToolsPipe() {
  state_->on_closed = nullptr;
  state_->on_event = nullptr;
  state_->End("channel closed");
}

void DevToolsPipe::SetEventHandler(EventFn fn) { state_->on_event = std::move(fn); }
void DevToolsPipe::SetClosedHandler(ClosedFn fn) { state_->on_closed = std::move(fn); }
bool DevToolsPipe::IsOpen() const { return state_->open; }

bool DevToolsPipe::IsHung(std::string_view session_id) const {
  return state_->late.find(session_id) != state_->late.end();
}

void DevToolsPipe::ForgetSession(std::string_view session_id) {
  auto it = state_->late.find(session_id);
  if (it != state_->late.end()) state_->late.erase(it);
}

void DevToolsPipe::Close(const std::string& reason) { state_->End(reason); }

CallResult DevToolsPipe::Call(std::string_view method, JsonValue params, std::string_view session_id,
                              std::int64_t timeout_ms) {
  std::vector<DevToolsCommand> one;
  one.push_back({std::string(method), std::move(params)});
  return CallAll(std::move(one), session_id, timeout_ms).front();
}

std::vector<CallResult> DevToolsPipe::CallAll(std::vector<DevToolsCommand> commands, std::string_view session_id,
                                              std::int64_t timeout_ms) {
  std::shared_ptr<State> s = state_;  // the owner may be destroyed by a handler meanwhile
  std::vector<CallResult> results(commands.size());
  // 1. A closed channel or a hung session fails every command at once.
  if (!s->open || IsHung(session_id)) {
    for (CallResult& r : results) {
      r.status = s->open ? CallStatus::kHung : CallStatus::kClosed;
      r.message = s->open ? "the page does not answer" : "the browser is not connected";
    }
    return results;
  }
  // 2. Each command goes out as one NUL-ended message, all of them before
  // any answer is awaited.
  std::vector<std::pair<std::int64_t, std::shared_ptr<Pending>>> sent;
  for (DevToolsCommand& c : commands) {
    const std::int64_t id = s->next_id++;
    JsonValue cmd = JsonValue::MakeObject();
    cmd.Set("id", JsonValue::Num(static_cast<double>(id)));
    cmd.Set("method", JsonValue::Str(std::move(c.method)));
    if (!c.params.IsObject()) c.params = JsonValue::MakeObject();
    cmd.Set("params", std::move(c.params));
    if (!session_id.empty()) cmd.Set("sessionId", JsonValue::Str(std::string(session_id)));
    auto p = std::make_shared<Pending>();
    p->session = std::string(session_id);
    s->pending[id] = p;
    sent.emplace_back(id, p);
    s->outbox += JsonWrite(cmd);
    s->outbox += '\0';
  }
  s->Flush();
  // 3. Wait in a nested loop until all are answered, closed or out of time.
  platform::RunNestedUntil(
      [&sent] { return std::all_of(sent.begin(), sent.end(), [](const auto& e) { return e.second->done; }); },
      timeout_ms);
  // 4. A command with no answer in time marks the session hung until the
  // answer comes.
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto& [id, p] = sent[i];
    if (p->done) {
      results[i] = p->result;
      continue;
    }
    s->pending.erase(id);
    if (s->open) s->late[std::string(session_id)].insert(id);
    results[i].status = s->open ? CallStatus::kTimedOut : CallStatus::kClosed;
    results[i].message = s->open ? "no answer in time" : "the browser is not connected";
  }
  return results;
}

}  // namespace velto::web
