#include "toolbar/band.h"

#include <exception>
#include <string>

#include "toolbar/buttons.h"
#include "toolbar/tb_log.h"

namespace velto {

CToolBar::~CToolBar() {
  // The form's window must not keep a pointer to a band that is gone.
  if (form_) UnMkToolBar();
}

void CToolBar::SetSite(ToolbarBrowser* site) {
  if (site) {
    if (form_) UnMkToolBar();
    MkToolBar(site);
  } else {
    UnMkToolBar();
  }
}

void CToolBar::MkToolBar(ToolbarBrowser* site) {
  // 1. Keep the site, which is also the browser.
  site_ = site;
  // 2.-5. The command form (created anew) gets the browser; its window is the
  //       command window.
  form_ = std::make_unique<ToolbarFrm>();
  form_->Init(site);
  command_window_ = form_->hWnd();
  // 6.-9. The icons and the buttons from the button table.
  MkToolBar_LdIconImgs();
  // 10. The band sees the form's commands and notifications; a refusal leaves
  //     a toolbar whose presses do nothing.
  for (std::uint32_t msg : {WM_COMMAND, WM_NOTIFY}) {
    try {
      SubclassAttach(this, command_window_, msg);
    } catch (const std::exception& e) {
      TB_Log(std::string("toolbar buttons inactive: ") + e.what());
    }
  }
}

void CToolBar::UnMkToolBar() {
  // 1. Detach from both messages (never fails).
  if (command_window_) {
    SubclassDetach(this, command_window_, WM_COMMAND);
    SubclassDetach(this, command_window_, WM_NOTIFY);
  }
  // 2.-4. The form and its window go, the site is dropped.
  form_.reset();
  command_window_ = 0;
  visible_ = false;
  site_ = nullptr;
}

void CToolBar::GetBandInfo(DeskBandInfo& info) {
  if (info.dwMask & kDbimMinSize) info.ptMinSize[0] = 600, info.ptMinSize[1] = 24;
  if (info.dwMask & kDbimMaxSize) info.ptMaxSize[0] = -1, info.ptMaxSize[1] = -1;
  if (info.dwMask & kDbimIntegral) info.ptIntegral[0] = 1, info.ptIntegral[1] = 1;
  if (info.dwMask & kDbimActual) info.ptActual[0] = 200, info.ptActual[1] = 24;
  // The title stays as passed; the background colour is not handled.
  if (info.dwMask & kDbimModeFlags) info.dwModeFlags = 0;
}

platform::LResult CToolBar::WindowProc(platform::Hwnd hwnd, std::uint32_t msg, platform::WParam,
                                       platform::LParam lparam, bool& handled) {
  try {
    // 1. A button's drop-down or begin-drag on the command window: the press.
    if (msg == WM_NOTIFY && lparam != 0) {
      const auto* nm = reinterpret_cast<const NmToolbar*>(lparam);
      if ((nm->code == kTbnDropDown || nm->code == kTbnBeginDrag) && hwnd == command_window_ && form_) {
        DoToolbarButton(*form_, nm->iItem);
        handled = true;
      }
    }
    // 2. Everything else goes on to the form's own procedure.
  } catch (const std::exception& e) {
    TB_Log(std::string("Error: ") + e.what());
  }
  // 3. The result is always 0.
  return 0;
}

}  // namespace velto
