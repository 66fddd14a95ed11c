/*
 * Lets the set windows open dialogs and reports that belong to higher parts of the program without
 * depending on them. A set window calls the installed host through its base interface, and each
 * override passes the call straight on, adding fixed arguments where the target needs more. The
 * host holds no state of its own, so one object serves all set windows, and the window concerned
 * comes in as an argument.
 */
#include "app/set_host_velto.h"

#include <string>

#include "app/dclocl2velto.h"
#include "app/fetcher_diag.h"
#include "app/iesetup_dlg.h"
#include "app/startup.h"
#include "options/abt.h"
#include "options/fb_report.h"
#include "options/opt_fetcher.h"
#include "options/opt_grab.h"
#include "options/opt_menu_texts.h"
#include "options/opt_savepage.h"
#include "options/opt_view.h"
#include "options/vchk.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_host.h"
#include "sets/menus/set_menu_items.h"
#include "web/ie_status.h"

namespace velto {

namespace {

class VeltoSetHost final : public SetWindowHost {
 public:
  void SavePageOptionsDlg(const std::string& section) override {
    // The dialog gets a local copy, so whatever it does to the text never reaches the caller's
    // const section.
    std::string s = section;
    OPT_SavePgDlg(s);
  }
  void GrabOptionsDlg() override { OPT_GrabOptsDlg(); }
  void CacheDirDlg() override { OPT_CacheDirDlg(); }
  void PageFetchDlg() override { OPT_PgFetchDlg(); }
  // Passes the address of this window's own view, not a copy, so the dialog works on the live
  // object.
  void ViewDlg(BlocksSetfrm& win) override { OPT_ViewDlg(&win.View()); }
  void ListShowDlg() override { OPT_ListShowDlg(); }
  void NewSetDefaultsDlg() override { OPT_NewSetDfltDlg(); }
  void GeneralDlg() override { OPT_GeneralDlg(); }
  void LinkFilterDlg(BlocksSetfrm& win) override { OPT_LnkFltrDlg(&win); }
  void SetFilterMenuChecks(BlocksSetfrm& win) override { OPT_SetFltrMnuChecks(&win); }
  void About() override { ABT_About("", "", "", ""); }
  void ErrListReport(const std::string& text) override {
    std::string t = text;
    FB_ErrListReport(t);
  }
  void FetcherDiagDlg() override { DC_FetcherDiagDlg(); }
  void RestartCountMsg() override { DC_RestartCountMsg(); }
  void VersionCheckDue() override { VCHK_CheckDue(); }
  void ShowTips() override { START_ShowTips(-1, ""); }
  void QueueStatusMsg(const std::string& text, bool on_top_check) override {
    web::IE_QueueStatusMsg(text, on_top_check);
  }
  void AddinSetupDlg() override { IESETUP_Dlg(""); }
};

}  // namespace

void START_InstallSetHost() {
  // Static because its address is handed out: a plain local would leave a dangling pointer once
  // this function returns.
  static VeltoSetHost host;
  SET_InstallHost(&host);
  SET_MenuCalls().MnuCheckText = [](const platform::Menu& item) { return OPT_MnuCheckText(item); };
}

}  // namespace velto
