#include "fetcher/wwwgetsub.h"

#include <algorithm>
#include <cctype>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/text/url.h"
#include "channel/dc_bounds.h"
#include "channel/dcreq.h"
#include "channel/fetcherr.h"
#include "channel/lcl_page_fs.h"
#include "channel/lcl_result_path.h"
#include "common/ini/ini.h"
#include "platform/loop.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/module_state.h"
#include "runtime/resolved_path.h"
#include "runtime/text.h"
#include "runtime/vbfile.h"

namespace velto {

namespace {

// Logged with a refused output file: "Path/File access error".
constexpr std::int32_t kErrOutputRefused = runtime::kErrPathFileAccess;

void LogOnly() { ERR_State().ERR_Mode = ERR_ModeLogOnly; }

void Log(std::int32_t err, std::string proc, std::string extra) {
  LogOnly();
  ErrorHandler(err, nullptr, proc, extra);
}

bool Valid(std::int32_t s) { return s >= 0 && s < kWGSSlots; }

w_inetget* ClientOf(std::int32_t s) {
  auto& w = WGS_State().windows[static_cast<std::size_t>(s)];
  return w ? &w->fInetGet_Slot : nullptr;
}

// The slot is free for its next request, which it takes at the end of the pass.
void FreeSlot(std::int32_t s);
void HoldForDiskFull(std::int32_t s, const std::string& why);
void DiskWritesWork();

// Post, then free, with the client's status or a cleared one. A failure is
// logged with its reason: `why` when given, else the client's own.
void PostAndFree(std::int32_t s, std::int32_t kind, std::int32_t reason, bool client_status,
                 const std::string& why = {}) {
  DCSlotRec& r = WGS_State().slots[static_cast<std::size_t>(s)];
  W_GUStatus st;
  std::string failure = why;
  if (client_status) {
    if (w_inetget* c = ClientOf(s)) {
      c->W_GetGUStatus();
      st = WIG_SharedStatus();
      if (failure.empty()) failure = c->LastFailureText();
    }
  }
  if (kind == kDCEventFailed) {
    Log(kErrFetchFailed, "WGS_SlotEvent",
        "Request " + std::to_string(r.Req.ReqId) + " failed with code " + std::to_string(reason) + " (" +
            DC_FetchErrText(reason) + "): " + failure + ". URL: " + r.Req.URL.substr(0, kDCMaxUrlChars));
  }
  r.Req.ReplyHeader = st.GU_ReplyHeader;
  r.Req.Location = st.GU_Location;
  r.Req.HttpStatus = st.GU_HttpStatus;
  r.Req.ContentType = st.GU_ContentType;
  r.Req.BytesRecd = static_cast<double>(st.GU_BytesRecd);
  r.Req.LastEvent = kind;
  r.Req.ErrCode = reason;
  // The result must fit one queue entry: what does not is cut, and said.
  std::string cuts;
  const std::string text = DCS_FitResult(r, cuts);
  if (!cuts.empty()) {
    Log(kErrResultCut, "WGS_SlotEvent",
        "Result of request " + std::to_string(r.Req.ReqId) + " (" + std::to_string(r.ReqChannel) + "]" +
            std::to_string(r.ReqEntryNo) + ") cut to fit its result queue: " + cuts + ". URL: " +
            r.Req.URL.substr(0, kDCResultCutField));
  }
  DCS_PostResult(text, r.ReqChannel, r.ReqEntryNo, r.ReplyQueue, r.ReqMayBeInParts);
  FreeSlot(s);
}

// A fetch whose download met a full disk: its request stays taken in the
// request queue and is set aside to be taken again from the queue file once
// the back-off ends; the slot is free meanwhile.
void HoldForDiskFull(std::int32_t s, const std::string& why) {
  WGSState& st = WGS_State();
  DCSlotRec& r = st.slots[static_cast<std::size_t>(s)];
  // 1. The request is looked at again before any unread one.
  DCSState& d = DCS_State();
  d.deferred.emplace_back(r.ReqChannel, r.ReqEntryNo);
  d.work_waiting = true;
  // 2. A failure while no back-off runs starts the next one: the first, or
  // a retry that found the disk still full (twice as long, up to the most).
  const std::int64_t now = runtime::MonoMicros();
  if (now >= st.disk_full_until_mono) {
    st.disk_full_wait_secs = st.disk_full_wait_secs <= 0
                                 ? kWGSDiskFullFirstWaitSecs
                                 : std::min(2 * st.disk_full_wait_secs, kWGSDiskFullMostWaitSecs);
    st.disk_full_until_mono = now + static_cast<std::int64_t>(st.disk_full_wait_secs * runtime::kMicrosPerSecond);
  }
  // 3. Logged once per spell, with the system's reason.
  if (st.disk_full_held++ == 0) {
    Log(kErrDiskFullHeld, "WGS_SlotEvent",
        "Request " + std::to_string(r.Req.ReqId) + " (" + std::to_string(r.ReqChannel) + "]" +
            std::to_string(r.ReqEntryNo) + ") could not be saved: " + why +
            ". It stays queued and is fetched again; no request is started for " +
            runtime::CStr(st.disk_full_wait_secs) + " seconds, longer while the disk stays full. URL: " +
            r.Req.URL.substr(0, kDCResultCutField));
  }
  FreeSlot(s);
}

// A download was written whole: a back-off of a full disk ends.
void DiskWritesWork() {
  WGSState& st = WGS_State();
  if (st.disk_full_held > 0) {
    Log(kErrDiskFullHeld, "WGS_SlotEvent",
        "Writing downloads works again (" + std::to_string(st.disk_full_held) +
            " fetches met the full disk and were kept queued to be fetched again).");
  }
  st.disk_full_held = 0;
  st.disk_full_wait_secs = 0;
  st.disk_full_until_mono = 0;
}

}  // namespace

bool WGS_DiskFullHolding() { return runtime::MonoMicros() < WGS_State().disk_full_until_mono; }

namespace {

void FreeSlot(std::int32_t s) {
  DCSlotRec& r = WGS_State().slots[static_cast<std::size_t>(s)];
  r.Req.Busy = false;
  r.Req.Unused4 = 0;
  r.Req.SentTime = 0;
  r.Req.LastRecdTime = 0;
  r.Req.BytesRecd = 0;
  WGS_State().hv_free_slots = true;
  WGS_StartSoon(s);
}

// ---- URL references (RFC 3986) ------------------------------------------------

struct UrlRef {
  bool has_scheme = false, has_authority = false, has_query = false;
  std::string scheme, authority, path, query;
};

UrlRef SplitRef(std::string_view ref) {
  UrlRef u;
  if (std::size_t hash = ref.find('#'); hash != std::string_view::npos) ref = ref.substr(0, hash);
  // Scheme: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
  std::size_t colon = ref.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    bool ok = std::isalpha(static_cast<unsigned char>(ref[0])) != 0;
    for (std::size_t i = 1; ok && i < colon; ++i) {
      const char c = ref[i];
      ok = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
    }
    if (ok) {
      u.has_scheme = true;
      u.scheme = runtime::LCase(ref.substr(0, colon));
      ref = ref.substr(colon + 1);
    }
  }
  if (ref.substr(0, 2) == "//") {
    u.has_authority = true;
    ref = ref.substr(2);
    std::size_t end = ref.find_first_of("/?");
    u.authority = std::string(ref.substr(0, end));
    ref = end == std::string_view::npos ? std::string_view() : ref.substr(end);
  }
  if (std::size_t q = ref.find('?'); q != std::string_view::npos) {
    u.has_query = true;
    u.query = std::string(ref.substr(q + 1));
    ref = ref.substr(0, q);
  }
  u.path = std::string(ref);
  return u;
}

std::string Merge(const UrlRef& base, std::string_view ref_path) {
  if (base.has_authority && base.path.empty()) return "/" + std::string(ref_path);
  std::size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return std::string(ref_path);
  return base.path.substr(0, slash + 1) + std::string(ref_path);
}

std::string Compose(const UrlRef& u) {
  std::string out = u.scheme + ":";
  if (u.has_authority) {
    out += "//" + u.authority;
  } else if (u.path.rfind("//", 0) == 0) {
    out += "/.";  // keeps a path that starts with "//" from reading as a host
  }
  out += u.path;
  if (u.has_query) out += "?" + u.query;
  return out;
}

std::string TrimBlanks(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return std::string(s.substr(a, b - a));
}

// Blanks and controls around an address are no part of it, also where a
// fragment follows them; the fragment never reaches a server.
std::string Clean(std::string_view address) {
  std::string a = TrimBlanks(address);
  if (std::size_t hash = a.find('#'); hash != std::string::npos) a = TrimBlanks(a.substr(0, hash));
  return a;
}

// Host and port of an http URL's authority, without user information.
std::pair<std::string, std::string> HostPort(const UrlRef& u) {
  std::string auth = u.authority;
  if (std::size_t at = auth.rfind('@'); at != std::string::npos) auth = auth.substr(at + 1);
  std::string host = auth, port;
  std::size_t colon = auth.rfind(':');
  if (colon != std::string::npos && auth.find(']', colon) == std::string::npos) {
    host = auth.substr(0, colon);
    port = auth.substr(colon + 1);
  }
  if (port.empty()) port = u.scheme == "https" ? "443" : "80";
  while (port.size() > 1 && port[0] == '0') port.erase(0, 1);
  return {runtime::LCase(host), port};
}

}  // namespace

WGSState& WGS_State() { return runtime::ModuleState<WGSState>(); }

void WGS_InstallRoutines() {
  auto& r = WGS_Routines();
  r.WGS_SlotEvent = [](std::int16_t slot, std::int32_t kind, std::int64_t value, std::int32_t why) {
    std::int32_t reason = why;
    WGS_SlotEvent(slot, kind, value, reason);
  };
  r.WGS_RunTimeErr = [](std::int32_t err) { WGS_RunTimeErr(err); };
  r.WGS_Redirect = [](std::int16_t slot, std::string& url) { WGS_Redirect(slot, url); };
}

// ---- references and paths --------------------------------------------------------

bool WGS_ResolveReference(std::string_view base, std::string_view reference, std::string& url_OUT) {
  const UrlRef b = SplitRef(Clean(base));
  if (!b.has_scheme) return false;
  const UrlRef r = SplitRef(Clean(reference));
  UrlRef t;
  if (r.has_scheme) {
    t = r;
    t.path = URL_RemoveDotSegments(r.path);
  } else {
    t.scheme = b.scheme;
    t.has_scheme = true;
    if (r.has_authority) {
      t.has_authority = true;
      t.authority = r.authority;
      t.path = URL_RemoveDotSegments(r.path);
      t.has_query = r.has_query;
      t.query = r.query;
    } else {
      t.has_authority = b.has_authority;
      t.authority = b.authority;
      if (r.path.empty()) {
        t.path = URL_RemoveDotSegments(b.path);
        t.has_query = r.has_query || b.has_query;
        t.query = r.has_query ? r.query : b.query;
      } else {
        t.path = URL_RemoveDotSegments(r.path[0] == '/' ? r.path : Merge(b, r.path));
        t.has_query = r.has_query;
        t.query = r.query;
      }
    }
  }
  if (t.has_authority && t.path.empty()) t.path = "/";
  url_OUT = Compose(t);
  return true;
}

std::string WGS_Scheme(std::string_view url) {
  const UrlRef u = SplitRef(url);
  return u.has_scheme ? u.scheme : std::string();
}

bool WGS_SameOrigin(std::string_view a, std::string_view b) {
  const UrlRef x = SplitRef(a), y = SplitRef(b);
  return x.scheme == y.scheme && HostPort(x) == HostPort(y);
}

bool WGS_OutputFileOk(std::string_view path) {
  // "C:\..." only: a drive letter, a colon and a separator.
  if (path.size() < 4 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
      (path[2] != '\\' && path[2] != '/')) {
    return false;
  }
  constexpr std::string_view kEnd = ".###";
  if (path.size() < kEnd.size() || path.substr(path.size() - kEnd.size()) != kEnd) return false;
  std::size_t pos = 3;
  while (pos <= path.size()) {
    std::size_t sep = path.find_first_of("\\/", pos);
    std::string_view comp = path.substr(pos, sep == std::string_view::npos ? std::string_view::npos : sep - pos);
    // Windows ignores trailing dots and blanks, so ". " is "." too.
    std::string_view core = comp;
    while (!core.empty() && (core.back() == ' ' || core.back() == '.') && core != "." && core != "..") {
      core.remove_suffix(1);
    }
    if (comp == "." || comp == ".." || core == "." || core == "..") return false;
    if (sep == std::string_view::npos) break;
    pos = sep + 1;
  }
  return true;
}

bool WGS_OutputInsideCache(const runtime::ResolvedPath& path, const std::string& opts_text) {
  bool inside = false;
  // The folders' resolved locations come from the kept, change-watched
  // answers (channel/lcl_page_fs.h): the pages folder is not resolved on
  // disk again for every fetch, and a link or rename that moves it is seen
  // at the next check all the same.
  const LclPageFs folders;
  IgnoreErrors([&] { inside = LCL_InsideCacheOrOverride(path, DC_TextToReqOpts(opts_text).CacheFolder); });
  return inside;
}

// ---- slots ---------------------------------------------------------------------------

void WGS_NewSlotWindow(std::int32_t s) {
  WGSState& st = WGS_State();
  // 1. The slot's window and its client.
  auto& w = st.windows[static_cast<std::size_t>(s)];
  w = std::make_unique<w_inetgetFrm>(static_cast<std::int16_t>(s));
  // 2. Events reach this module through the installed routines.
  // 3. A configured proxy is an HTTP proxy.
  if (!st.settings.ProxyAddress.empty()) {
    WInetGetParms p;
    p.OptnlPacketSize_IN = 1024;
    p.OptnlID_IN = 0;
    p.ProxyType_IN = kProxyHttp;
    p.ProxyHost_IN = st.settings.ProxyAddress;
    p.ProxyPort_IN = st.settings.ProxyPort;
    w->fInetGet_Slot.W_SetInstNProxyParm(p);
  }
}

bool WGS_StartFetch(std::int32_t s, bool restart) {
  if (!Valid(s)) return false;
  WGSState& st = WGS_State();
  DCSlotRec& r = st.slots[static_cast<std::size_t>(s)];
  // 1. The slot's window is made at its first use.
  if (!st.windows[static_cast<std::size_t>(s)]) WGS_NewSlotWindow(s);
  w_inetgetFrm& win = *st.windows[static_cast<std::size_t>(s)];
  // 2. A new request is taken (a redirect restarts the one it has), unless
  // the back-off of a full disk runs.
  if (!restart) {
    if (WGS_DiskFullHolding()) return false;
    std::int32_t ch = 0, n = -1;
    std::string section;
    // The queue is read for every free slot at once (this one among them).
    // No more: a request read ahead of a free slot would be fetched even
    // after its set withdrew it from the queue.
    std::int32_t free_slots = 0;
    for (const DCSlotRec& slot : st.slots) free_slots += slot.Req.Busy ? 0 : 1;
    if (!DCS_TakeRequest(r, ch, section, n, free_slots)) return false;
    r.ReqSection = section;
    r.ReqChannel = ch;
    r.ReqEntryNo = n;
    r.Hops = 0;
    r.CredentialsDropped = false;
    r.StartMono = runtime::MonoMicros();
  }
  // 3. The slot is busy from now on; its activity count starts.
  r.Req.Busy = true;
  win.dSlotNo = static_cast<std::int16_t>(s);
  r.Req.StartTime = runtime::Timer();
  r.TimedOut = false;
  r.TimedOutWhy.clear();
  r.Req.LastRecdTime = runtime::Timer();
  r.LastActivityMono = runtime::MonoMicros();
  // 4. The time limits.
  r.TimeLimitSecs = r.Req.LongTimeOut ? 5 * st.settings.TimeOutSecs : st.settings.TimeOutSecs;
  r.FetchLimitSecs = r.Req.LongTimeOut ? 5 * st.settings.MaxFetchSecs : st.settings.MaxFetchSecs;
  // The output file comes from a queue entry and is deleted and rewritten:
  // anything but a plain download name is refused.
  if (!WGS_OutputFileOk(r.Req.OutFile)) {
    Log(kErrOutputRefused, "WGS_StartFetch",
        "Output file refused (must be an absolute path ending in .### without . or .. parts): " +
            r.Req.OutFile);
    PostAndFree(s, kDCEventFailed, kWGSFailOutputFile, false, "output file refused");
    return true;
  }
  // Nor is a download written outside the cache folders: not through an
  // absolute name elsewhere, nor through a folder that links out of them.
  const runtime::ResolvedPath out_file(r.Req.OutFile);
  if (!WGS_OutputInsideCache(out_file, r.OptsText)) {
    Log(kErrOutputRefused, "WGS_StartFetch",
        "Output file refused (outside the pages folder and the request's cache folder, links resolved): " +
            r.Req.OutFile);
    PostAndFree(s, kDCEventFailed, kWGSFailOutputFile, false, "output file outside the cache folders");
    return true;
  }
  // An address longer than any server need take is not fetched: its request
  // fails here, with its reason.
  if (r.Req.URL.size() > kDCMaxUrlChars) {
    PostAndFree(s, kDCEventFailed, kWGSFailBadAddress, false,
                "address of " + std::to_string(r.Req.URL.size()) + " characters, longer than the " +
                    std::to_string(kDCMaxUrlChars) + " fetched");
    return true;
  }
  // 5. Basic credentials, kept with the request and never across origins.
  std::string user, pass;
  const bool use_auth = r.Req.LongParts && !r.CredentialsDropped;
  if (use_auth) {
    const std::string& queue = DC_State().req_queue;
    const std::string file = Q_SideFileName(r.ReqEntryNo, r.ReqChannel, queue, kQSideFileSize);
    const std::string n = std::to_string(r.ReqEntryNo);
    user = INI_GetV(r.ReqSection, std::string(kQLongPart1Key) + n, file, INI_MissingMode::kEmpty);
    pass = INI_GetV(r.ReqSection, std::string(kQLongPart2Key) + n, file, INI_MissingMode::kEmpty);
  }
  // 6. Whatever the client still does ends.
  win.fInetGet_Slot.W_Disconnect_OK();
  // 7. A fetch that cannot start reports its failure before this returns.
  win.fInetGet_Slot.W_GetURL_OK(r.Req.URL, out_file, !r.Req.Refresh, use_auth, user, pass,
                                std::to_string(r.Req.ReqId));
  // 8. The slot was used.
  return true;
}

void WGS_StartSoon(std::int32_t s) {
  if (!Valid(s)) return;
  WGSState& st = WGS_State();
  bool& queued = st.start_queued[static_cast<std::size_t>(s)];
  if (queued || !st.start_token) return;
  queued = true;
  platform::RunAtPassEnd([s, token = std::weak_ptr<const bool>(st.start_token)] {
    if (token.expired()) return;
    WGSState& now = WGS_State();
    now.start_queued[static_cast<std::size_t>(s)] = false;
    if (now.slots[static_cast<std::size_t>(s)].Req.Busy) return;
    ErrCaught caught;
    if (!ERR_RunStep([&] { WGS_StartFetch(s, false); }, caught)) Log(caught.number, "WGS_StartSoon", caught.text);
  });
}

void WGS_StopStarts() { WGS_State().start_token.reset(); }

void WGS_SlotEvent(std::int32_t s, std::int32_t kind, std::int64_t value, std::int32_t& reason_INOUT) {
  if (!Valid(s)) return;
  DCSlotRec& r = WGS_State().slots[static_cast<std::size_t>(s)];
  if (!r.Req.Busy) return;  // a late event of a slot already posted
  switch (kind) {
    case kDCEventBytes:
      r.Req.LastRecdTime = runtime::Timer();
      r.LastActivityMono = runtime::MonoMicros();
      r.Req.BytesRecd = static_cast<double>(value);
      break;
    case kDCEventSent:
      r.Req.SentTime = runtime::Timer();
      r.LastActivityMono = runtime::MonoMicros();
      break;
    case kDCEventComplete:
      DiskWritesWork();
      PostAndFree(s, kind, reason_INOUT, true);
      break;
    case kDCEventFailed:
      if (r.TimedOut) reason_INOUT = kWGSFailTimedOut;
      if (!r.TimedOut && reason_INOUT == kWGSFailOutputFile) {
        if (w_inetget* c = ClientOf(s); c != nullptr && c->LastFailureWasDiskFull()) {
          HoldForDiskFull(s, c->LastFailureText());
          break;
        }
      }
      PostAndFree(s, kind, reason_INOUT, true, r.TimedOut ? r.TimedOutWhy : std::string());
      break;
    default:
      break;
  }
}

void WGS_Redirect(std::int32_t s, std::string& location_INOUT) {
  if (!Valid(s)) return;
  DCSlotRec& r = WGS_State().slots[static_cast<std::size_t>(s)];
  w_inetget* client = ClientOf(s);
  // A refused redirect ends the fetch here; the connection's own end event
  // is not passed on while the redirect is handled.
  auto refuse = [&](std::int32_t code, const std::string& why) {
    if (client) client->W_Disconnect_OK();
    PostAndFree(s, kDCEventFailed, code, true, why);
  };
  // 1. The target must be an http address, and the hops few enough.
  std::string target;
  if (!WGS_ResolveReference(r.Req.URL, location_INOUT, target)) {
    refuse(kWGSFailBadAddress, "redirect target unusable (" + location_INOUT.substr(0, kDCResultCutField) + ")");
    return;
  }
  if (WGS_Scheme(target) != "http") {
    refuse(kWGSFailNotHttp, "redirect to a scheme other than http (" + target.substr(0, kDCResultCutField) + ")");
    return;
  }
  if (target.size() > kDCMaxUrlChars) {
    refuse(kWGSFailBadAddress, "redirect target of " + std::to_string(target.size()) + " characters, longer than the " +
                                   std::to_string(kDCMaxUrlChars) + " followed");
    return;
  }
  if (r.Hops >= kWGSMaxRedirects) {
    refuse(kWGSFailBadAddress, "more than " + std::to_string(kWGSMaxRedirects) + " redirects");
    return;
  }
  ++r.Hops;
  // Credentials never follow a redirect to another origin.
  if (!WGS_SameOrigin(r.Req.URL, target)) r.CredentialsDropped = true;
  // 2. The first address is kept for the result.
  if (r.Req.FirstURL.empty()) r.Req.FirstURL = r.Req.URL;
  // 3. The request now names the target.
  r.Req.URL = target;
  location_INOUT = target;
  // 4. The old connection ends.
  if (client) client->W_Disconnect_OK();
  // 5. The slot fetches the target.
  WGS_StartFetch(s, true);
}

void WGS_RunTimeErr(std::int32_t e) {
  // 1. Only a full disk ends the program.
  if (e != runtime::kErrDiskFull) return;
  IgnoreErrors([&] {
    // 2. Every busy slot's fetch is cancelled with the error.
    for (std::int32_t s = 0; s < kWGSSlots; ++s) {
      if (WGS_State().slots[static_cast<std::size_t>(s)].Req.Busy) {
        if (w_inetget* c = ClientOf(s)) IgnoreErrors([&] { c->W_Disconnect_OK(e); });
      }
    }
    // 3. Every open file is closed.
    IgnoreErrors([] { runtime::CloseAll(); });
  });
  // 4. The program ends.
  if (WGS_State().end_program) WGS_State().end_program();
  platform::EndProgram(0);
}

void WGS_CheckTimeOuts() {
  WGSState& st = WGS_State();
  const std::int64_t now = runtime::MonoMicros();
  for (std::int32_t s = 0; s < kWGSSlots; ++s) {
    DCSlotRec& r = st.slots[static_cast<std::size_t>(s)];
    if (!r.Req.Busy) continue;
    w_inetget* c = ClientOf(s);
    const double idle = static_cast<double>(now - r.LastActivityMono) / runtime::kMicrosPerSecond;
    const double running = static_cast<double>(now - r.StartMono) / runtime::kMicrosPerSecond;
    if (running > r.FetchLimitSecs && r.FetchLimitSecs > 0) {
      r.TimedOutWhy = "whole-fetch limit of " + runtime::CStr(r.FetchLimitSecs) + " seconds reached";
    } else if (idle > r.TimeLimitSecs && !(c != nullptr && c->BytesWaiting() > 0)) {
      r.TimedOutWhy = "no data for " + runtime::CStr(r.TimeLimitSecs) + " seconds";
    } else {
      continue;
    }
    r.TimedOut = true;
    if (c == nullptr || !c->W_Disconnect_OK()) {
      std::int32_t reason = kWGSFailTimedOut;
      WGS_SlotEvent(s, kDCEventFailed, 0, reason);
    }
  }
}

}  // namespace velto
