#include "fetcher/dcslots.h"

#include <algorithm>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/text/chunk.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "fetcher/media_types.h"
#include "platform/loop.h"
#include "platform/profile.h"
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
void LogQueueFault(std::string proc, std::string text) {
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  ErrorHandler(kErrIniWrite, nullptr, proc, text);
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

}  // namespace

DCSState& DCS_State() { return runtime::ModuleState<DCSState>(); }

std::string DCS_SlotRecToText(const DCSlotRec& rec) {
  // The record codec writes fields 1 to 22; fields 20 and 21 are then put
  // back as they were received.
  VbArray<std::string> chunks;
  CHUNK_Split(DC_RecToText(rec.Req), chunks, 1);
  if (!chunks.IsDimensioned()) {
    chunks.ReDim(1, kDCReqFields);
  } else if (chunks.UBound() < kDCReqFields) {
    chunks.ReDimPreserve(kDCReqFields);
  }
  chunks(20) = rec.OptsText;
  chunks(21) = rec.StateText;
  return CHUNK_Join(chunks, 1);
}

void DCS_TextToSlotRec(const std::string& text, DCSlotRec& rec_INOUT) {
  rec_INOUT.Req = DC_TextToRec(text);
  rec_INOUT.Req.Opts = DCReqOpts{};
  rec_INOUT.Req.State = DCReqState{};
  VbArray<std::string> chunks;
  if (!text.empty()) CHUNK_Split(text, chunks, 1);
  auto field = [&](std::int32_t i) -> std::string {
    if (!chunks.IsDimensioned() || i < chunks.LBound() || i > chunks.UBound()) return {};
    return chunks(i);
  };
  rec_INOUT.OptsText = field(20);
  rec_INOUT.StateText = field(21);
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
    // A client that echoed must have registered its reply queue; a missing
    // entry raises to the caller and the client is not recorded.
    std::string queue = INI_GetV("Main", client, ReqQueue(), INI_MissingMode::kError);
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
    s.ping.active = false;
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
  const ClientLiveness live = DCS_ClientAlive(candidate.Req.ClientID, reply);
  if (live == ClientLiveness::kPending) return Verdict::kSetAside;
  if (live == ClientLiveness::kDead) {
    // A dead client's request is retired, not silently stepped over.
    ++DCS_State().dropped;
    DCS_RetireRequest(ch, n);
    return Verdict::kRetired;
  }
  rec.Req = candidate.Req;
  rec.OptsText = candidate.OptsText;
  rec.StateText = candidate.StateText;
  rec.ReplyQueue = reply;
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
  ch_OUT = ready.ch;
  section_OUT = std::move(ready.section);
  n_OUT = ready.n;
}

}  // namespace

bool DCS_TakeRequest(DCSlotRec& rec, std::int32_t& ch_OUT, std::string& section_OUT,
                     std::int32_t& n_OUT, std::int32_t want) {
  DCSState& s = DCS_State();
  // 1. Requests set aside first, then those read by an earlier batch;
  // nothing unread at the last look: nothing to read.
  n_OUT = -1;
  if (!s.deferred.empty() && TakeDeferred(rec, ch_OUT, section_OUT, n_OUT)) return true;
  auto give_first = [&] {
    GiveReady(s.ready.front(), rec, ch_OUT, section_OUT, n_OUT);
    s.ready.pop_front();
    return true;
  };
  if (!s.ready.empty()) return give_first();
  if (!s.work_waiting) return false;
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
  return s.work_waiting;
}

void DCS_PostResult(const std::string& text, std::int32_t ch, std::int32_t n,
                    const std::string& reply_queue) {
  DCSState& s = DCS_State();
  s.finished.push_back({text, ch, n, reply_queue});
  if (s.flush_each_pass && s.finished.size() == 1) platform::RunOnLoop([] { DCS_FlushResults(); });
}

void DCS_FlushResults() {
  DCSState& s = DCS_State();
  if (s.finished.empty()) return;
  std::vector<DCSState::Finished> batch;
  batch.swap(s.finished);
  // 1. The results first, one append per reply queue: a fetcher that dies
  // before step 2 fetches and posts those requests again after its restart
  // rather than losing them.
  std::vector<std::string> queues;
  for (const auto& f : batch) {
    if (std::find(queues.begin(), queues.end(), f.reply_queue) == queues.end()) queues.push_back(f.reply_queue);
  }
  std::vector<DCSState::Finished> posted;
  for (const auto& q : queues) {
    std::vector<std::pair<std::int32_t, std::string>> entries;
    std::vector<const DCSState::Finished*> of_queue;
    for (const auto& f : batch) {
      if (f.reply_queue != q) continue;
      entries.emplace_back(f.ch, f.text);
      of_queue.push_back(&f);
    }
    const std::size_t appended = Q_AppendMany(q, entries, kQSideFileSize).size();
    // Results that could not be appended (a full disk) are kept for the
    // next poll, and their requests stay taken.
    for (std::size_t i = 0; i < of_queue.size(); ++i) {
      (i < appended ? posted : s.finished).push_back(*of_queue[i]);
    }
  }
  if (s.finished.empty()) {
    s.results_held = false;
  } else if (!s.results_held) {
    s.results_held = true;
    LogQueueFault("DCS_FlushResults", std::to_string(s.finished.size()) +
                                          " results could not be posted; they are kept and posted again");
  }
  batch.swap(posted);
  if (batch.empty()) return;
  // 2. The requests finished and erased, under one lock of the request queue.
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
  Q_EraseEntry(ReqQueue(), n, ch, kQSideFileSize);
  Q_PutNextNo(s.reader, ch, n, ReqQueue());
}

}  // namespace velto
