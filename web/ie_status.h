// The status text Velto queues for the browser's status line. One text is
// pending at a time: IE_QueueStatusMsg keeps it and queues action 4 on the
// scheduler window; that action, once the program is idle, hands the text to
// the key-check channel (which puts it into the status line of the current
// browser window and gives that window the focus back) and empties it.
//
// Rules:
// - Nothing is queued while a command handed over from the browser's context
//   menu is still pending, nor, with the on-top check, while [Main]
//   "AlwaysOnTop" of the main settings is off (a missing entry counts as on).
// - The pending text is emptied first unless action 4 is already queued; a
//   non-empty text then replaces it. Two texts queued before the scheduler
//   runs leave the second; an empty text queued behind a pending one keeps
//   the pending one.
// - Showing a page drops a queued action 4 (IE_CancelStatusMsg): the status
//   line belongs to the page just shown.
// - The scheduler and the context-command check are linked in by the program
//   at start; with no scheduler linked, nothing is queued.
#pragma once

#include <functional>
#include <string>

#include "common/ui/doac.h"

namespace velto::web {

// The scheduler's action that posts the pending text.
inline constexpr const char* kIeStatusAc = "4";

struct IeStatusState {
  std::string PendingStatusText;
  // The scheduler window that runs action 4 (Velto's MainTmrfrm).
  DoAcHost* scheduler = nullptr;
  // True while a command from the browser's context menu is pending.
  std::function<bool()> context_pending;
  void reset() { *this = IeStatusState(); }
};
IeStatusState& IE_StatusState();

// Queues `text` for the status line of the current browser window.
void IE_QueueStatusMsg(const std::string& text, bool only_if_on_top);
// Drops a queued action 4; the pending text stays.
void IE_CancelStatusMsg();
// The pending text, emptied (action 4's read).
std::string IE_TakeStatusText();

}  // namespace velto::web
