#include "app/iesetup_dlg.h"

#include <cstdint>
#include <memory>

#include "app/addin_setup.h"
#include "app/first_use.h"
#include "app/main_tmr.h"
#include "app/start_paths.h"
#include "app/start_state.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/core/vbtypes.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "runtime/variant.h"
#include "runtime/dev_log.h"

namespace velto {

namespace {

constexpr char kDefSection[] = "Options";
constexpr char kContextWhat[] = "IE context menu items";
constexpr char kToolbarWhat[] = "IE Toolbar";
// The context dialog's buttons follow the definitions' one inline button.
constexpr std::int32_t kContextAction = 2;
constexpr std::int32_t kContextSkip = 3;

// Both dialogs are the help topic "IEContext" while they show, over the
// scheduler window.
void EnterSetup() {
  START_State().LastFnCode = kIESetupFnCode;
  const auto& main = MT_State().main;
  if (main && main->IsLoaded()) main->Show();
}

// The reason the last add or remove failed, for its report.
std::string& LastReason() {
  static std::string reason;
  return reason;
}

bool SetPart(bool (*set)(bool, std::string&), bool add, const char* what) {
  std::string& reason = LastReason();
  reason.clear();
  if (set(add, reason)) return true;
  // The report shows the reason; the error log keeps it too.
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string proc = "IESETUP_SetPart";
  std::string extra = std::string(what) + (add ? " not added: " : " not removed: ") + reason;
  ErrorHandler(0, nullptr, proc, extra);
  return false;
}

// The scheduler window shows under the setup dialogs; when they are done
// it is hidden again if it was hidden before, under its own caption.
class SchedulerWhileSetup {
 public:
  SchedulerWhileSetup() {
    const auto& main = MT_State().main;
    was_visible_ = main && main->IsLoaded() && main->Visible();
  }
  ~SchedulerWhileSetup() {
    const auto& main = MT_State().main;
    if (was_visible_ || !main || !main->IsLoaded()) return;
    IgnoreErrors([&] {
      main->Hide();
      main->SetCaption(std::string(kMainTmrCaption));
    });
  }
  SchedulerWhileSetup(const SchedulerWhileSetup&) = delete;
  SchedulerWhileSetup& operator=(const SchedulerWhileSetup&) = delete;

 private:
  bool was_visible_ = false;
};

std::int32_t ShowDialog(const std::string& msg, const std::string& buttons, const std::string& options,
                        const std::string& title, const std::string& def_key) {
  std::string notice, val_file = PAFN_State().gPAFN_MainIni, val_section, details;
  std::int32_t validate = -1;
  std::shared_ptr<Msgbxform> dialog;
  return MB_DialogValidated(msg, runtime::Variant(buttons), runtime::Variant(options), title, kDefSection, def_key,
                            START_Paths().screens, notice, val_file, val_section, validate, details, dialog);
}

}  // namespace

bool IESETUP_AddContext() { return SetPart(&ADDIN_SetContext, true, kContextWhat); }
bool IESETUP_RemoveContext() { return SetPart(&ADDIN_SetContext, false, kContextWhat); }
bool IESETUP_AddToolbar() { return SetPart(&ADDIN_SetToolbar, true, kToolbarWhat); }
bool IESETUP_RemoveToolbar() { return SetPart(&ADDIN_SetToolbar, false, kToolbarWhat); }

void IESETUP_Report(const std::string& caption, bool ok, const std::string& what, bool partial_text) {
  MB_MsgOK(IESETUP_ReportText(caption, ok, what, partial_text, ok ? std::string() : LastReason()));
}

void IESETUP_RunSetupRegOnly() {
  // The add-in lives in the browser profile: there is no installer and no
  // registry part to run. Each dialog built while the context items are
  // absent comes here, so the line is for debugging only; nothing failed.
  runtime::DEV_Log(runtime::DevLevel::kDebug, "add-in setup: no installer registry step to run");
}

std::string IESETUP_ContextDesc() {
  // Paragraphs end in CR LF pairs: the INI layer stores those escaped, where
  // a lone CR would be refused with a warning and turned into a blank.
  const std::string para = "\r\n\r\n";
  const std::string product(kProductName);
  return product + " Save will always be available from any IE window using the keyboard shortcut [F2]." + para +
         "Optionally you can also make 'Save Page' and  'Save Page As ...' available from the interne explorer "
         "context menu as shown." +
         para + "All functions are also available from the " + product +
         " menu which can be displayed by clicking the " + product + " couters window with the right mouse button.";
}

void IESETUP_ContextDlg() {
  const SchedulerWhileSetup scheduler;
  // 1. The definition and the action button by the items' presence.
  const bool present = ADDIN_ContextPresent();
  if (!present) IESETUP_RunSetupRegOnly();
  const std::string buttons = present ? "&Remove Now|S&kip" : "&Add Now|S&kip";
  // 2. The help topic and the scheduler window.
  EnterSetup();
  // 3. The description the definitions show.
  INI_PutV(kDefSection, kIEContextDesc, IESETUP_ContextDesc(), START_Paths().screens);
  // 4. The dialog.
  const std::string options = MBO_FixedWidth(8000) + MBO_DfltButton(kContextSkip) + MBO_Esc(kContextSkip) +
                              MBO_FocBut(kContextSkip);
  const std::int32_t r = ShowDialog("", buttons, options, "- Options", present ? "IEContextR" : "IEContext");
  // 5. The action, then its result.
  if (r != kContextAction) return;
  const bool ok = present ? IESETUP_RemoveContext() : IESETUP_AddContext();
  IESETUP_Report(TXT_NoAmp(present ? "&Remove Now" : "&Add Now"), ok, kContextWhat, true);
}

void IESETUP_Dlg(const std::string& message) {
  const SchedulerWhileSetup scheduler;
  for (;;) {
    // 1. The buttons by what is added now.
    std::string list;
    VbBool reset = kTrue;
    const bool context = ADDIN_ContextPresent();
    if (!context) IESETUP_RunSetupRegOnly();
    const std::string context_caption =
        context ? "&Remove IE Context Menu Items Now" : "&Add IE Context Menu Items Now";
    const std::int32_t context_butt = MB_AddButt(context_caption, list, reset);
    const std::int32_t info_butt = MB_AddButt("Screenshot  / More info - IE Conte&xt Menu", list, reset);
    const bool toolbar = ADDIN_ToolbarPresent();
    const std::string toolbar_caption = toolbar ? "R&emove IE Toolbar Now" : "Add IE &Toolbar Now";
    const std::int32_t toolbar_butt = MB_AddButt(toolbar_caption, list, reset);
    const std::int32_t done = MB_AddButt("D&one", list, reset);
    // 2. The help topic and the scheduler window.
    EnterSetup();
    // 3. The dialog; Done is also Esc.
    const std::string options = MBO_FixedWidth(8000) + MBO_DfltButton(done) + MBO_Esc(done) + MBO_MaxBpl(2) +
                                MBO_FocBut(done);
    const std::int32_t r = ShowDialog(message, list, options, "- Internet Explorer Add-In Setup", "IESetup");
    // 4. By the button; anything else shows the dialog again.
    if (r == done) return;
    if (r == info_butt) {
      IESETUP_ContextDlg();
    } else if (r == context_butt) {
      const bool ok = context ? IESETUP_RemoveContext() : IESETUP_AddContext();
      IESETUP_Report(TXT_NoAmp(context_caption), ok, kContextWhat, true);
    } else if (r == toolbar_butt) {
      const bool ok = toolbar ? IESETUP_RemoveToolbar() : IESETUP_AddToolbar();
      IESETUP_Report(TXT_NoAmp(toolbar_caption), ok, kToolbarWhat, false);
    }
  }
}

void IESETUP_InstallHooks() {
  FU_State().addin_setup = IESETUP_Dlg;
}

}  // namespace velto
