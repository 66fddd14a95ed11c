// The hot-key poller: at every run of the host form's continuous action -31
// (every 0.3 s by default) and from the poll tick of long loops, it samples
// the state of every watched key once and runs the key requests registered
// for a combination whose keys are all in their required state. A request
// whose ChkForeground is ":~AllApps~:" runs whatever window is in front;
// any other runs only while a browser window is in front.
//
// A combination fires once per press: on the poll that first sees it
// matched. Held down, it does not fire again until one of its keys changed
// state (a held hot key would otherwise grab or save again at every poll).
//
// The window in front comes from the key-state source (platform/
// key_state.h): a browser window is in front when the handle it reports is
// a listed browser window's, or when the process owning the active window
// is the browser's (the X display); the browser window is then the one the
// browser access layer brought forward last, else the first listed.
#pragma once

#include <cstdint>
#include <vector>

#include "web/browser_host.h"

namespace velto {

// One poll.
void CHKKY_PollKeys();
// The browser window in front: the list, whether one is in front and its
// index in the list.
void CHKKY_ForegroundIEIndex(std::vector<web::BrowserRef>& list_OUT, bool& found_OUT, std::int32_t& index_OUT);
// Makes the browser window in front the current one (unchanged when none).
void CHKKY_FindForegroundIE();
// Says once per run, in the log, when keys pressed in other programs cannot
// be seen (no X display); answers whether they can.
bool CHKKY_HotKeysAvailable();

}  // namespace velto
