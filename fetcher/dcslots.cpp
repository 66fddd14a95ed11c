#include "fetcher/dcslots.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "channel/dc_bounds.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "fetcher/media_types.h"
#include "platform/loop.h"
#include "platform/profile.h"
#include "runtime/change_notices.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/module_state.h"
#include "runtime/text.h"

namespace velto {

namespace {

constexpr std::int32_t kCtlChannel = 1;

std::int64_t Micros(double seconds) { return static_cast<std::int64_t>(seconds * runtime::kMicrosPerSecond); }

const std::string& ReqQueue() { return DC_State().req_queue; }

std::int32_t FindIgnoringCase(const std::vector<std::string>& list, const std::string& value) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (runtime::TextEquals(list[i], value)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// A queue write that failed: logged, never shown (the fetcher has no user).
void LogQueueFault(std::string proc, std::string text, std::int32_t err = kErrIniWrite) {
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  ErrorHandler(err, nullptr, proc, text);
}

// Records the client as dead and starts its hold-off.
void MarkDead(const std::string& client) {
  DCSState& s = DCS_State();
  auto exact = std::find(s.dead.begin(), s.dead.end(), client);
  std::size_t at;
  if (exact != s.dead.end()) {
    at = static_cast<std::size_t>(exact - s.dead.begin());
  } else {
    s.dead.push_back(client);
    at = s.dead.size() - 1;
  }
  s.dead_hold.resize(s.dead.size());
  TO_Start(kDCSDeadHoldOffSecs, s.dead_hold[at]);
}

// A request entry of more than the INI layer's one-key limit is stored in
// parts under "SplitEntry." keys, which erasing its own key leaves behind
// (to be read again as the entry). Writing the entry short first removes
// them.
void ClearRequestParts(std::int32_t ch, std::int32_t n) {
  const std::string file = Q_SideFileName(n, ch, ReqQueue(), kQSideFileSize);
  const std::string section = Q_ChanSection(ReqQueue(), ch);
  const std::string count_key = std::string(kIniSplitPrefix) + std::to_string(n);
  if (!platform::ProfileGet(INI_EscapeSection(section), INI_EscapeKey(count_key), file)) return;
  INI_PutV(section, std::to_string(n), IniValue(""), file, 0);
}

// True when a request text may be stored in parts: escaping makes a text at
// most 5.5 times as long (a pair of no-break spaces becomes 11 characters).
bool MayBeInParts(const std::string& text) {
  return text.size() * 11 / 2 > static_cast<std::size_t>(kIniSplitAbove);
}

}  // namespace

DCSState& DCS_State() { return runtime::ModuleState<DCSState>(); }

std::string DCS_SlotRecToText(const DCSlotRec& rec) {
  // Fields 20 and 21 go back as they were received.
  return DC_RecToText(rec.Req, rec.OptsText, rec.StateText);
}

void DCS_TextToSlotRec(const std::string& text, DCSlotRec& rec_INOUT) {
  rec_INOUT.Req = DC_TextToRec(text, rec_INOUT.OptsText, rec_INOUT.StateText);
}

namespace {

// The reply header with a note line that says every cut.
std::string NotedHead(const std::string& head, const std::vector<std::string>& cuts) {
  if (cuts.empty()) return head;
  const std::string note = DC_CutsText(cuts);
  return head + (head.empty() ? "" : "\r\n") + "[cut by the page fetcher to fit its result queue: " + note + "]";
}

}  // namespace

std::string DCS_FitResult(DCSlotRec& rec, std::string& cuts_OUT) {
  std::vector<std::string> cuts;
  DCReqRec& r = rec.Req;
  const std::string head_received = r.ReplyHeader;
  std::string head = r.ReplyHeader;
  auto text_now = [&] {
    r.ReplyHeader = NotedHead(head, cuts);
    return DCS_SlotRecToText(rec);
  };
  // 1. Only the reply's fields are cut while the request's own texts fit.
  DC_CutHead(head, kDCResultMaxHead, cuts);
  DC_CutField(r.Location, kDCMaxUrlChars, "Location", cuts);
  DC_CutField(r.ContentType, kDCResultCutField, "content type", cuts);
  std::string text = text_now();
  // 2. Still too long (a header of bare line ends stores 3.5 times its
  // length): the reply header is halved until the result fits, and goes
  // when even its status line does not.
  while (DC_StoredSize(text) > kDCResultMaxStored && !head.empty()) {
    cuts.erase(std::remove_if(cuts.begin(), cuts.end(),
                              [](const std::string& c) { return c.rfind("reply header", 0) == 0; }),
               cuts.end());
    std::vector<std::string> head_cut;
    DC_CutHead(head, head.size() > 64 ? head.size() / 2 : 0, head_cut);
    if (head_cut.empty()) head.clear();
    cuts.insert(cuts.begin(), "reply header " + std::to_string(head.size()) + " of " +
                                  std::to_string(head_received.size()) + " characters kept");
    text = text_now();
  }
  // 3. Still too long: the request's own texts are too long for an answer
  // that names them whole. The request fails, and its longest texts are cut
  // until the result fits.
  if (DC_StoredSize(text) > kDCResultMaxStored) {
    DCCutField fields[] = {{&r.URL, "URL"},           {&r.FirstURL, "first URL"},     {&r.OutFile, "output file"},
                           {&r.Location, "Location"}, {&rec.OptsText, "options"},    {&rec.StateText, "follow-up state"},
                           {&r.ClientID, "client id"}};
    text = DC_FailAndCutLongest(r, fields, cuts, text_now);
  }
  cuts_OUT = DC_CutsText(cuts);
  return text;
}

void WGX_AddNoToItem(std::vector<std::string>& list, std::int32_t ch, std::int32_t n) {
  if (ch < 0) return;
  if (list.size() <= static_cast<std::size_t>(ch)) list.resize(static_cast<std::size_t>(ch) + 1);
  std::string& item = list[static_cast<std::size_t>(ch)];
  if (item.empty()) {
    item = std::to_string(n);
  } else {
    item += "|" + std::to_string(n);
  }
}

void DCS_Init(const std::string& param_folder) {
  DC_InitReqQueue(param_folder);
  Q_LoadReader(DCS_State().reader, ReqQueue());
  DCS_LoadMediaTypes(ReqQueue());
}

void DCS_PollQueue() {
  DCSState& s = DCS_State();
  // Nothing new on channel 1 at the last look: no read under the lock.
  if (!s.ctl_waiting) return;
  // Every control message waiting is dealt with inside the read; it returns
  // once channel 1 has nothing further (or the program was asked to quit).
  QueueReadOptions ctl_only;
  ctl_only.chan_filter = std::to_string(kCtlChannel);
  const QueueEntry last = Q_ReadNext(ReqQueue(), s.reader.NextToRead, kQSideFileSize, ctl_only);
  if (last.ch == kCtlChannel && last.n != s.last_ctl_no && last.n > 0) {
    s.last_ctl_no = last.n;
    Q_PutNextNo(s.reader, kCtlChannel, last.n, ReqQueue());
  }
}

ClientLiveness DCS_ClientAlive(const std::string& client, std::string& reply_queue_OUT) {
  DCSState& s = DCS_State();
  reply_queue_OUT.clear();
  // 1. Known alive.
  for (const auto& [id, queue] : s.live) {
    if (runtime::TextEquals(id, client)) {
      reply_queue_OUT = queue;
      return ClientLiveness::kAlive;
    }
  }
  // 2. Held off.
  const std::int32_t dead_at = FindIgnoringCase(s.dead, client);
  if (dead_at >= 0 && static_cast<std::size_t>(dead_at) < s.dead_hold.size()) {
    bool first = false;
    if (!TO_IsUp(s.dead_hold[static_cast<std::size_t>(dead_at)], first)) return ClientLiveness::kDead;
  }
  // 3. Listed dead by its owner: never pinged.
  if (INI_GetV("Dead", client, ReqQueue(), INI_MissingMode::kMarker).rfind(INI_NotFound, 0) != 0) {
    MarkDead(client);
    return ClientLiveness::kDead;
  }
  // 4. One ping at a time; the others wait their turn.
  const std::int64_t now = runtime::MonoMicros();
  if (s.ping.active && !runtime::TextEquals(s.ping.client, client)) return ClientLiveness::kPending;
  if (!s.ping.active) {
    // A new client starts afresh; the same client pinged again after an
    // echo without registration keeps its count and its waiting requests.
    if (!runtime::TextEquals(s.ping.client, client)) s.ping = DCSState::Ping();
    s.ping.active = true;
    s.ping.client = client;
    s.ping.value = client + "|" + runtime::CStr(runtime::Timer());
    s.ping.started_mono = now;
    s.ping.next_check_mono = now + Micros(kDCSPingCheckSecs);
    INI_PutV("Main", "PingClient", IniValue(s.ping.value), DC_State().rslt_queue, 0);
    return ClientLiveness::kPending;
  }
  if (now < s.ping.next_check_mono) return ClientLiveness::kPending;
  s.ping.next_check_mono = now + Micros(kDCSPingCheckSecs);
  if (INI_GetV("Main", "PingClient", ReqQueue(), INI_MissingMode::kEmpty) == s.ping.value) {
    s.ping.active = false;
    // A client that echoed must have registered its reply queue. A
    // registration lost with damage to the request queue is said with the
    // requests that wait for it, and the client is pinged again: it
    // registers again when it answers (DC_AnswerPingClient).
    std::string queue = INI_GetV("Main", client, ReqQueue(), INI_MissingMode::kMarker);
    if (queue.rfind(INI_NotFound, 0) == 0) {
      std::string waiting;
      for (const auto& id : s.ping.waiting) waiting += (waiting.empty() ? "" : ", ") + id;
      const bool give_up = ++s.ping.unregistered_echoes >= kDCSRegisterTries;
      LogQueueFault("DCS_ClientAlive",
                    "Client " + client + " answered its ping, but " + ReqQueue() +
                        " holds no registration of it (the file may have been damaged). Requests waiting for it: " +
                        (waiting.empty() ? std::string("none yet") : waiting) +
                        (give_up ? ". It never registered again: it is held off as dead and its requests are "
                                   "finished as failed"
                                 : ". It is pinged again, so that it can register again"),
                    kErrClientUnregistered);
      if (!give_up) return ClientLiveness::kPending;
      s.ping = DCSState::Ping();
      if (FindIgnoringCase(s.unregistered, client) < 0) s.unregistered.push_back(client);
      MarkDead(client);
      return ClientLiveness::kDead;
    }
    s.ping = DCSState::Ping();
    if (!Q_IsUsableQueuePath(queue)) {
      // A damaged registration names no queue results could reach.
      LogQueueFault("DCS_ClientAlive", "Client " + client + " registered an unusable reply queue \"" + queue +
                                           "\"; its requests are retired");
      MarkDead(client);
      return ClientLiveness::kDead;
    }
    s.live.emplace_back(client, queue);
    reply_queue_OUT = queue;
    return ClientLiveness::kAlive;
  }
  if (now - s.ping.started_mono > Micros(kDCSPingMaxSecs)) {
    s.ping = DCSState::Ping();
    MarkDead(client);
    return ClientLiveness::kDead;
  }
  return ClientLiveness::kPending;
}

namespace {

enum class Verdict { kTake, kSetAside, kRetired };

// Decides what becomes of one request entry: its client alive (the record
// is filled), still being checked, or dead (the entry is retired).
Verdict Judge(const std::string& text, std::int32_t ch, std::int32_t n, DCSlotRec& rec) {
  DCSlotRec candidate;
  DCS_TextToSlotRec(text, candidate);
  std::string reply;
  DCSState& s = DCS_State();
  const std::string id = std::to_string(ch) + "]" + std::to_string(n);
  const ClientLiveness live = DCS_ClientAlive(candidate.Req.ClientID, reply);
  if (live == ClientLiveness::kPending) {
    if (s.ping.active && runtime::TextEquals(s.ping.client, candidate.Req.ClientID) &&
        s.ping.waiting_ids.insert(id).second) {
      s.ping.waiting.push_back(id);
    }
    return Verdict::kSetAside;
  }
  if (live == ClientLiveness::kDead) {
    // A dead client's request is retired, not silently stepped over; one
    // whose client lost its registration is said in the error log.
    if (FindIgnoringCase(s.unregistered, candidate.Req.ClientID) >= 0) {
      LogQueueFault("DCS_TakeRequest",
                    "Request " + id + " (id " + std::to_string(candidate.Req.ReqId) + ", " +
                        candidate.Req.URL.substr(0, kDCResultCutField) + ") of client " + candidate.Req.ClientID +
                        " is finished as failed: the client has no registration in " + ReqQueue(),
                    kErrClientUnregistered);
    }
    ++s.dropped;
    DCS_RetireRequest(ch, n);
    return Verdict::kRetired;
  }
  rec.Req = candidate.Req;
  rec.OptsText = candidate.OptsText;
  rec.StateText = candidate.StateText;
  rec.ReplyQueue = reply;
  rec.ReqMayBeInParts = MayBeInParts(text);
  return Verdict::kTake;
}

// Looks at the requests set aside again; true when one was taken.
bool TakeDeferred(DCSlotRec& rec, std::int32_t& ch_OUT, std::string& section_OUT, std::int32_t& n_OUT) {
  DCSState& s = DCS_State();
  for (std::size_t i = 0; i < s.deferred.size();) {
    const auto [ch, n] = s.deferred[i];
    const std::string section = Q_ChanSection(ReqQueue(), ch);
    const std::string file = Q_SideFileName(n, ch, ReqQueue(), kQSideFileSize);
    const std::string text = INI_GetV(section, std::to_string(n), file, INI_MissingMode::kMarker);
    if (text.rfind(INI_NotFound, 0) == 0) {
      // Gone meanwhile: nothing left to do for it.
      s.deferred.erase(s.deferred.begin() + static_cast<std::ptrdiff_t>(i));
      Q_PutNextNo(s.reader, ch, n, ReqQueue());
      continue;
    }
    Verdict v = Verdict::kSetAside;
    try {
      v = Judge(text, ch, n, rec);
    } catch (...) {
      // Left unfinished in the queue (read again after a restart), but not
      // pinged again and again meanwhile.
      s.deferred.erase(s.deferred.begin() + static_cast<std::ptrdiff_t>(i));
      throw;
    }
    if (v == Verdict::kSetAside) {
      ++i;
      continue;
    }
    s.deferred.erase(s.deferred.begin() + static_cast<std::ptrdiff_t>(i));
    if (v == Verdict::kTake) {
      ch_OUT = ch;
      section_OUT = section;
      n_OUT = n;
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// Hands a request read earlier to the slot record.
void GiveReady(DCSState::Ready& ready, DCSlotRec& rec, std::int32_t& ch_OUT, std::string& section_OUT,
               std::int32_t& n_OUT) {
  rec.Req = std::move(ready.rec.Req);
  rec.OptsText = std::move(ready.rec.OptsText);
  rec.StateText = std::move(ready.rec.StateText);
  rec.ReplyQueue = std::move(ready.rec.ReplyQueue);
  rec.ReqMayBeInParts = ready.rec.ReqMayBeInParts;
  ch_OUT = ready.ch;
  section_OUT = std::move(ready.section);
  n_OUT = ready.n;
}

}  // namespace

bool DCS_TakeRequest(DCSlotRec& rec, std::int32_t& ch_OUT, std::string& section_OUT,
                     std::int32_t& n_OUT, std::int32_t want) {
  DCSState& s = DCS_State();
  // 1. Requests set aside first, then those read by an earlier batch;
  // nothing unread at the last look: nothing to read. A look earlier in
  // this turn that found nothing answers for the whole turn.
  n_OUT = -1;
  if (s.dry && s.ready.empty() && runtime::NoticeLookedThisTurn(s.dry_turn)) return false;
  s.dry = false;
  if (!s.deferred.empty() && TakeDeferred(rec, ch_OUT, section_OUT, n_OUT)) return true;
  auto give_first = [&] {
    GiveReady(s.ready.front(), rec, ch_OUT, section_OUT, n_OUT);
    s.ready.pop_front();
    return true;
  };
  if (!s.ready.empty()) return give_first();
  if (!s.work_waiting) {
    s.dry = true;
    s.dry_turn = runtime::NoticeTurnCount();
    return false;
  }
  bool dropped = false, hole_seen = false;
  while (s.ready.empty()) {
    // 2. The next entries of any channel, as many as slots want them, in
    // one scan under one lock.
    QueueEntry end;
    std::vector<QueueEntry> batch =
        Q_ReadMany(ReqQueue(), s.reader.NextToRead, kQSideFileSize, static_cast<std::size_t>(std::max(want, 1)), end);
    hole_seen = hole_seen || end.hole;
    if (batch.empty()) break;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const QueueEntry& entry = batch[i];
      const std::int32_t ch = entry.ch, n = entry.n;
      // 3. Control messages are the poll's.
      if (ch == kCtlChannel) continue;
      // 4. Its client decides: taken, set aside while checked, or retired.
      DCSState::Ready ready{DCSlotRec(), ch, entry.section, n};
      Verdict v = Verdict::kSetAside;
      try {
        v = Judge(entry.text, ch, n, ready.rec);
      } catch (...) {
        // Not recorded as alive: the request stays unfinished in the queue.
        // The requests read with it are judged again later, not skipped.
        WGX_AddNoToItem(s.reader.Taken, ch, n);
        for (std::size_t j = i + 1; j < batch.size(); ++j) {
          if (batch[j].ch == kCtlChannel) continue;
          WGX_AddNoToItem(s.reader.Taken, batch[j].ch, batch[j].n);
          s.deferred.emplace_back(batch[j].ch, batch[j].n);
        }
        Q_SaveNextNos(s.reader, ReqQueue());
        throw;
      }
      if (v == Verdict::kRetired) {
        dropped = true;
        continue;
      }
      WGX_AddNoToItem(s.reader.Taken, ch, n);
      if (v == Verdict::kSetAside) {
        s.deferred.emplace_back(ch, n);
        continue;
      }
      // 5. Taken: kept for this slot and the free slots that ask next.
      s.ready.push_back(std::move(ready));
    }
  }
  // 6. Restart points moved past holes and dropped requests are written;
  // an empty read leaves the queue alone until the next look.
  if (dropped || hole_seen) Q_SaveNextNos(s.reader, ReqQueue());
  if (!s.ready.empty()) return give_first();
  if (s.deferred.empty()) s.work_waiting = false;
  s.dry = true;
  s.dry_turn = runtime::NoticeTurnCount();
  return false;
}

bool DCS_WorkWaiting() {
  DCSState& s = DCS_State();
  std::vector<std::int32_t> max_no;
  const bool unread = Q_HasUnread(ReqQueue(), s.reader.NextToRead, {}, kQSideFileSize, &max_no);
  const std::int32_t next_ctl =
      static_cast<std::size_t>(kCtlChannel) < s.reader.NextToRead.size() ? s.reader.NextToRead[kCtlChannel] : 0;
  s.ctl_waiting = static_cast<std::size_t>(kCtlChannel) < max_no.size() && max_no[kCtlChannel] >= std::max(next_ctl, 1);
  s.work_waiting = !s.deferred.empty() || !s.ready.empty() || unread;
  // What this look found is news to the free slots it starts in this turn.
  if (s.work_waiting) s.dry = false;
  return s.work_waiting;
}

void DCS_PostResult(const std::string& text, std::int32_t ch, std::int32_t n,
                    const std::string& reply_queue, bool request_in_parts) {
  DCSState& s = DCS_State();
  DCSState::Finished f{text, ch, n, reply_queue};
  f.request_in_parts = request_in_parts;
  s.finished.push_back(std::move(f));
  if (s.flush_each_pass && s.finished.size() == 1) platform::RunOnLoop([] { DCS_FlushResults(); });
}

namespace {

// The bare failure sent in place of a result that could not be posted: the
// request's own fields, no reply fields, code kDCSFailNotPosted.
std::string BareFailure(const std::string& text) {
  DCSlotRec rec;
  DCS_TextToSlotRec(text, rec);
  rec.Req.LastEvent = kDCEventFailed;
  rec.Req.ErrCode = kDCSFailNotPosted;
  rec.Req.Location.clear();
  rec.Req.ContentType.clear();
  rec.Req.ReplyHeader = "[the page fetcher could not post the result of this request; this failure stands in for it]";
  std::string cuts;
  return DCS_FitResult(rec, cuts);
}

// Appends the results of one reply queue in the order given. One that
// cannot be appended is kept and the ones behind it are tried; after
// kDCSFailedAppendsPerFlush appends in a row that took nothing, the rest
// are kept for the next flush. Returns whether any was appended.
bool AppendInOrder(const std::string& queue, std::vector<DCSState::Finished*>& todo,
                   std::vector<DCSState::Finished>& posted_OUT, std::vector<DCSState::Finished*>& kept_OUT) {
  std::size_t at = 0;
  std::int32_t failed_in_row = 0;
  bool any = false;
  while (at < todo.size()) {
    std::vector<std::pair<std::int32_t, std::string>> entries;
    for (std::size_t i = at; i < todo.size(); ++i) entries.emplace_back(todo[i]->ch, todo[i]->text);
    const std::size_t appended = Q_AppendMany(queue, entries, kQSideFileSize).size();
    for (std::size_t i = 0; i < appended; ++i) posted_OUT.push_back(*todo[at + i]);
    if (appended > 0) {
      any = true;
      failed_in_row = 0;
    }
    at += appended;
    if (at == todo.size()) break;
    // The first result not appended is stepped over.
    kept_OUT.push_back(todo[at++]);
    if (appended == 0 && ++failed_in_row >= kDCSFailedAppendsPerFlush) {
      while (at < todo.size()) kept_OUT.push_back(todo[at++]);
    }
  }
  return any;
}

}  // namespace

void DCS_FlushResults() {
  DCSState& s = DCS_State();
  if (s.finished.empty()) return;
  std::vector<DCSState::Finished> batch;
  batch.swap(s.finished);
  // 1. The results first, in the order their fetches ended, one append per
  // reply queue: a fetcher that dies before step 3 fetches and posts those
  // requests again after its restart rather than losing them.
  std::vector<std::string> queues;
  for (const auto& f : batch) {
    if (std::find(queues.begin(), queues.end(), f.reply_queue) == queues.end()) queues.push_back(f.reply_queue);
  }
  std::vector<DCSState::Finished> posted;
  std::vector<DCSState::Finished> retired;
  for (const auto& q : queues) {
    std::vector<DCSState::Finished*> todo;
    for (auto& f : batch) {
      if (f.reply_queue == q) todo.push_back(&f);
    }
    std::vector<DCSState::Finished*> kept;
    const bool others_went = AppendInOrder(q, todo, posted, kept);
    // 2. A result the queue refused while it took others is the trouble
    // itself only when that goes on: after kDCSPostAttempts such flushes over
    // at least kDCSPostHoldSecs it is tried as its bare failure. When the
    // queue takes that, it stands in for the result; when it takes nothing
    // at all (a full disk), the result waits whole; when it takes others but
    // not this, the request is finished as failed. A queue that takes
    // nothing (a full disk) never counts against a result.
    const std::int64_t now = runtime::MonoMicros();
    bool takes_nothing = !others_went;
    for (DCSState::Finished* f : kept) {
      if (!takes_nothing && f->attempts++ == 0) f->first_refused_mono = now;
      if (takes_nothing || f->attempts < kDCSPostAttempts || now - f->first_refused_mono < Micros(kDCSPostHoldSecs)) {
        s.finished.push_back(*f);
        continue;
      }
      f->attempts = 0;
      const std::string id = std::to_string(f->ch) + "]" + std::to_string(f->n);
      DCSState::Finished bare = *f;
      bare.text = BareFailure(f->text);
      if (Q_AppendMany(q, {{bare.ch, bare.text}}, kQSideFileSize).size() == 1) {
        LogQueueFault("DCS_FlushResults",
                      "The result of request " + id + " could not be posted to " + q + " in " +
                          std::to_string(kDCSPostAttempts) + " tries; a bare failure (code " +
                          std::to_string(kDCSFailNotPosted) + ") was posted in its place",
                      kErrResultNotPosted);
        posted.push_back(std::move(bare));
      } else if (others_went) {
        LogQueueFault("DCS_FlushResults",
                      "Request " + id + " is finished as failed: no result of it could be posted to " + q,
                      kErrResultNotPosted);
        retired.push_back(*f);
      } else {
        takes_nothing = true;
        s.finished.push_back(*f);
      }
    }
  }
  // Results still kept go before those of fetches that end later.
  if (s.finished.empty()) {
    s.results_held = false;
  } else if (!s.results_held) {
    s.results_held = true;
    LogQueueFault("DCS_FlushResults", std::to_string(s.finished.size()) +
                                          " results could not be posted; they are kept and posted again");
  }
  posted.insert(posted.end(), retired.begin(), retired.end());
  batch.swap(posted);
  if (batch.empty()) return;
  // 3. The requests finished and erased, under one lock of the request queue.
  platform::ProfileLock lock(ReqQueue());
  std::vector<std::int32_t> channels;
  for (const auto& f : batch) {
    if (std::find(channels.begin(), channels.end(), f.ch) == channels.end()) channels.push_back(f.ch);
  }
  bool moved = false;
  for (std::int32_t ch : channels) {
    std::vector<std::int32_t> numbers;
    for (const auto& f : batch) {
      if (f.ch != ch) continue;
      numbers.push_back(f.n);
      moved = Q_FinishTaken(s.reader, ch, f.n) || moved;
      if (f.request_in_parts) ClearRequestParts(ch, f.n);
    }
    if (!Q_EraseEntries(ReqQueue(), ch, numbers, kQSideFileSize)) {
      s.erase_failing = false;
    } else if (!s.erase_failing) {
      s.erase_failing = true;
      LogQueueFault("DCS_FlushResults", "Finished requests could not be erased from " + ReqQueue());
    }
  }
  if (moved) Q_WriteNextNos(s.reader, ReqQueue());
}

void DCS_RetireRequest(std::int32_t ch, std::int32_t n) {
  DCSState& s = DCS_State();
  ClearRequestParts(ch, n);
  Q_EraseEntry(ReqQueue(), n, ch, kQSideFileSize);
  Q_PutNextNo(s.reader, ch, n, ReqQueue());
}

}  // namespace velto
