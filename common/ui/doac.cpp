#include "common/ui/doac.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/text/chunk.h"
#include "common/ini/ini.h"
#include "common/ui/mse.h"
#include "common/text/txt.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/module_state.h"

namespace velto {

namespace {

constexpr double kHalfDay = 43200.0;
constexpr double kDay = 86400.0;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The items of a queue, split at every separator. An empty queue has none.
// Items are never escaped as a whole, so no trailer is looked for: an item
// that ends in an escaped chunk string keeps its own trailer.
std::vector<std::string> SplitItems(std::string_view tag) {
  std::vector<std::string> items;
  if (tag.empty()) return items;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = tag.find(DOAC_Sep, start);
    if (at == std::string_view::npos) {
      items.emplace_back(tag.substr(start));
      return items;
    }
    items.emplace_back(tag.substr(start, at - start));
    start = at + DOAC_Sep.size();
  }
}

std::string JoinItems(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += DOAC_Sep;
    out += items[i];
  }
  return out;
}

// The item without its wait prefixes.
std::string_view Stripped(std::string_view text) {
  if (!StartsWith(text, DOAC_WaitPrefix)) return text;
  std::size_t last = text.rfind(DOAC_WaitPrefix);
  return text.substr(last + DOAC_WaitPrefix.size());
}

bool IsWrapper(std::string_view text) { return CHUNK_Get(1, text) == DOAC_WtUntil; }

// The text that identifies "the same item" for removal: empty when the item
// carries no parameter (then its action code identifies it), else the whole
// item without wait prefixes.
std::string SameItemKey(std::string_view text) {
  std::string_view s = Stripped(text);
  if (IsWrapper(s) || s.find('|') == std::string_view::npos) return {};
  return std::string(s);
}

bool Matches(std::string_view item, const std::string& code, const std::string& whole) {
  if (whole.empty()) return DOAC_AcCode(item) == code;
  return Stripped(item) == whole;
}

// Rebuilds one element's queue without the matching items; writes the Tag
// only when something was removed. Enabled is left alone.
void RemoveMatching(DoAcHost& host, std::int32_t index, const std::string& code,
                    const std::string& whole) {
  platform::Timer& el = host.DoAcTimers()(index);
  std::vector<std::string> items = SplitItems(el.Tag());
  std::vector<std::string> kept;
  kept.reserve(items.size());
  for (auto& item : items) {
    if (!Matches(item, code, whole)) kept.push_back(std::move(item));
  }
  if (kept.size() != items.size()) el.SetTag(JoinItems(kept));
}

// A text read with the safe number conversion: not a number reads as 0.
std::int32_t SafeLong(std::string_view text) {
  double v = runtime::RoundHalfEven(TXT_Val(text));
  if (!(v >= std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// Guarded event processing and modal display, as the form helpers keep them.
bool EventsOff() { return MSE_State().MSE_EventsOff != kFalse; }
bool ModalOpen() { return MSE_State().MSE_ModalOpen != kFalse; }

// Seconds from now until clock value T, taken within half a day either way
// (a target past midnight is written as the plain sum above 86400).
double DelayUntil(float target) {
  const float now = runtime::Timer();
  double d = static_cast<double>(target) - static_cast<double>(now);
  while (d > kHalfDay) d -= kDay;
  while (d <= -kHalfDay) d += kDay;
  return d;
}

std::int64_t RegisterWrapper(const std::string& text) {
  const float target = static_cast<float>(TXT_Val(CHUNK_Get(2, text)));
  const std::int64_t due =
      runtime::MonoMicros() + static_cast<std::int64_t>(std::llround(DelayUntil(target) * 1e6));
  DOAC_State().wrapper_due[text] = due;
  return due;
}

// Unloads a finished element above the fixed ones and, when it was the top
// one, every empty element below it down to the first that holds items.
void ReleaseElement(DoAcHost& host, std::int32_t index) {
  auto& arr = host.DoAcTimers();
  const std::int32_t fixed = host.dDoAcTmr_MaxInxFixed();
  if (index <= fixed || index < 1) return;
  auto& resting = DOAC_State().resting;
  if (arr.Exists(index)) {
    resting.erase(&arr(index));
    arr.Unload(index);
  }
  std::int32_t& max_inx = host.dDoAcTmr_MaxInx();
  if (index != max_inx) return;
  std::int32_t l = index;
  for (; l >= 1 && l > fixed; --l) {
    if (arr.Exists(l)) {
      if (!arr(l).Tag().empty()) break;
      resting.erase(&arr(l));
      arr.Unload(l);
    }
  }
  max_inx = l;
}

// The longest Interval a timer takes.
constexpr std::int64_t kMaxRestMs = 65535;

// An element whose only item waits for `due_mono` ticks next when it is due
// rather than at its usual Interval: the ticks in between would only put the
// item back. Nothing runs later than it would have; an idle program so sleeps
// until its next action instead of waking every few milliseconds.
void RestUntil(platform::Timer& el, std::int64_t due_mono) {
  if (due_mono <= 0) return;
  const std::int32_t usual = el.Interval();
  const std::int64_t wait_ms = (due_mono - runtime::MonoMicros() + 999) / 1000;
  if (usual <= 0 || wait_ms <= usual) return;
  const auto rest = static_cast<std::int32_t>(std::min(wait_ms, kMaxRestMs));
  el.SetInterval(rest);
  DOAC_State().resting[&el] = DoAcState::Resting{usual, rest, el.Tag()};
}

// A resting element ticks at its usual Interval again, counted from now.
void Wake(platform::Timer& el) {
  auto& resting = DOAC_State().resting;
  auto it = resting.find(&el);
  if (it == resting.end()) return;
  // The same timer still resting as it went to rest (an element unloaded
  // with its form may leave an entry behind for another timer's address).
  if (el.Interval() == it->second.rest_ms && el.Tag() == it->second.tag) el.SetInterval(it->second.usual_ms);
  resting.erase(it);
}

}  // namespace

DoAcState& DOAC_State() { return runtime::ModuleState<DoAcState>(); }

std::string DOAC_Flags(bool skip_if_queued, bool remove_first, bool append) {
  if (!skip_if_queued && !remove_first && !append) return {};
  std::string out = skip_if_queued ? "True" : "";
  out += '|';
  if (remove_first) out += "True";
  if (append) out += "|True";
  return out;
}

std::string DOAC_AcCode(std::string_view text) {
  std::string s;
  if (IsWrapper(text)) {
    if (IsTrueTxt(CHUNK_Get(4, text))) s = CHUNK_Get(5, text);
  } else {
    s = std::string(text);
  }
  return CHUNK_Get(1, Stripped(s));
}

void DOAC_GetParms(DoAcHost& host, const std::string& code, DoAcParms& parms_OUT) {
  auto& st = DOAC_State();
  st.parms = DoAcParms{};
  st.not_due_until = 0;
  std::int32_t ac = SafeLong(code);
  host.pGetDoAcParms(ac);
  parms_OUT = st.parms;
}

bool DOAC_IsQueued(DoAcHost& host, const std::string& code, std::int32_t& TmrInx_OUT) {
  TmrInx_OUT = -1;
  auto& arr = host.DoAcTimers();
  for (std::int32_t i = 0; i <= host.dDoAcTmr_MaxInx(); ++i) {
    if (!arr.Exists(i)) continue;
    for (const auto& item : SplitItems(arr(i).Tag())) {
      if (DOAC_AcCode(item) == code) {
        TmrInx_OUT = i;
        return true;
      }
    }
  }
  return false;
}

bool DOAC_IsQueued(DoAcHost& host, const std::string& code) {
  std::int32_t ignored = -1;
  return DOAC_IsQueued(host, code, ignored);
}

void DOAC_RemoveFromTmr(DoAcHost& host, std::int32_t TmrInx, const std::string& code) {
  RemoveMatching(host, TmrInx, code, {});
}

void DOAC_Cancel(DoAcHost& host, const std::string& code) {
  auto& arr = host.DoAcTimers();
  for (std::int32_t i = 0; i <= host.dDoAcTmr_MaxInx(); ++i) {
    if (!arr.Exists(i) || arr(i).Tag().empty()) continue;
    DOAC_RemoveFromTmr(host, i, code);
  }
}

void DOAC_Queue(DoAcHost& host, const std::string& text, const std::string& flags,
                std::int32_t& TmrInx_OUT, std::int32_t requested) {
  // 1. An empty item is never queued.
  if (text.empty()) return;
  const bool skip_if_queued = IsTrueTxt(CHUNK_Get(1, flags)) != kFalse;
  const bool remove_first = IsTrueTxt(CHUNK_Get(2, flags)) != kFalse;
  const bool append = IsTrueTxt(CHUNK_Get(3, flags)) != kFalse;

  // 2. The host's answer, asked on every call (its due test runs here).
  const std::string code = DOAC_AcCode(text);
  DoAcParms parms;
  DOAC_GetParms(host, code, parms);

  // Skip before choosing the element, so a skipped item never leaves a new
  // empty element behind.
  if (skip_if_queued) {
    std::int32_t where = -1;
    if (DOAC_IsQueued(host, code, where)) {
      TmrInx_OUT = where;
      return;
    }
  }

  // 3. The element.
  auto& arr = host.DoAcTimers();
  std::int32_t chosen;
  if (requested >= 0) {
    chosen = requested;
  } else if (parms.TmrInx == -1) {
    std::int32_t& max_inx = host.dDoAcTmr_MaxInx();
    chosen = max_inx + 1;
    arr.Load(chosen).SetTag("");
    max_inx = chosen;
  } else {
    chosen = parms.TmrInx;
  }
  TmrInx_OUT = chosen;
  platform::Timer& target = arr(chosen);
  // A resting element that gets an item ticks at its usual Interval again.
  Wake(target);

  // 5. Earlier copies of the same item leave every element.
  if (remove_first) {
    const std::string whole = SameItemKey(text);
    for (std::int32_t i = 0; i <= host.dDoAcTmr_MaxInx(); ++i) {
      if (arr.Exists(i)) RemoveMatching(host, i, code, whole);
    }
  }

  // 6. Into the queue, first or last.
  const std::string& tag = target.Tag();
  if (tag.empty()) {
    target.SetTag(text);
  } else if (append) {
    target.SetTag(tag + std::string(DOAC_Sep) + text);
  } else {
    target.SetTag(text + std::string(DOAC_Sep) + tag);
  }
  if (IsWrapper(text)) RegisterWrapper(text);

  // 7. Ticking; the Interval stays as it is. A lone item the host calls not
  // due yet rests its element until it is.
  target.SetEnabled(true);
  if (parms.NotDue != kFalse && target.Tag() == text) RestUntil(target, DOAC_State().not_due_until);
}

void DOAC_QueueSoon(DoAcHost& host, const std::string& text, bool wait) {
  if (text.empty()) return;
  const std::string item = wait ? std::string(DOAC_WaitPrefix) + text : text;
  std::int32_t element = -1;
  DOAC_Queue(host, item, DOAC_Flags(false, true, false), element, -1);
  if (element >= 0) host.DoAcTimers()(element).SetInterval(kDoAcSoonMs);
}

void DOAC_OnTimer(DoAcHost& host, std::int32_t index, std::int32_t& code_OUT) {
  auto& arr = host.DoAcTimers();
  platform::Timer& el = arr(index);
  // This tick ends any rest (the host has set the usual Interval again).
  DOAC_State().resting.erase(&el);

  // 1. A waiting head item is held while a modal dialog is open.
  std::string tag = el.Tag();
  if (StartsWith(tag, DOAC_WaitPrefix)) {
    if (ModalOpen()) return;
    tag.erase(0, DOAC_WaitPrefix.size());
    el.SetTag(tag);
  }

  // 2. Head item and the rest.
  std::string item, rest;
  std::size_t at = tag.find(DOAC_Sep);
  if (at == std::string::npos) {
    item = tag;
  } else {
    item = tag.substr(0, at);
    rest = tag.substr(at + DOAC_Sep.size());
  }

  auto postpone = [&] {
    el.SetTag(rest.empty() ? item : rest + std::string(DOAC_Sep) + item);
    el.SetEnabled(true);
  };

  // 3. A timed wrapper waits on the monotonic clock.
  if (IsWrapper(item)) {
    auto& due_map = DOAC_State().wrapper_due;
    auto found = due_map.find(item);
    const std::int64_t due = found != due_map.end() ? found->second : RegisterWrapper(item);
    const bool keeps_turn = IsTrueTxt(CHUNK_Get(4, item)) != kFalse;
    if (runtime::MonoMicros() < due) {
      if (keeps_turn) postpone();
      if (rest.empty()) RestUntil(el, due);
      return;
    }
    due_map.erase(item);
    item = CHUNK_Get(5, item);
  }

  // 4. Take it and ask the host.
  el.SetTag(rest);
  std::int32_t code = SafeLong(CHUNK_Get(1, item));
  code_OUT = code;
  DoAcParms parms;
  DOAC_GetParms(host, runtime::CStr(code), parms);

  // 5., 6. Not due, or not allowed inside guarded event processing: to the
  // back of the same element. Only this item moves.
  if (parms.NotDue != kFalse || (parms.RunInDoEvents == kFalse && EventsOff())) {
    postpone();
    if (parms.NotDue != kFalse && rest.empty()) RestUntil(el, DOAC_State().not_due_until);
    return;
  }

  // 7. Run. An element is released only once it is empty.
  if (rest.empty()) {
    el.SetEnabled(false);
    ReleaseElement(host, index);
  }
  std::size_t bar = item.find('|');
  std::string parm = bar == std::string::npos ? item : item.substr(bar + 1);
  host.pDoAcFromTmr(code, parm);
}

void DOAC_InitContiAc(DoAcHost& host, std::int32_t code, ContiAc& rec, const std::string& file,
                      const std::string& key) {
  auto& st = DOAC_State();
  // 1. The interval list, once per run.
  if (!st.intervals_loaded) {
    std::string list = INI_GetV("Main", key, file, INI_MissingMode::kEmpty);
    CHUNK_SplitX(list, "|", "{}", st.intervals, 0);
    st.intervals_loaded = true;
  }
  // 3. The interval of the code (looked up first, so the first due time
  // already counts with it).
  const std::string code_text = runtime::CStr(code);
  rec.IntervalSecs = kDoAcDefaultContiSecs;
  if (st.intervals.IsDimensioned()) {
    for (const auto& item : st.intervals.Items()) {
      if (CHUNK_Get(1, item) == code_text) {
        rec.IntervalSecs = TXT_Val(CHUNK_Get(2, item));
        break;
      }
    }
  }
  // 2. Its own element.
  rec.TmrInx = -1;
  DOAC_Queue(host, code_text, "", rec.TmrInx, -1);
}

void DOAC_ContiDue(ContiAc& rec, DoAcParms& parms) {
  // 1. A new day (and the first check ever) is due at once.
  const auto today = static_cast<std::int32_t>(std::floor(runtime::Now()));
  if (today != rec.DayNo) {
    rec.DayNo = today;
    rec.NextDue = 0;
    rec.NextDueMono = std::numeric_limits<std::int64_t>::min();
  }
  // 2., 3. Not due before the next due time; when due, the next one is set.
  parms.TmrInx = rec.TmrInx;
  const std::int64_t mono = runtime::MonoMicros();
  if (mono < rec.NextDueMono) {
    parms.NotDue = kTrue;
    DOAC_State().not_due_until = rec.NextDueMono;
    return;
  }
  parms.NotDue = kFalse;
  rec.NextDue = static_cast<double>(runtime::Timer()) + rec.IntervalSecs;
  rec.NextDueMono = mono + static_cast<std::int64_t>(std::llround(rec.IntervalSecs * 1e6));
}

std::string DOAC_WaitUntilText(double delay_secs, std::string_view inner_code) {
  const float target = static_cast<float>(static_cast<double>(runtime::Timer()) + delay_secs);
  const auto ms = static_cast<std::int64_t>(std::llround(delay_secs * 1000.0));
  return std::string(DOAC_WtUntil) + "|" + runtime::CStr(target) + "|" + std::to_string(ms) +
         "|True|" + std::string(inner_code);
}

}  // namespace velto
