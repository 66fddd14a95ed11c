// A loaded set window as the page engine sees it, and the few services of the
// set-window layer the page engine calls.
//
// Every loaded set has one set window; its form data `dSetSecName` names the
// set's section of HoardSets.ini, and it holds the set's five colour lists
// (element 0 of each holds no item), the link array `SetLinkArr` and the
// link-source array `SetLinkSrcArr`. The page engine never reaches into the
// window's controls: it calls the window's public operations below, exactly
// as the set windows' own code offers them, so the forms behind them can
// change without touching this engine.
//
// SetWinServices holds what is not a member of one window: the list of
// loaded set windows in their order, and the operations of other parts of the
// set-window layer that the engine uses (the marked colours of a window, the
// status text queued for the browser). The set-window layer fills them in at
// start; left empty they answer "no windows", "no marks" and do nothing.
//
// Everything here runs on the main program's window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/lst_colour.h"

namespace velto {

// The colours' names in summaries and messages, by ColourInx.
inline constexpr std::string_view kColourNames[] = {"blue", "red", "amber", "green", "yellow", "purple"};

// The arrays pPutArr_Inx stores into.
inline constexpr std::int16_t kArrLinks = -1;       // SetLinkArr
inline constexpr std::int16_t kArrLinkSrcs = -2;    // SetLinkSrcArr
inline constexpr std::int16_t kArrColourList = -3;  // colour list Cinx

class SetWin {
 public:
  virtual ~SetWin() = default;

  // The set's section of HoardSets.ini.
  virtual std::string dSetSecName() const = 0;
  // The next item to show of a colour list (kClrBlue ... kClrPurple).
  virtual std::int32_t dNxtInxToShow(std::int16_t colour) const = 0;
  // "|" list of the request files whose pages were added in this run.
  virtual std::string dCDSPinis() const = 0;
  virtual void SetCDSPinis(const std::string& value) = 0;

  // The CHECKED state of a menu item by its name ("fMnu_EM").
  virtual bool MenuChecked(const std::string& item) const = 0;
  virtual void SetMenuChecked(const std::string& item, bool checked) = 0;

  // Stores `value` at `inx` (-1 appends; with uq 1 an existing equal element's
  // index is returned instead) in SetLinkArr (which -1), SetLinkSrcArr (-2)
  // or colour list cinx (-3; colour 4 stores nothing) and, for a colour list,
  // updates its counter. Returns the index used.
  virtual std::int32_t pPutArr_Inx(std::int16_t which, std::int32_t inx, const std::string& value,
                                   std::int16_t uq, std::int16_t cinx, bool no_width_check) = 0;
  // Removes the item at `from_index` of colour list `from_c` and appends it
  // to colour list `to_c` (to_c -1: removes only); to_index_OUT = its new index.
  virtual void pMoveListItem(std::int32_t from_index, std::int16_t from_c, std::int16_t to_c,
                             std::int32_t& to_index_OUT) = 0;
  // Redraws the counters of the given colours (-1 = none).
  virtual void pSetCnt(std::int16_t c1, std::int16_t c2, std::int16_t c3, std::int16_t c4,
                       std::int16_t c5) = 0;
  // The upper bound of a colour list, its number of items; -1: the items of
  // all five lists together (0: the set holds no items).
  virtual std::int32_t pUbndLst(std::int16_t colour) const = 0;
  // The link text of a list item (its link source's text); url_OUT the link's
  // URL with its fragment, req_file_OUT the request file it came from.
  virtual std::string LinkTextForListItem(const std::string& item, std::string& url_OUT,
                                          std::string& req_file_OUT) const = 0;
  // Element `inx` of a colour list, or of SetLinkArr (-1) / SetLinkSrcArr
  // (-2); "" outside the list.
  virtual std::string ListItem(std::int16_t colour, std::int32_t inx) const = 0;
};

struct SetWinServices {
  // The loaded set windows in their order (FRM_FindByTag "BLOCKSSETFRM").
  std::function<std::vector<SetWin*>()> LoadedSetWins;
  // The colours whose counters carry the show-next mark, ascending, "|"
  // joined (LST_MarkedColours).
  std::function<std::string(SetWin& win)> LST_MarkedColours;
  // Queues a text for the status bar of the current browser window.
  std::function<void(const std::string& text)> IE_QueueStatusMsg;
  void reset() { *this = SetWinServices(); }
};
SetWinServices& SET_Services();

// The call-throughs; an empty service answers nothing.
std::vector<SetWin*> SET_LoadedSetWins();
std::string LST_MarkedColours(SetWin& win);
void IE_QueueStatusMsg(const std::string& text);

}  // namespace velto
