#include "runtime/convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::runtime {
namespace {

bool IsValBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c, int base) {
  const int d = HexDigitValue(c);
  return d >= 0 && d < base ? d : -1;
}

// A hexadecimal or octal number takes the type of the smallest of Integer and
// Long that holds its bits, so its top bit is the sign.
double SignedFromBits(std::uint64_t v) {
  if (v <= 0xFFFF) return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Exponents are clamped while read; anything this large is out of range anyway.
constexpr long kExponentClamp = 100000;

// Builds a Double from decimal digits: `whole` and `frac` are digit strings,
// `exp10` the exponent written after them. Overflow raises error 6; a value
// too small for a Double reads as 0.
double DecimalValue(std::string_view whole, std::string_view frac, long exp10, bool negative) {
  std::string text;
  text.reserve(whole.size() + frac.size() + 24);
  text.append(whole.empty() ? std::string_view("0") : whole);
  if (!frac.empty()) {
    text.push_back('.');
    text.append(frac);
  }
  text.push_back('e');
  text.append(std::to_string(exp10));
  double v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Decide by the decimal exponent of the first significant digit.
    std::size_t lead = whole.find_first_not_of('0');
    long first;
    if (lead != std::string_view::npos) {
      first = static_cast<long>(whole.size() - lead) + exp10;
    } else {
      std::size_t f = frac.find_first_not_of('0');
      if (f == std::string_view::npos) return 0;
      first = -static_cast<long>(f) + exp10;
    }
    if (first > 0) Raise(kErrOverflow);
    return 0;
  }
  if (std::isinf(v)) Raise(kErrOverflow);
  return negative ? -v : v;
}

// Reads a whole "&H..." / "&O..." text (the "&" at `text[0]`); false when
// it is not one, or it does not fit 32 bits.
bool ParseRadixText(std::string_view text, double& out) {
  if (text.size() < 3 || text[0] != '&') return false;
  const char k = text[1];
  const int base = (k == 'h' || k == 'H') ? 16 : (k == 'o' || k == 'O') ? 8 : 0;
  if (base == 0) return false;
  std::uint64_t v = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const int d = DigitValue(text[i], base);
    if (d < 0) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (v > 0xFFFFFFFFull) return false;
  }
  out = SignedFromBits(v);
  return true;
}

// The whole-text number test behind IsNumeric and the text conversions.
bool ParseNumericText(std::string_view text, double& out) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  text = text.substr(b, e - b);
  if (text.empty()) return false;
  if (text[0] == '&') return ParseRadixText(text, out);
  std::size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
    while (i < text.size() && text[i] == ' ') ++i;
  }
  std::string whole;
  std::string frac;
  // Thousands separators may stand between digits of the whole part.
  while (i < text.size() && (IsDigit(text[i]) || (text[i] == ',' && !whole.empty()))) {
    if (text[i] != ',') whole.push_back(text[i]);
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) frac.push_back(text[i++]);
  }
  if (whole.empty() && frac.empty()) return false;
  long exp10 = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    ++i;
    bool eneg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) eneg = text[i++] == '-';
    if (i >= text.size() || !IsDigit(text[i])) return false;
    while (i < text.size() && IsDigit(text[i])) {
      exp10 = std::min(exp10 * 10 + (text[i++] - '0'), kExponentClamp);
    }
    if (eneg) exp10 = -exp10;
  }
  if (i != text.size()) return false;
  try {
    out = DecimalValue(whole, frac, exp10, negative);
  } catch (const VbError&) {
    return false;  // beyond the Double range: not a number the runtime can hold
  }
  return true;
}

double NumericOrMismatch(std::string_view text) {
  double v = 0;
  if (!ParseNumericText(text, v)) Raise(kErrTypeMismatch);
  return v;
}

std::string RadixDigits(std::uint32_t v, unsigned base) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[v % base]);
    v /= base;
  } while (v != 0);
  return out;
}

}  // namespace

namespace {

// The longest text read by the plain-number path of Val: well inside the
// Double range, so the path never meets an overflow.
constexpr std::size_t kPlainNumberMax = 24;

// A text that is only a plain decimal number ("-12", "3600.25": an optional
// minus, digits, optionally a point and more digits) read exactly as the
// general reader reads it, without copying its digits; false for any other
// text.
bool PlainDecimal(std::string_view text, double& out) {
  if (text.empty() || text.size() > kPlainNumberMax) return false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  const std::size_t first_digit = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == first_digit) return false;
  if (i < text.size() && text[i] == '.') {
    const std::size_t point = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == point) return false;
  }
  if (i != text.size()) return false;
  return std::from_chars(text.data(), text.data() + text.size(), out).ec == std::errc();
}

}  // namespace

double Val(std::string_view text) {
  double plain = 0;
  if (PlainDecimal(text, plain)) return plain;
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto peek = [&]() -> char {
    while (i < n && IsValBlank(text[i])) ++i;
    return i < n ? text[i] : '\0';
  };
  char c = peek();
  if (c == '&') {
    ++i;
    c = peek();
    const int base = (c == 'h' || c == 'H') ? 16 : (c == 'o' || c == 'O') ? 8 : 0;
    if (base == 0) return 0;
    ++i;
    std::uint64_t v = 0;
    bool any = false;
    for (int d; (d = DigitValue(peek(), base)) >= 0; ++i) {
      any = true;
      v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      if (v > 0xFFFFFFFFull) Raise(kErrOverflow);
    }
    return any ? SignedFromBits(v) : 0;
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++i;
  }
  std::string whole, frac;
  while (IsDigit(c = peek())) {
    whole.push_back(c);
    ++i;
  }
  if (c == '.') {
    ++i;
    while (IsDigit(c = peek())) {
      frac.push_back(c);
      ++i;
    }
  }
  if (whole.empty() && frac.empty()) return 0;
  long exp10 = 0;
  if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
    ++i;
    c = peek();
    bool eneg = false;
    if (c == '+' || c == '-') {
      eneg = c == '-';
      ++i;
    }
    while (IsDigit(c = peek())) {
      exp10 = std::min(exp10 * 10 + (c - '0'), kExponentClamp);
      ++i;
    }
    if (eneg) exp10 = -exp10;
  }
  return DecimalValue(whole, frac, exp10, negative);
}

bool IsNumeric(std::string_view text) {
  double v = 0;
  return ParseNumericText(text, v);
}

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double fl = std::floor(value);
  const double diff = value - fl;
  if (diff > 0.5) return fl + 1;
  if (diff < 0.5) return fl;
  return std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
}

std::int32_t ToLong(double value, bool raise_below) {
  constexpr double kLongMax = std::numeric_limits<std::int32_t>::max();
  if (raise_below) return CLng(std::min(value, kLongMax));
  const double r = RoundHalfEven(value);
  if (!(r >= std::numeric_limits<std::int32_t>::min())) return 0;
  if (r > kLongMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

std::int32_t TruncToLong(double value) {
  if (std::isnan(value)) return 0;
  if (value >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

namespace {
double RoundedInRange(double value, double lo, double hi) {
  if (std::isnan(value)) Raise(kErrOverflow);
  const double r = RoundHalfEven(value);
  if (r < lo || r > hi) Raise(kErrOverflow);
  return r;
}
}  // namespace

std::int16_t CInt(double value) { return static_cast<std::int16_t>(RoundedInRange(value, -32768.0, 32767.0)); }
std::int32_t CLng(double value) {
  return static_cast<std::int32_t>(RoundedInRange(value, -2147483648.0, 2147483647.0));
}
std::uint8_t CByte(double value) { return static_cast<std::uint8_t>(RoundedInRange(value, 0.0, 255.0)); }
float CSng(double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  const float f = static_cast<float>(value);
  if (std::isinf(f) && !std::isinf(value)) Raise(kErrOverflow);
  return f;
}

double CDbl(std::string_view text) { return NumericOrMismatch(text); }
std::int16_t CInt(std::string_view text) { return CInt(NumericOrMismatch(text)); }
std::int32_t CLng(std::string_view text) { return CLng(NumericOrMismatch(text)); }
float CSng(std::string_view text) { return CSng(NumericOrMismatch(text)); }
std::uint8_t CByte(std::string_view text) { return CByte(NumericOrMismatch(text)); }
bool CBool(std::string_view text) {
  const std::string t = Trim(text);
  if (TextEquals(t, "True")) return true;
  if (TextEquals(t, "False")) return false;
  return NumericOrMismatch(t) != 0;
}

namespace {

// The significant digits of a finite, non-zero magnitude, with trailing
// zeros removed, held in place: a number's text is made without a heap text
// for its digits.
struct DigitChars {
  char digits[64];
  int count = 0;
  int exp10 = 0;
};

// The most significant digits for which the shortest digits that read back
// as a normal number are also its digits rounded to that many places: a
// Double's spacing is then finer than the spacing of such decimals, so the
// shortest digits, when there are no more of them than asked for, lie
// nearer the number than half of that spacing.
constexpr int kShortestExactDigits = 15;

DigitChars DigitsOf(double magnitude, int precision) {
  DigitChars out;
  char buf[64];
  std::to_chars_result res{};
  std::size_t epos = std::string_view::npos;
  // 1. The shortest digits first: far cheaper than rounding to a number of
  // places, and the same digits whenever there are at most `precision`.
  if (precision <= kShortestExactDigits && magnitude >= std::numeric_limits<double>::min()) {
    res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    epos = std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)).find('e');
    const std::size_t digits = epos - (epos > 1 ? 1 : 0);  // less the point
    if (digits > static_cast<std::size_t>(precision)) epos = std::string_view::npos;
  }
  // 2. Otherwise rounded to `precision` places.
  if (epos == std::string_view::npos) {
    res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision - 1);
  }
  const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  epos = text.find('e');
  for (char c : text.substr(0, epos)) {
    if (c != '.') out.digits[out.count++] = c;
  }
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
  std::from_chars(text.data() + epos + (text[epos + 1] == '+' ? 2 : 1), text.data() + text.size(), out.exp10);
  return out;
}

// 10^n for the whole numbers written as their own digits.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18};

}  // namespace

DecimalDigits ToDecimalDigits(double value, int precision) {
  DecimalDigits out;
  value = std::fabs(value);
  if (value == 0 || !std::isfinite(value)) {
    out.digits = "0";
    return out;
  }
  const DigitChars d = DigitsOf(value, precision);
  out.digits.assign(d.digits, static_cast<std::size_t>(d.count));
  out.exp10 = d.exp10;
  return out;
}

std::string ShortestNumberText(double value, int precision) {
  std::string out;
  AppendShortestNumberText(out, value, precision);
  return out;
}

void AppendShortestNumberText(std::string& out, double value, int precision) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
    return;
  }
  if (value == 0) {
    out += '0';
    return;
  }
  // A whole number below 10^precision keeps every digit: its text is the
  // number itself (most numbers written are whole: counts, sizes, ids).
  if (precision > 0 && precision < static_cast<int>(std::size(kPow10)) && std::fabs(value) < kPow10[precision] &&
      value == std::trunc(value)) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(value));
    out.append(buf, res.ptr);
    return;
  }
  const DigitChars d = DigitsOf(std::fabs(value), precision);
  const std::string_view digits(d.digits, static_cast<std::size_t>(d.count));
  const int n = d.count;
  if (value < 0) out += '-';
  if (d.exp10 < -4 || d.exp10 >= precision) {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    out += d.exp10 < 0 ? "E-" : "E+";
    const int e = std::abs(d.exp10);
    if (e < 10) out += '0';
    char buf[8];
    const auto res = std::to_chars(buf, buf + sizeof buf, e);
    out.append(buf, res.ptr);
  } else if (d.exp10 < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exp10 - 1), '0');
    out.append(digits);
  } else if (n <= d.exp10 + 1) {
    out.append(digits);
    out.append(static_cast<std::size_t>(d.exp10 + 1 - n), '0');
  } else {
    out.append(digits.substr(0, static_cast<std::size_t>(d.exp10 + 1)));
    out += '.';
    out.append(digits.substr(static_cast<std::size_t>(d.exp10 + 1)));
  }
}

std::string CStr(double value) { return ShortestNumberText(value, 15); }
std::string CStr(float value) { return ShortestNumberText(value, 7); }
std::string CStr(std::int32_t value) { return std::to_string(value); }
std::string CStr(std::int16_t value) { return std::to_string(value); }
std::string CStr(bool value) { return value ? "True" : "False"; }

std::string Str(double value) {
  std::string s = CStr(value);
  return value < 0 ? s : " " + s;
}

double Fix(double value) { return std::trunc(value); }
double Int(double value) { return std::floor(value); }

double Round(double value, std::int32_t digits) {
  if (digits < 0) Raise(kErrInvalidCall);
  if (digits == 0) return RoundHalfEven(value);
  if (digits > 22) return value;
  const double scale = std::pow(10.0, digits);
  const double scaled = value * scale;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return value;
  return RoundHalfEven(scaled) / scale;
}

std::string Hex(std::int32_t value) { return RadixDigits(static_cast<std::uint32_t>(value), 16); }
std::string Hex(std::int16_t value) {
  return RadixDigits(static_cast<std::uint16_t>(value), 16);
}
std::string Oct(std::int32_t value) { return RadixDigits(static_cast<std::uint32_t>(value), 8); }
std::string Oct(std::int16_t value) { return RadixDigits(static_cast<std::uint16_t>(value), 8); }
std::string Hex(double value) { return Hex(CLng(value)); }
std::string Oct(double value) { return Oct(CLng(value)); }

}  // namespace velto::runtime
