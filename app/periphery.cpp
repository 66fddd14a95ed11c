#include "app/periphery.h"

#include <string>

#include "app/addin_setup.h"
#include "common/text/txt.h"
#include "options/abt.h"
#include "options/uninst.h"
#include "options/vchk.h"
#include "runtime/clock.h"
#include "runtime/variant.h"
#include "runtime/dev_log.h"

namespace velto {

namespace {

// Both parts of the add-in go. The uninstall does not stop on a part that
// cannot be removed: its reason goes to standard error and the other part is
// still tried.
void RemoveAddIn() {
  for (auto* remove : {&ADDIN_SetToolbar, &ADDIN_SetContext}) {
    std::string reason;
    if (!remove(false, reason)) runtime::DEV_Log(runtime::DevLevel::kWarning, "uninstall: add-in not removed: " + reason);
  }
}

}  // namespace

void START_InstallPeriphery() { UNINST_State().remove_toolbar = RemoveAddIn; }

void START_UninstallStep() {
  UNINST_State().remove_toolbar = RemoveAddIn;
  START_UninstallDlg();
}

void START_FirstStartStep(bool first_start) {
  // 1. The first start after an installation builds the start page and
  // schedules the first version check for tomorrow.
  // Other starts show the tips of the day instead (the start-up's step).
  if (first_start) {
    ABT_FirstStartPage();
    VchkState& v = VCHK_State();
    const std::int32_t tomorrow = TXT_DayNo(runtime::Variant::FromDate(runtime::Now())) + 1;
    v.NextCheckDay = tomorrow;
    v.NoticeUntilDay = tomorrow + kVchkNoticeDays;
    VCHK_StoreDays();
  }
}

// There is no set window yet: the page opens in a new browser window.
void START_StartPagesStep() { ABT_StartPages(nullptr); }

}  // namespace velto
