#include "sets/window/set_err_indicator.h"

#include "sets/window/blockssetfrm.h"

namespace velto {

namespace {

constexpr std::int16_t kCntYellow = 4;
constexpr std::int16_t kCntPurple = 5;
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kRed = 0x0000FF;  // BGR: pure red
constexpr float kIndicatorFontSize = 9;

void Place(BlocksSetfrm& win) {
  platform::Label& e = win.fCnt(kCntErrIndicator);
  platform::Label& yellow = win.fCnt(kCntYellow);
  platform::Label& purple = win.fCnt(kCntPurple);
  e.SetLeft(yellow.Left());
  e.SetTop(purple.Top());
  e.SetWidth(kErrIndicatorWidth);
  e.SetHeight(purple.Height());
  purple.SetLeft(yellow.Left() + e.Width());
  purple.SetWidth(yellow.Width() - e.Width());
}

}  // namespace

void ERRIND_Show(BlocksSetfrm& win) {
  // 1. The indicator is loaded once, in its colours, with its tooltip.
  if (!win.fCnt.Exists(kCntErrIndicator)) {
    platform::Label& e = win.fCnt.Load(kCntErrIndicator);
    e.SetBackColor(kWhite);
    e.SetForeColor(kRed);
    e.SetCaption("E");
    e.SetFontSize(kIndicatorFontSize);
    e.SetToolTipText(kErrIndicatorTip);
    e.SetVisible(true);
  }
  // 2. Every time: at the start of the Purple counter's block.
  Place(win);
}

void ERRIND_Relayout(BlocksSetfrm& win) {
  if (win.fCnt.Exists(kCntErrIndicator)) Place(win);
}

}  // namespace velto
