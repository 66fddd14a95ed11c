// The sets dialog: the loaded sets listed with summaries of their lists, and
// the buttons that switch, close, rename, choose the set for saved pages and
// remove duplicate pages.
#include "sets/menus/set_dialog.h"

#include <memory>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/doac.h"
#include "common/ui/frm.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "dialogs/mbx_viewer.h"
#include "pages/req_summary.h"
#include "pages/sets_settings.h"
#include "runtime/text.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_caption.h"
#include "sets/store/set_dupes.h"
#include "sets/window/set_menu_handlers.h"

namespace velto {

namespace {

// The summary order of the lists: Green, Amber, Blue, Purple, Red.
constexpr std::int16_t kSummaryOrder[] = {kColGreen, kColAmber, kColBlue, kColPurple, kColRed};
// The list order of "Delete Duplicate Pages from All Sets": Red, Blue, Amber,
// Green, Purple.
constexpr std::int16_t kAllSetsDupeOrder[] = {kColRed, kColBlue, kColAmber, kColGreen, kColPurple};

// The viewer's result: the button used minus 1.
enum SetsDlgAnswer : std::int16_t {
  kAnsOK = 0,
  kAnsSelect = 1,
  kAnsClose = 2,
  kAnsRename = 3,
  kAnsSaveSet = 4,
  kAnsDupes = 5,
  kAnsAllDupes = 6,
};

std::vector<BlocksSetfrm*> LoadedWindows() {
  L_ListO forms;
  FRM_FindByTag(std::string(kSetWinKind), forms);
  std::vector<BlocksSetfrm*> wins;
  for (const auto& form : forms.Items()) {
    auto* win = dynamic_cast<BlocksSetfrm*>(form.get());
    if (win != nullptr) wins.push_back(win);
  }
  return wins;
}

// The first loaded set window of the section (exact compare).
BlocksSetfrm* WindowOf(const std::string& section) {
  for (BlocksSetfrm* win : LoadedWindows()) {
    if (win->IsLoaded() && win->dSetSecName == section) return win;
  }
  return nullptr;
}

void MsgOK(const std::string& msg) { MB_Msg(msg, "&OK", "", ""); }

// The rename question; false when the input box was left by a hide key
// (the dialog then ends).
bool Rename(const std::string& section) {
  const std::string ini = SET_SetsIni();
  std::string details;
  const std::string name = MB_InputBox("Enter New name for set", "",
                                       INI_GetV(section, "UserName4Set", ini, INI_MissingMode::kEmpty), details);
  if (IsTrueTxt(CHUNK_Get(1, details)) != kFalse) return false;
  if (runtime::Trim(name).empty()) {
    // A set keeps its name when none is entered, and the user is told.
    MsgOK("Set name not changed: the name entered is empty.");
    return true;
  }
  INI_PutV(section, "UserName4Set", IniValue(name), ini);
  return true;
}

}  // namespace

void LST_ListSummary(BlocksSetfrm& win, std::int16_t colour, std::string& short_INOUT, std::string& long_INOUT) {
  win.pSetgColrList(colour);
  const L_ListS& items = SET_State().gColrList;
  const std::int32_t n = L_UbndS(items, 0);
  if (n <= 0) return;
  const std::string name = LST_ColourName(colour, true);
  short_INOUT += name + " " + std::to_string(n) + ". ";
  long_INOUT += "**** " + name + " " + std::to_string(n) + " links.\nLink sites: " + LST_SiteList(items) +
                ".\n\r\nLinks: " + LST_LinkTextLines(win.View(), items) + ". \r\n\r\n\r\n";
}

SetsDialogRows SET_SetsDialogRows() {
  SetsDialogRows out;
  const std::vector<BlocksSetfrm*> wins = LoadedWindows();
  const auto& st = SET_State();
  for (std::size_t i = 0; i < wins.size(); ++i) {
    BlocksSetfrm& win = *wins[i];
    bool generated = false;
    std::string head = SET_DisplayName(win.dSetSecName, generated);
    if (generated) head = " Set: " + head;
    head = std::to_string(i + 1) + ". " + head;
    if (win.dSetSecName == st.SaveSetSecName) head = "+ " + head;
    const bool current = &win.View() == st.CurrentSetWin;
    if (current) {
      head = "* " + head;
      out.current = static_cast<std::int32_t>(i);
    }
    std::string short_sum, long_sum;
    for (std::int16_t colour : kSummaryOrder) LST_ListSummary(win, colour, short_sum, long_sum);
    out.rows.push_back(head + " - " + (short_sum.empty() ? std::string("NONE") : short_sum));
    out.details.push_back(long_sum.empty() ? head : head + "\r\n\r\n" + long_sum);
    out.sections.push_back(win.dSetSecName);
  }
  return out;
}

void SET_SetsMenuAc() {
  ErrTrap t("SET_SetsMenuAc");
  t([&] {
    std::string removed_text;  // the NoHide text: the last duplicate removal
    std::int32_t selected = -1;
    bool first_showing = true;
    for (;;) {
      // 1. The rows of the loaded sets.
      SetsDialogRows r = SET_SetsDialogRows();
      const auto n = static_cast<std::int32_t>(r.rows.size());
      if (n == 0) break;
      // The last pass's window, kept on screen while its action ran, goes:
      // the list is shown afresh, never stacked on the old one.
      if (!first_showing) MB_UnloadDialogs("");
      if (first_showing) selected = r.current;
      if (selected >= n) selected = n - 1;
      first_showing = false;
      // 2. F2 hides the dialog; the window stays between passes; "Select
      //    set" is the default unless the settings say OK.
      std::string options = MBO_KeyHides(kSetsDlgRenameKey, 0) + MBO_NoHide(removed_text, 0, 0);
      const std::string ok_default =
          INI_GetV("Main", "V1.2SelSetsDfltButtOK", PAFN_State().gPAFN_MainIni, INI_MissingMode::kEmpty);
      if (IsTrueTxt(ok_default) == kFalse) options += MBO_DfltButton(2);
      // 3. The viewer: items from 0, Texts(k + 1) the detail of item k.
      VbArray<std::string> items(0, n - 1), texts(0, n);
      for (std::int32_t k = 0; k < n; ++k) {
        items(k) = r.rows[static_cast<std::size_t>(k)];
        texts(k + 1) = r.details[static_cast<std::size_t>(k)];
      }
      std::string msg, details;
      std::int32_t first = 0, chosen = -1;
      std::int16_t answer = MBX_ShowItem("set", msg, items, texts, first, std::string(kSetsDlgButtons), chosen,
                                         selected < 0 ? -1 : selected, options, details);
      selected = chosen >= 0 && chosen < n ? chosen : -1;
      // F2 hides the dialog: its key code leads the last-key record.
      if (answer < 0 && CHUNK_GetN(4, details) == kSetsDlgRenameKey) {
        answer = kAnsRename;
      }
      const std::string section = selected >= 0 ? r.sections[static_cast<std::size_t>(selected)] : std::string();
      // 4. The button's action.
      if ((answer == kAnsClose || answer == kAnsRename) && selected < 0) continue;
      if (answer == kAnsSelect) {
        if (selected < 0) break;
        BlocksSetfrm* win = WindowOf(section);
        if (win == nullptr) {
          MsgOK("That set is no longer loaded. Restart Velto to reload all sets or select another set now.");
          continue;
        }
        SET_Ops().SET_SwitchWindow(*win);
        break;
      }
      if (answer == kAnsClose) {
        const std::string question = "Do you want to Close Set: " + gCR() + r.rows[static_cast<std::size_t>(selected)] +
                                     gCRCR() + "[Close set will remove it from the list of sets to be loaded when " +
                                     std::string(kProductName) + " is started.]";
        if (MB_Msg(question, "&Yes|&No", MBO_DfltButton(2), "") != 1) continue;
        BlocksSetfrm* win = WindowOf(section);
        if (win != nullptr) SET_Ops().SET_Close(section);
        if (n == 1) break;
        continue;
      }
      if (answer == kAnsRename) {
        if (!Rename(section)) break;
        continue;
      }
      if (answer == kAnsSaveSet || answer == kAnsDupes) {
        BlocksSetfrm* win = selected < 0 ? nullptr : WindowOf(section);
        if (selected < 0) {
          MsgOK("First select a set.");
        } else if (win != nullptr && answer == kAnsSaveSet) {
          SET_Ops().SETS_SetSaveSet(section);
        } else if (win != nullptr) {
          std::int32_t count = 0;
          win->pDeleteFromMultiLists_DupeItems(std::string(kSetDupeOrder), &count, "", true);
          removed_text = std::to_string(count) + " Items removed";
        }
        continue;
      }
      if (answer == kAnsAllDupes) {
        std::int32_t count = 0;
        for (std::int16_t colour : kAllSetsDupeOrder) {
          const std::vector<BlocksSetfrm*> wins = LoadedWindows();
          for (std::size_t k = 0; k < wins.size(); ++k) {
            const std::string prefix = "Checking " + LST_ColourName(colour, true) + " Lists. Set " +
                                       std::to_string(k + 1) + " of " + std::to_string(wins.size()) + gCRCR();
            wins[k]->pDeleteFromMultiLists_DupeItems(std::to_string(colour), &count, prefix, true);
          }
        }
        removed_text = std::to_string(count) + " Items removed";
        continue;
      }
      // "&OK", Esc, the close box or anything else.
      break;
    }
  });
  MB_UnloadDialogs("");
}

void fMnu_EIS_Click(BlocksSetfrm&, std::int16_t) {
  DoAcHost* main = SET_Hooks().MainTmrHost();
  if (main != nullptr) DOAC_QueueSoon(*main, std::to_string(kSetMtAcSets), false);
}

}  // namespace velto
