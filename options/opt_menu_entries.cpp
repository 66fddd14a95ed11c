#include "options/opt_menu_entries.h"

#include <string>

#include "options/abt.h"
#include "options/fb_report.h"
#include "options/opt_fetcher.h"
#include "options/opt_grab.h"
#include "options/opt_menu_texts.h"
#include "options/opt_savepage.h"
#include "options/opt_view.h"
#include "sets/blockssetfrm.h"
#include "sets/set_menu_items.h"

namespace velto {

void OPT_AddMenuEntries() {
  auto& e = SET_Entries();
  e["OPT_SavePgDlg"] = [](BlocksSetfrm&, const std::string& section) {
    std::string s = section;
    OPT_SavePgDlg(s);
  };
  e["OPT_GrabOptsDlg"] = [](BlocksSetfrm&, const std::string&) { OPT_GrabOptsDlg(); };
  e["OPT_CacheDirDlg"] = [](BlocksSetfrm&, const std::string&) { OPT_CacheDirDlg(); };
  e["OPT_PgFetchDlg"] = [](BlocksSetfrm&, const std::string&) { OPT_PgFetchDlg(); };
  e["OPT_ViewDlg"] = [](BlocksSetfrm& frm, const std::string&) { OPT_ViewDlg(&frm.View()); };
  e["OPT_ListShowDlg"] = [](BlocksSetfrm&, const std::string&) { OPT_ListShowDlg(); };
  e["OPT_NewSetDfltDlg"] = [](BlocksSetfrm&, const std::string&) { OPT_NewSetDfltDlg(); };
  e["OPT_GeneralDlg"] = [](BlocksSetfrm&, const std::string&) { OPT_GeneralDlg(); };
  e["OPT_LnkFltrDlg"] = [](BlocksSetfrm& frm, const std::string&) { OPT_LnkFltrDlg(&frm); };
  // The user menus' check-mark refresh ends with the filter items' marks.
  e["OPT_SetFltrMnuChecks"] = [](BlocksSetfrm& frm, const std::string&) { OPT_SetFltrMnuChecks(&frm); };
  e["ABT_About"] = [](BlocksSetfrm&, const std::string&) { ABT_About("", "", "", ""); };
  e["FB_ErrListReport"] = [](BlocksSetfrm&, const std::string& text) {
    std::string t = text;
    FB_ErrListReport(t);
  };
  SET_MenuCalls().MnuCheckText = [](const platform::Menu& item) { return OPT_MnuCheckText(item); };
}

}  // namespace velto
