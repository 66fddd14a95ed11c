/*
 * Text helpers that cut, bound, compare, replace, shape and format strings, plus small date and
 * bit helpers. Searches go through InStr and InStrRev, whose positions count from 1 with 0 for
 * "not found", so each cut first handles 0 and then turns p into the offset p - 1. Case flags
 * reach the comparisons by two routes: TXT_CmpMode takes a nonzero flag as exact, ExactOnlyIfTrue
 * takes only kTrue. The formatting and date helpers turn runtime errors into an empty or zero
 * result, while a bad bit number or an exhausted token search raises. TXT_InitConsts fills the
 * shared line-break texts, so it has to run before code that reads them from TXT_State.
 */
#include "common/text/txt.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>
#include <new>
#include <stdexcept>

#include "common/text/chunk.h"
#include "runtime/convert.h"
#include "runtime/date.h"
#include "runtime/format.h"
#include "runtime/module_state.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

using runtime::CompareMode;
using runtime::InStr;
using runtime::InStrRev;
using runtime::Len;
using runtime::Raise;

// Token characters come from codes 33 to 254, so a token never holds a control character or a
// space.
constexpr int kFirstTokenCode = 33;
constexpr int kLastTokenCode = 254;
// Direct searches tried before a table of all character pairs is built.
constexpr int kDirectTokenProbes = 16;
// The longest text the language can hold.
constexpr std::size_t kMaxTextLength = 2147483647;

// Since candidates start at 33, passing 0 for a or b excludes nothing.
bool Excluded(int c, std::int32_t a, std::int32_t b) { return c == a || c == b; }

// Codes above 127 may turn negative as char, so code that reads token characters back as numbers
// must go through unsigned char.
std::string Token2(int c1, int c2) {
  return std::string{static_cast<char>(c1), static_cast<char>(c2)};
}

// One pass marks the byte values present, then the lowest free code wins: a text holding "!" and
// "\"" (33 and 34) gives "#" (35) when neither excluded code is 35.
std::string UnusedToken1(std::string_view text, std::int32_t a, std::int32_t b) {
  std::array<bool, 256> seen{};
  for (unsigned char c : text) seen[c] = true;
  for (int c = kFirstTokenCode; c <= kLastTokenCode; ++c) {
    if (!Excluded(c, a, b) && !seen[static_cast<std::size_t>(c)]) return std::string(1, static_cast<char>(c));
  }
  Raise(kErrNoFreeToken, "No free escape token");
}

// Candidates in order; a pair of equal characters is never a token, since it
// could form a further occurrence with an equal character beside it.
std::string UnusedToken2(std::string_view text, std::int32_t a, std::int32_t b) {
  // Without exclusions the first candidate is codes 33, 34, and the sixteen direct searches reach
  // 33, 49. Most short texts end there, so the table is built only for texts that hold all the
  // early pairs.
  int probes = 0;
  std::unique_ptr<std::bitset<65536>> pairs;
  for (int c1 = kFirstTokenCode; c1 <= kLastTokenCode; ++c1) {
    if (Excluded(c1, a, b)) continue;
    for (int c2 = kFirstTokenCode; c2 <= kLastTokenCode; ++c2) {
      if (c2 == c1 || Excluded(c2, a, b)) continue;
      if (!pairs && probes++ < kDirectTokenProbes) {
        std::string t = Token2(c1, c2);
        if (text.find(t) == std::string_view::npos) return t;
        continue;
      }
      // The table marks every adjacent pair of the text in one pass, so each later candidate costs
      // one lookup instead of a search. The pair 33, 34 has index 33 * 256 + 34 = 8482.
      if (!pairs) {
        pairs = std::make_unique<std::bitset<65536>>();
        // The bound is written as i + 1 < size because size - 1 would wrap for an empty text.
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
          pairs->set(static_cast<unsigned char>(text[i]) * 256u + static_cast<unsigned char>(text[i + 1]));
        }
      }
      if (!pairs->test(static_cast<std::size_t>(c1 * 256 + c2))) return Token2(c1, c2);
    }
  }
  Raise(kErrNoFreeToken, "No free escape token");
}

// Only the first and last characters must differ here; the middle one may repeat either, so the
// first candidate without exclusions is 33, 33, 34. There is no table, so each candidate costs a
// search of the text.
std::string UnusedToken3(std::string_view text, std::int32_t a, std::int32_t b) {
  for (int c1 = kFirstTokenCode; c1 <= kLastTokenCode; ++c1) {
    if (Excluded(c1, a, b)) continue;
    for (int c2 = kFirstTokenCode; c2 <= kLastTokenCode; ++c2) {
      if (Excluded(c2, a, b)) continue;
      for (int c3 = kFirstTokenCode; c3 <= kLastTokenCode; ++c3) {
        // First equal to last would let two tokens overlap.
        if (c3 == c1 || Excluded(c3, a, b)) continue;
        std::string t{static_cast<char>(c1), static_cast<char>(c2), static_cast<char>(c3)};
        if (text.find(t) == std::string_view::npos) return t;
      }
    }
  }
  Raise(kErrNoFreeToken, "No free escape token");
}

// Compares in place without making substrings. An empty find matches at each position up to the
// end of the text, so callers for which that would be wrong test for it first.
bool MatchAt(std::string_view s, std::size_t pos, std::string_view find, CompareMode mode) {
  if (pos + find.size() > s.size()) return false;
  if (mode == runtime::vbBinaryCompare) return s.compare(pos, find.size(), find) == 0;
  for (std::size_t i = 0; i < find.size(); ++i) {
    if (runtime::LowerChar(static_cast<unsigned char>(s[pos + i])) !=
        runtime::LowerChar(static_cast<unsigned char>(find[i])))
      return false;
  }
  return true;
}

// A nonzero flag other than kTrue ignores case here but is exact in TXT_CmpMode. The two must not
// be swapped, or callers passing such flags would get different matches.
CompareMode ExactOnlyIfTrue(VbBool case_flag) {
  return case_flag == kTrue ? runtime::vbBinaryCompare : runtime::vbTextCompare;
}

}  // namespace

// Any length other than 1 or 2 gives a three-character token.
std::string TXT_UnusedToken(std::string_view text, std::int32_t length, std::int32_t excl_a,
                            std::int32_t excl_b) {
  if (length == 1) return UnusedToken1(text, excl_a, excl_b);
  if (length == 2) return UnusedToken2(text, excl_a, excl_b);
  return UnusedToken3(text, excl_a, excl_b);
}

CompareMode TXT_CmpMode(VbBool case_flag) {
  return case_flag != 0 ? runtime::vbBinaryCompare : runtime::vbTextCompare;
}

// --- Cutting at a separator ---------------------------------------------------------

void TXT_CutAtFirst(std::string& text_INOUT, std::string_view sep, std::string& head_OUT,
                    VbBool case_flag, VbBool& not_found_OUT) {
  // With "a|b|c" and "|", p is 2: the head becomes "a" and the text "b|c". Without a separator the
  // text stays whole and the head is empty, so a loop over the parts must take the remaining text
  // as its last part. The flag reports "not found", the reverse of the one in TXT_CutAtLast.
  std::int32_t p = InStr(text_INOUT, sep, TXT_CmpMode(case_flag));
  if (p == 0) {
    head_OUT.clear();
    not_found_OUT = kTrue;
    return;
  }
  head_OUT = text_INOUT.substr(0, static_cast<std::size_t>(p - 1));
  text_INOUT.erase(0, static_cast<std::size_t>(p - 1) + sep.size());
  not_found_OUT = kFalse;
}

void TXT_CutAtLast(std::string& text_INOUT, std::string_view sep, std::string& tail_OUT,
                   VbBool case_flag, VbBool& found_OUT) {
  std::int32_t p = text_INOUT.empty() ? 0 : InStrRev(text_INOUT, sep, -1, ExactOnlyIfTrue(case_flag));
  if (p == 0) {
    tail_OUT.clear();
    found_OUT = kFalse;
    return;
  }
  // The tail is copied before the text is shortened, as it would otherwise be lost. For "a|b|c", p
  // is 4: the tail is "c" and the text becomes "a|b".
  tail_OUT = text_INOUT.substr(std::min(text_INOUT.size(), static_cast<std::size_t>(p - 1) + sep.size()));
  text_INOUT.resize(static_cast<std::size_t>(p - 1));
  found_OUT = kTrue;
}

std::string TXT_BeforeFirst(std::string_view text, std::string_view sep, VbBool case_flag) {
  // A nonzero flag is exact here, whereas TXT_AfterFirst is exact only for kTrue, so the same flag
  // can make the two find different separators.
  std::int32_t p = InStr(text, sep, TXT_CmpMode(case_flag));
  if (p == 0) return std::string(text);
  return std::string(text.substr(0, static_cast<std::size_t>(p - 1)));
}

std::string TXT_AfterFirst(std::string_view text, std::string_view sep, VbBool case_flag) {
  std::int32_t p = InStr(text, sep, ExactOnlyIfTrue(case_flag));
  if (p == 0) return std::string(text);
  return std::string(text.substr(std::min(text.size(), static_cast<std::size_t>(p - 1) + sep.size())));
}

std::string TXT_AfterLast(std::string_view text, std::string_view sep, VbBool case_flag,
                          std::string& before_OUT) {
  // Without a separator both the result and before_OUT are the whole text, so a caller that must
  // tell the cases apart has to compare them or test for the separator.
  std::int32_t p = text.empty() ? 0 : InStrRev(text, sep, -1, ExactOnlyIfTrue(case_flag));
  if (p == 0) {
    before_OUT.assign(text);
    return std::string(text);
  }
  // before_OUT is written before the result is read from text, so it must not be the string that
  // text views.
  before_OUT.assign(text.substr(0, static_cast<std::size_t>(p - 1)));
  return std::string(text.substr(std::min(text.size(), static_cast<std::size_t>(p - 1) + sep.size())));
}

std::string TXT_AfterLast(std::string_view text, std::string_view sep, VbBool case_flag) {
  std::string before;
  return TXT_AfterLast(text, sep, case_flag, before);
}

std::string TXT_ReplaceAfterLast(std::string_view text, std::string_view sep,
                                 std::string_view new_tail, VbBool case_flag) {
  std::int32_t p = text.empty() ? 0 : InStrRev(text, sep, -1, ExactOnlyIfTrue(case_flag));
  std::string out;
  // A missing separator is added: "a" with "." and "txt" gives "a.txt", while "a.b.c" gives
  // "a.b.txt".
  if (p == 0) {
    out.append(text).append(sep);
  } else {
    out.append(text.substr(0, std::min(text.size(), static_cast<std::size_t>(p - 1) + sep.size())));
  }
  out.append(new_tail);
  return out;
}

// --- Bounded parts -----------------------------------------------------------------

std::string TXT_LeftN(std::string_view text, std::int32_t n, std::string_view suffix) {
  if (!suffix.empty() && Len(text) > n) {
    // The suffix counts towards n, but at least one character of the text is asked for: n = 10
    // with "..." keeps 7, while n = 2 keeps 1 and the result is 4 long, above n. The subtraction
    // is done in 64 bits so that a very negative n cannot overflow.
    std::int64_t keep = std::max<std::int64_t>(1, static_cast<std::int64_t>(n) - Len(suffix));
    return std::string(text.substr(0, static_cast<std::size_t>(keep))) + std::string(suffix);
  }
  std::int32_t k = std::min(n, Len(text));
  if (k <= 0) return {};
  return std::string(text.substr(0, static_cast<std::size_t>(k)));
}

std::string TXT_RightN(std::string_view text, std::int32_t n, std::string_view prefix) {
  if (!prefix.empty() && Len(text) > n) {
    std::int64_t keep = std::max<std::int64_t>(1, static_cast<std::int64_t>(n) - Len(prefix));
    // An empty text with a negative n gets here with keep = 1; without this cap the start offset
    // below would wrap.
    keep = std::min<std::int64_t>(keep, Len(text));
    return std::string(prefix) + std::string(text.substr(text.size() - static_cast<std::size_t>(keep)));
  }
  std::int32_t k = std::min(n, Len(text));
  if (k <= 0) return {};
  return std::string(text.substr(text.size() - static_cast<std::size_t>(k)));
}

std::string TXT_MidB(std::string_view text, std::int32_t start, std::int32_t length, std::int32_t end) {
  std::int64_t len = length;
  // A given length wins over end. The end is inclusive, so start 3 and end 5 give a length of 3.
  if (length == kLenNotGiven && end != kEndNotGiven) len = static_cast<std::int64_t>(end) - start + 1;
  // The order of these tests matters: a start past the text or a length of 0 or less gives ""
  // first, so the error is raised only for a start below 1 with a positive length.
  if (start > Len(text)) return {};
  if (len <= 0) return {};
  if (start < 1) Raise(runtime::kErrInvalidCall);
  std::size_t from = static_cast<std::size_t>(start - 1);
  // The sum is made in 64 bits, since a very large length would overflow 32 bits.
  if (static_cast<std::int64_t>(start) + len - 1 > Len(text)) return std::string(text.substr(from));
  return std::string(text.substr(from, static_cast<std::size_t>(len)));
}

std::string TXT_DropLeft(std::string_view text, std::int32_t n) {
  if (n <= 0) return std::string(text);
  if (n >= Len(text)) return {};
  return std::string(text.substr(static_cast<std::size_t>(n)));
}

std::string TXT_DropRight(std::string_view text, std::int32_t n) {
  if (n <= 0) return std::string(text);
  if (n >= Len(text)) return {};
  return std::string(text.substr(0, text.size() - static_cast<std::size_t>(n)));
}

// TXT_DropLeft returns a new string, so assigning over the text it has just read is sound.
void TXT_CutLeft(std::string& text_INOUT, std::int32_t n) { text_INOUT = TXT_DropLeft(text_INOUT, n); }

void TXT_CutRight(std::string& text_INOUT, std::int32_t n) { text_INOUT = TXT_DropRight(text_INOUT, n); }

// --- Tests and comparison --------------------------------------------------------------

VbBool TXT_Eq(std::string_view a, std::string_view b, VbBool case_flag) {
  // Both sides must have the same length; MatchAt alone would only prove that a starts with b.
  if (a.size() != b.size()) return kFalse;
  return ToVbBool(MatchAt(a, 0, b, TXT_CmpMode(case_flag)));
}

VbBool TXT_StartsWith(std::string_view text, std::string_view prefix, VbBool case_flag) {
  if (text.size() < prefix.size()) return kFalse;
  return ToVbBool(MatchAt(text, 0, prefix, TXT_CmpMode(case_flag)));
}

VbBool TXT_EndsWith(std::string_view text, std::string_view suffix, VbBool case_flag) {
  // Without this test the start offset below would wrap for a suffix longer than the text.
  if (text.size() < suffix.size()) return kFalse;
  return ToVbBool(MatchAt(text, text.size() - suffix.size(), suffix, TXT_CmpMode(case_flag)));
}

VbBool TXT_Contains(std::string_view text, std::string_view find, VbBool case_flag,
                    std::int32_t start, std::int32_t end) {
  // The default range searches the text itself and saves the copy. With a range, a match must lie
  // wholly inside it: "cd" is not found in "abcdef" from 1 to 3, because the part searched is
  // "abc".
  if (start == 1 && end == kEndNotGiven) return ToVbBool(InStr(text, find, TXT_CmpMode(case_flag)) > 0);
  std::string part = TXT_MidB(text, start, kLenNotGiven, end);
  return ToVbBool(InStr(part, find, TXT_CmpMode(case_flag)) > 0);
}

std::int32_t TXT_CountOf(std::string_view text, std::string_view find, VbBool case_flag) {
  if (find.empty()) return Len(text);
  CompareMode mode = ExactOnlyIfTrue(case_flag);
  std::int32_t n = 0;
  // The position moves by one even after a match, so overlapping occurrences count: "aa" is found
  // twice in "aaa". The result can therefore exceed the number of replacements TXT_Replace would
  // make.
  for (std::size_t p = 0; p + find.size() <= text.size(); ++p) {
    if (MatchAt(text, p, find, mode)) ++n;
  }
  return n;
}

// --- Replacing and removing ----------------------------------------------------------------

std::string TXT_Replace(std::string_view text, std::string_view find, std::string_view replacement,
                        VbBool case_flag) {
  const VbBool exact = ToVbBool(case_flag == kTrue);
  // The equality test follows the same case rule as the search, so with case ignored, replacing
  // "ABC" by "abc" returns the text unchanged; this function cannot be used to change only the
  // case of a word.
  if (find.empty() || TXT_Eq(find, replacement, exact)) return std::string(text);
  return runtime::Replace(text, find, replacement, 1, -1, TXT_CmpMode(exact));
}

std::string TXT_MultiReplace(std::string_view text, const VbArray<std::string>& finds,
                             const VbArray<std::string>& replacements, VbBool case_flag,
                             VbBool& replaced_OUT) {
  replaced_OUT = kFalse;
  std::string out(text);
  CompareMode mode = TXT_CmpMode(case_flag);
  // The pairs work one after another on the same text, so a later pair also acts on what an
  // earlier one inserted: a to b, then b to c, turns "a" into "c". Both arrays are read from index
  // 1, and replacements needs an element for each find that occurs.
  for (std::int32_t i = 1; i <= finds.UBound(); ++i) {
    const std::string& find = finds(i);
    if (find.empty() || InStr(out, find, mode) == 0) continue;
    out = runtime::Replace(out, find, replacements(i), 1, -1, mode);
    replaced_OUT = kTrue;
  }
  return out;
}

std::string TXT_RemoveAll(std::string_view text, std::string_view find, VbBool case_flag) {
  if (find.empty()) return std::string(text);
  // Removing the leftmost occurrence and searching again from the start is
  // the same as dropping every occurrence the moment its last character is
  // written: all occurrences have one length, so the first to end is also
  // the first to start. This keeps the work linear in the text.
  CompareMode mode = ExactOnlyIfTrue(case_flag);
  std::string out;
  out.reserve(text.size());
  // Removing "ab" from "aabb": after "aab" the end matches and leaves "a"; the next "b" makes "ab"
  // again, which is dropped too, so the result is empty.
  for (char c : text) {
    out.push_back(c);
    if (out.size() >= find.size() && MatchAt(out, out.size() - find.size(), find, mode)) {
      out.resize(out.size() - find.size());
    }
  }
  return out;
}

// Doubled ampersands go as well, so "A && &B" loses all three.
std::string TXT_NoAmp(std::string_view text) { return TXT_RemoveAll(text, "&", kTrue); }

std::string TXT_StripBetween(std::string_view text, std::string_view opening,
                             std::string_view closing) {
  if (opening.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t open_at = text.find(opening, pos);
    if (open_at == std::string_view::npos) break;
    out.append(text.substr(pos, open_at - pos));
    std::size_t after_open = open_at + opening.size();
    std::size_t close_at = text.find(closing, after_open);
    // An opening with no closing after it loses only itself and the text behind it stays:
    // "a(b)c(d" gives "acd". The first closing ends the part, so nested pairs are not matched up.
    pos = close_at == std::string_view::npos ? after_open : close_at + closing.size();
  }
  out.append(text.substr(pos));
  return out;
}

void TXT_StripSuffixAll(std::string& text_INOUT, std::string_view suffix, VbBool trim_flag) {
  // Every text ends with the empty suffix, so the loop below would never finish.
  if (suffix.empty()) return;
  for (;;) {
    // Trimming is repeated in each round, so suffixes separated by spaces go too: "a, , " with ","
    // becomes "a". With the flag set, trailing spaces are removed even when no suffix is found.
    if (trim_flag) text_INOUT = runtime::RTrim(text_INOUT);
    if (!TXT_EndsWith(text_INOUT, suffix, kTrue)) return;
    text_INOUT.resize(text_INOUT.size() - suffix.size());
  }
}

void TXT_EnsureSuffix(std::string& text_INOUT, std::string_view suffix, VbBool trim_flag,
                      VbBool case_flag) {
  if (trim_flag) text_INOUT = runtime::RTrim(text_INOUT);
  if (!TXT_EndsWith(text_INOUT, suffix, case_flag)) text_INOUT.append(suffix);
}

// --- Shaping texts -------------------------------------------------------------------------------

std::string TXT_SetAccel(std::string_view caption, std::string_view ch) {
  // The search ignores case but ch is written as given, so "File" with "f" becomes "&file". When
  // ch does not occur it is put in front: "Open" with "z" gives "&zOpen".
  std::int32_t p = InStr(caption, ch, runtime::vbTextCompare);
  std::string out;
  if (p == 0) {
    out.append("&").append(ch).append(caption);
    return out;
  }
  std::size_t at = static_cast<std::size_t>(p - 1);
  out.append(caption.substr(0, at)).append("&").append(ch);
  out.append(caption.substr(std::min(caption.size(), at + ch.size())));
  return out;
}

void TXT_AppendBarItem(std::string_view item, std::string& list_INOUT) {
  if (list_INOUT.empty()) {
    list_INOUT.assign(item);
  } else {
    // Items are joined with a bar and a space and are not escaped, so a bar inside an item cannot
    // be told from a separator later.
    list_INOUT.append("| ").append(item);
  }
}

void TXT_LastBarToAnd(std::string& text_INOUT) {
  std::size_t p = text_INOUT.rfind('|');
  if (p == std::string::npos) return;
  // The space that follows a bar written by TXT_AppendBarItem stays and separates the next word:
  // "a| b| c" becomes "a| b and c".
  text_INOUT.replace(p, 1, " and");
}

std::string TXT_ProperCase(std::string_view text) {
  if (text.empty()) return {};
  // Only the first character of the whole text is raised and all others are lowered, so "new YORK"
  // gives "New york".
  return runtime::UCase(text.substr(0, 1)) + runtime::LCase(text.substr(1));
}

std::string TXT_Repeat(std::string_view text, std::int32_t n) {
  std::string out;
  for (std::int32_t i = 0; i < n; ++i) {
    // If the text can grow no further, the copies made so far are returned without an error.
    if (!TXT_SafeConcat(text, out, kFalse)) break;
  }
  return out;
}

VbBool TXT_SafeConcat(std::string_view text, std::string& target_INOUT, VbBool before) {
  if (target_INOUT.size() > kMaxTextLength - text.size()) return kFalse;
  // A failed insert or append leaves a std::string as it was, so after kFalse the target still
  // holds its former text.
  try {
    if (before) {
      target_INOUT.insert(0, text);
    } else {
      target_INOUT.append(text);
    }
  } catch (const std::bad_alloc&) {
    return kFalse;
  } catch (const std::length_error&) {
    return kFalse;
  }
  return kTrue;
}

std::int16_t TXT_ModBits(std::string_view text, std::string_view other_word) {
  // The modifiers add up, so "Ctrl+Shift" gives 3. When one is found other_word is not looked at;
  // otherwise 0 means that other_word occurs and -1 that nothing was recognised.
  std::int16_t bits = 0;
  if (InStr(text, "Shift", runtime::vbTextCompare) > 0) bits += 1;
  if (InStr(text, "Ctrl", runtime::vbTextCompare) > 0) bits += 2;
  if (InStr(text, "Alt", runtime::vbTextCompare) > 0) bits += 4;
  if (bits != 0) return bits;
  return InStr(text, other_word, runtime::vbTextCompare) > 0 ? 0 : -1;
}

std::string TXT_JoinLines(std::string_view text, std::int32_t count, std::string_view fill,
                          VbBool lone_breaks, VbBool tabs) {
  if (text.empty()) return {};
  // Every line break becomes one free token T first, so that CR LF, LF CR and
  // lone breaks are all counted alike.
  const std::string t = TXT_UnusedToken(text, 2, 0, 0);
  // Pairs are replaced before single characters, or each CR LF would count as two breaks. Without
  // lone_breaks, a single CR or LF is left as an ordinary character and copied through.
  std::string s = runtime::Replace(text, "\r\n", t);
  s = runtime::Replace(s, "\n\r", t);
  if (lone_breaks) {
    s = runtime::Replace(s, "\n", t);
    s = runtime::Replace(s, "\r", t);
  }
  // With count 0 each run is a single break written as the fill text; otherwise up to count breaks
  // in a row are kept as CR LF.
  const std::string_view brk = count != 0 ? std::string_view("\r\n") : fill;
  const std::int32_t max_run = std::max<std::int32_t>(count, 1);
  // The position may equal the length of s, where compare simply finds no match, but must not pass
  // it, or compare throws.
  auto is_t = [&](std::size_t at) { return s.compare(at, t.size(), t) == 0; };

  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t run_at = s.find(t, pos);
    if (run_at == std::string::npos) break;
    std::size_t q = run_at + t.size();
    std::int32_t run = 1;
    // Breaks beyond max_run are left for the loop below, which drops them.
    while (run < max_run && is_t(q)) {
      ++run;
      q += t.size();
    }
    // Blanks after the run move in front of it; breaks met among them are
    // dropped, each leaving the fill text once per character of the token.
    std::string blanks;
    for (;;) {
      if (q < s.size() && (s[q] == ' ' || (tabs && s[q] == '\t'))) {
        blanks.push_back(s[q++]);
      } else if (q < s.size() && is_t(q)) {
        // With count 0 and a space as fill, "a", two CR LF, "b" gives three spaces: two from the
        // second break here and one written for the run itself.
        for (std::size_t k = 0; k < t.size(); ++k) blanks.append(fill);
        q += t.size();
      } else {
        break;
      }
    }
    out.append(s, pos, run_at - pos);
    out.append(blanks);
    for (std::int32_t k = 0; k < run; ++k) out.append(brk);
    pos = q;
  }
  out.append(s, pos, std::string::npos);
  return out;
}

// --- Numbers and booleans ----------------------------------------------------------------

double TXT_Val(std::string_view text) {
  // A text that Val rejects gets a second try without "&" and "%". An error from that second try
  // goes on to the caller.
  try {
    return runtime::Val(text);
  } catch (const runtime::VbError&) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
      if (c != '&' && c != '%') cleaned.push_back(c);
    }
    return runtime::Val(cleaned);
  }
}

VbBool TXT_IsOne(std::string_view text) { return ToVbBool(TXT_Val(text) == 1.0); }

std::string TXT_Bool10(VbBool flag) { return flag ? "1" : "0"; }

std::string TXT_PickPair(std::int32_t flag, std::string_view pair) {
  // Chunk 1 is the text for true and chunk 2 the one for false, so with "yes|no" a flag of 0 gives
  // "no". A pair without a second chunk reads as "" for false.
  return CHUNK_Get(flag != 0 ? 1 : 2, pair);
}

std::int16_t TXT_BoolInt(std::int32_t flag) { return flag != 0 ? kTrue : kFalse; }

std::string TXT_FmtBool(VbBool flag, std::string_view format, std::string_view pair) {
  // A given format takes precedence and the pair is then ignored.
  if (format.empty()) return TXT_PickPair(flag, pair);
  return TXT_Fmt(runtime::Variant(flag != 0), format);
}

// --- Formats ---------------------------------------------------------------------------------

std::string TXT_Fmt(const runtime::Variant& value, std::string_view format) {
  // A runtime error from the value or the format becomes "", which callers cannot tell from a
  // genuinely empty result. The other format helpers here pass through this function and share
  // that rule.
  try {
    return runtime::Format(value, format);
  } catch (const runtime::VbError&) {
    return {};
  }
}

std::string TXT_FmtStr(std::string_view text, std::string_view format) {
  return TXT_Fmt(runtime::Variant(text), format);
}

std::string TXT_FmtNum(double value, std::string_view format) {
  return TXT_Fmt(runtime::Variant(value), format);
}

std::string TXT_FmtChars(std::string_view text, std::string_view format) {
  // The text is cut to the number of "@" and "&" placeholders, so no surplus characters reach the
  // formatter. "12345" keeps its last three with "@@@", but its first three with "!@@@".
  const std::size_t keep =
      static_cast<std::size_t>(std::count_if(format.begin(), format.end(), [](char c) { return c == '@' || c == '&'; }));
  std::string_view part = text;
  if (part.size() > keep) {
    part = format.find('!') != std::string_view::npos ? part.substr(0, keep) : part.substr(part.size() - keep);
  }
  return TXT_FmtStr(part, format);
}

std::string TXT_Norm(const runtime::Variant& value, std::string_view default_text, VbBool trim_flag,
                     VbBool lower_flag, VbBool upper_flag) {
  // Null is handled first and counts as empty. Trimming comes before the test for empty, so with
  // trim_flag a text of spaces gives the default, which is itself returned untrimmed and in its
  // own case. If both case flags are set, upper case wins.
  std::string text = value.IsNull() ? std::string() : value.ToText();
  if (trim_flag) text = runtime::Trim(text);
  if (lower_flag) text = runtime::LCase(text);
  if (upper_flag) text = runtime::UCase(text);
  if (text.empty()) return std::string(default_text);
  return text;
}

// --- Dates and times ------------------------------------------------------------------------

std::int32_t TXT_DayNo(const runtime::Variant& value) {
  try {
    // The date's fields through their formats, put together again, so any
    // time of day is dropped.
    std::int32_t year = runtime::CLng(runtime::Format(value, "yyyy"));
    std::int32_t month = runtime::CLng(runtime::Format(value, "mm"));
    std::int32_t day = runtime::CLng(runtime::Format(value, "dd"));
    return runtime::CLng(runtime::DateSerial(year, month, day));
  } catch (const runtime::VbError&) {
    // Any runtime error while reading or rebuilding the date gives 0 rather than reaching the
    // caller.
    return 0;
  }
}

runtime::Variant TXT_ShortTime(const runtime::Variant& value) {
  try {
    // The value passes through its hours and minutes as text, so the date and the seconds are
    // dropped: 13:45:50 becomes 13:45. A runtime error gives an empty Variant.
    return runtime::Variant::FromDate(runtime::TimeValue(runtime::Format(value, "Short time")));
  } catch (const runtime::VbError&) {
    return {};
  }
}

// --- Bits -------------------------------------------------------------------------------------

namespace {

// Bits count from 1, the lowest: bit 1 is 1, bit 3 is 4 and bit 8 is 128. Other numbers raise the
// subscript error, so TXT_SetBit and TXT_ClrBit fail before they change the byte.
Byte BitValue(std::int32_t bit) {
  if (bit < 1 || bit > 8) Raise(runtime::kErrSubscript);
  return static_cast<Byte>(1u << (bit - 1));
}

}  // namespace

void TXT_ByteBits(std::int32_t value, VbArray<VbBool>& bits_OUT) {
  bits_OUT.ReDim(1, 8);
  // The array already has its eight elements here, so a value outside a byte still leaves valid
  // bounds and raises no error. A value of 5 sets elements 1 and 3.
  if (value < 0 || value > 255) return;
  for (std::int32_t k = 1; k <= 8; ++k) bits_OUT(k) = ToVbBool((value >> (k - 1)) & 1);
}

void TXT_SetBit(std::int32_t bit, Byte& byte_INOUT) {
  byte_INOUT = static_cast<Byte>(byte_INOUT | BitValue(bit));
}

void TXT_ClrBit(std::int32_t bit, Byte& byte_INOUT) {
  // The complement is computed as an int with its high bits set; the cast brings the result back
  // to one byte. Clearing bit 3 of 5 leaves 1.
  byte_INOUT = static_cast<Byte>(byte_INOUT & ~BitValue(bit));
}

void TXT_PutBit(std::int32_t bit, Byte& byte_INOUT, VbBool flag) {
  if (flag) {
    TXT_SetBit(bit, byte_INOUT);
  } else {
    TXT_ClrBit(bit, byte_INOUT);
  }
}

// --- Shared line-break texts -------------------------------------------------------------

TxtState& TXT_State() { return runtime::ModuleState<TxtState>(); }

void TXT_InitConsts() {
  TxtState& s = TXT_State();
  s.gCR = "\r";
  s.gCRCR = "\r\r";
  s.gLF = "\n";
}

}  // namespace velto
