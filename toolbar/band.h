// The toolbar band: the object that lives while a browser window's toolbar is
// connected. A site (the browser window's connection) builds the toolbar: the
// command form, the icons, the buttons, and the subclassing of the form's
// window for WM_COMMAND and WM_NOTIFY; no site takes it all down again. A
// drop-down or begin-drag notification of a button runs DoToolbarButton; every
// other message goes on to the form's own procedure, which turns a chosen menu
// item into its Click. Errors of the steps are skipped, as the band never
// reports to the browser.
#pragma once

#include <cstdint>
#include <memory>

#include "toolbar/subclass.h"
#include "toolbar/toolbar_frm.h"

namespace velto {

inline constexpr std::int32_t kTbnDropDown = -710;
inline constexpr std::int32_t kTbnBeginDrag = -701;

// The toolbar's notification (the header, then the button's command
// identifier); lParam of WM_NOTIFY points at it.
struct NmToolbar {
  platform::Hwnd hwndFrom = 0;
  std::uintptr_t idFrom = 0;
  std::int32_t code = 0;
  std::int32_t iItem = 0;
};

// Band sizes asked for by the mask bits.
inline constexpr std::uint32_t kDbimMinSize = 1, kDbimMaxSize = 2, kDbimIntegral = 4, kDbimActual = 8,
                               kDbimTitle = 16, kDbimModeFlags = 32, kDbimBkColor = 64;
struct DeskBandInfo {
  std::uint32_t dwMask = 0;
  std::int32_t ptMinSize[2] = {0, 0};
  std::int32_t ptMaxSize[2] = {0, 0};
  std::int32_t ptIntegral[2] = {0, 0};
  std::int32_t ptActual[2] = {0, 0};
  std::string wszTitle;
  std::uint32_t dwModeFlags = 0;
  std::uint32_t crBkgnd = 0;
};

class CToolBar : public ISubclass {
 public:
  ~CToolBar() override;
  // A site builds the toolbar; null takes it down.
  void SetSite(ToolbarBrowser* site);
  ToolbarBrowser* GetSite() const { return site_; }
  // Fills only what the mask asks for; always succeeds.
  static void GetBandInfo(DeskBandInfo& info);
  void ShowDW(bool show) { visible_ = show; }
  bool visible() const { return visible_; }
  ToolbarFrm* form() const { return form_.get(); }
  platform::Hwnd command_window() const { return command_window_; }

  platform::LResult WindowProc(platform::Hwnd hwnd, std::uint32_t msg, platform::WParam wparam,
                               platform::LParam lparam, bool& handled) override;

 private:
  void MkToolBar(ToolbarBrowser* site);
  void UnMkToolBar();

  ToolbarBrowser* site_ = nullptr;
  std::unique_ptr<ToolbarFrm> form_;
  platform::Hwnd command_window_ = 0;
  bool visible_ = false;
};

}  // namespace velto
