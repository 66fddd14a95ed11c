/*
 * Sends each message to one process-wide watcher slot when it is filled, otherwise to a message
 * box.
 */
#include "sets/window/run_msg.h"

#include <utility>

#include "dialogs/mb_wrappers.h"

namespace velto {

namespace {

RunMessageWatcher& Watcher() {
  static RunMessageWatcher watcher;
  return watcher;
}

}  // namespace

void SET_RunMsgOK(const std::string& text) {
  if (auto& w = Watcher()) return w(text);
  MB_MsgOK(text);
}

// Nested scopes must end in reverse order, since each puts back the watcher it displaced.
ScopedRunMessages::ScopedRunMessages(RunMessageWatcher watcher) : saved_(std::exchange(Watcher(), std::move(watcher))) {}

ScopedRunMessages::~ScopedRunMessages() { Watcher() = std::move(saved_); }

}  // namespace velto
