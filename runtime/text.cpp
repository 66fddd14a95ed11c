/*
 * Implements the language's string functions on single-byte text. Arguments are checked first, a
 * bad one raising kErrInvalidCall, and 1-based positions then become 0-based offsets for the
 * standard string calls. Forward searches go through FindFrom, backward ones call MatchAt
 * directly, and both fold case only in text mode. MidAssign and LowerInPlace change their
 * argument; the other string functions return a new string.
 */
#include "runtime/text.h"

#include <algorithm>

#include "runtime/vb_error.h"

namespace velto::runtime {

unsigned char UpperChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // The accented small letters sit 32 above their capitals, so 0xE9 gives 0xC9. 0xF7 is the
  // division sign and would wrongly turn into the multiplication sign 0xD7. 0xDF lies below the
  // range and stays as it is.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

std::int32_t Len(std::string_view s) { return static_cast<std::int32_t>(s.size()); }

std::string Mid(std::string_view s, std::int32_t start, std::int32_t length) {
  if (start < 1 || length < 0) Raise(kErrInvalidCall);
  std::size_t from = static_cast<std::size_t>(start - 1);
  // A start past the end is not an error here and gives an empty text. Without this return, substr
  // would throw once `from` exceeds the size.
  if (from >= s.size()) return {};
  // substr cuts the length down to what is left, so the default kWholeLength simply means "the
  // rest".
  return std::string(s.substr(from, static_cast<std::size_t>(length)));
}

void MidAssign(std::string& target, std::int32_t start, std::string_view replacement,
               std::int32_t length) {
  // Stricter than Mid: a start past the last character raises, and so an empty target raises for
  // every start.
  if (start < 1 || length < 0 || static_cast<std::size_t>(start) > target.size()) Raise(kErrInvalidCall);
  std::size_t from = static_cast<std::size_t>(start - 1);
  // The smallest of three lengths wins, so the target never grows. Writing "XYZ" at 5 into
  // "abcdef" has from = 4 and n = min(3, length, 2) = 2, giving "abcdXY".
  std::size_t n = std::min<std::size_t>({replacement.size(), static_cast<std::size_t>(length),
                                         target.size() - from});
  target.replace(from, n, replacement.substr(0, n));
}

std::string Left(std::string_view s, std::int32_t n) {
  if (n < 0) Raise(kErrInvalidCall);
  return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string Right(std::string_view s, std::int32_t n) {
  if (n < 0) Raise(kErrInvalidCall);
  // Capped at the size, since s.size() - k is unsigned and would wrap around for an n longer than
  // the text.
  std::size_t k = std::min(s.size(), static_cast<std::size_t>(n));
  return std::string(s.substr(s.size() - k));
}

namespace {

// The caller must make sure that pos + find.size() stays within s: the text-mode loop indexes s
// without a check of its own.
bool MatchAt(std::string_view s, std::size_t pos, std::string_view find, CompareMode mode) {
  if (mode == vbBinaryCompare) return s.compare(pos, find.size(), find) == 0;
  for (std::size_t i = 0; i < find.size(); ++i) {
    if (LowerChar(static_cast<unsigned char>(s[pos + i])) !=
        LowerChar(static_cast<unsigned char>(find[i])))
      return false;
  }
  return true;
}

std::size_t FindFrom(std::string_view s, std::string_view find, std::size_t from, CompareMode mode) {
  if (mode == vbBinaryCompare) return s.find(find, from);
  if (find.size() > s.size()) return std::string_view::npos;
  // Stops at the last place where `find` still fits, which is what MatchAt requires. A `from`
  // beyond that place runs no step and reports npos.
  for (std::size_t p = from; p + find.size() <= s.size(); ++p) {
    if (MatchAt(s, p, find, mode)) return p;
  }
  return std::string_view::npos;
}

}  // namespace

std::int32_t InStr(std::string_view s, std::string_view find, CompareMode mode) {
  return InStr(1, s, find, mode);
}

std::int32_t InStr(std::int32_t start, std::string_view s, std::string_view find, CompareMode mode) {
  if (start < 1) Raise(kErrInvalidCall);
  if (static_cast<std::size_t>(start) > s.size()) {
    return (find.empty() && static_cast<std::size_t>(start) == s.size() + 1) ? start : 0;
  }
  if (find.empty()) return start;
  std::size_t p = FindFrom(s, find, static_cast<std::size_t>(start - 1), mode);
  return p == std::string_view::npos ? 0 : static_cast<std::int32_t>(p + 1);
}

std::int32_t InStrRev(std::string_view s, std::string_view find, std::int32_t start, CompareMode mode) {
  if (start == 0 || start < -1) Raise(kErrInvalidCall);
  // `end` serves as the 1-based position of the last character a match may cover and, with the
  // same number, as the 0-based offset just past it.
  std::size_t end = start == -1 ? s.size() : static_cast<std::size_t>(start);
  if (end > s.size()) return 0;
  if (find.empty()) return static_cast<std::int32_t>(end);
  // Needed before the loop, whose unsigned end - find.size() would wrap around.
  if (find.size() > end) return 0;
  // p-- tests the old value and then lowers it, so the body runs from end - find.size() down to 0
  // without the unsigned p passing below zero inside it. For "bc" in "abcabc" with start 5, p
  // tries 3, 2 and 1 and the result is 2.
  for (std::size_t p = end - find.size() + 1; p-- > 0;) {
    if (MatchAt(s, p, find, mode)) return static_cast<std::int32_t>(p + 1);
  }
  return 0;
}

std::string Replace(std::string_view s, std::string_view find, std::string_view with,
                    std::int32_t start, std::int32_t count, CompareMode mode) {
  if (start < 1 || count < -1) Raise(kErrInvalidCall);
  if (static_cast<std::size_t>(start) > s.size()) return {};
  // Text before `start` is dropped from the result, not copied: replacing "X" by "-" in "aXbX"
  // from 2 gives "-b-".
  std::string_view rest = s.substr(static_cast<std::size_t>(start - 1));
  // An empty `find` must leave here: it would match at `pos` without moving it, and with count -1
  // the loop would never end.
  if (find.empty() || count == 0) return std::string(rest);
  std::string out;
  out.reserve(rest.size());
  std::size_t pos = 0;
  std::int32_t done = 0;
  while (count == -1 || done < count) {
    std::size_t hit = FindFrom(rest, find, pos, mode);
    if (hit == std::string_view::npos) break;
    out.append(rest.substr(pos, hit - pos));
    out.append(with);
    // The search resumes behind the match in the source text, so matches never overlap and
    // inserted text is not searched again: "aaa" with "aa" replaced by "b" gives "ba".
    pos = hit + find.size();
    ++done;
  }
  out.append(rest.substr(pos));
  return out;
}

std::string LTrim(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

std::string RTrim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

// LTrim reads the temporary string made by RTrim, which lives until the full expression ends; the
// result is a copy, so nothing refers to it afterwards.
std::string Trim(std::string_view s) { return LTrim(RTrim(s)); }

bool IsBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

bool HasWildcards(std::string_view s) {
  // One look at every byte, without a branch per byte: paths are long, and
  // asked about at every name a page settles.
  bool any = false;
  for (const char c : s) any |= c == '*' || c == '?';
  return any;
}

bool Contains(std::string_view s, std::string_view find) {
  return !find.empty() && s.find(find) != std::string_view::npos;
}

std::string LCase(std::string_view s) {
  std::string out(s);
  LowerInPlace(out);
  return out;
}

void LowerInPlace(std::string& text) {
  // Blocks of plain ASCII (the bulk of paths and URLs) are lowered with
  // arithmetic the compiler runs a vector at a time; a block holding any
  // byte from 0x80 up, and the short tail, go through the table.
  constexpr std::size_t kBlock = 16;
  auto* const p = reinterpret_cast<unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    unsigned char any = 0;
    // Gathers the bits of all 16 bytes: the result reaches 0x80 exactly when at least one byte
    // does.
    for (std::size_t k = 0; k < kBlock; ++k) any |= p[i + k];
    if (any < 0x80) {
      for (std::size_t k = 0; k < kBlock; ++k) {
        const unsigned char c = p[i + k];
        // One unsigned comparison tests both ends of the range, because anything below 'A' wraps
        // to a large value: '@' gives 255, 'Z' gives 25 and '[' gives 26, so of these only 'Z'
        // gets the 32 added. The table agrees for every byte below 0x80, so both branches lower
        // alike.
        p[i + k] = static_cast<unsigned char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
      }
    } else {
      for (std::size_t k = 0; k < kBlock; ++k) p[i + k] = kLowerFold[p[i + k]];
    }
  }
  for (; i < n; ++i) p[i] = kLowerFold[p[i]];
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string TabsToBlanksTrimmed(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c == '\t') c = ' ';
  }
  return Trim(out);
}

std::string UCase(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(UpperChar(static_cast<unsigned char>(c)));
  return out;
}

std::string Space(std::int32_t n) {
  if (n < 0) Raise(kErrInvalidCall);
  return std::string(static_cast<std::size_t>(n), ' ');
}

std::string String(std::int32_t n, unsigned char c) {
  if (n < 0) Raise(kErrInvalidCall);
  return std::string(static_cast<std::size_t>(n), static_cast<char>(c));
}

std::string String(std::int32_t n, std::string_view first_char_of) {
  // Checked before the first byte is read; a negative n is left to the other overload, which
  // raises the same error.
  if (first_char_of.empty()) Raise(kErrInvalidCall);
  return String(n, static_cast<unsigned char>(first_char_of[0]));
}

std::string Chr(std::int32_t code) {
  if (code < 0 || code > 255) Raise(kErrInvalidCall);
  return std::string(1, static_cast<char>(code));
}

std::int32_t Asc(std::string_view s) {
  if (s.empty()) Raise(kErrInvalidCall);
  // The cast keeps bytes from 0x80 up positive where char is signed: 0xE9 gives 233, not -23.
  return static_cast<unsigned char>(s[0]);
}

std::int32_t StrComp(std::string_view a, std::string_view b, CompareMode mode) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so accented characters sort after the ASCII ones. The order is that of
    // the byte values, not of a dictionary.
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Equal bytes are equal in every mode: only differing ones are folded.
    if (x == y) continue;
    // Folding can turn the order round: "a" against "B" is 97 against 66 and gives 1 in binary
    // mode, but 97 against 98 and gives -1 here.
    if (mode == vbTextCompare) {
      x = LowerChar(x);
      y = LowerChar(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  // With the shared part equal, the shorter text sorts first.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool TextEquals(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so texts of different sizes can never be equal and the scan
  // is skipped.
  return a.size() == b.size() && StrComp(a, b, vbTextCompare) == 0;
}

std::string StrReverse(std::string_view s) { return std::string(s.rbegin(), s.rend()); }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace velto::runtime
