/*
 * Sends the page fetcher a ping and shows its progress in a modeless dialog, polling until an
 * answer arrives, the dialog closes or a restart is chosen. The ping and its answer go through the
 * supervision state in DC_Sup(), which the watchdog also uses. The buttons lead to the other
 * routines here, which restart both background programs, store a data folder or repoint the
 * fetcher's program entry. An answer replaces the waiting dialog with a result message offering
 * two of those actions again.
 */
#include "app/fetcher_diag.h"

#include <cmath>
#include <memory>

#include "app/dclocl2velto.h"
#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/system/sysinfo.h"
#include "common/text/txt.h"
#include "common/ui/act.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "platform/forms/form.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/variant.h"

namespace velto {

namespace {

std::string Product() { return std::string(kProductName); }

// The Windows part of both texts.
std::string SystemText() {
  return "WIN_Path_Windows()=" + WIN_Path_Windows() + gCR() + "S_WinSysDir()=" + S_WinSysDir() + gCR() +
         "WIN_Version_Windows()=" + runtime::VarCStr(runtime::Variant(WIN_Version_Windows()));
}

std::string DirIniPath() { return platform::App().Path + "\\" + std::string(kDirIniName); }

// Shows a progress text in the waiting dialog and lets it be drawn.
void SayInDialog(Msgbxform* dialog, const std::string& text) {
  if (dialog != nullptr && dialog->IsLoaded()) IgnoreErrors([&] { dialog->fMsg.SetCaption(text); });
  MSE_DoEvents();
}

// A pressed button is read once: the dialog stays open for the next press.
void ForgetButton(Msgbxform& dialog) { dialog.fLastData_OUT.SetCaption("0"); }

}  // namespace

// Both windows are closed before either start, because a start does nothing while the program's
// window still exists. The factor 5 multiplies ShellTimeout: at the default of 30 seconds each
// start may wait up to 150 seconds. A failed start raises 8123 or 8127 to the caller.
void DC_DiagKillAndRestart() {
  ACT_CloseByCaption(std::string(kFetcherCaption), kDiagCloseSecs);
  ACT_CloseByCaption(std::string(kLocaliserCaption), kDiagCloseSecs);
  DC_StartFetcher(5);
  DC_StartLocaliser(5);
}

void DC_DiagChooseDataFolder() {
  const std::string dir_ini = DirIniPath();
  std::string details;
  const std::string current = INI_GetV("Main", "Main Data Dir", dir_ini, INI_MissingMode::kEmpty);
  const std::string folder = MB_InputBox("Main Data Dir", "", current, details);
  // An empty result writes nothing, so the folder already set stays in force.
  if (!folder.empty()) INI_PutV("Main", "Main Data Dir", folder, dir_ini, kIniWriteDefault);
}

void DC_DiagChangePointer() {
  // Written before the restart, since DC_StartFetcher launches the program of this same
  // "fetchpage" section.
  CLOC_Put("fetchpage", PAFN_DataPath("velto-pagegrabber.exe", "", kFalse), "RDXexe");
  DC_DiagKillAndRestart();
  MB_MsgOK("Must restart to take effect");
}

void DC_FetcherDiagDlg() {
  DCSupState& s = DC_Sup();
  const std::string product = Product();
  // 1. The ping, the clock, and no other message dialog open.
  s.answered = false;
  // The flag is cleared first because DC_PumpPingReplies returns at once while it is set, and an
  // old answer would pass for this one. The ping also replaces awaited_key, so a reply to an
  // earlier ping no longer counts.
  DC_PingFetcher(false);
  const double sent = runtime::MonoSeconds();
  MB_UnloadDialogs("");
  // 2. The waiting dialog, shown without waiting: any key or Esc closes it,
  // its buttons leave it open.
  const std::string head = SystemText() + gCRCR() + "Message sent to " + product +
                           " page fetcher. Waiting for response. " + kDiagSecsMark;
  const std::string tail = gCRCR() + "PageFetcher Exe: " + CLOC_GetExePath("fetchpage");
  VbArray<std::string> defs(0, 0), vals(0, 0);
  ARR_Tbl lists(0, 0, 0, 0);
  std::string details;
  std::shared_ptr<Msgbxform> dialog;
  MB_Dialog(head + "0" + tail, runtime::Variant("Cancel|Kill-Retstart Now|Main Data Dir|ChngPointer"),
            runtime::Variant(MBO_FixedWidth(kDiagWidthTwips) + MBO_AnyKeyHides() + MBO_Esc(1) +
                             MBO_NoHide("", 0, 0) + "No show|"),
            kDiagTitle, defs, vals, lists, details, dialog);
  if (dialog && dialog->IsLoaded()) {
    // Starts the button field at 0, so the first pass of the loop cannot take a leftover value for
    // a press.
    ForgetButton(*dialog);
    dialog->Show(platform::vbModeless);
  }
  // 3. Waiting for the answer.
  for (;;) {
    DC_PumpPingReplies();
    const double elapsed = runtime::MonoSeconds() - sent;
    if (s.answered) {
      MB_UnloadDialogs("");
      std::string section, key, file, more, val_file, val_section;
      const std::int32_t answer =
          MB_Msg(SystemText() + gCRCR() + product + " page fetcher responded in less than " +
                     runtime::Format(runtime::Variant(elapsed), "0.00") + " secs.",
                 runtime::Variant("OK|Kill-Retstart anyway|Main Data Dir"), runtime::Variant(""), "", section, key,
                 file, more, val_file, val_section);
      if (answer == 2) DC_DiagKillAndRestart();
      if (answer == 3) DC_DiagChooseDataFolder();
      break;
    }
    // Visibility is tested as well as loading, since a dialog that is only hidden also ends the
    // wait.
    if (!dialog || !dialog->IsLoaded() || !dialog->Visible()) break;
    IgnoreErrors([&] {
      // Whole seconds are shown, rounded down: 7.8 elapsed reads as 7.
      dialog->fMsg.SetCaption(head + std::to_string(static_cast<long>(std::floor(elapsed))) + tail);
    });
    // The condition is never true, so each pass runs the loop for the full kDiagPassMs; button
    // presses arrive during this time.
    platform::RunNestedUntil([] { return false; }, kDiagPassMs);
    if (!dialog->IsLoaded()) break;
    // Buttons count from 1 in the order of the caption list, so 2 is the restart and 4 the pointer
    // change; 0 means nothing was pressed.
    const double pressed = TXT_Val(dialog->fLastData_OUT.Caption());
    if (pressed == 2) {
      SayInDialog(dialog.get(), "Restarting " + product +
                                    " page fetcher. Please wait. This will usually take 30s. to 1 minute");
      DC_DiagKillAndRestart();
      break;
    }
    // The press is taken before its action runs, so a press made meanwhile
    // is not lost.
    if (pressed == 3) {
      ForgetButton(*dialog);
      DC_DiagChooseDataFolder();
    }
    if (pressed == 4) {
      ForgetButton(*dialog);
      DC_DiagChangePointer();
    }
    // Checked again after actions 3 and 4, as the dialog may have closed while they ran.
    if (pressed == 1 || !dialog->IsLoaded() || !dialog->Visible()) break;
  }
  // 4. Every message dialog closes.
  MB_UnloadDialogs("");
}

}  // namespace velto
