/*
 * Keeps one process-wide host pointer and gives each base-class call a body that only reports its
 * own name. SET_Host looks the pointer up on every call, so an install takes effect from the next
 * lookup. A reference fetched earlier still leads to the earlier host.
 */
#include "sets/state/set_host.h"

#include "sets/state/set_state.h"

namespace velto {

namespace {

// Returned by reference so that SET_InstallHost can assign through it; null until then.
SetWindowHost*& Installed() {
  static SetWindowHost* host = nullptr;
  return host;
}

}  // namespace

// The text is also the key for once-per-run reporting, so two members given the same text would
// share one log line.
void SetWindowHost::SavePageOptionsDlg(const std::string&) { SET_NotAvailable("OPT_SavePgDlg"); }
void SetWindowHost::GrabOptionsDlg() { SET_NotAvailable("OPT_GrabOptsDlg"); }
void SetWindowHost::CacheDirDlg() { SET_NotAvailable("OPT_CacheDirDlg"); }
void SetWindowHost::PageFetchDlg() { SET_NotAvailable("OPT_PgFetchDlg"); }
void SetWindowHost::ViewDlg(BlocksSetfrm&) { SET_NotAvailable("OPT_ViewDlg"); }
void SetWindowHost::ListShowDlg() { SET_NotAvailable("OPT_ListShowDlg"); }
void SetWindowHost::NewSetDefaultsDlg() { SET_NotAvailable("OPT_NewSetDfltDlg"); }
void SetWindowHost::GeneralDlg() { SET_NotAvailable("OPT_GeneralDlg"); }
void SetWindowHost::LinkFilterDlg(BlocksSetfrm&) { SET_NotAvailable("OPT_LnkFltrDlg"); }
void SetWindowHost::SetFilterMenuChecks(BlocksSetfrm&) { SET_NotAvailable("OPT_SetFltrMnuChecks"); }
void SetWindowHost::About() { SET_NotAvailable("ABT_About"); }
void SetWindowHost::ErrListReport(const std::string&) { SET_NotAvailable("FB_ErrListReport"); }
void SetWindowHost::FetcherDiagDlg() { SET_NotAvailable("DC_FetcherDiagDlg"); }
void SetWindowHost::RestartCountMsg() { SET_NotAvailable("DC_RestartCountMsg"); }
void SetWindowHost::VersionCheckDue() { SET_NotAvailable("VCHK_CheckDue"); }
void SetWindowHost::ShowTips() { SET_NotAvailable("fMnu_HT_Click"); }
void SetWindowHost::QueueStatusMsg(const std::string&, bool) { SET_NotAvailable("IE_QueueStatusMsg"); }
void SetWindowHost::AddinSetupDlg() { SET_NotAvailable("IESETUP_Dlg"); }

SetWindowHost& SET_Host() {
  static SetWindowHost none;
  SetWindowHost* host = Installed();
  return host != nullptr ? *host : none;
}

// Stores the pointer without taking ownership; the host it replaces is not deleted.
void SET_InstallHost(SetWindowHost* host) { Installed() = host; }

}  // namespace velto
