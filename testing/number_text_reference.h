// A finite number's shortest text made the slow, obvious way, kept as the
// measure CStr's number text (runtime::ShortestNumberText) is held to: the
// number rounded to `precision` significant digits in scientific form, its
// trailing zeros dropped, laid out in plain form or, for exponents below -4
// or from `precision` on, in exponent form ("1.5E+20", "1E-05").
#pragma once

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace velto::reference {

inline std::string NumberText(double value, int precision) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) return "0";
  char buf[64];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, precision - 1);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos)) {
    if (c != '.') digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exp10 = std::atoi(std::string(sci.substr(epos + 1)).c_str());
  const int n = static_cast<int>(digits.size());
  std::string out = value < 0 ? "-" : "";
  if (exp10 < -4 || exp10 >= precision) {
    out += digits[0];
    if (n > 1) out += "." + digits.substr(1);
    out += exp10 < 0 ? "E-" : "E+";
    if (std::abs(exp10) < 10) out += '0';
    out += std::to_string(std::abs(exp10));
  } else if (exp10 < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exp10 - 1), '0') + digits;
  } else if (n <= exp10 + 1) {
    out += digits + std::string(static_cast<std::size_t>(exp10 + 1 - n), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(exp10 + 1)) + "." +
           digits.substr(static_cast<std::size_t>(exp10 + 1));
  }
  return out;
}

}  // namespace velto::reference
