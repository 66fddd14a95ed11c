// The set window's door to the program above it.
//
// The set windows live in this library; the options dialogs, the About box,
// the error-list report, the tips, the version check, the fetcher's
// diagnostics, the add-in setup and the browser's status line belong to the
// options library and to Velto itself, which stand above this one. The
// window reaches them through SetWindowHost, which Velto implements and
// installs at start (SET_InstallHost), in the way the other parts are
// installed.
//  - Every call is a typed member: a misspelt call fails to build.
//  - The base class is the host of a process without a program (tools,
//    tests): each call logs "<name>: not available yet" once per run
//    (SET_NotAvailable) and does nothing, so a step whose part is missing is
//    visible in the log and never faked.
//  - SET_Host() is the installed host, else that base; the host installed
//    must outlive its use (Velto's lives for the whole run).
#pragma once

#include <string>

namespace velto {

class BlocksSetfrm;

class SetWindowHost {
 public:
  virtual ~SetWindowHost() = default;

  // The options dialogs of the set window's menu. The save page options
  // take the set section ("==": the options of the saved-pages set).
  virtual void SavePageOptionsDlg(const std::string& section);
  virtual void GrabOptionsDlg();
  virtual void CacheDirDlg();
  virtual void PageFetchDlg();
  virtual void ViewDlg(BlocksSetfrm& win);
  virtual void ListShowDlg();
  virtual void NewSetDefaultsDlg();
  virtual void GeneralDlg();
  virtual void LinkFilterDlg(BlocksSetfrm& win);
  // The link filter items' check marks from the main settings.
  virtual void SetFilterMenuChecks(BlocksSetfrm& win);
  // The About box.
  virtual void About();
  // The error-list report for the feedback page, shown before it is sent.
  virtual void ErrListReport(const std::string& text);
  // The page fetcher's diagnostics dialog.
  virtual void FetcherDiagDlg();
  // The restarts of the background programs, reported before a problem
  // report.
  virtual void RestartCountMsg();
  // Gives the periodic version check its chance (a list item was shown).
  virtual void VersionCheckDue();
  // The tips of the day, whatever the start-up switch says.
  virtual void ShowTips();
  // A status text for the browser's status line; on_top_check: the set
  // window's always-on-top state is checked again once it is shown.
  virtual void QueueStatusMsg(const std::string& text, bool on_top_check);
  // The add-in setup dialog (browser toolbar and context menu).
  virtual void AddinSetupDlg();
};

// The installed host, else the base (every call not available).
SetWindowHost& SET_Host();
// Installs the host (nullptr: back to the base).
void SET_InstallHost(SetWindowHost* host);

}  // namespace velto
