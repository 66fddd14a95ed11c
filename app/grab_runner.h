// The queued grab and save actions: scheduler action 3.
//
// The key-request server queues one entry per grab or save command in the
// in-memory key [Main] SecListHoard of Hoarddetl.ini: a "|" chunk list in
// bracket mode ("{}"), each chunk "code part|entry section". The code part is
// one code, or a code with arguments (">>" between them), or several
// bracketed codes joined by ">>"; the entry section of Hoarddetl.ini lists
// the page files saved for the command (PList).
//
// GRAB_RunQueuedAcs takes every entry queued at the moment it starts and
// empties the key before it runs the first, so an entry queued meanwhile
// belongs to the run its own queuing starts and no entry runs twice. The
// grab codes (EZ, -GrabSel, -GrabAll, -GrabList, -GrabImgs) run the grab;
// any other code is handed to the current set window as menu codes. The
// same code pressed twice within [Main] "Key Delay Secs" of the set window
// running it runs once.
//
// Each entry runs under its own error trap: a failure is reported (error
// log) and the next entry still runs. Every entry's section is erased at the
// end of the run, whatever became of the entry.
//
// Runs on the main program's window thread, as scheduler action 3 only.
#pragma once

#include <string>

namespace velto {

inline constexpr std::string_view kGrabQueueKey = "SecListHoard";

// The grab and save codes the runner handles itself.
bool GRAB_IsGrabCode(const std::string& code);

void GRAB_RunQueuedAcs();

}  // namespace velto
