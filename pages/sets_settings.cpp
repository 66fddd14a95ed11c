/*
 * Connects set windows with their entries in the sets file and holds the state they share. The
 * path from SET_SetsIni is worked out once and kept in SET_State, and the reads and writes of set
 * sections here go through it. Window lookups and marked colours come from callbacks in
 * SET_Services, which other code must fill in first; until then the call-throughs give empty
 * results.
 */
#include "pages/sets_settings.h"

#include <algorithm>

#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "runtime/module_state.h"

namespace velto {

namespace {

// The menu items whose check marks come from [Main] of Hoardix.ini, in the
// order they are set; the key is the item name without "fMnu_".
constexpr std::string_view kMenuChecks[] = {"EM", "EN", "EP", "EY", "ET", "ES", "EFK", "EL"};

}  // namespace

SetsState& SET_State() { return runtime::ModuleState<SetsState>(); }

SetWinServices& SET_Services() { return runtime::ModuleState<SetWinServices>(); }

std::vector<SetWin*> SET_LoadedSetWins() {
  const auto& s = SET_Services();
  // Calling an empty std::function throws, so the callback is tested first.
  return s.LoadedSetWins ? s.LoadedSetWins() : std::vector<SetWin*>();
}

std::string LST_MarkedColours(SetWin& win) {
  const auto& s = SET_Services();
  return s.LST_MarkedColours ? s.LST_MarkedColours(win) : std::string();
}

void IE_QueueStatusMsg(const std::string& text) {
  const auto& s = SET_Services();
  if (s.IE_QueueStatusMsg) s.IE_QueueStatusMsg(text);
}

std::string SET_SetsIni() {
  auto& st = SET_State();
  // A path already set at start-up wins. Otherwise the default is stored only after
  // INI_ApplyAltFiles has run on it, and later calls skip both steps.
  if (st.HoardSetsIni.empty()) {
    std::string path = PAFN_DataPath(std::string(kSetsIniName), "param", kFalse);
    INI_ApplyAltFiles(path, "");
    st.HoardSetsIni = path;
  }
  return st.HoardSetsIni;
}

void SET_PersistState(SetWin& win) {
  ErrTrap t("SET_PersistState");
  t([&] {
    // Blue, Amber, Green, Red, Purple: the order DisplayInx keeps.
    std::string value;
    for (const std::int16_t c : {kClrBlue, kClrAmber, kClrGreen, kClrRed, kClrPurple}) {
      // Blue is first in the list, so it alone gets no "|" before it; starting with another colour
      // means changing this test too.
      if (c != kClrBlue) value += "|";
      value += std::to_string(win.dNxtInxToShow(c));
    }
    INI_PutV(win.dSetSecName(), "DisplayInx", value, SET_SetsIni());
  });
}

void SET_PersistCDSSelInx(SetWin& win) {
  ErrTrap t("SET_PersistCDSSelInx");
  t([&] { INI_PutV(win.dSetSecName(), "CDSSelInx", LST_MarkedColours(win), SET_SetsIni()); });
}

void SET_LoadMenuChecks(SetWin& win, const std::string& section, const std::string& ini, INI_MissingMode missing) {
  ErrTrap t("SET_LoadMenuChecks");
  for (const std::string_view key : kMenuChecks) {
    t([&] {
      const std::string k(key);
      const bool on = IsTrueTxt(INI_GetV(section, k, ini, missing)) != kFalse;
      win.SetMenuChecked("fMnu_" + k, on);
      // Taken from the window after the mark is set, not from the value read. ShowLinkInfo is
      // program-wide, so the window loaded last decides it.
      if (k == "EFK") SET_State().ShowLinkInfo = win.MenuChecked("fMnu_EFK");
    });
  }
}

void SET_GetShowFlags(SetWin& win, ShowFlags& flags_OUT) {
  ErrTrap t("SET_GetShowFlags");
  t([&] {
    flags_OUT.EN = ToVbBool(win.MenuChecked("fMnu_EN"));
    flags_OUT.EP = ToVbBool(win.MenuChecked("fMnu_EP"));
    flags_OUT.EM = ToVbBool(win.MenuChecked("fMnu_EM"));
  });
}

std::string SET_DisplayName(const std::string& section, bool& generated_OUT) {
  std::string name;
  ErrTrap t("SET_DisplayName");
  t([&] { name = INI_GetV(section, "UserName4Set", SET_SetsIni(), INI_MissingMode::kEmpty); });
  // An empty UserName4Set counts as no name, just like a missing one.
  generated_OUT = name.empty();
  if (generated_OUT) name = SET_DfltName(section);
  return name;
}

std::string SET_DfltName(const std::string& section) {
  const L_ListS& loaded = SET_State().LoadedSetList;
  if (!loaded.HasStorage()) return section;
  std::int32_t place = 0;
  std::int32_t count = 0;
  ErrTrap t("SET_DfltName");
  t([&] {
    // With sections 1, 4 and 7 loaded, "4" gives "2/3" and an absent section "0/3"; the clamps
    // keep negative numbers out of the text.
    count = std::max<std::int32_t>(0, loaded.Ubound());
    place = std::max<std::int32_t>(0, L_FindS(loaded, section, 1, kCaseIgnore));
  });
  return std::to_string(place) + "/" + std::to_string(count);
}

bool SET_FindWin(const std::string& section, SetWin*& win_OUT) {
  bool found = false;
  ErrTrap t("SET_FindWin");
  t([&] {
    for (SetWin* win : SET_LoadedSetWins()) {
      // Compares case exactly, unlike the search in SET_DfltName. The pointer handed out stays
      // owned by the window layer.
      if (win != nullptr && win->dSetSecName() == section) {
        win_OUT = win;
        found = true;
        return;
      }
    }
  });
  return found;
}

}  // namespace velto
