// The mouse on the counters and the label buttons: a counter click chooses
// its list for Show Next (F8) or opens its dialog, as the modifier keys
// configured in [Main] "ClkF8Sel" and "ClkLst" say; presses and drags move
// the window or pop up the menu; a right press while the sets still load
// offers to pause, abort or skip page checks.
#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "dialogs/mb_wrappers.h"
#include "platform/forms/input_codes.h"
#include "runtime/variant.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_host.h"
#include "sets/window/set_err_indicator.h"
#include "sets/state/set_state.h"
#include "sets/window/set_menu_handlers.h"

namespace velto {

namespace {

constexpr std::int16_t kAllModifiers = 7;  // Shift + Ctrl + Alt

// The modifier bits a setting names; a missing or unrecognised setting gives
// -1, which no press has.
std::int16_t ModBitsOf(std::string_view key) {
  const std::string text =
      INI_GetV("Main", std::string(key), PAFN_State().gPAFN_MainIni, INI_MissingMode::kZero);
  return TXT_ModBits(text, "not press");
}

}  // namespace

void BlocksSetfrm::WireCounterEvents() {
  // Handlers are copied to every counter and button loaded later.
  fCnt(0).Click = [this](std::int16_t index) { fCnt_Click(index); };
  fCnt(0).MouseDown = [this](std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y) {
    fCnt_MouseDown(index, button, shift, x, y);
  };
  fCnt(0).MouseUp = [this](std::int16_t index, std::int16_t button, std::int16_t shift, float, float) {
    fCnt_MouseUp(index, button, shift);
  };
  fCnt(0).DragOver = [this](std::int16_t index, platform::Control*, float x, float y, std::int16_t) {
    MSE_Handler(this, "fCnt_DragOver", true, [&] { DragMoveTo(fCnt(index).Left() + x, fCnt(index).Top() + y); });
  };
  fButt(0).Click = [this](std::int16_t index) { fButt_Click(index); };
  fButt(0).MouseDown = [this](std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y) {
    MSE_Handler(this, "fButt_MouseDown", true,
                [&] { MouseDownAt(button, shift, fButt(index).Left() + x, fButt(index).Top() + y); });
  };
  fButt(0).DragOver = [this](std::int16_t index, platform::Control*, float x, float y, std::int16_t) {
    MSE_Handler(this, "fButt_DragOver", true,
                [&] { DragMoveTo(fButt(index).Left() + x, fButt(index).Top() + y); });
  };
}

// The one handler that works while a guarded event pump runs, so the user
// can pause the long loading of sets at start-up.
void BlocksSetfrm::fCnt_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X,
                                  float Y) {
  ErrTrap t("fCnt_MouseDown", this);
  // 1. The pause dialog while the sets still load.
  t([&] {
    if (SET_Hooks().StartupRunning() && Button == platform::vbRightButton) StartupPauseDialog();
  });
  // 2. The press's mode is kept for the drag.
  dLastPressMode = Shift;
  // 3. The press acts as one on the surface at the same place.
  t([&] {
    if (MSE_State().MSE_EventsOff == kFalse) {
      MouseDownAt(Button, Shift, fCnt(Index).Left() + X, fCnt(Index).Top() + Y);
    }
  });
}

void BlocksSetfrm::StartupPauseDialog() {
  std::string def_section = "Options", def_key = "Startup", def_file = SET_Hooks().ScreensIni();
  std::string details, val_file = PAFN_State().gPAFN_MainIni, val_section = "Main";
  if (def_file.empty()) def_section.clear();
  const std::int32_t answer =
      MB_Msg("Load Velto sets paused." + gCRCR() + "Do you want to abort Velto now?" + gCR(),
             runtime::Variant(std::string("&Yes - Abort|&No - Continue|No - Continue but S&kip page checks")),
             runtime::Variant(std::string("MBButtspec.MaxBpl=2|")), "", def_section, def_key, def_file, details,
             val_file, val_section);
  if (answer == 1) {
    // The exit item returns at once while events are off.
    MSE_State().MSE_EventsOff = kFalse;
    RunHandler(fMnu_X_Click);
  } else if (answer == 3) {
    SET_Hooks().LoadFaster();
  }
}

void BlocksSetfrm::fCnt_Click(std::int16_t Index) {
  MSE_Handler(this, "fCnt_Click", true, [&] {
    // 1. The error indicator opens the feedback item.
    if (Index == kCntErrIndicator) {
      RunHandler(fMnu_HQ_Click);
      return;
    }
    // 2. The F8 list; Blue stands for "Amber or Green", Red chooses nothing.
    if (dLastPressMode == ModBitsOf("ClkF8Sel")) {
      const MnuHandler item = Index == kColBlue     ? fMnu_EOT_Click
                              : Index == kColAmber  ? fMnu_EOE_Click
                              : Index == kColGreen  ? fMnu_EON_Click
                              : Index == kColPurple ? fMnu_EOQ_Click
                                                    : nullptr;
      if (item != nullptr) RunHandler(item);
      if (Index != kColRed) SET_Host().QueueStatusMsg("Velto Selected List Changed.", true);
    }
    // 3. The list's dialog (both run when both settings name the same keys).
    if (dLastPressMode == ModBitsOf("ClkLst")) pShowList(Index, -1);
  });
}

void BlocksSetfrm::fCnt_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t Shift) {
  MSE_Handler(this, "fCnt_MouseUp", true, [&] {
    if (Index == kColRed && Button == platform::vbRightButton && Shift == kAllModifiers) {
      SET_Host().FetcherDiagDlg();
    }
  });
}

void BlocksSetfrm::fButt_Click(std::int16_t Index) {
  MSE_Handler(this, "fButt_Click", true, [&] {
    if (Index == 0) {
      // The set's index page of all coloured lists (Blue, Amber, Green,
      // Purple, Red).
      SET_Ops().SET_IndexPage(*this);
    } else if (Index == 1) {
      RunHandler(fMnu_EZ_Click);
    } else if (Index == 2) {
      DoMnuKeys("RClick", "-1", false);
    }
  });
}

void BlocksSetfrm::pShowList(std::int16_t Cinx_IN, std::int32_t SetListIndex_IN) {
  MSE_Handler(this, "pShowList", true, [&] {
    // 1. The next item to show, when given.
    if (std::int32_t* nxt = NxtInxOf(Cinx_IN); nxt != nullptr && SetListIndex_IN >= 0) *nxt = SetListIndex_IN;
    // 2. The list's dialog; Yellow is the list of sets and takes no index.
    const MnuHandler item = Cinx_IN == kColBlue     ? fMnu_EIB_Click
                            : Cinx_IN == kColRed    ? fMnu_EIJ_Click
                            : Cinx_IN == kColAmber  ? fMnu_EIA_Click
                            : Cinx_IN == kColGreen  ? fMnu_EIG_Click
                            : Cinx_IN == kColSets   ? fMnu_EIS_Click
                            : Cinx_IN == kColPurple ? fMnu_EIP_Click
                                                    : nullptr;
    if (item != nullptr) RunHandler(item);
  });
}

}  // namespace velto
