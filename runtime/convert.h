// Numbers of the language runtime: the tolerant reader Val, the numeric-text
// test, the C* conversions (rounding half to even, overflow error 6, type
// mismatch 13 for text that is no number), Fix/Int/Round, Hex/Oct and the
// shortest text form of a number that CStr and Str give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::runtime {

// The number at the start of the text: blanks, tabs and line feeds are passed
// over anywhere, "." is always the decimal point, E or D starts an exponent,
// "&H" and "&O" read hexadecimal and octal (up to 16 bits as an Integer, so
// "&HFFFF" is -1; up to 32 bits as a Long; more raises error 6). Reading stops
// at the first character that cannot continue the number; no number gives 0.
// A decimal result beyond the Double range raises error 6.
double Val(std::string_view text);

// True when the text as a whole is a number: optional surrounding blanks, a
// sign, digits (commas allowed as thousands separators in the whole part), a
// decimal point, an E or D exponent, or an "&H"/"&O" number. No currency sign.
bool IsNumeric(std::string_view text);

// Rounding half to even to a whole number, as the language converts.
double RoundHalfEven(double value);

// A number read from stored text (settings, queue entries, lists) as a Long:
// rounded half to even and capped at the Long maximum. A value below the Long
// range, or not a number, gives 0; with `raise_below` it raises error 6.
std::int32_t ToLong(double value, bool raise_below = false);

// A whole number kept in a stored record as a Long: the fraction cut off and
// the value held inside the Long range at both ends; not a number gives 0.
std::int32_t TruncToLong(double value);

// Conversions from a Double. Out of range raises error 6.
std::int16_t CInt(double value);
std::int32_t CLng(double value);
float CSng(double value);
std::uint8_t CByte(double value);
inline bool CBool(double value) { return value != 0; }

// Conversions from text: a text that IsNumeric refuses raises error 13
// (CBool also takes "True" and "False" in any case).
double CDbl(std::string_view text);
std::int16_t CInt(std::string_view text);
std::int32_t CLng(std::string_view text);
float CSng(std::string_view text);
std::uint8_t CByte(std::string_view text);
bool CBool(std::string_view text);
// Literal texts pick the text overloads rather than a Variant.
inline double CDbl(const char* text) { return CDbl(std::string_view(text)); }
inline std::int16_t CInt(const char* text) { return CInt(std::string_view(text)); }
inline std::int32_t CLng(const char* text) { return CLng(std::string_view(text)); }
inline float CSng(const char* text) { return CSng(std::string_view(text)); }
inline std::uint8_t CByte(const char* text) { return CByte(std::string_view(text)); }
inline bool CBool(const char* text) { return CBool(std::string_view(text)); }

// Shortest text of a number: up to 15 significant digits for a Double and 7
// for a Single, scientific form as "1E+20" or "1.5E-07" outside the plain range.
std::string CStr(double value);
std::string CStr(float value);
std::string CStr(std::int32_t value);
std::string CStr(std::int16_t value);
std::string CStr(bool value);  // "True" / "False"
// Text stays text (and a literal must not turn into a Boolean).
inline std::string CStr(std::string_view text) { return std::string(text); }
inline std::string CStr(const char* text) { return std::string(text); }
inline std::string CStr(const std::string& text) { return text; }

// Str: CStr with a leading blank for a number that is not negative.
std::string Str(double value);

// Fix drops the fraction; Int rounds down.
double Fix(double value);
double Int(double value);
// Round to `digits` decimals, half to even. Negative digits raise error 5.
double Round(double value, std::int32_t digits = 0);

// Hexadecimal and octal digits of a whole number; a negative Integer gives
// its 16-bit form ("FFFF"), a negative Long its 32-bit form ("FFFFFFFF").
std::string Hex(std::int32_t value);
std::string Hex(std::int16_t value);
std::string Oct(std::int32_t value);
std::string Oct(std::int16_t value);
// From a Double: rounded to a Long first (error 6 beyond its range).
std::string Hex(double value);
std::string Oct(double value);

// Decimal digits of a finite number's magnitude, for the text forms:
// `digits` has `precision` significant digits with trailing zeros removed
// ("0" for zero), and the first digit stands for 10^exp10.
struct DecimalDigits {
  std::string digits;
  int exp10 = 0;
};
DecimalDigits ToDecimalDigits(double value, int precision);
// The shortest text CStr gives, with `precision` significant digits.
std::string ShortestNumberText(double value, int precision);
// The same text appended to `out`, made without a text of its own.
void AppendShortestNumberText(std::string& out, double value, int precision);

}  // namespace velto::runtime
