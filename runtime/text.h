// Text functions of the language runtime. A std::string holds one byte per
// character in code page 1252; positions count from 1 as the language does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto::runtime {

enum CompareMode : int { vbBinaryCompare = 0, vbTextCompare = 1 };

inline constexpr std::int32_t kWholeLength = 2147483647;

// The lower-case form of every 1252 byte: the ASCII capitals, the accented
// capitals 0xC0 to 0xDE but the multiplication sign 0xD7, and S caron, OE,
// Z caron and Y diaeresis (0x8A, 0x8C, 0x8E, 0x9F); every other byte maps to
// itself. Built once at compile time, so lowering a byte is one look-up.
inline constexpr std::array<unsigned char, 256> kLowerFold = [] {
  std::array<unsigned char, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    unsigned lower = c;
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) lower = c + 32;
    if (c == 0x8A || c == 0x8C || c == 0x8E) lower = c + 0x10;
    if (c == 0x9F) lower = 0xFF;
    t[c] = static_cast<unsigned char>(lower);
  }
  return t;
}();

// Case mapping of one 1252 character (ASCII and the 1252 letters).
inline unsigned char LowerChar(unsigned char c) { return kLowerFold[c]; }
unsigned char UpperChar(unsigned char c);

std::int32_t Len(std::string_view s);

// Mid(s, start[, length]): start below 1 or a negative length raise error 5.
std::string Mid(std::string_view s, std::int32_t start, std::int32_t length = kWholeLength);
// Statement form: overwrites characters of `target` from `start` with those of
// `replacement`, never changing the target's length.
void MidAssign(std::string& target, std::int32_t start, std::string_view replacement,
               std::int32_t length = kWholeLength);
std::string Left(std::string_view s, std::int32_t n);
std::string Right(std::string_view s, std::int32_t n);

// 1-based position of `find` in `s` at or after `start`, 0 when absent.
std::int32_t InStr(std::string_view s, std::string_view find, CompareMode mode = vbBinaryCompare);
std::int32_t InStr(std::int32_t start, std::string_view s, std::string_view find,
                   CompareMode mode = vbBinaryCompare);
// 1-based position of the last `find` that ends at or before `start` (-1: the end).
std::int32_t InStrRev(std::string_view s, std::string_view find, std::int32_t start = -1,
                      CompareMode mode = vbBinaryCompare);

// The text from `start` on, with up to `count` (-1: all) occurrences replaced.
std::string Replace(std::string_view s, std::string_view find, std::string_view with,
                    std::int32_t start = 1, std::int32_t count = -1,
                    CompareMode mode = vbBinaryCompare);

// Remove blanks (character 32 only).
std::string Trim(std::string_view s);
// True when Trim leaves nothing: the text is empty or spaces only.
bool IsBlank(std::string_view s);
// The space or the tab, the blanks that separate words on a line.
constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
// True when `find` occurs in `s`; an empty `find` never does.
bool Contains(std::string_view s, std::string_view find);
// True when the text holds "*" or "?" (no file's name or path does).
bool HasWildcards(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);

std::string LCase(std::string_view s);
// LCase in place, without a copy.
void LowerInPlace(std::string& text);
std::string UCase(std::string_view s);
// Case mapping of the ASCII letters only, every other byte kept: for
// keywords and protocol words, which no code page changes.
std::string LowerAscii(std::string_view s);
std::string UpperAscii(std::string_view s);
// The text with each tab turned into a blank, then trimmed as Trim does.
std::string TabsToBlanksTrimmed(std::string_view s);

std::string Space(std::int32_t n);
std::string String(std::int32_t n, unsigned char c);
std::string String(std::int32_t n, std::string_view first_char_of);
std::string Chr(std::int32_t code);
std::int32_t Asc(std::string_view s);

// -1, 0 or 1.
std::int32_t StrComp(std::string_view a, std::string_view b, CompareMode mode = vbBinaryCompare);
bool TextEquals(std::string_view a, std::string_view b);  // ignoring case

std::string StrReverse(std::string_view s);

// The value of one hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);

}  // namespace velto::runtime
