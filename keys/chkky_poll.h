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
// per key, as the asynchronous key state has). There is no suppression of
// repeats: a combination whose keys are all in their required state at the
// poll fires again at every poll until one of its keys changes state. What
// keeps a key that reaches Velto twice from running its code twice is the
// set window's key delay ([Main] "Key Delay Secs"), in the grab and save
// dispatcher.
//
// A modal dialog open does not hold the presses back: a key request runs
// (a menu code it queues closes the dialog as cancelled first, in the grab
// and save dispatcher). The poll cannot run while a dialog raised by its own
// key request is open; the modal watch, a timer of its own, then looks at
// the presses without taking them and brings that dialog to the front with
// the focus for each new press that makes a combination, once. The watch
// leaves any other dialog alone: the next poll takes the press.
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
// While a modal dialog raised by a poll's key request is open: brings it
// forward when one of `presses` not looked at before makes a registered
// combination. The form without
// presses looks at the key source's pending presses, leaving them there.
void CHKKY_WatchWhileModal(const std::vector<platform::KeyStroke>& presses);
void CHKKY_WatchWhileModal();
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
