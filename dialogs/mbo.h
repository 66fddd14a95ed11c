// Builders of dialog option items (the MBOptSpec a dialog call takes). Each
// returns one finished item ended by "|"; callers concatenate the items they
// need. Three forms: bare ("TextBold|"), plain ("Esc=2|") and braced
// ("{KeyHides=0|27}|") for values that hold "|".
//
// Numbers are written as plain decimal digits ("-1" for a true 16-bit flag);
// widths in the shortest decimal form without exponent or trailing zeros.
// Only MBO_MinWidthPct reads state (the work area) and only MBO_SetPic
// changes it (it claims a picture slot, error 8172 when none is free).
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/picture.h"

namespace velto {

std::string MBO_AnyKeyHides();
std::string MBO_ButtsGap(std::int32_t a, std::int32_t b, std::int32_t c);
std::string MBO_BoldButts(const std::string& list);
std::string MBO_UndrButts(const std::string& list);
std::string MBO_NoKeys();
std::string MBO_Esc(std::int32_t n);
std::string MBO_DfltButton(std::int32_t n);
std::string MBO_FocBut(std::int32_t n);
std::string MBO_SetPic(const platform::Picture& picture);
// shift -1: one item for every shift state 0 to 7.
std::string MBO_KeyHides(std::int16_t key_code, std::int16_t shift);
std::string MBO_MaxBpl(std::int32_t n);
std::string MBO_NoHide(const std::string& text, std::int16_t keep_others, std::int16_t offscreen_form);
std::string MBO_BackColor(std::int32_t colour);
std::string MBO_ForeColor(std::int32_t colour);
std::string MBO_TextBold();
std::string MBO_TopLeft(const std::string& position);
std::string MBO_MinWidthPct(std::int32_t pct);
std::string MBO_MinWidth(float w);
std::string MBO_FixedWidth(float w);

// Shortest decimal form of a width, without exponent or trailing zeros.
std::string MBO_Number(double value);
std::string MBO_Number(float value);

}  // namespace velto
