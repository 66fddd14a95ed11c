#include "keys/chkky_poll.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "browse/chkky_state.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "keys/chkky_tables.h"
#include "platform/key_state.h"
#include "web/ie_access.h"
#include "web/ie_objs.h"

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

std::string ChkForeground(const std::string& section) {
  return INI_GetV(section, "ChkForeground", CHKKY_State().KeyReqIni, INI_MissingMode::kEmpty);
}

}  // namespace

bool CHKKY_HotKeysAvailable() {
  static bool said = false;
  const bool sees = platform::KeyState().SeesOtherPrograms();
  if (!sees && !said) {
    said = true;
    std::fprintf(stderr,
                 "velto: hot keys outside Velto are not available: there is no X display to read the keyboard from "
                 "(keys on Velto's own screens work)\n");
  }
  return sees;
}

void CHKKY_ForegroundIEIndex(std::vector<web::BrowserRef>& list_OUT, bool& found_OUT, std::int32_t& index_OUT) {
  found_OUT = false;
  index_OUT = 0;
  web::IE_ListWindows(list_OUT);
  const platform::ForegroundWindowInfo front = platform::KeyState().Foreground();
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

void CHKKY_PollKeys() {
  ChkKyTables& st = CHKKY_Tables();
  platform::KeyStateSource& keys = platform::KeyState();
  // 1. Every watched key read once.
  const std::size_t watched = st.WatchedKeyCodes.size();
  std::vector<bool> down(watched, false);
  for (std::size_t i = 1; i < watched; ++i) down[i] = keys.AsyncKeyState(st.WatchedKeyCodes[i]) != 0;
  // 2., 5. One foreground search per poll at most.
  std::vector<web::BrowserRef> list;
  bool found = false;
  std::int32_t index = 0;
  bool searched = false;
  auto search = [&] {
    if (searched) return;
    searched = true;
    CHKKY_ForegroundIEIndex(list, found, index);
  };
  if (st.FollowForegroundIE) {
    search();
    if (found) CHKKY_State().CurrentIE = list[static_cast<std::size_t>(index)];
  }
  // 3. A combination matches when each key is in its required state; it
  // fires on the poll that first sees it matched.
  const std::size_t combos = st.KeyCombos.size();
  st.was_down.resize(combos, false);
  std::vector<bool> fire(combos, false);
  for (std::size_t c = 0; c < combos; ++c) {
    const std::vector<std::int32_t> keys_of = ComboKeys(st.KeyCombos[c]);
    bool matched = !keys_of.empty();
    for (std::int32_t k : keys_of) {
      const std::size_t a = static_cast<std::size_t>(std::abs(k));
      const bool is_down = a > 0 && a < watched && down[a];
      if ((k >= 0) != is_down) {
        matched = false;
        break;
      }
    }
    fire[c] = matched && !st.was_down[c];
    st.was_down[c] = matched;
  }
  // 4. The foreground test is needed when a firing request asks for it.
  for (std::size_t c = 0; c < combos && !searched; ++c) {
    if (!fire[c]) continue;
    for (const std::string& section : Requests(st.ComboRequests[c])) {
      if (ChkForeground(section) != kChkAllApps) {
        search();
        break;
      }
    }
  }
  // 6. The firing combinations' requests, in registration order (from a
  // copy: a key action may pump the loop, and the server may change the
  // tables meanwhile).
  const std::vector<std::string> requests = st.ComboRequests;
  for (std::size_t c = 0; c < combos && c < requests.size(); ++c) {
    if (!fire[c]) continue;
    for (const std::string& section : Requests(requests[c])) {
      if (!found && ChkForeground(section) != kChkAllApps) continue;
      if (st.RunKeyActions) st.RunKeyActions(section, found, index, list);
    }
  }
  // 7.
  CHKKY_QueueAc(kChkAcPoll);
}

}  // namespace velto
