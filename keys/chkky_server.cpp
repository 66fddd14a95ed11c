#include "keys/chkky_server.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "browse/chkky_state.h"
#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "keys/chkky_tables.h"
#include "platform/loop.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "web/ie_objs.h"

namespace velto {

namespace {

std::string Read(const std::string& section, const std::string& key, INI_MissingMode mode = INI_MissingMode::kEmpty) {
  return INI_GetV(section, key, CHKKY_State().KeyReqIni, mode);
}

std::vector<std::string> SplitNames(const std::string& list) {
  if (list.empty()) return {};
  VbArray<std::string> items;
  CHUNK_Split(list, items, 0, CHUNK_EscMark);
  return items.Items();
}

std::string JoinNames(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  VbArray<std::string> items;
  items.Assign(0, names);
  return CHUNK_Join(items, 0, CHUNK_EscMark);
}

// The indexes a combination text refers to (absolute values).
std::vector<std::int32_t> ComboIndexes(const std::string& combo) {
  VbArray<std::int32_t> values;
  CHUNK_SplitL(combo, values, 0);
  std::vector<std::int32_t> out(values.Items().begin() + (values.Count() > 0 ? 1 : 0), values.Items().end());
  return out;
}

// Shows the status text of request `section`. Reaching the browser lets the
// loop run, and with it the serving action, which may take the next request
// meanwhile: the text is read from the request served here, never from
// whichever request was served last.
void StatusText(const std::string& section) {
  if (!CHKKY_State().CurrentIE || !web::IE_IsResponding(CHKKY_State().CurrentIE)) {
    std::vector<web::BrowserRef> list;
    web::IE_ListWindows(list);
    if (!list.empty() && list[0]) CHKKY_State().CurrentIE = list[0];
  }
  IgnoreErrors([&] {
    // Without a browser window the text still shows, in the notice at the
    // screen's corner.
    if (CHKKY_State().CurrentIE) web::IE_Focus(CHKKY_State().CurrentIE);
    const std::string parm = Read(section, "Parm");
    if (!parm.empty()) {
      web::IE_SetStatus(CHKKY_State().CurrentIE, parm);
      INI_PutV(section, "Parm", "", CHKKY_State().KeyReqIni, kIniWriteDefault);
    }
  });
}

void RunNow(const std::string& section) {
  ChkKyTables& st = CHKKY_Tables();
  std::vector<web::BrowserRef> list;
  web::IE_ListWindows(list);
  bool found = false;
  std::int32_t index = 0;
  if (CHKKY_State().CurrentIE && CHKKY_State().CurrentIE->hwnd != 0) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i] && list[i] == CHKKY_State().CurrentIE && web::IE_IsResponding(list[i])) {
        found = true;
        index = static_cast<std::int32_t>(i);
        break;
      }
    }
  }
  if (st.RunKeyActions) st.RunKeyActions(section, found, index, list);
}

}  // namespace

void CHKKY_OptIniPath() {
  std::string path = PAFN_DataPath("ChkKyopt.ini", "param", kFalse);
  INI_ApplyAltFiles(path, "");
  CHKKY_State().OptIni = path;
}

void CHKKY_PutIni(const std::string& section, const std::string& key, const std::string& value) {
  IniModuleState& ini = INI_State();
  ini.INI_WriteQuiet = true;
  ini.INI_LastWriteFailed = false;
  INI_PutV(section, key, value, CHKKY_State().KeyReqIni, kIniWriteDefault);
  if (ini.INI_LastWriteFailed) runtime::Raise(kErrChkWrite, "The key request file cannot be written: " + CHKKY_State().KeyReqIni);
}

void CHKKY_Init() {
  ChkKyTables& st = CHKKY_Tables();
  // 1. The key request file's path, under the options folder.
  CHKKY_OptIniPath();
  // 2. A request file of an earlier run is deleted: its requests are stale.
  if (!INI_DeleteFile(CHKKY_State().KeyReqIni, 0)) {
    runtime::Raise(kErrChkDeleteReqFile, "The old key request file cannot be deleted: " + CHKKY_State().KeyReqIni);
  }
  // 3. The request file is never redirected in this or later runs.
  std::string plain;
  IgnoreErrors([&] { plain = CLOC_GetIniPath("chkkey"); });
  if (!plain.empty()) INI_EraseEntry("Main", plain, PAFN_DataPath("AltFiles.ini", "", kFalse));
  // 4. No request served yet, and the file says none was posted.
  st.LastServedReq = 0;
  CHKKY_PutIni("Main", "MaxReq", "0");
  // 5. The serving action is queued, so requests are read from now on.
  CHKKY_QueueAc(kChkAcServe);
}

void CHKKY_RegisterCombo(const std::string& vk_codes, const std::string& section) {
  ChkKyTables& st = CHKKY_Tables();
  // 1. Index 0 of the watched key codes is a placeholder, so that a negative index can mark a key
  // that must be up.
  if (st.WatchedKeyCodes.empty()) st.WatchedKeyCodes.push_back(0);
  // 2., 3. An empty key list registers nothing; otherwise each code is watched, once, and the
  // combination is written as its count and the codes' indexes.
  if (runtime::Trim(vk_codes).empty()) return;
  VbArray<std::int32_t> codes;
  CHUNK_SplitL(vk_codes, codes, 0);
  std::string combo = std::to_string(codes.Count());
  for (std::int32_t code : codes.Items()) {
    const std::int32_t key = code < 0 ? -code : code;
    auto it = std::find(st.WatchedKeyCodes.begin(), st.WatchedKeyCodes.end(), key);
    std::int32_t index = static_cast<std::int32_t>(it - st.WatchedKeyCodes.begin());
    if (it == st.WatchedKeyCodes.end()) st.WatchedKeyCodes.push_back(key);
    combo += "|" + std::to_string(code < 0 ? -index : index);
  }
  // 4. A combination not seen before gets its own entry and an empty list of requests.
  auto c = std::find(st.KeyCombos.begin(), st.KeyCombos.end(), combo);
  const std::size_t ci = static_cast<std::size_t>(c - st.KeyCombos.begin());
  if (c == st.KeyCombos.end()) {
    st.KeyCombos.push_back(combo);
    st.ComboRequests.emplace_back();
  }
  // 5. The request's section joins the combination's list, once.
  VbBool added = kFalse;
  st.ComboRequests[ci] =
      CHUNK_AddItem(st.ComboRequests[ci], section, "|", CHUNK_NoExclude, kUqIgnoreCase, kFalse, kFalse, added);
}

void CHKKY_DropClient(const std::string& client_id) {
  ChkKyTables& st = CHKKY_Tables();
  // 2. The client's requests leave every combination's list.
  std::vector<std::size_t> emptied;
  for (std::size_t c = 0; c < st.ComboRequests.size(); ++c) {
    std::vector<std::string> names = SplitNames(st.ComboRequests[c]);
    std::erase_if(names, [&](const std::string& name) {
      return INI_GetV(name, "ClientID", CHKKY_State().KeyReqIni, INI_MissingMode::kEmpty) == client_id;
    });
    st.ComboRequests[c] = JoinNames(names);
    if (names.empty()) emptied.push_back(c);
  }
  // 3. A combination no request asks for any more goes.
  for (auto it = emptied.rbegin(); it != emptied.rend(); ++it) {
    st.KeyCombos.erase(st.KeyCombos.begin() + static_cast<std::ptrdiff_t>(*it));
    st.ComboRequests.erase(st.ComboRequests.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  // 4. Codes no combination uses go; the remaining combinations' indexes
  // are renumbered with them, so each still names its own keys.
  if (st.WatchedKeyCodes.empty()) return;
  std::vector<bool> used(st.WatchedKeyCodes.size(), false);
  for (const std::string& combo : st.KeyCombos) {
    for (std::int32_t i : ComboIndexes(combo)) {
      const std::size_t a = static_cast<std::size_t>(std::abs(i));
      if (a < used.size()) used[a] = true;
    }
  }
  std::vector<std::int32_t> kept{0};
  std::map<std::int32_t, std::int32_t> renumber;
  for (std::size_t i = 1; i < st.WatchedKeyCodes.size(); ++i) {
    if (!used[i]) continue;
    renumber[static_cast<std::int32_t>(i)] = static_cast<std::int32_t>(kept.size());
    kept.push_back(st.WatchedKeyCodes[i]);
  }
  for (std::string& combo : st.KeyCombos) {
    const std::vector<std::int32_t> indexes = ComboIndexes(combo);
    std::string text = std::to_string(indexes.size());
    for (std::int32_t i : indexes) {
      const std::int32_t n = renumber[std::abs(i)];
      text += "|" + std::to_string(i < 0 ? -n : n);
    }
    combo = text;
  }
  st.WatchedKeyCodes = std::move(kept);
}

bool CHKKY_ServeRequests() {
  ChkKyTables& st = CHKKY_Tables();
  // 1. The serving action stays queued for the next pass.
  CHKKY_QueueAc(kChkAcServe);
  // 2., 3. Missing keys read as empty.
  const std::int32_t max_req = static_cast<std::int32_t>(TXT_Val(Read("Main", "MaxReq")));
  if (max_req <= st.LastServedReq) return false;
  // 4. The next request's section and what it asks for.
  ++st.LastServedReq;
  const std::string section = "K" + std::to_string(st.LastServedReq);
  const std::string start_ac = Read(section, "StartAc");
  // 5. Status text, follow the browser in front, watch a key combination, run an action now, or
  // drop a client; each request that needs an answer is marked checked.
  if (start_ac == "1") {
    StatusText(section);
  } else if (start_ac == "2") {
    st.FollowForegroundIE = true;
  } else if (start_ac == "3") {
    CHKKY_RegisterCombo(Read(section, "VKcode"), section);
    CHKKY_QueueAc(kChkAcPoll);
    CHKKY_PutIni(section, "ChkCnt", "1");
  } else if (start_ac == "4") {
    RunNow(section);
    CHKKY_PutIni(section, "ChkCnt", "1");
  } else if (start_ac == "5") {
    const std::string client = Read(section, "ClientID", INI_MissingMode::kMarker);
    if (client.rfind(INI_NotFound, 0) != 0) CHKKY_DropClient(client);
  }
  // 6. Events are let through so that a run action can start before the next request.
  for (int i = 0; i < kChkPumpsAfterServe; ++i) platform::DoEvents();
  return true;
}

}  // namespace velto
