// The request and result record: one page request travels from Velto to the
// page fetcher, its fetch result on to the localiser and the localised result
// back to Velto, always as one queue entry in the same text form: 22 fields
// joined by "|" as a chunk string with the escape trailer when a field holds
// "|". Fields 20 and 21 are nested records (options and follow-up state) in
// the same form, so the outer join escapes their bars once more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "channel/queue.h"
#include "common/core/vbtypes.h"

namespace velto {

inline constexpr std::int32_t kDCReqFields = 22;
inline constexpr std::int32_t kDCReqOptsFields = 11;
inline constexpr std::int32_t kDCReqStateFields = 9;
// A result whose bytes arrived less than this many seconds ago is fresh.
inline constexpr double kDCFreshSecs = 90;
// Request id of a result handed back without touching the lists.
inline constexpr std::int32_t kDCReqIdVersionCheck = -99;
// Last fetch events.
inline constexpr std::int32_t kDCEventSent = -2;
inline constexpr std::int32_t kDCEventBytes = -3;
inline constexpr std::int32_t kDCEventComplete = -4;
inline constexpr std::int32_t kDCEventFailed = 1;
// Follow-up bits of DCReqState (bit 1 = value 1).
inline constexpr Byte kDCFollowComponent = 1;
inline constexpr Byte kDCFollowRepost = 2;
inline constexpr Byte kDCFollowFinished = 4;
inline constexpr Byte kDCFollowLocalised = 8;
inline constexpr Byte kDCFollowNewImage = 16;

// Options of the requested page.
struct DCReqOpts {
  std::string KindList;     // "|" list of request kinds
  std::string CacheFolder;  // cache folder token
  VbBool EN = kFalse;       // show plug-ins and objects
  VbBool EP = kFalse;       // enable scripts
  VbBool EM = kFalse;       // show images
  VbBool FetchScripts = kFalse;
  VbBool FetchImages = kFalse;
  VbBool FetchOther = kFalse;
  VbBool EFK = kFalse;      // show information for each link
  double ReqTime = 0;
  std::string ContainerPage;
  bool operator==(const DCReqOpts&) const = default;
};

// Follow-up instructions from the localiser.
struct DCReqState {
  Byte FollowUp = 0;
  bool ReRequested = false;
  bool PartialUsed = false;
  std::string NewImagePath;
  bool Wrapped = false;
  std::string Summary;
  std::string CompKind;  // "|" list
  double ReqTime = 0;
  std::string ParentKey;
  std::string Missing;
  std::string ExtraInfo;
  bool operator==(const DCReqState&) const = default;
};

struct DCReqRec {
  std::int32_t ReqId = 0;        // 1
  bool Busy = false;             // 2
  double StartTime = 0;          // 3
  double Unused4 = 0;            // 4
  double SentTime = 0;           // 5
  double LastRecdTime = 0;       // 6
  double BytesRecd = 0;          // 7
  std::int32_t LastEvent = 0;    // 8
  std::int32_t ErrCode = 0;      // 9
  std::string Location;          // 10
  std::int32_t HttpStatus = 0;   // 11
  std::string ContentType;       // 12
  std::string ReplyHeader;       // 13
  std::string OutFile;           // 14
  std::string URL;               // 15
  std::string ClientID;          // 16
  bool Refresh = false;          // 17
  bool LongParts = false;        // 18
  bool LongTimeOut = false;      // 19
  DCReqOpts Opts;                // 20
  DCReqState State;              // 21
  std::string FirstURL;          // 22
  bool operator==(const DCReqRec&) const = default;
};

std::string DC_RecToText(const DCReqRec& rec);
// The same text with fields 20 and 21 given as the texts DC_ReqOptsToText and
// DC_ReqStateToText make (rec.Opts and rec.State are not read): a writer of
// many records that share their options makes those texts once.
std::string DC_RecToText(const DCReqRec& rec, std::string_view opts_text, std::string_view state_text);
DCReqRec DC_TextToRec(std::string_view text);
// The same record with fields 20 and 21 returned as their texts, unread
// (rec.Opts and rec.State keep their defaults): a reader that carries them
// back unchanged never parses them.
DCReqRec DC_TextToRec(std::string_view text, std::string& opts_text_OUT, std::string& state_text_OUT);
std::string DC_ReqOptsToText(const DCReqOpts& opts);
DCReqOpts DC_TextToReqOpts(std::string_view text);
std::string DC_ReqStateToText(const DCReqState& state);
DCReqState DC_TextToReqState(std::string_view text);
// Field 22 when set, else field 15.
std::string DC_OrigURL(const DCReqRec& rec);

// Numbers in the record's text form: doubles in their shortest text with "."
// as decimal point, read back tolerantly (empty reads 0).
std::string DC_NumText(double value);

// ---- queue paths and the client id of this program -------------------------
struct DCState {
  std::string req_queue;   // DC_ReqURL.ini
  std::string rslt_queue;  // DC_RsltGetURL.ini
  std::string client_id;   // Velto's client id
  // The reply queue Velto registered with its client id (DC_get2locl.ini);
  // registered again when the request queue has lost it.
  std::string reply_queue;
  void reset() { *this = DCState(); }
};
DCState& DC_State();
// Set the paths of DC_ReqURL.ini and DC_RsltGetURL.ini in the param folder
// (with its trailing "\"), through the alternative-file redirection.
void DC_InitReqQueue(const std::string& param_folder);
void DC_InitRsltQueue(const std::string& param_folder);
const std::string& DC_ReqQueuePath();

// Takes the next result of a queue (control entries are answered on the way).
// The entry stays in the queue, listed as taken, until DC_FinishResult: a
// program that dies while working on it reads it again after its restart.
// An entry for another client id is finished at once. True when an entry was
// taken whose client id is `client_id` (or `client_id` is empty); ch_OUT and
// n_OUT name the entry. Never raises.
bool DC_TakeResult(const std::string& queue, QueueReader& reader, bool& fresh_INOUT, bool& taken_OUT,
                   DCReqRec& rec_OUT, const std::string& client_id, std::int32_t d, std::int32_t& ch_OUT,
                   std::int32_t& n_OUT);
// Erases a taken entry and marks it finished, once its work is done.
void DC_FinishResult(const std::string& queue, QueueReader& reader, std::int32_t ch, std::int32_t n,
                     std::int32_t d);
// Take, write the result, then erase: appends `text` on channel `out_ch` of
// `out_queue` and only when that append succeeded finishes the taken entry
// n of channel ch of `queue`. When the append fails (a full disk) the entry
// is given back unfinished (Q_ReleaseTaken): it stays in its queue, the
// restart point never passes it, and the next take reads it again. True
// when the result was posted.
bool DC_ForwardResult(const std::string& queue, QueueReader& reader, std::int32_t ch, std::int32_t n,
                      const std::string& out_queue, std::int32_t out_ch, const std::string& text,
                      std::int32_t d);

}  // namespace velto
