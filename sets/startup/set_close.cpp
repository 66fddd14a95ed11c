#include "sets/startup/set_close.h"

#include "common/core/err.h"
#include "common/core/llist.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "pages/sets_settings.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_caption.h"
#include "sets/store/set_delete.h"
#include "sets/startup/set_startup.h"
#include "sets/state/set_state.h"
#include "sets/startup/set_switch.h"

namespace velto {

namespace {

void AddPage(L_ListL& pages, double value) { L_PutL(pages, -1, static_cast<std::int32_t>(value), kUqExact); }

}  // namespace

void SET_PagesOfPendingItems(BlocksSetfrm& win, L_ListL& pages_OUT) {
  // 2. A list holding 0 at index 0, so a blank item adds nothing.
  pages_OUT.ReDim(0, 0);
  // 3. - 4. Blue, then Amber: the item's page and its pending components.
  for (const std::int16_t colour : {kColBlue, kColAmber}) {
    win.pSetgColrList(colour);
    const L_ListS& items = SET_State().gColrList;
    if (!items.HasStorage()) continue;
    for (const std::string& item : items.Items()) {
      AddPage(pages_OUT, CHUNK_GetN(1, item));
      const std::string marked = item + "-";
      for (std::size_t at = marked.find("|-"); at != std::string::npos; at = marked.find("|-", at + 2)) {
        AddPage(pages_OUT, TXT_Val(marked.substr(at + 2)));
      }
    }
  }
}

void SET_Close(const std::string& section) {
  ErrTrap t("SET_Close");
  L_ListL pages(0, 0);
  // 1. The window of the set, and whether it is the one shown.
  BlocksSetfrm* win = nullptr;
  t([&] {
    for (BlocksSetfrm* w : SET_LoadedWins()) {
      if (w->dSetSecName == section) {
        win = w;
        break;
      }
    }
  });
  if (win != nullptr) {
    const bool current = win == SET_CurrentWin();
    // 2. - 4.
    t([&] { SET_PagesOfPendingItems(*win, pages); });
    // 5. The set leaves the list of sets loaded at start and of loaded sets.
    t([&] {
      std::string positions;
      CHUNK_IniRemoveItem("Main", "SetsLdd", SET_SetsIni(), section, "|", CHUNK_NoExclude, kTrue, positions,
                          INI_MissingMode::kEmpty);
      L_ListS& loaded = SET_State().LoadedSetList;
      if (loaded.HasStorage()) {
        const std::int32_t at = L_FindS(loaded, section, 1, kCaseIgnore);
        if (at >= 1) L_RemoveS(loaded, at);
      }
    });
    // 6. The INI entry SetSecName_Save is left as it is.
    t([&] {
      if (win->dSetSecName == SET_State().SaveSetSecName) SET_State().SaveSetSecName.clear();
    });
    // 7. Another set takes the screen, or a new one is made.
    t([&] {
      if (!current) return;
      for (BlocksSetfrm* w : SET_LoadedWins()) {
        if (w->dSetSecName != section) {
          SET_SwitchWindow(*w);
          return;
        }
      }
      SET_NewSetFrom(section);
      if (BlocksSetfrm* cur = SET_CurrentWin()) {
        cur->Show();
        SET_Refresh(*cur);
      }
    });
    // 8. The set's section goes from the sets file.
    t([&] {
      std::int16_t mode = kIniWriteDefault;
      INI_EraseSection(section, SET_SetsIni(), mode);
    });
    // 9. The window is unloaded.
    t([&] {
      win->Unload();
      MSE_DoEvents();
    });
  }
  // 10. Only pages no other loaded set still waits for.
  t([&] { UAU_WithdrawFetches(pages, ""); });
}

}  // namespace velto
