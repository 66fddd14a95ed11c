// The page fetcher's side of the process channel: its slot record, taking
// page requests for free slots, deciding whether the client that made a
// request is alive, and posting each finished fetch to that client's reply
// queue.
//
// Liveness check: a new client id is pinged once by writing "<id>|<clock>"
// to [Main] PingClient of DC_RsltGetURL.ini; the client copies that value to
// [Main] PingClient of DC_ReqURL.ini. The check never waits on the loop
// thread: it is advanced each time a free slot looks for work, while the
// other slots, the timers and the control messages go on. Until it ends, the
// client's request is left in the queue and read again at the next look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "channel/dcreq.h"
#include "channel/queue.h"
#include "common/system/timeout.h"

namespace velto {

// One fetch slot's record: six slot members, then the request and result
// record. The nested options and follow-up records (fields 20 and 21) are
// kept as the text received, so a result carries them back unchanged.
struct DCSlotRec {
  std::string ReqSection;
  std::int32_t ReqChannel = 0;
  std::int32_t ReqEntryNo = 0;
  std::string ReplyQueue;
  double TimeLimitSecs = 0;
  // Limit of the whole request, redirects included (seconds).
  double FetchLimitSecs = 0;
  bool TimedOut = false;
  // Which limit was reached, for the error log.
  std::string TimedOutWhy;
  DCReqRec Req;           // fields 1 to 19 and 22 (Opts and State unused)
  std::string OptsText;   // field 20 as received
  std::string StateText;  // field 21 as received

  // Monotonic time (microseconds) of the last activity: the time-out counts
  // from here, so a fetch active across midnight still times out.
  std::int64_t LastActivityMono = 0;
  // Monotonic time (microseconds) the request was taken.
  std::int64_t StartMono = 0;
  // Redirects followed for the current request.
  std::int32_t Hops = 0;
  // Basic credentials were dropped on a redirect to another origin.
  bool CredentialsDropped = false;
  // The request entry may be stored in parts ("SplitEntry." keys): long
  // enough that its escaped text can pass the INI layer's one-key limit.
  bool ReqMayBeInParts = false;
};

// The record's text form: the 22 fields, fields 20 and 21 unchanged.
std::string DCS_SlotRecToText(const DCSlotRec& rec);
// Parses a request entry into the record's request part; the slot members
// are left as they are.
void DCS_TextToSlotRec(const std::string& text, DCSlotRec& rec_INOUT);

// ---- Bounds of a result --------------------------------------------------
// A result is one queue entry; the bounds and the cutting are the channel's
// (channel/dc_bounds.h), shared with the localiser.
// Failure code of the bare result sent in place of one that could not be
// posted (15, an internal error of the fetcher).
inline constexpr std::int32_t kDCSFailNotPosted = 15;
// Flushes in which the reply queue took other results but not this one,
// and the time they must span, after which the result's bare failure is
// tried in its place. A queue that takes nothing (a full disk) only delays.
inline constexpr std::int32_t kDCSPostAttempts = 3;
inline constexpr double kDCSPostHoldSecs = 300;
// Appends in a row that may fail in one flush before the other results of
// that reply queue are left for the next flush (a queue that takes nothing,
// such as one on a full disk, is not tried once per result).
inline constexpr std::int32_t kDCSFailedAppendsPerFlush = 2;

// Makes the record's result fit one queue entry (kDCResultMaxStored as
// stored): the reply header is cut to kDCResultMaxHead, Location to
// kDCMaxUrlChars and the content type to kDCResultCutField; when it still
// does not fit the reply header goes, and then the request itself cannot be
// answered whole: the result fails with kDCFailTooLong and its longest text
// fields are cut to kDCResultCutField. Every cut is said in a note line at
// the end of the reply header field; cuts_OUT says them for the error log
// (empty when nothing was cut). Returns the result text.
std::string DCS_FitResult(DCSlotRec& rec, std::string& cuts_OUT);

// What the liveness check knows of a client.
enum class ClientLiveness { kAlive, kDead, kPending };

// Seconds a client that did not answer (or is listed in [Dead]) is held off.
inline constexpr float kDCSDeadHoldOffSecs = 900;
// The longest a client may take to echo a ping (the sum of waits 1 to 12 s).
inline constexpr double kDCSPingMaxSecs = 78;
// How often a running ping looks for the echo.
inline constexpr double kDCSPingCheckSecs = 0.2;
// A client that echoes its ping while DC_ReqURL.ini holds no registration
// for it (the file was damaged) is pinged again, so that it can register
// again when it echoes; after this many echoes without a registration it is
// held off as dead and its requests are finished as failed.
inline constexpr std::int32_t kDCSRegisterTries = 3;
// Logged when a client echoes without a registration, and for each of its
// requests finished as failed because it never registered again.
inline constexpr std::int32_t kErrClientUnregistered = 8304;

struct DCSState {
  QueueReader reader;
  // Last control-channel entry handled by the poll.
  std::int32_t last_ctl_no = 0;
  // Live clients: (client id, reply queue).
  std::vector<std::pair<std::string, std::string>> live;
  // Dead clients and their hold-offs.
  std::vector<std::string> dead;
  std::vector<TO_Rec> dead_hold;
  // The one ping in progress.
  struct Ping {
    bool active = false;
    std::string client;
    std::string value;
    std::int64_t started_mono = 0;
    std::int64_t next_check_mono = 0;
    // Echoes seen without a registration of the client.
    std::int32_t unregistered_echoes = 0;
    // Requests ("channel]number") met while the client was being checked,
    // in the order met (for the log), and the same ids as a set: a client
    // with tens of thousands of queued requests is checked while they are
    // all read, and each is looked up before it is added.
    std::vector<std::string> waiting;
    std::unordered_set<std::string> waiting_ids;
  } ping;
  // Clients held off because they never registered again: their requests
  // are logged as they are finished.
  std::vector<std::string> unregistered;
  // Requests whose client's check still runs: (channel, entry number). They
  // count as taken, so the restart point stays on them, and are looked at
  // again before any further entry is read. Taken mostly from the front, one
  // at a time, once the check ends.
  std::deque<std::pair<std::int32_t, std::int32_t>> deferred;
  // Requests of live clients read by a batch and not yet given to a slot.
  struct Ready {
    DCSlotRec rec;
    std::int32_t ch = 0;
    std::string section;
    std::int32_t n = 0;
  };
  std::deque<Ready> ready;
  // Requests of dead clients dropped since start (tests and logs).
  std::int32_t dropped = 0;
  // Something unread was in the request queue when it was last looked at;
  // while false, a free slot does not read the queue again before the next
  // poll.
  bool work_waiting = true;
  // Channel 1 (control messages) had something unread at that look: only
  // then does the poll read the queue for control messages.
  bool ctl_waiting = true;
  // The last look for a request found none to take, in the loop's turn of
  // this count (runtime/change_notices.h): the other free slots that ask in
  // the same turn get the same answer without reading the queue or judging
  // the requests set aside again (nothing they depend on is looked at anew
  // inside a turn). While a client's check runs, every free slot asks in
  // every pass.
  bool dry = false;
  std::uint64_t dry_turn = 0;
  // Finished fetches whose results are not posted yet: they are posted
  // together (DCS_FlushResults), and stay taken until then.
  struct Finished {
    std::string text;
    std::int32_t ch = 0;
    std::int32_t n = 0;
    std::string reply_queue;
    // Flushes that could not append it while they appended others, and
    // the monotonic time (microseconds) of the first.
    std::int32_t attempts = 0;
    std::int64_t first_refused_mono = 0;
    // The request entry may be stored in parts, which are erased with it.
    bool request_in_parts = false;
  };
  std::vector<Finished> finished;
  // Some results could not be posted (reported once until all are posted).
  bool results_held = false;
  // Finished requests could not be erased (reported once until an erase works).
  bool erase_failing = false;
  // Post at the end of the loop pass instead of at the next poll (a long poll
  // interval would hold results back).
  bool flush_each_pass = false;
  void reset() { *this = DCSState(); }
};
DCSState& DCS_State();

// At start-up: the request queue path in the param folder (with its trailing
// "\"), the QueueReader from it and the media-type rules.
void DCS_Init(const std::string& param_folder);
// Answers every waiting control message on channel 1 of the request queue
// (pings for the fetcher, forwards, quit requests).
void DCS_PollQueue();
// Takes the next request of a live client into `rec`; false (entry number
// -1) when none is waiting. A request whose client is still being checked is
// set aside and the requests behind it are read on. When the queue must be
// read, up to `want` requests (the free slots) are read in one scan under one
// lock; those beyond the first wait in `ready` for the next free slots that
// ask, taken (the restart point stays on them) but not yet fetched.
bool DCS_TakeRequest(DCSlotRec& rec, std::int32_t& ch_OUT, std::string& section_OUT,
                     std::int32_t& n_OUT, std::int32_t want = 1);
// Advances the liveness check of `client`; the reply queue is set when alive.
// A client that echoed but has no [Main] entry is logged with the requests
// waiting for it and pinged again (up to kDCSRegisterTries echoes), so that
// it can register again; then it counts as dead.
ClientLiveness DCS_ClientAlive(const std::string& client, std::string& reply_queue_OUT);
// Looks whether the request queue holds anything unread (one read of the
// queue file: one stat when it is unchanged) and remembers the answer for the
// free slots until the next look.
bool DCS_WorkWaiting();
// Keeps a finished fetch for posting: DCS_FlushResults appends it to the
// reply queue, marks the request finished and erases it from the request
// queue. Until then the request stays taken, so a fetcher that dies first
// fetches it again after its restart instead of losing it.
void DCS_PostResult(const std::string& text, std::int32_t ch, std::int32_t n,
                    const std::string& reply_queue, bool request_in_parts = false);
// Posts every kept result: per reply queue one locked append of them all,
// in the order the fetches ended, then in the request queue one erase per
// file and one NextNoToStart write. A result that cannot be appended is
// stepped over and kept, and the results behind it are posted. Once the
// queue has taken others but not it in kDCSPostAttempts flushes over
// kDCSPostHoldSecs, its bare failure is tried instead: posted when the queue
// takes it; when the queue takes other results but not even that, the
// request is finished as failed (erased, logged), so that it never waits in
// the request queue for good; when the queue takes nothing (a full disk) the
// result waits whole and nothing is given up.
void DCS_FlushResults();
// Erases a request that will never be fetched and marks it finished.
void DCS_RetireRequest(std::int32_t ch, std::int32_t n);
// Appends `n` as a new last chunk of item `ch` of `list` (grown as needed).
void WGX_AddNoToItem(std::vector<std::string>& list, std::int32_t ch, std::int32_t n);

}  // namespace velto
