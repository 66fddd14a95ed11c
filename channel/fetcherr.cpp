#include "channel/fetcherr.h"

#include <array>
#include <cstring>

#include "channel/queue.h"
#include "channel/queue_repair.h"
#include "common/text/chunk.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "platform/profile.h"
#include "runtime/module_state.h"

namespace velto {

namespace {

constexpr std::array<std::string_view, kDCFetchErrMax + 1> kFetchErrTexts = {
    "Warning. Data may be Incomplete - Connection Lost before all data recd.",
    "Cancelled By User [by Remote Server]",
    "Internal error 1 - Cannot Create Window",
    "Internal error 2 - Cannot Send Data",
    "Invalid Link. Address is invalid",
    "Invalid Link. Page Not Found.",
    "Cannot Connect to site: PC is offline; Connection temporarily stopped; Or domain does not exist.",
    "Disk Problem. Cannot Create Cache File",
    "Cannot Connect To Proxy",
    "Proxy Request Rejected Or Failed",
    "Proxy Auth Method Not Accepted",
    "User Password Not Accepted",
    "Address not accepted. Only HTTP:// addresses allowed.",
    "File on *local* drive (HDD, CD etc) does not exist",
    "Timed out. Net connection too slow.",
    "",  // 15 and 16: built below
    "",
    "Warning. [Incomplete] data has been used.",
    "Password is Required",
    "Forbidden to access Page",
    "Option not selected to download files with that media type. See Help.",
    "Empty file received from Remote Server.",
    "Image received smaller than minimum size (kBytes) Specified in Options/Hoardix.",
};

constexpr std::string_view kProductWord = "Velto";

// Writes a long part as the INI layer would store it, but never passes the
// value to a message: a failure is reported without it.
bool PutSecret(const std::string& section, const std::string& key, const std::string& value,
               const std::string& file) {
  std::string escaped = INI_EscapeValue(value);
  for (char& c : escaped) {
    if (static_cast<unsigned char>(c) <= 13) c = ' ';
  }
  bool ok = escaped.size() <= static_cast<std::size_t>(kIniSplitAbove) &&
            platform::WritePrivateProfileStringA(INI_EscapeSection(section), INI_EscapeKey(key),
                                                 std::string_view(escaped), file) != 0;
  if (!ok) {
    std::string proc = "DC_QueueURLReq";
    std::string extra = "The user name or password of the request could not be written to " + file + ".";
    ErrorHandler(kErrIniWrite, nullptr, proc, extra);
  }
  return ok;
}

// Whether the request queue is in a spell of failed writes (logged once).
struct ReqWriteState {
  bool failing = false;
  void reset() { *this = ReqWriteState(); }
};

// Logs the start of a spell of failed request writes, and its end, once each.
void NoteReqWrite(bool ok, const std::string& queue, int err) {
  ReqWriteState& st = runtime::ModuleState<ReqWriteState>();
  if (ok == !st.failing) return;
  st.failing = !ok;
  std::string text;
  if (ok) {
    text = "Page requests are written to " + queue + " again.";
  } else {
    text = "A page request could not be written to " + queue +
           (err != 0 ? " (System error: " + std::string(std::strerror(err)) + ")" : std::string()) +
           "; it is kept and posted again once writing works.";
  }
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string proc = "DC_QueueURLReq";
  ErrorHandler(kErrReqNotQueued, nullptr, proc, text);
}

}  // namespace

std::string DC_FetchErrText(std::int32_t code) {
  if (code < 0 || code > kDCFetchErrMax) return {};
  if (code == 15 || code == 16) {
    return "Internal error 3 - Windows error or " + std::string(kProductWord) +
           " internal error when try to get file from net.";
  }
  return std::string(kFetchErrTexts[static_cast<std::size_t>(code)]);
}

bool DC_QueueURLReq(std::int32_t req_id, const std::string& out_file, const std::string& url,
                    const DCReqOpts& opts, bool refresh, bool long_parts, const std::string& long_part1,
                    const std::string& long_part2, bool long_timeout, std::int32_t ch,
                    std::string& req_id_OUT) {
  const std::string& queue = DC_ReqQueuePath();
  // 1. The record.
  DCReqRec rec;
  rec.ReqId = req_id;
  rec.OutFile = out_file;
  rec.URL = url;
  rec.ClientID = DC_State().client_id;
  rec.Refresh = refresh;
  rec.LongParts = long_parts;
  rec.LongTimeOut = long_timeout;
  rec.Opts = opts;

  // 2. to 4. Entry and long parts, under the lock that also covers MaxNo.
  platform::ProfileLock lock(queue);
  std::string maxno, section;
  const std::int32_t n = Q_NextNo(queue, ch, maxno, section);
  const std::string file = Q_SideFileName(n, ch, queue, kQSideFileSize);
  // Files the hold finds in place exist already; the side file is not read
  // for that (the write reads it as text).
  if (!platform::ProfileSeenInHold(queue)) Q_EnsurePrivateFile(queue);
  if (!platform::ProfileExistsInHold(file)) Q_EnsurePrivateFile(file);
  // The write reports nothing itself: a failed one is logged below, once
  // per spell.
  INI_State().INI_LastWriteFailed = false;
  std::string target = file;
  std::int16_t quiet = 1;
  INI_PutV(section, std::to_string(n), IniValue(DC_RecToText(rec)), target, quiet);
  const bool entry_written = !INI_State().INI_LastWriteFailed && target == file;
  bool ok = entry_written;
  int err = ok ? 0 : platform::ProfileLastWriteError();
  if (ok && long_parts) {
    ok = PutSecret(section, std::string(kQLongPart1Key) + std::to_string(n), long_part1, file) &&
         PutSecret(section, std::string(kQLongPart2Key) + std::to_string(n), long_part2, file);
    if (!ok) err = platform::ProfileLastWriteError();
  }
  // 5. MaxNo last: without it no reader sees the entry, and the next request
  // takes its number and writes over it.
  if (ok) {
    ok = Q_PutMaxNo(queue, n, ch, maxno);
    if (!ok) err = platform::ProfileLastWriteError();
  }
  NoteReqWrite(ok, queue, err);
  // A long part written before a later failure does not stay behind.
  if (!ok && entry_written && long_parts) Q_EraseEntry(queue, n, ch, kQSideFileSize);

  // 6. The request id the caller keeps: the channel and the entry number.
  req_id_OUT = ok ? std::to_string(ch) + "]" + std::to_string(n) : std::string();
  return ok;
}

std::vector<std::string> DC_QueueURLReqs(const std::vector<DCQueuedReq>& reqs, std::int32_t ch) {
  return DC_QueueURLReqs(reqs.size(), [&reqs](std::size_t i) -> const DCQueuedReq& { return reqs[i]; }, ch);
}

std::vector<std::string> DC_QueueURLReqs(std::size_t count, const DCQueuedReqSource& req, std::int32_t ch) {
  std::vector<std::string> ids;
  if (count == 0) return ids;
  const std::string& queue = DC_ReqQueuePath();
  // 1. One locked append of them all, MaxNo last; each record is made as
  // DC_QueueURLReq makes it, when the append reaches it. The requests of a
  // batch nearly all share their options, and none has a follow-up state:
  // those fields' texts are made once, and again only when the options
  // change from one request to the next.
  DCReqRec rec;
  rec.ClientID = DC_State().client_id;
  const std::string state_text = DC_ReqStateToText(rec.State);
  bool have_opts_text = false;
  std::string opts_text;
  const std::vector<std::int32_t> numbers = Q_AppendMany(
      queue, count,
      [&](std::size_t i) {
        const DCQueuedReq& r = req(i);
        rec.ReqId = r.req_id;
        rec.OutFile = r.out_file;
        rec.URL = r.url;
        rec.Refresh = r.refresh;
        rec.LongTimeOut = r.long_timeout;
        if (!have_opts_text || !(rec.Opts == r.opts)) {
          rec.Opts = r.opts;
          opts_text = DC_ReqOptsToText(rec.Opts);
          have_opts_text = true;
        }
        return std::pair<std::int32_t, std::string>(ch, DC_RecToText(rec, opts_text, state_text));
      },
      kQSideFileSize);
  const bool ok = numbers.size() == count;
  NoteReqWrite(ok, queue, ok ? 0 : platform::ProfileLastWriteError());
  // 2. The request ids of the entries that count.
  ids.reserve(numbers.size());
  for (std::int32_t n : numbers) ids.push_back(std::to_string(ch) + "]" + std::to_string(n));
  return ids;
}

void DC_AnswerPingClient() {
  const auto& st = DC_State();
  if (st.client_id.empty() || st.rslt_queue.empty() || st.req_queue.empty()) return;
  const std::string value = INI_GetV("Main", "PingClient", st.rslt_queue, INI_MissingMode::kEmpty);
  if (CHUNK_Get(1, value) != st.client_id) return;
  // The echo would end a cut last line of the request queue and hide the
  // damage from its repair: the queue is looked at first.
  Q_CheckQueueFile(st.req_queue, kQSideFileSize);
  // A ping answered already needs nothing more.
  if (INI_GetV("Main", "PingClient", st.req_queue, INI_MissingMode::kEmpty) == value) return;
  // The fetcher pings a client whose requests it met; the registration it
  // then reads must be there, or the requests wait for good.
  if (!st.reply_queue.empty() &&
      INI_GetV("Main", st.client_id, st.req_queue, INI_MissingMode::kMarker).rfind(INI_NotFound, 0) == 0) {
    INI_PutV("Main", st.client_id, IniValue(st.reply_queue), st.req_queue, 0);
    ERR_State().ERR_Mode = ERR_ModeLogOnly;
    std::string proc = "DC_AnswerPingClient";
    std::string text = "The registration of client " + st.client_id + " was missing from " + st.req_queue +
                       " (the file may have been damaged); it is registered again with " + st.reply_queue;
    ErrorHandler(kErrClientRegisteredAgain, nullptr, proc, text);
  }
  INI_PutV("Main", "PingClient", IniValue(value), st.req_queue, 0);
}

void DC_InitAcRec(AcReqRec& rec) { rec = AcReqRec(); }

std::string DC_AcRecToText(const AcReqRec& r) {
  auto flag = [](bool b) { return std::string(b ? "True" : "False"); };
  VbArray<std::string> c(1, 18);
  c(1) = r.SaveMode == "i" ? "i7" : r.SaveMode;
  c(2) = r.InfoFile;
  c(3) = flag(r.AppendToFile);
  c(4) = flag(r.ReplaceFile);
  c(5) = flag(r.Reserved);
  c(6) = "";
  c(7) = r.ModeSection;
  c(8) = r.ModeKey;
  c(9) = r.ModeIni;
  c(10) = r.SelTextFile;
  c(11) = flag(r.WantSelection);
  c(12) = flag(r.WantBrowserProps);
  c(13) = flag(r.WantDocProps);
  c(14) = r.StatusTemplate;
  c(15) = flag(r.ShowSavedStatus);
  c(16) = r.WantFrames;
  c(17) = flag(r.WantFormContents);
  c(18) = flag(r.WantPageHtml);
  // A member that holds "|" travels escaped; the reader knows the trailer.
  return CHUNK_Join(c, 1);
}

void DC_TextToAcRec(std::string_view text, AcReqRec& rec_OUT) {
  VbArray<std::string> c;
  CHUNK_Split(text, c, 1);
  auto chunk = [&](std::int32_t i) -> std::string {
    if (i < 1 || !c.IsDimensioned() || i > c.UBound() || i < c.LBound() || i > 20) return {};
    return c(i);
  };
  auto flag = [&](std::int32_t i) { return IsTrueTxt(chunk(i)) != kFalse; };
  AcReqRec r;
  r.SaveMode = chunk(1);
  r.ModeSection.clear();
  r.ModeKey.clear();
  r.ModeIni.clear();
  if (!r.SaveMode.empty() && r.SaveMode[0] == 'i') {
    const auto k = static_cast<std::int32_t>(TXT_Val(r.SaveMode.substr(1)));
    if (k >= 1 && k <= 18) {
      r.ModeSection = chunk(k);
      r.ModeKey = chunk(k + 1);
      r.ModeIni = chunk(k + 2);
    }
    r.SaveMode = "i";
  }
  r.InfoFile = chunk(2);
  r.AppendToFile = flag(3);
  r.ReplaceFile = flag(4);
  r.Reserved = flag(5);
  r.SelTextFile = chunk(10);
  r.WantSelection = flag(11);
  r.WantBrowserProps = flag(12);
  r.WantDocProps = flag(13);
  r.StatusTemplate = chunk(14);
  r.ShowSavedStatus = flag(15);
  r.WantFrames = flag(16) ? "True" : "False";
  r.WantFormContents = flag(17);
  r.WantPageHtml = flag(18);
  rec_OUT = r;
}

}  // namespace velto
