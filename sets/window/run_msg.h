// The message with an OK button that the save-page and grab runs show: a run
// that cannot start (no browser window), the warnings a grab collected; and
// the last failure of a set saved into a folder.
// MB_MsgOK shows it, unless a watcher is installed: a test or benchmark that
// reads the messages installs one for the run (ScopedRunMessages) and every
// run shows its messages there instead, with nothing on the screen.
// Runs on the program's window thread only.
#pragma once

#include <functional>
#include <string>

namespace velto {

using RunMessageWatcher = std::function<void(const std::string& text)>;

// Shows the message (MB_MsgOK) or hands it to the installed watcher.
void SET_RunMsgOK(const std::string& text);

// Installs `watcher` for its lifetime; the watcher it replaced comes back
// when it ends.
class ScopedRunMessages {
 public:
  explicit ScopedRunMessages(RunMessageWatcher watcher);
  ~ScopedRunMessages();
  ScopedRunMessages(const ScopedRunMessages&) = delete;
  ScopedRunMessages& operator=(const ScopedRunMessages&) = delete;

 private:
  RunMessageWatcher saved_;
};

}  // namespace velto
