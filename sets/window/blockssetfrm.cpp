// The set window's form: its controls and menu, loading, the mouse on its
// surface, dragging, keys and closing.
#include "sets/window/blockssetfrm.h"
#include "platform/forms/input_codes.h"
#include "sets/state/set_host.h"

#include <memory>

#include "common/core/llist.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "keys/keys_dispatch.h"
#include "keys/keys_map.h"
#include "pages/sets_settings.h"
#include "platform/controls/menu.h"
#include "platform/loop.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "sets/window/set_menu_handlers.h"
#include "sets/window/set_menu_table.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr std::int32_t kDoAcIntervalMs = 100;
// Keep at least this share (per cent) of the window on the screen while it
// is dragged.
constexpr std::int32_t kDragKeepOnScreenPct = 50;

const std::string& MainIni() { return PAFN_State().gPAFN_MainIni; }

// The status message for the browser window with or without the AlwaysOnTop
// check, as "<text>|<check>".
void QueueStatusMsg(BlocksSetfrm&, bool always_on_top_check) {
  SET_Host().QueueStatusMsg("", always_on_top_check);
}

}  // namespace

BlocksSetfrm::BlocksSetfrm() : Form("BlocksSetfrm") {
  SetKeyPreview(true);
  fDoActmrArr(0).SetInterval(kDoAcIntervalMs);
  fDoActmrArr(0).SetEnabled(false);
  fCnt(0).SetContainer(&fPicAll);
  fButt(0).SetContainer(&fPicAll);
  // Every list has its blank element 0 from the start, so a load that an
  // error ends early (the counters' layout, say) never leaves a list whose
  // first item would sit where the loops do not look.
  for (L_ListS& list : dColourLists) L_EnsureDimS(list);
  BuildMenus();
  WireEvents();
}

void BlocksSetfrm::BuildMenus() {
  for (const MnuCodeDef& def : SET_MenuTable()) {
    platform::Menu* item = nullptr;
    const std::string name = "fMnu_" + std::string(def.name);
    if (def.kind == MnuKind::kUserItem) {
      item = &AddArray<platform::Menu>(name)(0);
    } else {
      item = &Add<platform::Menu>(name);
    }
    item->SetCaption(def.caption);
    if (!def.parent.empty()) item->SetParentMenu(dMenus.at(std::string(def.parent)));
    dMenus[std::string(def.code)] = item;
    const MnuHandler handler = def.handler;
    if (handler == nullptr) continue;
    if (def.kind == MnuKind::kUserItem) {
      item->Click = [this, handler](std::int16_t index) { RunHandler(handler, index); };
    } else {
      item->Click = [this, handler] { RunHandler(handler); };
    }
  }
}

void BlocksSetfrm::WireEvents() {
  fPicAll.MouseDown = [this](std::int16_t button, std::int16_t, float x, float y) {
    MSE_Handler(this, "fPicAll_MouseDown", true, [&] { MouseDownAt(button, 1, x, y); });
  };
  fPicAll.DragOver = [this](platform::Control*, float x, float y, std::int16_t) {
    MSE_Handler(this, "fPicAll_DragOver", true, [&] { DragMoveTo(x, y); });
  };
  fDoActmrArr(0).TimerEvent = [this](std::int16_t index) { fDoActmr_Timer(index); };
  WireCounterEvents();
}

platform::Menu* BlocksSetfrm::MenuOf(const std::string& code) const {
  auto it = dMenus.find(code);
  return it == dMenus.end() ? nullptr : it->second;
}

// A. Loading the window.
void BlocksSetfrm::Form_Load() {
  if (MSE_State().MSE_EventsOff != kFalse) return;
  const std::int16_t saved = MSE_State().MSE_CurPtr;
  MSE_Busy();
  ErrTrap t("Form_Load", this);
  std::string colours;
  // 1. The Tag tells set windows from other forms, and this one from the
  //    others: the clock value alone repeats for windows made in one tick.
  t([&] {
    SetTag(std::string(kSetWinKind) + "|" + runtime::CStr(runtime::Timer()) + "|" +
           std::to_string(++SETW_State().TagSequence));
  });
  // 2. The counter colours.
  t([&] { colours = INI_GetV("Main", "CntColorsBRAGY", MainIni(), INI_MissingMode::kCurrent); });
  // 3. Six counters, empty, each in its colour (a missing chunk gives 0).
  for (std::int32_t i = 0; i <= 5; ++i) {
    t([&] {
      if (i > 0 && !fCnt.Exists(i)) fCnt.Load(i);
      fCnt(i).SetCaption("");
      fCnt(i).SetBackColor(static_cast<std::int32_t>(CHUNK_GetN(i + 1, colours)));
    });
  }
  // 4. The counters' layout.
  t([&] { SET_Ops().LST_LayoutCounters(*this); });
  // 5. The program-wide option check marks (the set's own replace them when
  //    the set loads).
  t([&] { SET_Ops().SET_LoadMenuChecks(*this, "Main", MainIni()); });
  // 6. Each colour list holds only its permanent blank element 0.
  t([&] {
    ForgetHoles();
    for (L_ListS& list : dColourLists) {
      list = L_ListS();
      L_EnsureDimS(list);
    }
  });
  // 7. The non-menu codes, with the debug-mode tail.
  t([&] {
    dNonMnuCodeList = std::string(kNonMnuCodeList);
    if (SET_Hooks().DebugMode()) dNonMnuCodeList += kNonMnuCodeListDebug;
  });
  // 8. The pointer as it was.
  t([&] { MSE_SetPtr(saved); });
}

void BlocksSetfrm::Form_MouseDown(std::int16_t Button, std::int16_t, float X, float Y) {
  MSE_Handler(this, "Form_MouseDown", true, [&] { MouseDownAt(Button, 1, X, Y); });
}

void BlocksSetfrm::Form_DragOver(platform::Control&, float X, float Y, std::int16_t) {
  MSE_Handler(this, "Form_DragOver", true, [&] { DragMoveTo(X, Y); });
}

// B. A press on the surface: a right press pops up the main menu, a press
// with Mode 1 starts dragging the window.
void BlocksSetfrm::MouseDownAt(std::int16_t Button, std::int16_t Mode, float X, float Y) {
  // 1. The browser gets its pending status text (none) and the focus back
  //    once Velto is idle.
  QueueStatusMsg(*this, true);
  // 2. The press's mode is kept for the drag.
  dLastPressMode = Mode;
  if (Button == platform::vbRightButton) {
    // 3. Fresh check marks on the user menu items, then the menu.
    SET_Ops().SetUserMnuChecks(*this);
    MSE_PopupMenu(*this, fMnu_HoardixMenu());
    return;
  }
  if (Mode == 1) {
    // 4. A manual drag of the picture box; the scheduler keeps the window
    //    under the pointer while the button is held.
    dDragAnchorX = X;
    dDragAnchorY = Y;
    fPicAll.SetDragIcon(Icon());
    fPicAll.Drag(platform::vbBeginDrag);
    if (DoAcHost* main = SET_Hooks().MainTmrHost()) {
      DOAC_QueueSoon(*main, std::to_string(kSetMtAcDrag), false);
    } else {
      SET_NotAvailable("scheduler window (dragging the set window)");
    }
  }
  // 5. Any other press does nothing more.
}

// The window follows the pointer by the distance it moved from the anchor.
void BlocksSetfrm::DragMoveTo(float X, float Y) {
  // 1. The new place follows the mouse from where the drag took hold.
  const float left = Left() + X - dDragAnchorX;
  const float top = Top() + Y - dDragAnchorY;
  // 2. At least half of the window stays on the screen.
  POS_KeepOnScreen(*this, kDragKeepOnScreenPct, left, top);
  // 3. The position is kept and written at once.
  SETW_State().LastLeftTop = runtime::CStr(Left()) + "|" + runtime::CStr(Top());
  INI_PutV("Main", "LeftTop", IniValue(SETW_State().LastLeftTop), MainIni());
}

// C. Keys: the browser gets the focus back (Esc whatever AlwaysOnTop says),
// and the key's actions are queued on this window, never run inside the key
// event.
void BlocksSetfrm::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
  MSE_Handler(this, "Form_KeyDown", true, [&] {
    // 1. A key other than a modifier queues the browser's status text.
    if (KeyCode != platform::vbKeyShift && KeyCode != platform::vbKeyControl &&
        KeyCode != platform::vbKeyMenu) {
      QueueStatusMsg(*this, KeyCode != platform::vbKeyEscape);
    }
    // 2. The set window's key definitions run the key.
    KEYS_DoKey(*this, this, kKeysScreenSet, true, KeyCode, Shift);
  });
}

// D. Closing. The close box runs the exit item; while a guarded event pump
// runs, that item would return at once and the window would go without the
// program noticing, so the unload is cancelled and the close comes again
// once the pump has returned.
void BlocksSetfrm::Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) {
  ErrTrap t("Form_QueryUnload", this);
  t([&] {
    if (UnloadMode == platform::vbFormControlMenu) {
      if (MSE_State().MSE_EventsOff != kFalse) {
        Cancel = 1;
        if (!dClosePosted) {
          dClosePosted = true;
          std::weak_ptr<platform::Form> weak = weak_from_this();
          // Posted again at each loop pass until the pump has returned.
          auto retry = std::make_shared<std::function<void()>>();
          *retry = [weak, retry] {
            auto form = std::static_pointer_cast<BlocksSetfrm>(weak.lock());
            if (!form || !form->IsLoaded()) {
              *retry = nullptr;
              return;
            }
            if (MSE_State().MSE_EventsOff != kFalse) {
              platform::RunOnLoop(*retry);
              return;
            }
            form->dClosePosted = false;
            *retry = nullptr;
            form->CloseBox();
          };
          platform::RunOnLoop(*retry);
        }
        return;
      }
      RunHandler(fMnu_X_Click);
    } else if (UnloadMode == platform::vbAppWindows || UnloadMode == platform::vbAppTaskManager) {
      auto* main = dynamic_cast<platform::Form*>(SET_Hooks().MainTmrHost());
      if (main != nullptr) {
        main->Unload();
      } else {
        SET_NotAvailable("scheduler window (ending Velto)");
      }
    }
  });
}

BlocksSetfrm* SET_CurrentWin() {
  // Only a loaded set window's view counts; the pointer itself is compared,
  // never followed, so a window gone since is simply not found.
  const SetWin* current = SET_State().CurrentSetWin;
  if (current == nullptr) return nullptr;
  for (platform::Form& f : platform::Forms()) {
    auto* frm = dynamic_cast<BlocksSetfrm*>(&f);
    if (frm != nullptr && frm->IsLoaded() && &frm->View() == current) return frm;
  }
  return nullptr;
}

void SET_SetCurrentWin(const std::shared_ptr<BlocksSetfrm>& frm) {
  SET_State().CurrentSetWin = frm ? &frm->View() : nullptr;
}

}  // namespace velto
