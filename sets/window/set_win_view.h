// The set window as the page engine sees it, and the services the page
// engine asks of the set-window layer.
//
// The page engine (pages/set_win.h) reaches a set window only through the
// SetWin interface; BlocksSetfrm keeps its own members under the names its
// own code uses (the public field dSetSecName, pPutArr_Inx with its wider
// parameters, pMoveListItem with an optional out). SetWinView is the small
// adapter between the two: each window owns one (BlocksSetfrm::View()), it
// lives exactly as long as its window and holds no state of its own, so
// every call reads and changes the window itself. The current set window
// (SET_State().CurrentSetWin) is such a view; it is cleared when the view
// goes with its window.
//
// SET_InstallServices fills the page engine's SET_Services() with what the
// set-window layer offers:
//  - LoadedSetWins: the loaded set windows, in the order they were loaded
//    (the forms whose Tag's first chunk is "BLOCKSSETFRM");
//  - LST_MarkedColours: the colours whose counter caption carries the
//    show-next mark "*", ascending, "|" joined;
//  - IE_QueueStatusMsg: the status text for the browser, through the set
//    engine's entry of that name on the current set window (the first loaded
//    one when none is current), with the always-on-top check off.
// The main program installs them at start; tests install them after each
// reset of the module states.
#pragma once

#include <cstdint>
#include <string>

#include "pages/set_win.h"

namespace velto {

class BlocksSetfrm;

class SetWinView final : public SetWin {
 public:
  explicit SetWinView(BlocksSetfrm& frm) : frm_(frm) {}
  // The page engine's current set window never points at a view that went.
  ~SetWinView() override;
  SetWinView(const SetWinView&) = delete;
  SetWinView& operator=(const SetWinView&) = delete;

  BlocksSetfrm& Window() const { return frm_; }

  std::string dSetSecName() const override;
  std::int32_t dNxtInxToShow(std::int16_t colour) const override;
  std::string dCDSPinis() const override;
  void SetCDSPinis(const std::string& value) override;
  // A name the window has no menu item of raises error 438, as a property
  // read by name would.
  bool MenuChecked(const std::string& item) const override;
  void SetMenuChecked(const std::string& item, bool checked) override;
  std::int32_t pPutArr_Inx(std::int16_t which, std::int32_t inx, const std::string& value, std::int16_t uq,
                           std::int16_t cinx, bool no_width_check) override;
  void pMoveListItem(std::int32_t from_index, std::int16_t from_c, std::int16_t to_c,
                     std::int32_t& to_index_OUT) override;
  void pSetCnt(std::int16_t c1, std::int16_t c2, std::int16_t c3, std::int16_t c4, std::int16_t c5) override;
  std::int32_t pUbndLst(std::int16_t colour) const override;
  std::string LinkTextForListItem(const std::string& item, std::string& url_OUT,
                                  std::string& req_file_OUT) const override;
  std::string ListItem(std::int16_t colour, std::int32_t inx) const override;

 private:
  BlocksSetfrm& frm_;
};

// The window behind a page-engine view; nullptr when the view is not a set
// window's.
BlocksSetfrm* SET_WindowOf(SetWin& win);

// Fills SET_Services() with the set-window layer's answers.
void SET_InstallServices();

}  // namespace velto
