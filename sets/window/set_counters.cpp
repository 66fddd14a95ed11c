// The counters panel: counter widths and captions, the layout of counters,
// panel, buttons and window, the elliptic shape, and the show-next marks.
#include "sets/window/set_counters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/ui/frm.h"
#include "pages/sets_settings.h"
#include "platform/forms/screen.h"
#include "runtime/convert.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_err_indicator.h"

namespace velto {

namespace {

constexpr std::int16_t kCounters = 6;
// Edges and gaps of the panel, twips.
constexpr float kCntLeft = 60;
constexpr float kCntTop = 90;
constexpr float kCntRowGap = 15;
constexpr float kCntColGap = 30;
constexpr float kCntPad = 30;
constexpr float kPanelExtraHeight = 180;
constexpr float kPanelExtraWidth = 300;
constexpr float kPanelTop = -30;
constexpr float kButtGap = 60;
constexpr float kButtRightMargin = 450;
constexpr float kButtBottom = 120;

constexpr std::string_view kButtCaptions[] = {" List All ", " Grab IE Links ", " Menu "};
constexpr std::string_view kButtTips[] = {
    "Show web page in IE with a list of pages in all coloured lists from requested to complete to viewed. The "
    "index page will have links to view both the offline saved copy and to go to the original site.",
    "Grab the links selected in the current IE window. Add the links to the current set and request + save a "
    "cached version of each page.",
    "Ctrl+Q will always show the menu. Use Ctrl+Q from any Internet Explorer window or any Velto screen."};

const std::string& MainIni() { return PAFN_State().gPAFN_MainIni; }

double MainNumber(std::string_view key) {
  return INI_GetNum("Main", std::string(key), MainIni(), INI_MissingMode::kCurrent);
}

// A number taken to the nearest whole number, halves to even.
std::int32_t Whole(double x) { return static_cast<std::int32_t>(std::nearbyint(x)); }

bool HasMark(const platform::Label& counter) { return counter.Caption().find('*') != std::string::npos; }

}  // namespace

bool LST_CntLabel(BlocksSetfrm& win, std::int16_t index) {
  platform::Label& counter = win.fCnt(index);
  // 1. The caption is measured in the counter's own font.
  const platform::Font& font = counter.GetFont();
  platform::Font form_font = win.GetFont();
  form_font.name = font.name;
  form_font.size = font.size;
  form_font.bold = font.bold;
  form_font.italic = font.italic;
  form_font.underline = font.underline;
  form_font.strikethrough = font.strikethrough;
  win.SetFont(form_font);
  // 2. Never narrower than MinWd.
  const double width = std::max(MainNumber(kMinWdKey), FRM_TextWidth(win, counter.Caption()));
  const auto wanted = static_cast<float>(width + kCntPad);
  if (counter.Width() == wanted) return false;
  counter.SetWidth(wanted);
  return true;
}

void LST_SetCntCaption(BlocksSetfrm& win, std::int16_t colour, bool no_layout, bool& changed_OUT,
                       bool only_if_longer) {
  changed_OUT = false;
  if (win.StoredList(colour) == nullptr) return;
  platform::Label& counter = win.fCnt(colour);
  // 1. The count, keeping the show-next mark (a count leaves the list as it
  //    is stored).
  const std::string caption = runtime::CStr(win.pUbndLst(colour)) + (HasMark(counter) ? "*" : "");
  const bool longer = caption.size() > counter.Caption().size();
  counter.SetCaption(caption);
  // 2. A shorter caption keeps its width when the caller asks only for growth.
  if (only_if_longer && !longer) return;
  if (!LST_CntLabel(win, colour)) return;
  changed_OUT = true;
  if (!no_layout) LST_LayoutCounters(win);
}

void LST_PlaceButtonAfter(BlocksSetfrm& win, std::int16_t button, std::int16_t previous) {
  if (!win.fButt.Exists(button)) win.fButt.Load(button);
  platform::Label& b = win.fButt(button);
  const platform::Label& prev = win.fButt(previous);
  b.SetVisible(true);
  b.SetLeft(prev.Left() + prev.Width() + kButtGap);
  b.SetTop(prev.Top());
  if (b.Left() + b.Width() > win.fPicAll.Width() - kButtRightMargin) {
    b.SetLeft(win.fButt(0).Left());
    b.SetTop(prev.Top() + prev.Height() + kButtGap);
  }
}

void LST_LayoutCounters(BlocksSetfrm& win) {
  // 1. The rows per column; none cannot be laid out, so nothing moves.
  const auto rows = static_cast<std::int32_t>(MainNumber(kCntRowsKey));
  if (rows < 1) runtime::Raise(runtime::kErrSubscript, "CntRows must be 1 or more");
  const float row_height = win.fCnt(5).Height();
  float left = kCntLeft;
  float col_width = 0;
  float right = 0;
  std::int32_t row = 0;
  std::int16_t col_first = 0;
  auto fit_column = [&](std::int16_t end) {
    for (std::int16_t c = col_first; c < end; ++c) win.fCnt(c).SetWidth(col_width);
  };
  // 2. Column by column, each as wide as its widest counter.
  for (std::int16_t a = 0; a < kCounters; ++a) {
    if (row >= rows) {
      fit_column(a);
      left += win.fCnt(a - 1).Width() + kCntColGap;
      col_width = 0;
      row = 0;
      col_first = a;
    }
    platform::Label& counter = win.fCnt(a);
    counter.SetTop((row_height + kCntRowGap) * static_cast<float>(row) + kCntTop);
    ++row;
    counter.SetLeft(left);
    counter.SetVisible(true);
    col_width = std::max(col_width, counter.Width());
    right = std::max(right, counter.Left() + counter.Width());
  }
  // 3. The last column, however few counters it holds; the error indicator
  //    keeps its place at the start of the Purple counter's block.
  fit_column(kCounters);
  ERRIND_Relayout(win);
  // 4. The panel.
  win.fPicAll.SetHeight(row_height * static_cast<float>(rows) + kPanelExtraHeight);
  win.fPicAll.SetWidth(right + kPanelExtraWidth);
  win.fPicAll.SetTop(kPanelTop);
  win.fPicAll.SetLeft(0);
  const float frame = win.Height() - win.ScaleHeight();
  if (SETW_State().Showbu) {
    // 5. The buttons below the counters, wrapping on a narrow panel.
    platform::Label& first = win.fButt(0);
    first.SetAutoSize(true);
    first.SetCaption(kButtCaptions[0]);
    first.SetToolTipText(kButtTips[0]);
    first.SetVisible(true);
    first.SetLeft(kCntLeft);
    first.SetTop(win.fPicAll.Height());
    for (std::int16_t b = 1; b <= 2; ++b) {
      LST_PlaceButtonAfter(win, b, static_cast<std::int16_t>(b - 1));
      win.fButt(b).SetToolTipText(kButtTips[b]);
      win.fButt(b).SetCaption(kButtCaptions[b]);
    }
    win.fPicAll.SetHeight(win.fButt(2).Top() + win.fButt(2).Height() + kButtBottom);
    win.SetHeight(win.fPicAll.Height() + frame);
  } else {
    // 6. No buttons.
    win.SetHeight(win.fPicAll.Height() + frame - kCntPad);
    win.fButt(0).SetVisible(false);
    if (win.fButt.Exists(1)) win.fButt(1).SetVisible(false);
  }
  win.SetWidth(win.fPicAll.Width());
  // 7. The window takes its elliptic shape.
  SET_ShapeElliptic(win);
}

void SET_ShapeElliptic(BlocksSetfrm& win) {
  const platform::ScreenObject& screen = platform::Screen();
  // 1.-3. The extra height below the panel and the size in pixels.
  const std::int32_t extra = Whole((win.Height() - win.ScaleHeight()) * 0.9);
  const std::int32_t w = Whole(win.ScaleWidth()) / Whole(screen.TwipsPerPixelX());
  const std::int32_t h = Whole(win.fPicAll.Height() + static_cast<float>(extra)) / Whole(screen.TwipsPerPixelY());
  // 4. The ellipse reaches 40 % of the width left of the window, so its left
  //    edge stays almost straight and its right side is curved.
  win.SetWindowRegion(platform::Form::Region{Whole(w * -0.4), Whole(h * 0.04), w, h});
  // 5. The window grows by the extra height.
  win.SetHeight(win.Height() + static_cast<float>(extra));
  win.SetWidth(win.Width());
}

std::string LST_MarkedColours(BlocksSetfrm& win) {
  std::string marks;
  for (std::int16_t i = 0; i < kCounters; ++i) {
    // The Yellow counter shows the set's name (or the loading text), never a
    // show-next mark, whatever characters that holds.
    if (i == kColSets || !win.fCnt.Exists(i) || !HasMark(win.fCnt(i))) continue;
    if (!marks.empty()) marks += "|";
    marks += std::to_string(i);
  }
  return marks;
}

bool LST_IsMarked(const std::string& marks, std::int16_t colour) {
  return ("|" + marks + "|").find("|" + std::to_string(colour) + "|") != std::string::npos;
}

void LST_MarkShowNextColour(BlocksSetfrm& win, std::int16_t colour, bool add) {
  // 1. Without add the other marks go; the Yellow counter keeps its caption.
  if (!add) {
    for (std::int16_t c : {kColBlue, kColRed, kColAmber, kColGreen, kColPurple}) {
      platform::Label& counter = win.fCnt(c);
      counter.SetCaption(runtime::Replace(counter.Caption(), "*", ""));
    }
  }
  // 2. One mark per counter, however often it is asked for.
  if (colour >= 0 && colour < kCounters && !HasMark(win.fCnt(colour))) {
    win.fCnt(colour).SetCaption(win.fCnt(colour).Caption() + "*");
  }
  // 3. Restyled, and re-laid once when a width changed.
  bool changed = false;
  for (std::int16_t i = 0; i < kCounters; ++i) changed = LST_CntLabel(win, i) || changed;
  if (changed) LST_LayoutCounters(win);
  // 4. Kept with the set.
  INI_PutV(win.dSetSecName, "CDSSelInx", IniValue(LST_MarkedColours(win)), SET_SetsIni());
}

void BlocksSetfrm::pSetCnt(std::int16_t ClrInx1_IN, std::int16_t ClrInx2_IN, std::int16_t ClrInx3_IN,
                           std::int16_t ClrInx4_IN, std::int16_t ClrInx5_IN) {
  ErrTrap t("pSetCnt", this);
  bool any = false;
  // 1. Each list's counter, always measured again; Yellow and "none" skip.
  for (std::int16_t c : {ClrInx1_IN, ClrInx2_IN, ClrInx3_IN, ClrInx4_IN, ClrInx5_IN}) {
    if (ColourList(c) == nullptr) continue;
    t([&] {
      bool changed = false;
      LST_SetCntCaption(*this, c, true, changed, false);
      any = any || changed;
    });
  }
  // 2. One layout for all of them.
  if (any) t([&] { LST_LayoutCounters(*this); });
}


}  // namespace velto
