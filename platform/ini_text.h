// The line grammar of INI text that the document model, the editor and the
// writer share, so that they never disagree about what a line is or what a
// name matches. Internal to the profile calls (platform/profile.h).
//
// - A line ends at LF; a CR right before the LF belongs to the line end.
// - A line is, by its first non-blank character: blank, a "[section]"
//   header (the name runs from the first "[" to the last "]", or to the line
//   end, trimmed), a ";" comment, a "key=value" line (the key up to the
//   first "=", trimmed; the value trimmed and one pair of surrounding double
//   quotes removed), or anything else (kept as it stands).
// - Blanks are space, tab, CR, VT and FF; character 160 is not one.
// - Names compare and hash ignoring case: runtime::LowerChar of every byte
//   (ASCII and the 1252 letters).
// - A key line as every edit writes it is the name, "=", the value, CR LF;
//   an entry that would not read back as written (a line break anywhere, a
//   key holding "=" or beginning with "[" or ";") is refused.
// Everything here is pure text work and inline: these helpers sit on the
// hot paths of every read and write.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ini_document.h"
#include "platform/ini_edit.h"
#include "runtime/text.h"

namespace velto::platform {

// What a profile line loses around section names, keys and values: wider than
// the space and tab of runtime::IsSpaceOrTab (a stray CR, VT or FF goes too).
inline bool IsProfileBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

inline std::string_view TrimBlanks(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && IsProfileBlank(s[b])) ++b;
  while (e > b && IsProfileBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

inline std::string_view LeftTrimBlanks(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && IsProfileBlank(s[b])) ++b;
  return s.substr(b);
}

// A read value: trimmed, then one pair of surrounding double quotes removed.
inline std::string_view ReadValue(std::string_view raw) {
  std::string_view v = TrimBlanks(raw);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

// Two scans for one byte each (memchr), not one that tries both bytes at
// every position: every value written is looked at here.
inline bool HasLineBreak(std::string_view s) {
  return s.find('\r') != std::string_view::npos || s.find('\n') != std::string_view::npos;
}

// runtime::LowerChar of every byte, looked up in place of a call per
// character (names are compared and hashed on every lookup).
inline std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = runtime::LowerChar(static_cast<unsigned char>(c));
  return t;
}
inline const std::array<unsigned char, 256> kFold = MakeFoldTable();

inline unsigned char Folded(char c) { return kFold[static_cast<unsigned char>(c)]; }

inline bool FoldEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

// The length of the longest common start of two texts, and of their longest
// common end within `limit` bytes. Compared a block at a time with memcmp
// (a byte loop runs at a byte per cycle, and a write compares the whole
// text of a file before and after), then bytewise inside the block that
// differs.
inline std::size_t CommonStart(std::string_view a, std::string_view b) {
  constexpr std::size_t kBlock = 256;
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}
inline std::size_t CommonEnd(std::string_view a, std::string_view b, std::size_t limit) {
  constexpr std::size_t kBlock = 256;
  const std::size_t n = std::min({a.size(), b.size(), limit});
  const char* ae = a.data() + a.size();
  const char* be = b.data() + b.size();
  std::size_t i = 0;
  while (i + kBlock <= n && std::memcmp(ae - i - kBlock, be - i - kBlock, kBlock) == 0) i += kBlock;
  while (i < n && ae[-1 - static_cast<std::ptrdiff_t>(i)] == be[-1 - static_cast<std::ptrdiff_t>(i)]) ++i;
  return i;
}

// Room for `n` elements of a buffer made anew at every change of a file that
// grows by a little at a time: `n` rounded up to a quarter of its power of
// two, so that the sizes asked for stay the same over many changes. (The
// allocator gives a large block the pages of a freed one of the same size;
// a block a little larger than every one before comes from fresh pages,
// each one cleared by the system on first touch.)
inline std::size_t RoomFor(std::size_t n) {
  if (n < 64) return n;
  std::size_t step = 1;
  while ((step << 3) <= n) step <<= 1;
  return (n + step - 1) / step * step;
}

// What `now` changes of `old_text`: after their longest common start and,
// within the rest, their longest common end, `gone` gives way to `added`.
struct MiddleChange {
  std::size_t first = 0;  // where `gone` and `added` begin
  std::string_view gone, added;
};
inline MiddleChange ChangeBetween(std::string_view old_text, std::string_view now) {
  MiddleChange c;
  const std::size_t shorter = std::min(old_text.size(), now.size());
  c.first = CommonStart(old_text, now);
  const std::size_t same_back = CommonEnd(old_text, now, shorter - c.first);
  c.gone = old_text.substr(c.first, old_text.size() - same_back - c.first);
  c.added = now.substr(c.first, now.size() - same_back - c.first);
  return c;
}

// One line (without its line end), classified. The reader and the writer
// both go through here, so they never disagree about what a line is.
struct LineInfo {
  IniLineKind kind = IniLineKind::kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key lines: the value as a read gives it
};

inline LineInfo ClassifyLine(std::string_view line) {
  LineInfo info;
  std::string_view t = LeftTrimBlanks(line);
  if (t.empty()) {
    info.kind = IniLineKind::kBlank;
  } else if (t.front() == '[') {
    // The name runs from the first "[" to the last "]" (or the line end).
    info.kind = IniLineKind::kHeader;
    std::string_view rest = t.substr(1);
    std::size_t close = rest.rfind(']');
    info.name = TrimBlanks(close == std::string_view::npos ? rest : rest.substr(0, close));
  } else if (t.front() == ';') {
    info.kind = IniLineKind::kComment;
  } else if (std::size_t eq = t.find('='); eq != std::string_view::npos) {
    info.kind = IniLineKind::kKey;
    info.name = TrimBlanks(t.substr(0, eq));
    info.value = ReadValue(t.substr(eq + 1));
  }
  return info;
}

// Lines end at LF; a CR right before it belongs to the line end. Calls
// f(content, offset of the line, offset after its line end) for each line.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::size_t content_end = nl == std::string_view::npos ? text.size() : nl;
    std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    if (nl != std::string_view::npos && content_end > pos && text[content_end - 1] == '\r') --content_end;
    if (!f(text.substr(pos, content_end - pos), pos, next)) return;
    pos = next;
  }
}

// True when every line already ends in CR LF, the last one included, so an
// edit can splice the text without rewriting its other lines.
inline bool IsCrLfText(std::string_view text) {
  if (text.empty()) return true;
  if (text.back() != '\n') return false;
  for (std::size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
    if (nl == 0 || text[nl - 1] != '\r') return false;
  }
  return true;
}

// A key line as every edit writes it: the name, "=", the value, CR LF.
inline std::string EntryLine(std::string_view name, std::string_view value) {
  std::string entry;
  entry.reserve(name.size() + value.size() + 3);
  entry.append(name);
  entry.push_back('=');
  entry.append(value);
  entry.append("\r\n");
  return entry;
}

// Refuses what would not read back as written: a line break would cut the
// line and make up other lines, keys or sections; so would a key that holds
// "=" or reads as a header or a comment.
inline bool RefusedEntry(std::string_view section, ProfileText key, ProfileText value) {
  if (!key || !value) return false;
  std::string_view k = TrimBlanks(*key);
  if (HasLineBreak(section) || HasLineBreak(*key) || HasLineBreak(*value)) return true;
  if (k.find('=') != std::string_view::npos) return true;
  return !k.empty() && (k.front() == '[' || k.front() == ';');
}

// Names compared and hashed ignoring case, looked up without a copy.
struct FoldedNameHash {
  std::size_t operator()(std::string_view s) const {
    std::size_t h = 1469598103934665603ull;
    for (char c : s) {
      h ^= Folded(c);
      h *= 1099511628211ull;
    }
    return h;
  }
};
struct FoldedNameEqual {
  bool operator()(std::string_view a, std::string_view b) const { return FoldEquals(a, b); }
};
template <class V>
using FoldedNameMap = std::unordered_map<std::string_view, V, FoldedNameHash, FoldedNameEqual>;

}  // namespace velto::platform
