// The browser's debugging channel over a private pipe pair: each message is
// one JSON object ended by a NUL byte. Commands carry an id, a method, their
// parameters and, for a page, the session of that page; answers carry the id
// with a result or an error; events carry a method and parameters.
//
// Rules:
// - Bytes are read under a loop watch as they come; the frame reader below
//   resumes at any byte. A message above kDevToolsMaxMessage, or one that is
//   not a JSON object, ends the channel (it can no longer be trusted in step).
// - Call waits for its answer in a nested loop (timers and other watches run
//   on) up to its time-out. Calls may nest: an event handler or a timer
//   inside the wait may make calls of its own.
// - A call that gets no answer in time marks its session hung: later calls on
//   that session fail at once (kHung) until the late answer arrives or the
//   session is detached.
// - A session that ends (Target.detachedFromTarget) fails its waiting calls
//   at once with kDetached.
// - The channel ends when the browser closes its end, a read or write fails,
//   or Close is called: every waiting call returns kClosed, later calls fail
//   at once, and the closed handler runs once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "web/json.h"

namespace velto::web {

inline constexpr std::size_t kDevToolsMaxMessage = kJsonMaxText;

// Splits a byte stream into NUL-ended messages; input may arrive split at
// any byte. Feed returns false once a message grew above the limit; the
// reader then stays failed.
class DevToolsFrameReader {
 public:
  explicit DevToolsFrameReader(std::size_t max_message = kDevToolsMaxMessage) : max_(max_message) {}
  bool Feed(std::string_view bytes, const std::function<void(std::string&& message)>& on_message);
  bool Failed() const { return failed_; }

 private:
  enum class State { InMessage, Failed };
  std::size_t max_;
  std::string partial_;
  State state_ = State::InMessage;
  bool failed_ = false;
};

// Outcome of a call.
enum class CallStatus {
  kOk,
  kError,     // the browser answered with an error (code and message set)
  kClosed,    // the channel ended before or during the call
  kTimedOut,  // no answer in time: the session is now hung
  kHung,      // the session is hung from an earlier call
  kDetached,  // the session ended (its page closed) while the call waited
};

struct CallResult {
  CallStatus status = CallStatus::kClosed;
  JsonValue result;         // the answer's result object (kOk)
  std::int64_t code = 0;    // the answer's error code (kError)
  std::string message;      // the error message, or why the call failed
  bool ok() const { return status == CallStatus::kOk; }
};

// One command of a batch sent with CallAll.
struct DevToolsCommand {
  std::string method;
  JsonValue params;
};

class DevToolsPipe {
 public:
  using EventFn = std::function<void(const std::string& method, const JsonValue& params,
                                     const std::string& session_id)>;
  using ClosedFn = std::function<void(const std::string& reason)>;

  // Takes ownership of both descriptors: `to_browser` (written) and
  // `from_browser` (read). Both are made non-blocking and watched.
  DevToolsPipe(int to_browser, int from_browser);
  ~DevToolsPipe();
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  void SetEventHandler(EventFn fn);
  void SetClosedHandler(ClosedFn fn);

  // Sends a command and waits up to `timeout_ms` for its answer. An empty
  // `session_id` addresses the browser itself.
  CallResult Call(std::string_view method, JsonValue params, std::string_view session_id,
                  std::int64_t timeout_ms);
  // Sends `commands` to one session one after another without waiting in
  // between, then waits up to `timeout_ms` for all their answers (results in
  // the same order). The browser handles a session's commands in the order
  // sent, so a later command may rely on an earlier one while the round trips
  // overlap.
  std::vector<CallResult> CallAll(std::vector<DevToolsCommand> commands, std::string_view session_id,
                                  std::int64_t timeout_ms);

  bool IsOpen() const;
  bool IsHung(std::string_view session_id) const;
  // Forgets a session's hung mark and its late answers (the session ended).
  void ForgetSession(std::string_view session_id);
  // Ends the channel (closing both descriptors) with `reason`.
  void Close(const std::string& reason);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace velto::web
