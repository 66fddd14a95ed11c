// The counters panel of a set window: six labels, one per colour list
// (ColourInx 0 Blue, 1 Red, 2 Amber, 3 Green, 4 Yellow, 5 Purple), each as
// wide as its caption, laid out in columns of [Main] "CntRows" counters on
// the picture box fPicAll, with the optional row of three label buttons
// below, the window fitted around them and shaped as an ellipse.
//
// Captions. A colour counter shows its list's item count (the list's upper
// bound) and "*" when the list is marked for Show Next (F8). The Yellow
// counter (4) shows the set's name (set_caption.cpp). The marks live only in
// the captions while the window is loaded; every change of them is written
// as "CDSSelInx" of the set's section in HoardSets.ini.
//
// Sizes are twips. A counter's width is the larger of [Main] "MinWd" and its
// caption's width in the counter's font, plus 30; columns take the width of
// their widest counter and start 30 right of the previous column. All
// settings are read at the moment of use. A "CntRows" below 1 cannot be laid
// out: LST_LayoutCounters raises error 9 before it moves anything, so the
// panel keeps its previous layout and the caller's handler records why.
//
// The other parts of the window reach the layout, a counter's caption and
// the counts through SET_Ops() (LST_LayoutCounters, LST_CntCaption, pSetCnt).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "sets/state/set_state.h"

namespace velto {

// The settings of section Main of the main settings file used here.
inline constexpr std::string_view kCntRowsKey = "CntRows";
inline constexpr std::string_view kMinWdKey = "MinWd";

// Arranges counters, panel, buttons and window; raises 9 for CntRows < 1.
void LST_LayoutCounters(BlocksSetfrm& win);
// Gives counter `index` the width of its caption; true when its width changed.
bool LST_CntLabel(BlocksSetfrm& win, std::int16_t index);
// Writes the caption of counter `colour` from its list's upper bound, keeping
// a "*". The label is measured again unless only_if_longer is set and the
// caption did not get longer; changed_OUT tells whether its width changed,
// and then, unless no_layout, the panel is laid out again.
void LST_SetCntCaption(BlocksSetfrm& win, std::int16_t colour, bool no_layout, bool& changed_OUT,
                       bool only_if_longer);
// Loads `button` when missing and puts it 60 right of `previous`, or at
// button 0's left edge 60 below `previous` when it would reach past the
// panel's width less 450.
void LST_PlaceButtonAfter(BlocksSetfrm& win, std::int16_t button, std::int16_t previous);
// The elliptic window region and the extra height it needs.
void SET_ShapeElliptic(BlocksSetfrm& win);

// The colours 0 to 5 whose counters carry "*", ascending, "|" joined.
std::string LST_MarkedColours(BlocksSetfrm& win);
// True when `colour` is one of the "|" joined marks.
bool LST_IsMarked(const std::string& marks, std::int16_t colour);
// Marks `colour` for Show Next (without `add` the other marks go), restyles
// the counters, re-lays them when one changed width and stores the marks.
void LST_MarkShowNextColour(BlocksSetfrm& win, std::int16_t colour, bool add);

}  // namespace velto
