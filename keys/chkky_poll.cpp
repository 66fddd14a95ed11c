#include "keys/chkky_poll.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "browse/chkky_state.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/ui/mse.h"
#include "keys/chkky_tables.h"
#include "platform/forms/form.h"
#include "platform/key_state.h"
#include "web/ie_objs.h"
#include "runtime/dev_log.h"

namespace velto {

namespace {

// The indexes of a combination text (chunks 2 to n+1).
std::vector<std::int32_t> ComboKeys(const std::string& combo) {
  VbArray<std::int32_t> values;
  CHUNK_SplitL(combo, values, 0);
  const auto& v = values.Items();
  if (v.empty()) return {};
  const std::size_t n = static_cast<std::size_t>(std::max(0, v[0]));
  if (n == 0 || v.size() < n + 1) return {};
  return std::vector<std::int32_t>(v.begin() + 1, v.begin() + static_cast<std::ptrdiff_t>(n) + 1);
}

std::vector<std::string> Requests(const std::string& list) {
  if (list.empty()) return {};
  VbArray<std::string> items;
  CHUNK_Split(list, items, 0, CHUNK_EscMark);
  return items.Items();
}

// A combination is made by a press when the pressed key is one it needs
// and, at that moment, every key of it was in its required state.
bool MadeBy(const std::vector<std::int32_t>& keys_of, const std::vector<std::int32_t>& watched,
            const platform::KeyStroke& press) {
  bool needs_pressed_key = false;
  for (std::int32_t k : keys_of) {
    const std::size_t a = static_cast<std::size_t>(std::abs(k));
    const std::int32_t vk = a > 0 && a < watched.size() ? watched[a] : 0;
    const bool is_down = vk != 0 && press.held.count(vk) != 0;
    if ((k >= 0) != is_down) return false;
    if (k > 0 && vk == press.vk) needs_pressed_key = true;
  }
  return needs_pressed_key;
}

// Every key of a combination is in its required state among the keys
// `down` now.
bool HeldNow(const std::vector<std::int32_t>& keys_of, const std::vector<std::int32_t>& watched,
             const std::set<std::int32_t>& down) {
  if (keys_of.empty()) return false;
  for (std::int32_t k : keys_of) {
    const std::size_t a = static_cast<std::size_t>(std::abs(k));
    const std::int32_t vk = a > 0 && a < watched.size() ? watched[a] : 0;
    const bool is_down = vk != 0 && down.count(vk) != 0;
    if ((k >= 0) != is_down) return false;
  }
  return true;
}

// The browser window in front at a press.
struct PressWindow {
  std::vector<web::BrowserRef> list;
  bool found = false;
  std::int32_t index = 0;
};

std::string ChkForeground(const std::string& section) {
  return INI_GetV(section, "ChkForeground", CHKKY_State().KeyReqIni, INI_MissingMode::kEmpty);
}

}  // namespace

bool CHKKY_HotKeysAvailable() {
  static bool said = false;
  const bool sees = platform::KeyState().SeesOtherPrograms();
  if (!sees && !said) {
    said = true;
    runtime::DEV_Log(runtime::DevLevel::kWarning,
                     "hot keys outside Velto are not available: there is no X display to read the keyboard from "
                     "(keys on Velto's own screens work)");
  }
  return sees;
}

void CHKKY_ForegroundIEIndex(std::vector<web::BrowserRef>& list_OUT, bool& found_OUT, std::int32_t& index_OUT) {
  CHKKY_ForegroundIEIndexAt(platform::KeyState().Foreground(), list_OUT, found_OUT, index_OUT);
}

void CHKKY_ForegroundIEIndexAt(const platform::ForegroundWindowInfo& front, std::vector<web::BrowserRef>& list_OUT,
                               bool& found_OUT, std::int32_t& index_OUT) {
  found_OUT = false;
  index_OUT = 0;
  web::IE_ListWindows(list_OUT);
  // A listed window whose handle is the foreground handle (a handle that
  // cannot be read counts as 0 and never matches).
  if (front.hwnd != 0) {
    for (std::size_t i = 0; i < list_OUT.size(); ++i) {
      if (list_OUT[i] && list_OUT[i]->hwnd == front.hwnd && web::IE_IsResponding(list_OUT[i])) {
        found_OUT = true;
        index_OUT = static_cast<std::int32_t>(i);
        return;
      }
    }
    return;
  }
  // The active window belongs to the browser's process: the page in front
  // (the active tab of the focused browser window), else the first listed.
  if (front.pid == 0 || front.pid != web::BrowserHost::Get().ProcessId()) return;
  web::IE_FrontWindow(list_OUT, found_OUT, index_OUT);
  if (found_OUT) return;
  for (std::size_t i = 0; i < list_OUT.size(); ++i) {
    if (list_OUT[i]) {
      found_OUT = true;
      index_OUT = static_cast<std::int32_t>(i);
      return;
    }
  }
}

void CHKKY_FindForegroundIE() {
  std::vector<web::BrowserRef> list;
  bool found = false;
  std::int32_t index = 0;
  CHKKY_ForegroundIEIndex(list, found, index);
  if (found) CHKKY_State().CurrentIE = list[static_cast<std::size_t>(index)];
}

void CHKKY_WatchWhileModal(const std::vector<platform::KeyStroke>& presses) {
  ChkKyTables& st = CHKKY_Tables();
  // Only a dialog that a key request of a poll raised keeps the poll from
  // taking the presses; any other is closed by the code a press queues.
  if (MSE_State().MSE_ModalOpen == kFalse || st.running_requests == 0) return;
  // A press counts once, however many looks see it before a poll takes it.
  bool new_press_fires = false;
  for (const platform::KeyStroke& press : presses) {
    if (press.serial <= st.brought_forward_for) continue;
    st.brought_forward_for = press.serial;
    for (const std::string& combo : st.KeyCombos) {
      if (MadeBy(ComboKeys(combo), st.WatchedKeyCodes, press)) {
        new_press_fires = true;
        break;
      }
    }
  }
  if (new_press_fires) platform::BringTopModalForward();
}

void CHKKY_WatchWhileModal() {
  if (MSE_State().MSE_ModalOpen == kFalse) return;
  CHKKY_WatchWhileModal(platform::KeyState().PeekPresses());
}

void CHKKY_PollKeys() {
  ChkKyTables& st = CHKKY_Tables();
  platform::KeyStateSource& source = platform::KeyState();
  // 1. The presses since the last poll, each with the keys held and the
  // window in front at its own moment; the source is read once per poll.
  std::vector<platform::KeyStroke> presses = source.TakePresses();
  // 2. Following the browser window in front needs no key.
  if (st.FollowForegroundIE) {
    std::vector<web::BrowserRef> list;
    bool found = false;
    std::int32_t index = 0;
    CHKKY_ForegroundIEIndex(list, found, index);
    if (found) CHKKY_State().CurrentIE = list[static_cast<std::size_t>(index)];
  }
  // 3. The presses each combination was made by. Like the asynchronous key
  // state, whose "pressed since the last read" is one mark per key, a
  // combination fires at most once per poll however often it was pressed
  // since the last one.
  const std::size_t combos = st.KeyCombos.size();
  std::vector<std::vector<std::size_t>> made_by(combos);
  std::vector<std::vector<std::int32_t>> keys_of(combos);
  for (std::size_t c = 0; c < combos; ++c) {
    keys_of[c] = ComboKeys(st.KeyCombos[c]);
    for (std::size_t p = 0; p < presses.size(); ++p) {
      if (MadeBy(keys_of[c], st.WatchedKeyCodes, presses[p])) made_by[c].push_back(p);
    }
  }
  // 4. A combination that stays pressed fires again at every poll, until
  // one of its keys changes state: the keys down now (each watched key read
  // once), with the window in front now. A key that went down after step 1
  // (while this poll looked for the window in front, say) is not held: its
  // press, still waiting in the source, fires it at the next poll, once.
  if (combos > 0) {
    platform::KeyStroke now;
    for (std::size_t i = 1; i < st.WatchedKeyCodes.size(); ++i) {
      const std::int32_t vk = st.WatchedKeyCodes[i];
      if ((source.AsyncKeyState(vk) & 0x8000) != 0) now.held.insert(vk);
    }
    std::set<std::int32_t> pressed_since;
    bool pressed_read = false;
    auto pressed_since_step1 = [&](const std::vector<std::int32_t>& keys) {
      if (!pressed_read) {
        for (const platform::KeyStroke& press : source.PeekPresses()) pressed_since.insert(press.vk);
        pressed_read = true;
      }
      for (std::int32_t k : keys) {
        const std::size_t a = static_cast<std::size_t>(std::abs(k));
        if (k > 0 && a < st.WatchedKeyCodes.size() && pressed_since.count(st.WatchedKeyCodes[a]) != 0) return true;
      }
      return false;
    };
    bool held_fires = false;
    for (std::size_t c = 0; c < combos; ++c) {
      if (!made_by[c].empty() || !HeldNow(keys_of[c], st.WatchedKeyCodes, now.held)) continue;
      if (pressed_since_step1(keys_of[c])) continue;
      made_by[c].push_back(presses.size());
      held_fires = true;
    }
    if (held_fires) {
      now.foreground = source.Foreground();
      presses.push_back(std::move(now));
    }
  }
  // 5., 6. A request that wants a browser window in front runs only when one
  // was in front at a press that made its combination (for a combination
  // held, now): the foreground search runs once per window in front at
  // those presses, and only for a firing combination with such a request.
  std::vector<std::pair<platform::ForegroundWindowInfo, PressWindow>> searched;
  auto window_at = [&](const platform::KeyStroke& press) -> const PressWindow& {
    for (const auto& [front, window] : searched) {
      if (front == press.foreground) return window;
    }
    PressWindow window;
    CHKKY_ForegroundIEIndexAt(press.foreground, window.list, window.found, window.index);
    searched.emplace_back(press.foreground, std::move(window));
    return searched.back().second;
  };
  // 7. The firing combinations' requests, in registration order (from a
  // copy: a key action may pump the loop, and the server may change the
  // tables meanwhile).
  const std::vector<std::string> requests = st.ComboRequests;
  struct Running {
    explicit Running(std::int32_t& n) : n_(n) { ++n_; }
    ~Running() { --n_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    std::int32_t& n_;
  } running(st.running_requests);
  for (std::size_t c = 0; c < combos && c < requests.size(); ++c) {
    if (made_by[c].empty()) continue;
    const std::vector<std::string> sections = Requests(requests[c]);
    bool needs_window = false;
    for (const std::string& section : sections) needs_window = needs_window || ChkForeground(section) != kChkAllApps;
    PressWindow chosen;
    if (needs_window) {
      for (std::size_t p : made_by[c]) {
        const PressWindow& window = window_at(presses[p]);
        if (window.found || p == made_by[c].front()) chosen = window;
        if (window.found) break;
      }
    }
    for (const std::string& section : sections) {
      if (!chosen.found && ChkForeground(section) != kChkAllApps) continue;
      if (st.RunKeyActions) st.RunKeyActions(section, chosen.found, chosen.index, chosen.list);
    }
  }
  // 8. The poll is queued again for the next pass.
  CHKKY_QueueAc(kChkAcPoll);
}

}  // namespace velto
