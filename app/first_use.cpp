#include "app/first_use.h"

#include "app/start_state.h"
#include "common/files/pafn.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "runtime/filesys.h"
#include "runtime/module_state.h"
#include "runtime/text.h"

namespace velto {

FirstUseState& FU_State() { return runtime::ModuleState<FirstUseState>(); }

std::string START_WelcomeText(const std::string& user) {
  return "Welcome To Velto. This is your first use of Velto as user >>> " + user + " <<< " + gCRCR() +
         "Use the \"Add ...\" buttons to add optional IE add-ins" + gCR() + " * IE context menu items." + gCR() +
         " * IE toolbar.";
}

void START_FirstUseOfUser() {
  const std::string& ini = PAFN_State().gPAFN_MainIni;
  // 1. The users welcomed so far.
  VbArray<std::string> users;
  CHUNK_IniGetArr("Main", "Setupusers", ini, "|", CHUNK_NoExclude, users, 1, INI_MissingMode::kEmpty);
  // 2. This user's name.
  const std::string name = runtime::Trim(runtime::CurrentUserName());
  // 3. A user already welcomed gets nothing.
  for (std::int32_t i = users.LBound(); i <= users.UBound(); ++i) {
    if (users(i) == name) return;
  }
  // 4. Pending events run before the dialog.
  MSE_DoEvents();
  // 5. The add-in setup with the welcome text.
  if (!FU_State().addin_setup) {
    START_NotAvailable(PendingStep::kAddInSetup);
    return;
  }
  FU_State().addin_setup(START_WelcomeText(name));
  // 6. The user is recorded as welcomed.
  VbBool added = kFalse;
  CHUNK_IniAddItem("Main", "Setupusers", ini, name, "|", CHUNK_NoExclude, kUqNone, kFalse, kFalse, added, INI_MissingMode::kEmpty);
}

}  // namespace velto
