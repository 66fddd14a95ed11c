#include "options/opt_menu_texts.h"

#include "sets/window/blockssetfrm.h"
#include "sets/state/set_state.h"

namespace velto {

std::string OPT_MnuCheckText(const platform::Menu& item) {
  std::string caption;
  for (const char c : item.Caption()) {
    if (c != '&') caption += c;
  }
  return " " + caption + ": " + (item.Checked() ? "Y" : "N");
}

std::string OPT_NewOptsText() {
  std::string out = "New options -";
  const BlocksSetfrm* win = SET_CurrentWin();
  if (win == nullptr) return out;
  // Show Images, Enable Scripts, Enable Plug Ins.
  const char* sep = "";
  for (const char* code : {"EM", "EP", "EN"}) {
    const platform::Menu* item = win->MenuOf(code);
    if (item == nullptr) continue;
    out += sep + OPT_MnuCheckText(*item);
    sep = ",";
  }
  return out;
}

}  // namespace velto
