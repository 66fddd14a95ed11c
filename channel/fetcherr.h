// Velto's client side of the page fetcher channel: posting page requests,
// echoing the fetcher's liveness check, the texts of the fetch outcome codes,
// and the codec of the action request record carried by the key request
// channel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "channel/dcreq.h"

namespace velto {

inline constexpr std::int32_t kDCFetchErrMax = 22;
// Channel of page requests in DC_ReqURL.ini.
inline constexpr std::int32_t kDCReqChannel = 2;

// The text shown for a fetch outcome code; "" outside 0..22.
std::string DC_FetchErrText(std::int32_t code);

// Posts a page request to DC_ReqURL.ini and returns its request id (channel,
// "]", entry number). The entry, its long parts (Basic user name and
// password, stored only when the long-parts flag is set) and MaxNo are
// written under one lock, MaxNo last. The long parts never reach a message or
// the error log; they are erased with the entry.
// False when the request could not be written (a full disk): it then counts
// as not posted (req_id_OUT is empty) and the caller keeps it due and posts
// it again later. The first failure of a spell is logged, with the system's
// reason and without a box, and so is the first success after it; failures
// in between are not.
inline constexpr std::int32_t kErrReqNotQueued = 8306;
bool DC_QueueURLReq(std::int32_t req_id, const std::string& out_file, const std::string& url,
                    const DCReqOpts& opts, bool refresh, bool long_parts, const std::string& long_part1,
                    const std::string& long_part2, bool long_timeout, std::int32_t ch,
                    std::string& req_id_OUT);

// One request of DC_QueueURLReqs (no long parts).
struct DCQueuedReq {
  std::int32_t req_id = 0;
  std::string out_file;
  std::string url;
  DCReqOpts opts;
  bool refresh = false;
  bool long_timeout = false;
};
// Posts the requests in order to channel `ch` of DC_ReqURL.ini as one change:
// the entries are written under one lock and MaxNo once after them, so a
// reader sees each entry exactly as DC_QueueURLReq would have written it.
// Returns the request ids of the requests posted, in order; a failed write
// ends the batch, and the requests after the last id returned count as not
// posted (the caller keeps them due). Failures are logged as DC_QueueURLReq
// logs them.
std::vector<std::string> DC_QueueURLReqs(const std::vector<DCQueuedReq>& reqs, std::int32_t ch);
// The same for `count` requests read one at a time, in order, through `req`
// (by index from 0), each only when its record is made: a batch of tens of
// thousands is neither copied nor held as texts all at once.
using DCQueuedReqSource = std::function<const DCQueuedReq&(std::size_t)>;
std::vector<std::string> DC_QueueURLReqs(std::size_t count, const DCQueuedReqSource& req, std::int32_t ch);

// Copies [Main] PingClient of DC_RsltGetURL.ini to DC_ReqURL.ini when it
// names this program's client id. A registration of the client id that the
// request queue has lost (a damaged file) is written again first, so that
// the fetcher finds it when it sees the echo; that is logged.
inline constexpr std::int32_t kErrClientRegisteredAgain = 8307;
void DC_AnswerPingClient();

// The action request record.
struct AcReqRec {
  std::string SaveMode;
  std::string ModeSection;
  std::string ModeKey;
  std::string ModeIni;
  bool WantPageHtml = true;
  bool WantFormContents = false;
  std::string InfoFile;
  bool AppendToFile = false;
  bool ReplaceFile = false;
  bool Reserved = false;
  std::string SelTextFile;
  std::string WantFrames = "False";
  bool WantSelection = false;
  bool WantBrowserProps = false;
  bool WantDocProps = false;
  std::string StatusTemplate;
  bool ShowSavedStatus = false;
  bool operator==(const AcReqRec&) const = default;
};

void DC_InitAcRec(AcReqRec& rec);
std::string DC_AcRecToText(const AcReqRec& rec);
void DC_TextToAcRec(std::string_view text, AcReqRec& rec_OUT);

}  // namespace velto
