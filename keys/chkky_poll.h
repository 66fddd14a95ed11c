// The hot-key poller: at every run of the host form's continuous action -31
// (every 0.3 s by default) and from the poll tick of long loops, it samples
// the state of every watched key once and runs the key requests registered
// for a combination whose keys are all in their required state. A request
// whose ChkForeground is ":~AllApps~:" runs whatever window is in front;
// any other runs only while a browser window is in front.
//
// A combination fires when a press since the last poll made it: the pressed
// key is one of its keys and, at the moment of the press, every key of it
// was in its required state. However short the press, it is seen; two
// presses between two polls fire once (one "pressed since the last read"
// per key, as the asynchronous key state has); a combination held down over
// several polls fires once, at its press (a held hot key would otherwise
// grab or save again at every poll).
//
// While a modal dialog is open no key request runs (it would run nested
// inside the dialog's loop): a poll whose new presses make a combination
// brings the dialog to the front with the focus, once, and keeps the
// presses for the first poll after the dialog is answered, where each
// combination they make fires once.
//
// The window in front comes from the key-state source (platform/
// key_state.h), for a request that needs a browser window as it was at the
// press: a press made while another program was in front never runs it,
// whatever is in front at the poll. A browser window is in front when the
// handle the source reports is a listed browser window's, or when the
// process owning the active window is the browser's (the X display); the
// browser window is then the one the browser access layer brought forward
// last, else the first listed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/key_state.h"
#include "web/browser_host.h"

namespace velto {

// One poll.
void CHKKY_PollKeys();
// The browser window in front: the list, whether one is in front and its
// index in the list.
void CHKKY_ForegroundIEIndex(std::vector<web::BrowserRef>& list_OUT, bool& found_OUT, std::int32_t& index_OUT);
// The same for the window `front` (the window in front at a key press).
void CHKKY_ForegroundIEIndexAt(const platform::ForegroundWindowInfo& front, std::vector<web::BrowserRef>& list_OUT,
                               bool& found_OUT, std::int32_t& index_OUT);
// Makes the browser window in front the current one (unchanged when none).
void CHKKY_FindForegroundIE();
// Says once per run, in the log, when keys pressed in other programs cannot
// be seen (no X display); answers whether they can.
bool CHKKY_HotKeysAvailable();

}  // namespace velto
