// List and grid double-click actions. Tag chunk 6 of a list, combo box or
// grid names the action: -1 nothing, -2 show the item's whole text, -3 hand
// it to the text-view hook, n press button n. Ctrl (shift 2) always shows the
// text. A list without chunk 6 does nothing (it never presses a button 0). A
// double click on a grid's header rows sorts it instead when its chunk 7
// allows.
//
// A shown text with more than 45 CRs goes to the list-selection dialog, a
// shorter one to an OK message; when that message was closed by the
// close-at-release marker, this dialog gets the marker too.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/msgbxform.h"

namespace velto {

inline constexpr std::int32_t kMbMaxMessageLines = 45;

void MB_ListDblClick(Msgbxform& dialog, platform::Control& control, std::int16_t shift,
                     bool header_click);
// The text-view hook: does nothing in this system (result stays empty).
void NOHEX_ViewText(const std::string& a, std::string& text, const std::string& b,
                    const std::string& c, std::string& result);

}  // namespace velto
