// What happens in one fetch slot of the page fetcher, from the moment its
// start action finds it free until its result is posted: the slot's window
// and client, taking a request, the client's events, redirects, time-outs,
// and the program's reaction to a client's run-time error.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fetcher/dcslots.h"
#include "fetcher/w_inetgetfrm.h"
#include "runtime/resolved_path.h"

namespace velto {

inline constexpr std::int32_t kWGSSlots = 16;
// Redirects one request may follow; one more fails it with code 4.
inline constexpr std::int32_t kWGSMaxRedirects = 10;
// Time limit when TimeOutSecs is missing or not positive.
inline constexpr double kWGSDefaultTimeOutSecs = 60;
// Without a usable MaxFetchSecs, a whole fetch (redirects included) may take
// this many times TimeOutSecs, however steadily its data trickle in.
inline constexpr double kWGSDefaultMaxFetchFactor = 20;
// Logged with every failed request: the failure code, its reason and the URL.
inline constexpr std::int32_t kErrFetchFailed = 8301;
// Failure codes the slot posts itself.
inline constexpr std::int32_t kWGSFailBadAddress = 4;
inline constexpr std::int32_t kWGSFailOutputFile = 7;
inline constexpr std::int32_t kWGSFailNotHttp = 12;
inline constexpr std::int32_t kWGSFailTimedOut = 14;
// A download that could not be written for want of space is not failed: its
// request stays queued (taken) and is fetched again, and no slot takes a
// request for a back-off that starts here, doubles each time a retry finds
// the disk still full, up to the most, and ends with the first download
// written whole.
inline constexpr double kWGSDiskFullFirstWaitSecs = 5;
inline constexpr double kWGSDiskFullMostWaitSecs = 60;
// Logged once per spell of full disk, and once when downloads are written again.
inline constexpr std::int32_t kErrDiskFullHeld = 8305;

// The fetcher's settings, read once at start-up.
struct WGSSettings {
  double TimeOutSecs = kWGSDefaultTimeOutSecs;
  // The longest one request may take from its start to its end, however
  // active ([Main] MaxFetchSecs; 5 x for a request with a long time-out).
  double MaxFetchSecs = kWGSDefaultMaxFetchFactor * kWGSDefaultTimeOutSecs;
  std::string UserAgent;
  std::string ProxyAddress;
  std::int32_t ProxyPort = 0;
};

struct WGSState {
  WGSSettings settings;
  std::array<std::unique_ptr<w_inetgetFrm>, kWGSSlots> windows;
  std::array<DCSlotRec, kWGSSlots> slots;
  // The last re-arm found a free slot (the start form's dHvFreeSlots).
  bool hv_free_slots = true;
  // Slots whose start waits for the end of the loop pass.
  std::array<bool, kWGSSlots> start_queued{};
  // Alive while slots may be started; a queued start whose token has gone
  // (the fetcher unloads, or the state was reset) does nothing.
  std::shared_ptr<const bool> start_token = std::make_shared<const bool>(true);
  // The back-off of a full disk: its current length (0 when writes work)
  // and the monotonic time (microseconds) before which no slot starts.
  double disk_full_wait_secs = 0;
  std::int64_t disk_full_until_mono = 0;
  // Requests held for a full disk since the spell was logged.
  std::int32_t disk_full_held = 0;
  // Unloads the start form and ends the program (disk full).
  std::function<void()> end_program;
  void reset() { *this = WGSState(); }
};
WGSState& WGS_State();

// Points the slot windows' event routines at this module.
void WGS_InstallRoutines();

void WGS_NewSlotWindow(std::int32_t s);
bool WGS_StartFetch(std::int32_t s, bool restart);
// Starts slot s's next request at the end of the current loop pass, when it
// is still free then: a slot that finishes in a pass takes its next request
// in that pass, outside the client's own event. Queued once per slot;
// failures are logged.
void WGS_StartSoon(std::int32_t s);
// No slot starts from now on (the fetcher unloads).
void WGS_StopStarts();
// A slot's client event. A fetch that failed because its download could not
// be written to a full disk is held (see kWGSDiskFullFirstWaitSecs), never
// posted as failed; any other failure to write is posted with code 7.
void WGS_SlotEvent(std::int32_t s, std::int32_t kind, std::int64_t value, std::int32_t& reason_INOUT);
// True while the back-off of a full disk keeps slots from taking requests.
bool WGS_DiskFullHolding();
void WGS_Redirect(std::int32_t s, std::string& location_INOUT);
void WGS_RunTimeErr(std::int32_t e);
// The poll's watchdog: cancels every busy slot idle for longer than its limit
// (a slot whose data already wait in its socket is not idle: they are read
// at the next pass), and every slot whose request has run for longer than its
// whole-fetch limit. Both post code 14.
void WGS_CheckTimeOuts();

// Resolves a Location against the URL it came from (RFC 3986, section 5.2):
// absolute references keep their scheme, "//host/p" takes the base scheme,
// dot segments are removed and the fragment dropped. False when `base` is
// not an absolute URL.
bool WGS_ResolveReference(std::string_view base, std::string_view reference, std::string& url_OUT);
// The scheme of an absolute URL in lower case ("" when it has none).
std::string WGS_Scheme(std::string_view url);
// True when the two http URLs have the same scheme, host and port.
bool WGS_SameOrigin(std::string_view a, std::string_view b);
// An output file the fetcher may delete and rewrite: an absolute path that
// ends in ".###" and has no "." or ".." component.
bool WGS_OutputFileOk(std::string_view path);
// True when the download `path` lies where a result may put a file: inside
// the pages folder or the cache folder of the request's options (field 20 as
// received), with "." and ".." applied and links resolved, or at an override
// target Velto chose (channel/lcl_result_path.h). The localiser refuses any
// other result; the fetcher writes nothing there in the first place. The
// fetch then writes into the folder this answer settled (W_GetURL_OK).
bool WGS_OutputInsideCache(const runtime::ResolvedPath& path, const std::string& opts_text);

}  // namespace velto
