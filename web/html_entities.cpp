/*
 * Turns text into character references and back, working on bytes and never on locale functions.
 * Decoding copies plain stretches and stops at each "&": a "#" behind it sends it through the
 * numeric reader and then the writer for the chosen target, anything else goes to the two name
 * tables. The position only moves forward and results go straight to the output, so what was
 * decoded is not read a second time. The escaping functions are single passes over their input,
 * and the address filter ends by handing its result to the text escaper. Nothing is shared between
 * calls except constant tables.
 */
#include "web/html_entities.h"

#include <array>
#include <cstdint>
#include <optional>

#include "common/core/host_hooks.h"

namespace velto {

namespace {

// Unicode code points of the bytes 128..159 of code page 1252 (0 where the
// code page leaves the byte unassigned).
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Longest run of decimal digits read; longer runs are out of every range.
constexpr std::size_t kMaxDigits = 8;
// A named reference's ";" stands at most this far behind its "&".
constexpr std::size_t kMaxNameSpan = 10;
// Digits of the older reference form written without ";".
constexpr std::size_t kOldFormDigits = 3;

// The code must stay within 0 to 255 and outside 128 to 159: PutNamed writes it as one byte for
// code page 1252 and as a Unicode code point for UTF-8, and only there do the two agree.
struct NamedRef {
  std::string_view name;
  unsigned code;
};

// Names found ignoring case.
constexpr NamedRef kAnyCaseNames[] = {
    {"nbsp", 32},    {"quot", 34},    {"amp", '&'},    {"", '&'},       {"copy", 169},
    {"reg", 174},    {"lt", '<'},     {"gt", '>'},     {"pound", 163},  {"frac14", 188},
    {"frac12", 189}, {"frac34", 190}, {"acute", 180},
};

// Names found exactly (the table has both cases of eth).
constexpr NamedRef kExactNames[] = {
    {"eth", 240},    {"ETH", 208},    {"auml", 228},   {"euml", 235},   {"iuml", 239},
    {"ouml", 246},   {"uuml", 252},   {"Auml", 196},   {"Euml", 203},   {"Iuml", 207},
    {"Ouml", 214},   {"Uuml", 220},   {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},
    {"Atilde", 195}, {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202},  {"Igrave", 204},
    {"Iacute", 205}, {"Icirc", 206},  {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212},
    {"Otilde", 213}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},  {"agrave", 224},
    {"aacute", 225}, {"acirc", 226},  {"atilde", 227}, {"egrave", 232}, {"eacute", 233},
    {"ecirc", 234},  {"igrave", 236}, {"iacute", 237}, {"icirc", 238},  {"ograve", 242},
    {"oacute", 243}, {"ocirc", 244},  {"otilde", 245}, {"ugrave", 249}, {"uacute", 250},
    {"ucirc", 251},  {"ntilde", 241}, {"Ntilde", 209},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value 0 to 15 of a hexadecimal digit in either case. The -1 for any other character is what
// ends the digit run in ReadNumericRef.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Folds only A to Z, so bytes from 128 up must match exactly. Two empty texts are equal, which is
// how the empty name finds its table entry.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The case-blind table is asked first, so "AMP" gives "&". A name whose case carries meaning must
// stay out of it: "eth" there would also catch "ETH" and give 240 instead of 208.
std::optional<unsigned> LookUpName(std::string_view name) {
  for (const NamedRef& r : kAnyCaseNames) {
    if (EqualIgnoringCase(r.name, name)) return r.code;
  }
  for (const NamedRef& r : kExactNames) {
    if (r.name == name) return r.code;
  }
  return std::nullopt;
}

// Writes one to four bytes by the size of the code: 0xE9 gives C3 A9, 0x2019 gives E2 80 99. It
// checks nothing itself; PutCode has to turn away surrogates and values above 0x10FFFF first.
void AppendUtf8(unsigned long code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Writes the character of a numeric reference into `out`; false when the
// target cannot hold it (the caller then keeps the reference as written).
bool PutCode(unsigned long code, HtmlTarget target, std::string& out) {
  if (target == HtmlTarget::kCp1252) {
    if (code <= 255) {
      out += static_cast<char>(static_cast<unsigned char>(code));
      return true;
    }
    // Codes up to 255 have already returned, so the zeros that mark unassigned bytes can't match
    // here. Code 0x2019 stands at index 17 and gives byte 0x91.
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
      if (kCp1252High[i] == code) {
        out += static_cast<char>(static_cast<unsigned char>(0x80 + i));
        return true;
      }
    }
    return false;
  }
  // UTF-8: the 1252 characters at 128..159 are what pages mean by those
  // codes; NUL, surrogates and values beyond Unicode have no character.
  if (code >= 0x80 && code <= 0x9F && kCp1252High[code - 0x80] != 0) code = kCp1252High[code - 0x80];
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
  AppendUtf8(code, out);
  return true;
}

// A named reference's character (codes 0..255) into the target.
void PutNamed(unsigned code, HtmlTarget target, std::string& out) {
  if (target == HtmlTarget::kUtf8) {
    AppendUtf8(code, out);
  } else {
    out += static_cast<char>(static_cast<unsigned char>(code));
  }
}

// When a code is set the length is at least 3, as in "&#5", so the decoder moves forward with each
// reference it reads.
struct NumericRef {
  std::size_t length = 0;  // characters of the reference from its "&"
  std::optional<unsigned long> code;  // none: not a reference at all
};

// Reads a numeric reference at text[at] == '&', text[at + 1] == '#'.
NumericRef ReadNumericRef(std::string_view text, std::size_t at) {
  NumericRef ref;
  std::size_t i = at + 2;
  if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    // 1. Hexadecimal: only the form ended by ";".
    std::size_t j = i + 1;
    unsigned long value = 0;
    while (j < text.size() && HexValue(text[j]) >= 0) {
      // Once the value passes 0x10FFFF it stops growing, so a long run of digits can't wrap round
      // to a valid code. It stays too large, and PutCode refuses it for either target.
      if (value <= 0x10FFFF) value = value * 16 + static_cast<unsigned long>(HexValue(text[j]));
      ++j;
    }
    if (j == i + 1 || j >= text.size() || text[j] != ';') return ref;
    ref.length = j + 1 - at;
    ref.code = value;
    return ref;
  }
  // 2. Decimal: the whole run of digits.
  std::size_t j = i;
  unsigned long value = 0;
  while (j < text.size() && IsDigit(text[j])) {
    // Eight digits give at most 99999999, which fits an unsigned long of 32 bits. Later digits are
    // only counted.
    if (j - i < kMaxDigits) value = value * 10 + static_cast<unsigned long>(text[j] - '0');
    ++j;
  }
  const std::size_t digits = j - i;
  if (digits == 0) return ref;
  // A value neither target can hold, so the whole reference is kept as written.
  if (digits > kMaxDigits) value = 0xFFFFFFFFul;
  if (j < text.size() && text[j] == ';') {
    ref.length = j + 1 - at;
    ref.code = value;
    return ref;
  }
  // 3. The older form without ";": at most three digits and no digit after.
  if (digits <= kOldFormDigits) {
    // There is no ";" to include: in "&#13&#10" the length is 4, and the decoder goes on at the
    // second "&".
    ref.length = j - at;
    ref.code = value;
  }
  return ref;
}

// Shows up to three characters from behind the "&#". Both of those were seen by the caller, so the
// start is at most the end of the text and substr doesn't throw.
void ReportKept(std::string_view text, std::size_t at) {
  const std::string msg = std::string(kHtmlBadNumberHead) +
                          std::string(text.substr(at + 2, 3)) + std::string(kHtmlBadNumberTail);
  MB_Msg(msg, "0", "", "");
}

}  // namespace

std::string HTML_EscNonPrintable(std::string_view text, bool keep_line_breaks) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, bytes from 128 up would be negative, fail the range test and be
    // written as negative numbers.
    const auto c = static_cast<unsigned char>(ch);
    const bool printable = (c >= 32 && c <= 126) || c >= 160 ||
                           (keep_line_breaks && (c == 10 || c == 13));
    if (printable) {
      out += ch;
    } else {
      out += "&#";
      out += std::to_string(c);
      out += ';';
    }
  }
  return out;
}

std::string HTML_DecodeEntities(std::string_view text, bool show_message, HtmlTarget target) {
  std::string out;
  out.reserve(text.size());
  bool names_on = true;
  std::size_t next_semi = 0;  // position of the next ";" at or after the current "&"
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(i, amp - i));
    // 1. Numeric references.
    if (amp + 1 < text.size() && text[amp + 1] == '#') {
      const NumericRef ref = ReadNumericRef(text, amp);
      if (!ref.code) {
        // Only the "&#" is copied; what follows is read as ordinary text, so "&#&lt;" still gives
        // "&#<".
        out += "&#";
        i = amp + 2;
        continue;
      }
      if (!PutCode(*ref.code, target, out)) {
        out.append(text.substr(amp, ref.length));
        if (show_message) ReportKept(text, amp);
      }
      i = amp + ref.length;
      continue;
    }
    // 2. Named references.
    if (names_on) {
      // The found ";" is kept until an "&" passes it, so a text with many "&" and few ";" isn't
      // searched again from each one. A new search starts on the "&" itself, so its result lies
      // behind it and the subtraction below can't wrap.
      if (next_semi != std::string_view::npos && next_semi <= amp) next_semi = text.find(';', amp);
      if (next_semi == std::string_view::npos) {
        names_on = false;
      } else if (next_semi - amp <= kMaxNameSpan) {
        const std::string_view name = text.substr(amp + 1, next_semi - amp - 1);
        // A name holding another "&" belongs to that later one. In "&&lt;" the first "&" is copied
        // and the second is read, giving "&<".
        if (name.find('&') == std::string_view::npos) {
          if (auto code = LookUpName(name)) {
            PutNamed(*code, target, out);
          } else {
            out += "???";
            out.append(name);
            out += "???";
          }
          i = next_semi + 1;
          continue;
        }
      }
    }
    // Steps over the "&" alone, so a reference that starts right behind it is still found.
    out += '&';
    i = amp + 1;
  }
  if (i < text.size()) out.append(text.substr(i));
  return out;
}

// Each input character is looked at once, so the "&" of a reference written here isn't escaped
// again. Text that already holds references is escaped like any other: "&lt;" becomes "&amp;lt;".
std::string HTML_EscText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HTML_SafeHref(std::string_view url) {
  // The colon is part of the comparison, so a longer scheme that merely begins with one of these
  // words doesn't match.
  static constexpr std::string_view kKeptSchemes[] = {"http:", "https:", "file:"};
  bool kept = false;
  for (std::string_view scheme : kKeptSchemes) {
    // An address shorter than the scheme can't match, and the check keeps url[i] below within the
    // text.
    if (url.size() < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i) {
      const char c = url[i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == scheme[i];
    }
    if (same) {
      kept = true;
      break;
    }
  }
  if (!kept) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(url.size());
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // A blank becomes "%20" and byte 0x7F "%7F". The "%" itself is left alone, so an address that
    // is already encoded isn't encoded twice.
    if (byte <= 0x20 || byte == 0x7F) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return HTML_EscText(encoded);
}

}  // namespace velto
