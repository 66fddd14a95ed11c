// Stand-ins for the set window's typed seams, put in by the names the tests
// record: a call upward (SET_Host: "OPT_ViewDlg", "IE_QueueStatusMsg" ...),
// an operation (SET_Ops: "pSetCnt", "LST_LayoutCounters" ...) or a menu
// handler's body ("fMnu_EZ_Click"). A stand-in receives the window (the
// current one for calls that take none) and the call's arguments as the
// recorders show them ("3|5", "|True", "0|True|False"); an unknown name fails
// the test. SET_ResetForTest takes every stand-in out again.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "runtime/convert.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_host.h"
#include "sets/window/set_menu_table.h"
#include "sets/menus/set_defaults.h"
#include "sets/state/set_state.h"

namespace velto::testing {

using StandIn = std::function<void(BlocksSetfrm* win, const std::string& args)>;

inline std::string BoolText(bool b) { return b ? "True" : "False"; }

// The host of the tests: a call with a stand-in runs it, any other goes to
// the base (not available).
class TestSetHost : public SetWindowHost {
 public:
  // Keyed by the string each override passes to Hit, not by the method's name. Hit calls the entry
  // without testing it, so the map must hold callable functions; SetStandIn keeps to this by
  // erasing an entry when it gets a nullptr.
  std::map<std::string, StandIn> on;

  void SavePageOptionsDlg(const std::string& s) override {
    if (!Hit("OPT_SavePgDlg", nullptr, s)) SetWindowHost::SavePageOptionsDlg(s);
  }
  void GrabOptionsDlg() override {
    if (!Hit("OPT_GrabOptsDlg")) SetWindowHost::GrabOptionsDlg();
  }
  void CacheDirDlg() override {
    if (!Hit("OPT_CacheDirDlg")) SetWindowHost::CacheDirDlg();
  }
  void PageFetchDlg() override {
    if (!Hit("OPT_PgFetchDlg")) SetWindowHost::PageFetchDlg();
  }
  void ViewDlg(BlocksSetfrm& w) override {
    if (!Hit("OPT_ViewDlg", &w)) SetWindowHost::ViewDlg(w);
  }
  void ListShowDlg() override {
    if (!Hit("OPT_ListShowDlg")) SetWindowHost::ListShowDlg();
  }
  void NewSetDefaultsDlg() override {
    if (!Hit("OPT_NewSetDfltDlg")) SetWindowHost::NewSetDefaultsDlg();
  }
  void GeneralDlg() override {
    if (!Hit("OPT_GeneralDlg")) SetWindowHost::GeneralDlg();
  }
  void LinkFilterDlg(BlocksSetfrm& w) override {
    if (!Hit("OPT_LnkFltrDlg", &w)) SetWindowHost::LinkFilterDlg(w);
  }
  void SetFilterMenuChecks(BlocksSetfrm& w) override {
    if (!Hit("OPT_SetFltrMnuChecks", &w)) SetWindowHost::SetFilterMenuChecks(w);
  }
  void About() override {
    if (!Hit("ABT_About")) SetWindowHost::About();
  }
  void ErrListReport(const std::string& text) override {
    if (!Hit("FB_ErrListReport", nullptr, text)) SetWindowHost::ErrListReport(text);
  }
  void FetcherDiagDlg() override {
    if (!Hit("DC_FetcherDiagDlg")) SetWindowHost::FetcherDiagDlg();
  }
  void RestartCountMsg() override {
    if (!Hit("DC_RestartCountMsg")) SetWindowHost::RestartCountMsg();
  }
  void VersionCheckDue() override {
    if (!Hit("VCHK_CheckDue")) SetWindowHost::VersionCheckDue();
  }
  void ShowTips() override {
    if (!Hit("ShowTips")) SetWindowHost::ShowTips();
  }
  // Joins both arguments with a bar: an empty text with true becomes "|True". A bar inside the
  // text is not escaped, so the flag is what follows the last one.
  void QueueStatusMsg(const std::string& text, bool on_top_check) override {
    if (!Hit("IE_QueueStatusMsg", nullptr, text + "|" + BoolText(on_top_check))) {
      SetWindowHost::QueueStatusMsg(text, on_top_check);
    }
  }
  void AddinSetupDlg() override {
    if (!Hit("IESETUP_Dlg")) SetWindowHost::AddinSetupDlg();
  }

 private:
  bool Hit(const std::string& name, BlocksSetfrm* win = nullptr, const std::string& args = {}) {
    auto it = on.find(name);
    if (it == on.end()) return false;
    auto f = it->second;  // a stand-in may replace itself
    f(win != nullptr ? win : SET_CurrentWin(), args);
    return true;
  }
};

// The host of the tests, installed (with no stand-ins) when it is not yet.
inline TestSetHost& UseTestSetHost() {
  // Static because SET_InstallHost is given its address, so the host must outlive every test. The
  // same object, with its map, serves all tests of the program.
  static TestSetHost host;
  if (&SET_Host() != &host) {
    host.on.clear();
    SET_InstallHost(&host);
  }
  return host;
}

// The menu handlers' bodies with stand-ins by handler name; the others run.
struct HandlerSwitch {
  std::shared_ptr<std::map<std::string, StandIn>> on = std::make_shared<std::map<std::string, StandIn>>();
  void operator()(BlocksSetfrm& win, MnuHandler handler, std::int16_t index) const {
    const MnuCodeDef* def = SET_MenuDefOf(handler);
    auto it = def != nullptr ? on->find(SET_HandlerName(*def)) : on->end();
    if (it == on->end()) return handler(win, index);
    auto f = it->second;
    // A negative index becomes an empty argument string, while element 0 of a menu array gives
    // "0".
    f(&win, index >= 0 ? runtime::CStr(index) : std::string());
  }
};

inline std::map<std::string, StandIn>& HandlerStandIns() {
  auto& body = SET_Ops().RunMenuBody;
  if (body.target<HandlerSwitch>() == nullptr) body = HandlerSwitch();
  // The map belongs to the switch in the slot, so fetch it again after a reset instead of keeping
  // the reference.
  return *body.target<HandlerSwitch>()->on;
}

// Puts the stand-in in for the call, operation or handler of the name; a
// nullptr stand-in takes a handler's or a host call's out again.
inline void SetStandIn(const std::string& name, StandIn f) {
  // The prefix decides before the other names are looked at, so whatever begins with "fMnu_" goes
  // to the handler map.
  if (name.rfind("fMnu_", 0) == 0) {
    if (f) {
      HandlerStandIns()[name] = std::move(f);
    } else {
      HandlerStandIns().erase(name);
    }
    return;
  }
  // These must equal the strings the TestSetHost overrides pass to Hit. A host call left out here
  // would fall through to the operations below and fail the test as an unknown name.
  static const char* const kHostCalls[] = {
      "OPT_SavePgDlg",   "OPT_GrabOptsDlg",      "OPT_CacheDirDlg", "OPT_PgFetchDlg",     "OPT_ViewDlg",
      "OPT_ListShowDlg", "OPT_NewSetDfltDlg",    "OPT_GeneralDlg",  "OPT_LnkFltrDlg",     "OPT_SetFltrMnuChecks",
      "ABT_About",       "FB_ErrListReport",     "DC_FetcherDiagDlg", "DC_RestartCountMsg", "VCHK_CheckDue",
      "ShowTips",        "IE_QueueStatusMsg",    "IESETUP_Dlg"};
  for (const char* h : kHostCalls) {
    if (name == h) {
      if (f) {
        UseTestSetHost().on[name] = std::move(f);
      } else {
        UseTestSetHost().on.erase(name);
      }
      return;
    }
  }
  if (!f) {
    ADD_FAILURE() << name << ": an operation's stand-in cannot be empty";
    return;
  }
  SetOps& o = SET_Ops();
  auto cur = [] { return SET_CurrentWin(); };
  if (name == "LST_LayoutCounters") {
    o.LST_LayoutCounters = [f](BlocksSetfrm& w) { f(&w, ""); };
  } else if (name == "pSetCnt") {
    o.pSetCnt = [f](BlocksSetfrm& w, std::int16_t c1, std::int16_t c2, std::int16_t c3, std::int16_t c4,
                    std::int16_t c5) {
      const std::int16_t c[] = {c1, c2, c3, c4, c5};
      std::string args;
      // The bar goes before every count but the first: 0, 1, 2, 3, 5 becomes "0|1|2|3|5".
      for (std::int32_t i = 0; i < 5; ++i) args += (i > 0 ? "|" : "") + std::to_string(c[i]);
      f(&w, args);
    };
  } else if (name == "LST_CntLabel") {
    o.LST_CntLabel = [f](BlocksSetfrm& w, std::int16_t i) { f(&w, std::to_string(i)); };
  } else if (name == "LST_CntCaption") {
    o.LST_CntCaption = [f](BlocksSetfrm& w, std::int16_t c, bool longer) {
      f(&w, std::to_string(c) + "|" + BoolText(longer));
    };
  } else if (name == "SET_Caption") {
    o.SET_Caption = [f](BlocksSetfrm& w, const std::string& s) { f(&w, s); };
  } else if (name == "SetUserMnuChecks") {
    o.SetUserMnuChecks = [f](BlocksSetfrm& w) { f(&w, ""); };
  } else if (name == "SET_LoadMenuChecks") {
    o.SET_LoadMenuChecks = [f](BlocksSetfrm& w, const std::string& s, const std::string& file) {
      f(&w, s + "|" + file);
    };
  } else if (name == "ShowNextSelected") {
    o.ShowNextSelected = [f](BlocksSetfrm& w, bool new_win) { f(&w, BoolText(new_win)); };
  } else if (name == "ListSelectedColour") {
    o.ListSelectedColour = [f](BlocksSetfrm& w) { f(&w, ""); };
  } else if (name == "SwitchF8Colour") {
    o.SwitchF8Colour = [f](BlocksSetfrm& w) { f(&w, ""); };
  } else if (name == "LST_DoPageKeyAc") {
    // An empty status adds no bar, so a test expects the bare code for it and "code|status"
    // otherwise.
    o.LST_DoPageKeyAc = [f, cur](const std::string& code, const std::string& status) {
      f(cur(), status.empty() ? code : code + "|" + status);
    };
  } else if (name == "LST_DoPageKeyAcK") {
    o.LST_DoPageKeyAcK = [f](BlocksSetfrm& w, const std::string& code) { f(&w, code); };
  } else if (name == "LST_OpenSelected") {
    o.LST_OpenSelected = [f](BlocksSetfrm& w, const std::string& program, std::int16_t colour,
                             const std::string& sel) { f(&w, program + "|" + std::to_string(colour) + "|" + sel); };
  } else if (name == "PG_PrepShowCopies") {
    // Eight fields in parameter order, the five flags last as True or False. The operation takes
    // no window, so the current one is passed.
    o.PG_PrepShowCopies = [f, cur](const std::string& file, std::int32_t page, const std::string& dir, bool en,
                                   bool ep, bool em, bool apply, bool link_info) {
      f(cur(), file + "|" + std::to_string(page) + "|" + dir + "|" + BoolText(en) + "|" + BoolText(ep) + "|" +
                   BoolText(em) + "|" + BoolText(apply) + "|" + BoolText(link_info));
    };
  } else if (name == "SETS_SetSaveSet") {
    o.SETS_SetSaveSet = [f, cur](const std::string& s) { f(cur(), s); };
  } else if (name == "SAV_LoadFormData") {
    o.SAV_LoadFormData = [f, cur] { f(cur(), ""); };
  } else if (name == "CHKKY_ReqAction") {
    o.CHKKY_ReqAction = [f, cur](const std::string& code) { f(cur(), code); };
  } else if (name == "HLP_ShowTopic") {
    o.HLP_ShowTopic = [f, cur](const std::string& page) { f(cur(), page); };
  } else if (name == "HLP_ShowFnHelp") {
    o.HLP_ShowFnHelp = [f, cur](const std::string& code) { f(cur(), code); };
  } else if (name == "HLP_ShowAgain") {
    o.HLP_ShowAgain = [f, cur] { f(cur(), ""); };
  } else if (name == "KEYS_HelpScreen") {
    o.KEYS_HelpScreen = [f](BlocksSetfrm& w, std::int32_t screen, bool define_key, bool by_function) {
      f(&w, std::to_string(screen) + "|" + BoolText(define_key) + "|" + BoolText(by_function));
    };
  } else if (name == "IE_StartQuitBlank") {
    o.IE_StartQuitBlank = [f, cur] { f(cur(), ""); };
  } else if (name == "IE_OpenURLInWindow") {
    o.IE_OpenURLInWindow = [f, cur](const std::string& url) { f(cur(), url); };
  } else if (name == "IE_OpenURL") {
    o.IE_OpenURL = [f, cur](const std::string& url) { f(cur(), url); };
  } else if (name == "LST_ShowLinkSource") {
    // The flag is written as 1 or 0 here, unlike the True and False of the other operations, and
    // expected strings must follow that.
    o.LST_ShowLinkSource = [f, cur](bool new_win, const std::string& item) {
      f(cur(), std::string(new_win ? "1" : "0") + "|" + item);
    };
  } else if (name == "UAU_ShowLastErr") {
    o.UAU_ShowLastErr = [f, cur](std::int32_t page) { f(cur(), std::to_string(page)); };
  } else if (name == "SET_ShowStatusInfo") {
    o.SET_ShowStatusInfo = [f, cur](const std::string& text) { f(cur(), text); };
  } else if (name == "KEYS_BuildMap") {
    o.KEYS_BuildMap = [f, cur] { f(cur(), ""); };
  } else if (name == "MSE_HideInfoMsg") {
    o.MSE_HideInfoMsg = [f, cur] { f(cur(), ""); };
  } else if (name == "SET_LoadSavedSet") {
    o.SET_LoadSavedSet = [f, cur](const std::string& path, bool has_items) {
      f(cur(), path + "|" + BoolText(has_items));
    };
  } else if (name == "SET_SwitchWindow") {
    o.SET_SwitchWindow = [f](BlocksSetfrm& w) { f(&w, w.dSetSecName); };
  } else if (name == "SET_Close") {
    o.SET_Close = [f, cur](const std::string& s) { f(cur(), s); };
  } else if (name == "SET_IndexPage") {
    // The window is the operation's sole parameter, so its dSetSecName serves as the argument
    // text: a window with "1" there is recorded as SET_IndexPage(1).
    o.SET_IndexPage = [f](BlocksSetfrm& w) { f(&w, w.dSetSecName); };
  } else if (name == "SET_SetsMenuAc") {
    o.SET_SetsMenuAc = [f, cur] { f(cur(), ""); };
  } else if (name == "SET_ApplyAlwaysOnTop") {
    o.SET_ApplyAlwaysOnTop = [f, cur] { f(cur(), ""); };
  } else {
    // A non-fatal failure: the test is marked as failed but runs on, with no operation changed.
    ADD_FAILURE() << "no call of the set window is named " << name;
  }
}

// The one operation back to the real one, the others as they are.
template <class M>
void RestoreOp(M SetOps::*member) {
  const SetOps saved = SET_Ops();
  SET_ResetOps();
  M real = SET_Ops().*member;
  SET_Ops() = saved;
  SET_Ops().*member = std::move(real);
}

// Every operation, call upward and handler body back to the real one.
inline void ResetStandIns() {
  SET_ResetOps();
  // The test host stays installed with an empty map, so calls upward reach the SetWindowHost base.
  UseTestSetHost().on.clear();
}

}  // namespace velto::testing
