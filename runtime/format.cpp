/*
 * Turns a value into text under a pattern: numbers, dates and text each have their own formatter.
 * Format picks one from the value's type and from the pattern, which is first matched whole
 * against the named formats and otherwise judged by its placeholders. A numeric pattern is split
 * into sections, one section is parsed into items, the digits are rounded to fit, and the items
 * are then written out in order. Date and text patterns are worked through character by character.
 * No function here keeps state between calls; names, separators and date patterns come from
 * UserLocale.
 */
#include "runtime/format.h"

#include <cmath>
#include <vector>

#include "runtime/convert.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::runtime {
namespace {

// ---------------------------------------------------------------- patterns

// Walks `pattern` past quoted literals and backslash escapes and returns the
// first other place at which `stop(i)` is true (npos when there is none).
template <class F>
std::size_t FindOutsideLiterals(std::string_view pattern, F&& stop) {
  // A quote that is never closed makes the rest of the pattern literal, so nothing after it
  // reaches `stop`.
  bool quoted = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quoted) {
      if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '\\') {
      // Steps over the escaped character as well, so "\;" does not split a pattern and "\d" does
      // not count as a date letter.
      ++i;
    } else if (stop(i)) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Splits a pattern at the ";" that stand outside quotes and escapes.
std::vector<std::string_view> Sections(std::string_view pattern) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // Used as a visitor: the callback returns false each time so that the walk goes on to the end,
  // and the result is dropped.
  FindOutsideLiterals(pattern, [&](std::size_t i) {
    if (pattern[i] == ';') {
      out.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
    return false;
  });
  // The last section is added even when empty, so the result has at least one element and callers
  // may read [0] unchecked. "0;" gives "0" and "".
  out.push_back(pattern.substr(std::min(start, pattern.size())));
  return out;
}

// `at` must not lie beyond the end of `s`: the subtraction is unsigned and would wrap to a huge
// length.
bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
  return s.size() - at >= word.size() && TextEquals(s.substr(at, word.size()), word);
}

// An AM/PM placeholder ("AM/PM", "A/P" or "AMPM", any case) starts at `at`.
bool AmPmAt(std::string_view s, std::size_t at) {
  return StartsWithNoCase(s, at, "am/pm") || StartsWithNoCase(s, at, "a/p") ||
         StartsWithNoCase(s, at, "ampm");
}

enum class PatternKind { kNumber, kDate, kText };

// What a pattern formats, judged by its placeholders outside literals.
PatternKind KindOf(std::string_view pattern) {
  bool digits = false, dates = false, text = false, text_flags = false;
  FindOutsideLiterals(pattern, [&](std::size_t i) {
    switch (LowerChar(static_cast<unsigned char>(pattern[i]))) {
      case '0': case '#': digits = true; break;
      case '@': case '&': text = true; break;
      case '<': case '>': case '!': text_flags = true; break;
      case 'd': case 'w': case 'm': case 'q': case 'y': case 'h': case 'n': case 's': case 'c':
        dates = true;
        break;
      case 't':
        // Fewer than five t's are plain letters, as in FormatDateSection, so they do not make the
        // pattern a date.
        if (StartsWithNoCase(pattern, i, "ttttt")) dates = true;
        break;
      case 'a':
        if (AmPmAt(pattern, i)) dates = true;
        break;
      default: break;
    }
    return false;
  });
  // The order settles mixed patterns: a digit placeholder beats all else, and a text placeholder
  // beats date letters. The flags < > ! decide only when nothing else was found, so ">" alone is a
  // text pattern while "!dd" is a date. A pattern of literals only counts as a number.
  if (digits) return PatternKind::kNumber;
  if (text) return PatternKind::kText;
  if (dates) return PatternKind::kDate;
  return text_flags ? PatternKind::kText : PatternKind::kNumber;
}

// ------------------------------------------------------------------- dates

std::string Pad2(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

// Searches the whole section, because an hour standing ahead of the marker must already be shown
// on the twelve-hour clock.
bool HasAmPm(std::string_view section) {
  return FindOutsideLiterals(section, [&](std::size_t i) { return AmPmAt(section, i); }) !=
         std::string_view::npos;
}

// Writes one date section from left to right. The wide placeholders (ddddd, dddddd, ttttt) call
// this function again with the locale's own pattern, so those locale patterns must not contain the
// same placeholder, or the calls would not end. Each nested call has its own twelve-hour and
// minutes state.
std::string FormatDateSection(double serial, std::string_view pat, int first_day, int first_week) {
  const LocaleInfo& loc = UserLocale();
  const DateParts p = SplitDate(serial);
  const bool twelve = HasAmPm(pat);
  // Hours 0 and 12 both show as 12 on the twelve-hour clock, and 13 shows as 1.
  const int hour = twelve ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
  std::string out;
  bool after_hour = false;  // m/mm right after an hour placeholder means minutes
  std::size_t i = 0;
  while (i < pat.size()) {
    const char c = pat[i];
    const char lc = static_cast<char>(LowerChar(static_cast<unsigned char>(c)));
    if (c == '"') {
      const std::size_t close = pat.find('"', i + 1);
      // Without a closing quote the text runs to the end of the section, matching
      // FindOutsideLiterals.
      const std::size_t end = close == std::string_view::npos ? pat.size() : close;
      out.append(pat.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if (c == '\\') {
      // A backslash at the very end has nothing to escape and prints nothing.
      if (i + 1 < pat.size()) out += pat[i + 1];
      i += 2;
      continue;
    }
    if (lc == 'a') {
      if (StartsWithNoCase(pat, i, "am/pm")) {
        // The letters are copied from the pattern, so their case is kept: at 14:00 "AM/PM" gives
        // "PM" and "am/pm" gives "pm". Only "AMPM" takes the locale's texts.
        out.append(p.hour < 12 ? pat.substr(i, 2) : pat.substr(i + 3, 2));
        i += 5;
        continue;
      }
      if (StartsWithNoCase(pat, i, "ampm")) {
        out.append(p.hour < 12 ? loc.am : loc.pm);
        i += 4;
        continue;
      }
      if (StartsWithNoCase(pat, i, "a/p")) {
        out += p.hour < 12 ? pat[i] : pat[i + 2];
        i += 3;
        continue;
      }
    }
    // Counts equal letters regardless of case. Each case below consumes at most its widest form,
    // and what is left starts a new placeholder: "yyy" is "yy" followed by "y", a two-digit year
    // and then the day of the year.
    std::size_t run = 1;
    while (i + run < pat.size() && LowerChar(static_cast<unsigned char>(pat[i + run])) == static_cast<unsigned char>(lc)) ++run;
    auto take = [&](std::size_t n) { i += n; };
    switch (lc) {
      case 'c':
        out += GeneralDateText(serial);
        take(1);
        after_hour = false;
        break;
      case 'd':
        if (run >= 6) {
          out += FormatDateSection(serial, loc.long_date, first_day, first_week);
          take(6);
        } else if (run == 5) {
          out += FormatDateSection(serial, loc.short_date, first_day, first_week);
          take(5);
        } else if (run == 4) {
          // The weekday number starts at 1 and the name tables at 0. The caller's `first_day` is
          // not passed here, since it must not shift which name belongs to a day.
          out.append(loc.day_names[static_cast<std::size_t>(Weekday(serial) - 1)]);
          take(4);
        } else if (run == 3) {
          out.append(loc.day_abbrevs[static_cast<std::size_t>(Weekday(serial) - 1)]);
          take(3);
        } else {
          out += run == 2 ? Pad2(p.day) : std::to_string(p.day);
          take(run);
        }
        after_hour = false;
        break;
      case 'w':
        if (run >= 2) {
          out += std::to_string(DatePart("ww", serial, first_day, first_week));
          take(2);
        } else {
          out += std::to_string(DatePart("w", serial, first_day, first_week));
          take(1);
        }
        after_hour = false;
        break;
      case 'm':
        if (run >= 4) {
          out.append(loc.month_names[static_cast<std::size_t>(p.month - 1)]);
          take(4);
        } else if (run == 3) {
          out.append(loc.month_abbrevs[static_cast<std::size_t>(p.month - 1)]);
          take(3);
        } else {
          // Separators and literals leave `after_hour` set, so the mm of "hh:mm" and of "hh mm" is
          // minutes. Any other placeholder letter clears it, so in "hh:nn mm" it is the month.
          // Three or more m's are a month name even after an hour.
          const int v = after_hour ? p.minute : p.month;
          out += run == 2 ? Pad2(v) : std::to_string(v);
          take(run);
        }
        after_hour = false;
        break;
      case 'q':
        // Integer division maps months 1 to 3 to quarter 1; month 5 gives 4 / 3 + 1 = 2.
        out += std::to_string((p.month - 1) / 3 + 1);
        take(1);
        after_hour = false;
        break;
      case 'y':
        if (run >= 4) {
          out += std::to_string(p.year);
          take(4);
        } else if (run >= 2) {
          out += Pad2(p.year % 100);
          take(2);
        } else {
          out += std::to_string(DatePart("y", serial, first_day, first_week));
          take(1);
        }
        after_hour = false;
        break;
      case 'h':
        out += run >= 2 ? Pad2(hour) : std::to_string(hour);
        take(std::min<std::size_t>(run, 2));
        after_hour = true;
        break;
      case 'n':
        out += run >= 2 ? Pad2(p.minute) : std::to_string(p.minute);
        take(std::min<std::size_t>(run, 2));
        after_hour = false;
        break;
      case 's':
        out += run >= 2 ? Pad2(p.second) : std::to_string(p.second);
        take(std::min<std::size_t>(run, 2));
        after_hour = false;
        break;
      case 't':
        if (run >= 5) {
          out += FormatDateSection(serial, loc.long_time, first_day, first_week);
          take(5);
          after_hour = false;
        } else {
          out += c;
          take(1);
        }
        break;
      case '/':
        // An unescaped "/" or ":" stands for the locale's separator. To print the character itself
        // the pattern must quote or escape it.
        out += loc.date_separator;
        take(1);
        break;
      case ':':
        out += loc.time_separator;
        take(1);
        break;
      default:
        out += c;
        take(1);
        break;
    }
  }
  return out;
}

// ----------------------------------------------------------------- numbers

// One element of a numeric section.
struct NumItem {
  enum Kind { kDigit, kPoint, kLiteral, kExponent } kind;
  char ch = 0;          // '0' or '#' for digits; 'E'/'e' for the exponent
  std::string text;     // literal text
  bool plus = false;    // exponent shows "+" for positive exponents
  int zone = 0;         // 0 whole part, 1 fraction, 2 exponent
};

// A numeric section after parsing: the items in print order, and the settings that act on the
// whole value. `scale_thousands` and `percent` are counts, as each such comma divides by 1000 and
// each "%" multiplies by 100.
struct NumSection {
  std::vector<NumItem> items;
  bool grouping = false;
  int scale_thousands = 0;
  int percent = 0;
  bool has_exponent = false;
};

// Reads the section once from left to right. `zone` moves from the whole part to the fraction or
// the exponent and never back, and a digit placeholder belongs to the zone it is met in.
// Characters with no meaning in the current zone, such as a second point or a comma after the
// point, become literals.
NumSection ParseNumSection(std::string_view s) {
  NumSection sec;
  int zone = 0;
  bool seen_point = false;
  // Commas of the whole part: index among whole-part digits at which each stands.
  std::vector<int> commas;
  int whole_digits = 0;
  bool commas_then_end = false;  // commas after the last whole digit
  auto literal = [&](std::string t) {
    // Neighbouring literals are joined into one item.
    if (!sec.items.empty() && sec.items.back().kind == NumItem::kLiteral) {
      sec.items.back().text += t;
    } else {
      sec.items.push_back({NumItem::kLiteral, 0, std::move(t), false, zone});
    }
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      const std::size_t close = s.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? s.size() : close;
      literal(std::string(s.substr(i + 1, end - i - 1)));
      i = end;
    } else if (c == '\\') {
      if (i + 1 < s.size()) literal(std::string(1, s[++i]));
    } else if (c == '0' || c == '#') {
      sec.items.push_back({NumItem::kDigit, c, {}, false, zone});
      if (zone == 0) {
        ++whole_digits;
        // A digit after the commas means they did not end the whole part.
        commas_then_end = false;
      }
    } else if (c == '.' && !seen_point && zone == 0) {
      seen_point = true;
      sec.items.push_back({NumItem::kPoint, 0, {}, false, 0});
      zone = 1;
    } else if (c == ',' && zone == 0) {
      // Commas are only noted here; whether one groups or scales depends on the digits still to
      // come.
      commas.push_back(whole_digits);
      commas_then_end = whole_digits > 0;
    } else if (c == '%') {
      ++sec.percent;
      literal("%");
    } else if ((c == 'E' || c == 'e') && zone != 2 && i + 1 < s.size() &&
               (s[i + 1] == '+' || s[i + 1] == '-')) {
      // "E" counts as an exponent only with a sign right after it, and only once; otherwise it is
      // printed as a letter. The sign is consumed with it.
      sec.items.push_back({NumItem::kExponent, c, {}, s[i + 1] == '+', zone});
      sec.has_exponent = true;
      zone = 2;
      ++i;
    } else {
      literal(std::string(1, c));
    }
  }
  // Commas right after the last whole digit scale; a comma with digits on
  // both sides turns on thousands grouping.
  int trailing = 0;
  // "#,##0,," notes commas at 1, 4 and 4 with four whole digits: the two at 4 divide by a million
  // in all, and the one at 1 turns on grouping. The flag keeps commas in a section without whole
  // digits from scaling, where 0 would equal 0.
  for (auto it = commas.rbegin(); it != commas.rend() && *it == whole_digits && commas_then_end; ++it) {
    ++trailing;
  }
  sec.scale_thousands = trailing;
  for (int at : commas) {
    if (at > 0 && at < whole_digits) sec.grouping = true;
  }
  return sec;
}

// A non-negative number rounded half away from zero to `frac` decimals, as
// whole and fraction digit strings (whole without leading zeros).
void RoundedDigits(double v, int precision, int frac, std::string& whole, std::string& fraction) {
  // Rounding is done on decimal digits, not on the binary value. `exp10` is the power of ten of
  // the first digit: 1234.567 is "1234567" with exp10 3.
  DecimalDigits d = ToDecimalDigits(v, precision);
  std::string digs = d.digits == "0" ? std::string() : d.digits;
  int exp10 = d.exp10;
  // How many leading digits survive. For 1234.567 with two decimals that is 3 + 1 + 2 = 6, so the
  // seventh digit, 7, rounds "123456" up to "123457".
  const long keep = static_cast<long>(exp10) + 1 + frac;
  // A negative count means the first digit lies more than one place below the last decimal shown,
  // so the value rounds to zero. A count of 0 must go on: 0.006 with two decimals keeps no digit,
  // but its 6 still rounds up to 0.01.
  if (digs.empty() || keep < 0) {
    digs.clear();
  } else if (keep < static_cast<long>(digs.size())) {
    const bool up = digs[static_cast<std::size_t>(keep)] >= '5';
    digs.resize(static_cast<std::size_t>(keep));
    if (up) {
      long k = keep - 1;
      while (k >= 0 && digs[static_cast<std::size_t>(k)] == '9') digs[static_cast<std::size_t>(k--)] = '0';
      if (k >= 0) {
        ++digs[static_cast<std::size_t>(k)];
      } else {
        // All kept digits were 9, or none was kept. The new leading 1 is one power of ten higher:
        // 9.996 with two decimals becomes "1000" with exp10 1, which is 10.00.
        digs.insert(digs.begin(), '1');
        ++exp10;
      }
    }
  }
  whole.clear();
  fraction.assign(static_cast<std::size_t>(frac), '0');
  if (digs.empty()) return;
  for (long k = 0; k < static_cast<long>(digs.size()); ++k) {
    const long pos = exp10 - k;  // power of ten of this digit
    if (pos >= 0) {
      // Filled with zeros up to the units, so places beyond the last stored digit read as 0: "12"
      // with exp10 3 gives "1200".
      if (whole.empty()) whole.assign(static_cast<std::size_t>(pos + 1), '0');
      whole[whole.size() - 1 - static_cast<std::size_t>(pos)] = digs[static_cast<std::size_t>(k)];
    } else if (-pos <= frac) {
      fraction[static_cast<std::size_t>(-pos - 1)] = digs[static_cast<std::size_t>(k)];
    }
  }
  const std::size_t nz = whole.find_first_not_of('0');
  whole = nz == std::string::npos ? std::string() : whole.substr(nz);
}

// A separator goes in wherever the number of digits still to come is a multiple of three:
// "1234567" gets one before the 2 and one before the 5.
std::string GroupThousands(const std::string& digits) {
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0 && (n - k) % 3 == 0) out += UserLocale().thousands_separator;
    out += digits[k];
  }
  return out;
}

// Counts the placeholders first, then scales and rounds the magnitude, then pads and trims the
// digit strings, and last walks the items to place them. `minus` asks for a leading sign; the sign
// of `value` itself is not used, so a section with its own sign or brackets passes false.
std::string FormatNumberSection(double value, const NumSection& sec, int precision, bool minus) {
  int n_whole = 0, first_zero = -1, n_frac = 0, last_zero_frac = 0, n_exp = 0, exp_zeros = 0;
  for (const NumItem& it : sec.items) {
    if (it.kind != NumItem::kDigit) continue;
    if (it.zone == 0) {
      if (it.ch == '0' && first_zero < 0) first_zero = n_whole;
      ++n_whole;
    } else if (it.zone == 1) {
      ++n_frac;
      if (it.ch == '0') last_zero_frac = n_frac;
    } else {
      ++n_exp;
      if (it.ch == '0') ++exp_zeros;
    }
  }
  // Scaling comes before rounding, so the decimals shown are those of the scaled value: 0.256
  // under "0.0%" is rounded as 25.6.
  double v = std::fabs(value);
  for (int k = 0; k < sec.percent; ++k) v *= 100;
  for (int k = 0; k < sec.scale_thousands; ++k) v /= 1000;

  std::string whole, fraction;
  long exponent = 0;
  // Zero has no leading digit to take an exponent from, so it keeps exponent 0 and prints as
  // "0.00E+00".
  if (sec.has_exponent && v != 0) {
    const int lead = std::max(n_whole, 1);
    const DecimalDigits d = ToDecimalDigits(v, precision);
    // Chosen so that the leading digits fill the whole placeholders: 12345 has exp10 4, which
    // gives 1.23E+04 under "0.00E+00" and 123E+2 under "000E+0". With no whole placeholder the
    // exponent is one higher and the number starts after the point: .12E+05.
    exponent = d.exp10 - (n_whole == 0 ? -1 : lead - 1);
    // The second pass is for a carry: 9.999 under "0.00E+00" first rounds to 10.00, too wide for
    // one placeholder, so it is divided again and shown as 1.00E+01.
    for (int attempt = 0; attempt < 2; ++attempt) {
      RoundedDigits(v / std::pow(10.0, static_cast<double>(exponent)), precision, n_frac, whole, fraction);
      if (static_cast<int>(whole.size()) <= n_whole) break;
      ++exponent;  // rounding carried into a new whole digit
    }
  } else {
    RoundedDigits(v, precision, n_frac, whole, fraction);
  }
  const bool all_zero = whole.empty() && fraction.find_first_not_of('0') == std::string::npos;

  // Zeros are forced from the first "0" onwards, even where a "#" follows it: "#0#" shows at least
  // two digits.
  const int min_whole = first_zero < 0 ? 0 : n_whole - first_zero;
  if (static_cast<int>(whole.size()) < min_whole) whole.insert(0, static_cast<std::size_t>(min_whole) - whole.size(), '0');
  // Must follow the padding, so that forced zeros are grouped too: 5 under "0,000" gives "0,005".
  if (sec.grouping) whole = GroupThousands(whole);
  // Trailing zeros are dropped only past the last "0" of the fraction. 1.5 under "0.0##" keeps
  // "5", and 1 keeps "0".
  std::size_t keep_frac = fraction.size();
  while (keep_frac > static_cast<std::size_t>(last_zero_frac) && fraction[keep_frac - 1] == '0') --keep_frac;

  std::string exp_digits = std::to_string(std::labs(exponent));
  if (static_cast<int>(exp_digits.size()) < exp_zeros) exp_digits.insert(0, static_cast<std::size_t>(exp_zeros) - exp_digits.size(), '0');

  std::string out;
  // The sign goes ahead of the literals, so -5 under "$0.00" is "-$5.00". A value that rounds to
  // zero loses it: -0.001 under "0.00" is "0.00".
  if (minus && !all_zero) out += '-';
  // Whole digits fill their placeholders from the right; digits beyond the
  // placeholders go to the first one (or before the point when there is none).
  int whole_slot = 0;
  const std::size_t wn = whole.size();
  // `whole` may contain separators by now, and they take up places like digits. 1234567 under
  // "#,##0" has four placeholders: the first gets "1,234," and the others 5, 6 and 7. A number
  // shorter than the pattern leaves the leading placeholders empty.
  auto whole_char_for_slot = [&](int slot) -> std::string {
    const int from_right = n_whole - 1 - slot;  // 0 for the last placeholder
    if (from_right >= static_cast<int>(wn)) return {};
    const std::size_t idx = wn - 1 - static_cast<std::size_t>(from_right);
    if (slot == 0) return whole.substr(0, idx + 1);
    return std::string(1, whole[idx]);
  };
  bool whole_emitted = n_whole > 0;
  int frac_slot = 0;
  int exp_slot = 0;
  for (const NumItem& it : sec.items) {
    switch (it.kind) {
      case NumItem::kLiteral: out += it.text; break;
      case NumItem::kPoint:
        // No whole placeholder came before the point, so the whole digits are written here: 12.5
        // under ".00" gives "12.50".
        if (!whole_emitted) {
          out += whole;
          whole_emitted = true;
        }
        out += UserLocale().decimal_point;
        break;
      case NumItem::kDigit:
        if (it.zone == 0) {
          out += whole_char_for_slot(whole_slot++);
        } else if (it.zone == 1) {
          if (static_cast<std::size_t>(frac_slot) < keep_frac) out += fraction[static_cast<std::size_t>(frac_slot)];
          ++frac_slot;
        } else {
          // All exponent digits go at the first exponent placeholder.
          if (exp_slot++ == 0) out += exp_digits;
        }
        break;
      case NumItem::kExponent:
        if (!whole_emitted) {
          out += whole;
          whole_emitted = true;
        }
        out += it.ch;
        if (exponent < 0) out += '-';
        else if (it.plus) out += '+';
        break;
    }
  }
  // With no whole placeholder, point or exponent the digits still have no place; they go in front
  // of the literals but after the sign, so -12 under "kg" gives "-12kg".
  if (!whole_emitted) out.insert(minus && !all_zero ? 1 : 0, whole);
  return out;
}

// Picks the section by the value before rounding. An empty second or third section falls back to
// the first, and a negative value then keeps its minus sign: -5 under "0;;" is "-5".
std::string FormatNumberPattern(double value, std::string_view pattern, int precision) {
  const std::vector<std::string_view> secs = Sections(pattern);
  std::string_view use = secs[0];
  bool minus = value < 0;
  if (value < 0 && secs.size() >= 2 && !secs[1].empty()) {
    use = secs[1];
    minus = false;  // the negative section shows its own sign, if any
  } else if (value == 0 && secs.size() >= 3 && !secs[2].empty()) {
    use = secs[2];
  }
  return FormatNumberSection(value, ParseNumSection(use), precision, minus);
}

// -------------------------------------------------------------------- text

std::string FormatTextPattern(std::string_view text, std::string_view pattern) {
  const std::vector<std::string_view> secs = Sections(pattern);
  std::string_view sec = secs[0];
  // The second section serves empty text only, and is used even when it is empty itself.
  if (text.empty() && secs.size() >= 2) sec = secs[1];
  // Literal runs and placeholders in order.
  struct Item {
    bool placeholder;
    char ch;
    std::string text;
  };
  std::vector<Item> items;
  bool lower = false, upper = false, left_fill = false;
  int slots = 0;
  for (std::size_t i = 0; i < sec.size(); ++i) {
    const char c = sec[i];
    if (c == '"') {
      const std::size_t close = sec.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? sec.size() : close;
      items.push_back({false, 0, std::string(sec.substr(i + 1, end - i - 1))});
      i = end;
    } else if (c == '\\') {
      if (i + 1 < sec.size()) items.push_back({false, 0, std::string(1, sec[++i])});
    } else if (c == '@' || c == '&') {
      items.push_back({true, c, {}});
      ++slots;
    } else if (c == '<') {
      // The case flags act on the whole text wherever they stand in the section, and the last one
      // wins.
      lower = true;
      upper = false;
    } else if (c == '>') {
      upper = true;
      lower = false;
    } else if (c == '!') {
      left_fill = true;
    } else {
      items.push_back({false, 0, std::string(1, c)});
    }
  }
  std::string t = lower ? LCase(text) : upper ? UCase(text) : std::string(text);
  std::string out;
  // Without placeholders the text follows all the literals, so ">" alone simply gives the text in
  // upper case.
  if (slots == 0) {
    for (const Item& it : items) out += it.text;
    return out + t;
  }
  const int n = static_cast<int>(t.size());
  int slot = 0;
  for (const Item& it : items) {
    if (!it.placeholder) {
      out += it.text;
      continue;
    }
    // Index into the text of this slot; characters beyond the slots show at
    // the first slot (right fill) or the last one (left fill).
    if (left_fill) {
      // Left fill: "abcdef" under "!@@-@@" gives "ab-cdef", and "abc" under "!@@@@@" is followed
      // by two spaces. An unfilled "&" prints nothing.
      if (slot < n) out += t[static_cast<std::size_t>(slot)];
      else if (it.ch == '@') out += ' ';
      if (slot == slots - 1 && n > slots) out.append(t, static_cast<std::size_t>(slots), std::string::npos);
    } else {
      // Right fill lines the end of the text up with the last slot, so `idx` is negative while the
      // text is too short. "abc" under "@@@@@" starts at -2 and gets two leading spaces; "abcdef"
      // under "@@-@@" starts at 2 and gives "abcd-ef".
      const int idx = n - slots + slot;
      if (slot == 0 && idx > 0) out.append(t, 0, static_cast<std::size_t>(idx));
      if (idx >= 0) out += t[static_cast<std::size_t>(idx)];
      else if (it.ch == '@') out += ' ';
    }
    ++slot;
  }
  return out;
}

// ------------------------------------------------------------ named formats

enum class Named {
  kNone, kGeneralDate, kLongDate, kMediumDate, kShortDate, kLongTime, kMediumTime, kShortTime,
  kGeneralNumber, kCurrency, kFixed, kStandard, kPercent, kScientific, kYesNo, kTrueFalse, kOnOff
};

// The whole pattern must equal the name, ignoring case. Callers ask this before reading
// placeholders, since a name such as "Fixed" contains date letters.
Named NamedFormat(std::string_view pattern) {
  static const std::pair<std::string_view, Named> kNames[] = {
      {"General Date", Named::kGeneralDate}, {"Long Date", Named::kLongDate},
      {"Medium Date", Named::kMediumDate},   {"Short Date", Named::kShortDate},
      {"Long Time", Named::kLongTime},       {"Medium Time", Named::kMediumTime},
      {"Short Time", Named::kShortTime},     {"General Number", Named::kGeneralNumber},
      {"Currency", Named::kCurrency},        {"Fixed", Named::kFixed},
      {"Standard", Named::kStandard},        {"Percent", Named::kPercent},
      {"Scientific", Named::kScientific},    {"Yes/No", Named::kYesNo},
      {"True/False", Named::kTrueFalse},     {"On/Off", Named::kOnOff},
  };
  for (const auto& [name, id] : kNames) {
    if (TextEquals(pattern, name)) return id;
  }
  return Named::kNone;
}

// Relies on the order of the enum: the date and time names must stay together, from kGeneralDate
// to kShortTime.
bool IsDateNamed(Named n) { return n >= Named::kGeneralDate && n <= Named::kShortTime; }

// The locale patterns are expanded with fixed week settings, so a caller's `first_day` and
// `first_week` have no effect on a named format. The default case stands for kShortTime.
std::string FormatNamedDate(double serial, Named n) {
  const LocaleInfo& loc = UserLocale();
  switch (n) {
    case Named::kGeneralDate: return GeneralDateText(serial);
    case Named::kLongDate: return FormatDateSection(serial, loc.long_date, vbSunday, vbFirstJan1);
    case Named::kMediumDate: return FormatDateSection(serial, loc.medium_date, vbSunday, vbFirstJan1);
    case Named::kShortDate: return FormatDateSection(serial, loc.short_date, vbSunday, vbFirstJan1);
    case Named::kLongTime: return FormatDateSection(serial, loc.long_time, vbSunday, vbFirstJan1);
    case Named::kMediumTime: return FormatDateSection(serial, loc.medium_time, vbSunday, vbFirstJan1);
    default: return FormatDateSection(serial, loc.short_time, vbSunday, vbFirstJan1);
  }
}

// `general` is the text for "General Number", made by the caller, who still knows the type the
// number came from. Date names fall through to FormatNamedDate with `v` as the serial.
std::string FormatNamedNumber(double v, Named n, const std::string& general) {
  switch (n) {
    case Named::kGeneralNumber: return general;
    // The second section carries brackets instead of a sign: -1234.5 gives "($1,234.50)".
    case Named::kCurrency: return FormatNumberPattern(v, "$#,##0.00;($#,##0.00)", 15);
    case Named::kFixed: return FormatNumberPattern(v, "0.00", 15);
    case Named::kStandard: return FormatNumberPattern(v, "#,##0.00", 15);
    case Named::kPercent: return FormatNumberPattern(v, "0.00%", 15);
    case Named::kScientific: return FormatNumberPattern(v, "0.00E+00", 15);
    case Named::kYesNo: return v != 0 ? "Yes" : "No";
    case Named::kTrueFalse: return v != 0 ? "True" : "False";
    case Named::kOnOff: return v != 0 ? "On" : "Off";
    default: return FormatNamedDate(v, n);
  }
}

}  // namespace

// Accepts any named format, the numeric ones too, which then work on the serial number.
std::string FormatDate(double serial, std::string_view pattern, int first_day, int first_week) {
  const Named n = NamedFormat(pattern);
  if (n != Named::kNone) return FormatNamedNumber(serial, n, GeneralDateText(serial));
  if (pattern.empty()) return GeneralDateText(serial);
  // Dates have no sections by sign, so only the text before the first unquoted ";" is used.
  return FormatDateSection(serial, Sections(pattern)[0], first_day, first_week);
}

// Null, Empty and objects are settled first, because they have no number or text to format. Text
// values are then tried as text, number and date in turn; the rest are formatted from their
// numeric value.
std::string Format(const Variant& value, std::string_view pattern, int first_day, int first_week) {
  if (value.IsNull()) {
    const std::vector<std::string_view> secs = Sections(pattern);
    // Null shows only through a fourth section, formatted as the number 0: "0;-0;0;"none"" gives
    // "none". With fewer sections the result is empty.
    return secs.size() >= 4 && NamedFormat(pattern) == Named::kNone
               ? FormatNumberPattern(0, secs[3], 15)
               : std::string();
  }
  if (value.IsEmpty()) return {};
  if (value.IsObject()) Raise(kErrTypeMismatch);

  const Named named = NamedFormat(pattern);
  const PatternKind kind = named != Named::kNone ? (IsDateNamed(named) ? PatternKind::kDate : PatternKind::kNumber)
                                                 : KindOf(pattern);
  const bool is_date = value.VarType() == vbDate;

  if (value.IsText()) {
    const std::string& t = value.Text();
    if (pattern.empty()) return t;
    if (kind == PatternKind::kText && named == Named::kNone) return FormatTextPattern(t, pattern);
    double number = 0;
    // The number test comes before the date test, so numeric text under a date pattern is taken as
    // a serial number.
    if (IsNumeric(std::string_view(t))) {
      number = CDbl(std::string_view(t));
    } else if (kind == PatternKind::kDate && IsDate(std::string_view(t))) {
      return FormatDate(CDate(std::string_view(t)), pattern, first_day, first_week);
    } else {
      return t;  // no number and no date: a numeric pattern leaves it as it is
    }
    if (named != Named::kNone) return FormatNamedNumber(number, named, CStr(number));
    if (kind == PatternKind::kDate) return FormatDate(number, pattern, first_day, first_week);
    return FormatNumberPattern(number, pattern, 15);
  }

  // A Single widened to double shows digits it never held: 0.1 becomes 0.100000001490116. Seven
  // digits cut these off, so long patterns are filled with zeros instead.
  const int precision = value.VarType() == vbSingle ? 7 : 15;
  const double number = value.ToDouble();
  if (pattern.empty()) return value.ToText();
  if (named != Named::kNone) {
    // A date under "General Number" shows its serial number, not the value's own text.
    if (named == Named::kGeneralNumber && is_date) return CStr(number);
    return FormatNamedNumber(number, named, value.ToText());
  }
  switch (kind) {
    case PatternKind::kDate: return FormatDate(number, pattern, first_day, first_week);
    // A number under a text pattern is filled in by its characters: 123 under "@@@@@" gets two
    // leading spaces.
    case PatternKind::kText: return FormatTextPattern(value.ToText(), pattern);
    case PatternKind::kNumber: break;
  }
  return FormatNumberPattern(number, pattern, precision);
}

}  // namespace velto::runtime
