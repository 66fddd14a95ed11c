// The hot-key registration tables and the key request channel's own state,
// shared by the channel (its client and server) and the hot-key poller. The
// key module's current browser window and the paths of its files live with
// the key actions (browse/chkky_state.h), which the poller and the server
// run for a request (CHKKY_RunKeyActions).
//
// Registration tables:
// - WatchedKeyCodes: every distinct virtual-key code of a registered
//   combination; item 0 is a placeholder (0) that exists from the first
//   registration on and is never sampled; codes from index 1, each once.
// - KeyCombos: one item per distinct combination, a "|" text: the number n
//   of keys, then n indexes into WatchedKeyCodes, negative for a key that
//   must not be pressed ("4|-1|-2|-3|4" for F9 alone).
// - ComboRequests: parallel to KeyCombos, the request sections ("K7")
//   registered for the combination, a "|" list, each name once.
// When a client's combinations are dropped, the codes no remaining
// combination uses go and the remaining combinations' indexes are
// renumbered with them, so a combination always names its own keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browse/chkky_keys.h"
#include "common/ui/doac.h"
#include "web/browser_host.h"

namespace velto {

// Scheduler actions of the module on its host form.
inline constexpr std::int32_t kChkAcServe = -30;
inline constexpr std::int32_t kChkAcPoll = -31;

// ChkForeground values.
inline constexpr const char* kChkAllApps = ":~AllApps~:";
inline constexpr const char* kChkAnyIE = ":~ANYIE~:";

// Error numbers of the channel.
inline constexpr std::int32_t kErrChkDeleteReqFile = 8113;
inline constexpr std::int32_t kErrChkWrite = 8124;

// The wait of a request for its acknowledgement: at least this long and
// more than this many tries, each pumping the loop for one slice.
inline constexpr float kChkWaitSecs = 2.0f;
inline constexpr std::int32_t kChkWaitTries = 30;
inline constexpr std::int64_t kChkWaitSliceMs = 70;
// Message pumps after each request served.
inline constexpr int kChkPumpsAfterServe = 15;

// Runs the key actions of a request section: (section, browser found, its
// index in the list, the browser list).
using ChkRunKeyActions =
    std::function<void(const std::string& section, bool found, std::int32_t index, const std::vector<web::BrowserRef>& list)>;

struct ChkKyTables {
  std::vector<std::int32_t> WatchedKeyCodes;
  std::vector<std::string> KeyCombos;
  std::vector<std::string> ComboRequests;
  bool FollowForegroundIE = false;
  // The scheduler form the module queues -30 and -31 on.
  DoAcHost* host = nullptr;
  // The last request taken (only grows).
  std::int32_t LastServedReq = 0;
  bool started = false;
  // The key processor (the key actions of browse/ unless replaced).
  ChkRunKeyActions RunKeyActions = CHKKY_RunKeyActions;
  // Requests whose acknowledgement did not come in time (logged once).
  std::int32_t unanswered = 0;
  // The newest press (its serial) a modal dialog was brought forward for,
  // or found making no combination.
  std::uint64_t brought_forward_for = 0;
  // Polls whose key requests are running (a request's action may show a
  // modal dialog, inside which no further poll runs).
  std::int32_t running_requests = 0;
  void reset() { *this = ChkKyTables(); }
};
ChkKyTables& CHKKY_Tables();

// The modal watch's interval.
inline constexpr std::int32_t kChkModalWatchMs = 250;

// Hands the module its timer host and the request file (start-up), and
// sets the modal watch (CHKKY_WatchWhileModal), which ticks only while a
// modal form is shown.
void CHKKY_Configure(DoAcHost& host, const std::string& req_ini);

// Queues an action code on the host form: skipped when already queued,
// else appended.
void CHKKY_QueueAc(std::int32_t code);

}  // namespace velto
