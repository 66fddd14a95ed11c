/*
 * Turns typed arguments into the text items of a dialog's option string. The builders pick a key,
 * convert their numbers to text and pass both to one of two private formatters, or return a fixed
 * word when the option has no value. Values go in as given, without escaping or range checks.
 */
#include "dialogs/mbo.h"

#include <charconv>

#include "common/ui/act.h"
#include "dialogs/mb_instances.h"

namespace velto {

namespace {

// The value must not hold "|", since that character ends the item.
std::string Plain(const char* key, const std::string& value) { return std::string(key) + "=" + value + "|"; }
std::string Braced(const char* key, const std::string& value) {
  return std::string("{") + key + "=" + value + "}|";
}

template <class T>
std::string Shortest(T value) {
  // 128 characters hold any finite float in fixed notation but not every double: 1e200 needs 201
  // digits, so to_chars reports an error and the result is "0".
  char buf[128];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

}  // namespace

std::string MBO_Number(double value) { return Shortest(value); }
// Kept apart from the double form because widening changes the shortest digits: 0.1f gives "0.1"
// here but "0.10000000149011612" as a double.
std::string MBO_Number(float value) { return Shortest(value); }

std::string MBO_AnyKeyHides() { return "Any Key Hides|"; }
std::string MBO_ButtsGap(std::int32_t a, std::int32_t b, std::int32_t c) {
  return Braced("Buttons gap/gap betw lines",
                std::to_string(a) + "|" + std::to_string(b) + "|" + std::to_string(c));
}
std::string MBO_BoldButts(const std::string& list) { return Braced("BoldButts", list); }
std::string MBO_UndrButts(const std::string& list) { return Braced("UndrButts", list); }
std::string MBO_NoKeys() { return "NoKeys|"; }
std::string MBO_Esc(std::int32_t n) { return Plain("Esc", std::to_string(n)); }
std::string MBO_DfltButton(std::int32_t n) { return Plain("DfltButton", std::to_string(n)); }
std::string MBO_FocBut(std::int32_t n) { return Plain("FocBut", std::to_string(n)); }

std::string MBO_SetPic(const platform::Picture& picture) {
  return Braced("SetPic", std::to_string(MB_PutPicture(picture)));
}

std::string MBO_KeyHides(std::int16_t key_code, std::int16_t shift) {
  // The shift state is written before the key code, the reverse of the parameter order.
  auto item = [&](int s) { return Braced("KeyHides", std::to_string(s) + "|" + std::to_string(key_code)); };
  if (shift != -1) return item(shift);
  std::string out;
  for (int s = 0; s <= 7; ++s) out += item(s);
  return out;
}

std::string MBO_MaxBpl(std::int32_t n) { return Plain("MBButtspec.MaxBpl", std::to_string(n)); }

std::string MBO_NoHide(const std::string& text, std::int16_t keep_others, std::int16_t offscreen_form) {
  return Braced("NoHide", text + "|" + std::to_string(keep_others) + "|" + std::to_string(offscreen_form));
}

std::string MBO_BackColor(std::int32_t colour) { return Plain("BackColor", std::to_string(colour)); }
std::string MBO_ForeColor(std::int32_t colour) { return Plain("ForeColor", std::to_string(colour)); }
std::string MBO_TextBold() { return "TextBold|"; }
std::string MBO_TopLeft(const std::string& position) { return Braced("Top, left of form", position); }

std::string MBO_MinWidthPct(std::int32_t pct) {
  // Dividing by 100.0 keeps fractions: 25 percent of a width of 1010 gives "252.5".
  const double w = static_cast<double>(pct) / 100.0 * static_cast<double>(WRK_AreaWidth(1));
  return Plain("Default and Min Width", MBO_Number(w));
}
std::string MBO_MinWidth(float w) { return Plain("Default and Min Width", MBO_Number(w)); }
std::string MBO_FixedWidth(float w) { return Plain("Fixed Width", MBO_Number(w)); }

}  // namespace velto
