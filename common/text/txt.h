// Text utilities: cutting a text at a separator, bounded parts, tests and
// comparisons with a case flag, counting, replacing and removing, shaping
// texts for messages, line-break normalisation, the tolerant number reader,
// booleans and bits, and the shared line-break texts.
//
// Case flags: non-zero means exact (case-sensitive) comparison, 0 means
// ignoring case. Parameters marked "exactly kTrue" count only -1 as exact.
// These operations give defined results at the edges instead of failing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/vbtypes.h"
#include "runtime/text.h"
#include "runtime/variant.h"

namespace velto {

// The first token of `length` characters (1, 2, anything else means 3) that
// does not occur in `text`. Characters run from code 33 to 254 and never have
// code `excl_a` or `excl_b`; a token never begins and ends with the same
// character, so a token next to an equal character can never form a second
// occurrence. Error 9910 when every candidate occurs.
std::string TXT_UnusedToken(std::string_view text, std::int32_t length, std::int32_t excl_a,
                            std::int32_t excl_b);

// 0 (exact) for any non-zero flag, 1 (ignoring case) for 0.
runtime::CompareMode TXT_CmpMode(VbBool case_flag);

// --- Cutting at a separator ---------------------------------------------
// At the first `sep`: head_OUT gets the part before, text the part after.
// When absent: head empty, text unchanged, not_found_OUT kTrue.
void TXT_CutAtFirst(std::string& text_INOUT, std::string_view sep, std::string& head_OUT,
                    VbBool case_flag, VbBool& not_found_OUT);
// At the last `sep` (exact only when exactly kTrue): tail_OUT gets the part
// after, text the part before. When absent: tail empty, text unchanged.
void TXT_CutAtLast(std::string& text_INOUT, std::string_view sep, std::string& tail_OUT,
                   VbBool case_flag, VbBool& found_OUT);
std::string TXT_BeforeFirst(std::string_view text, std::string_view sep, VbBool case_flag);
std::string TXT_AfterFirst(std::string_view text, std::string_view sep, VbBool case_flag);
// The part after the last `sep`, before_OUT the part in front of it; both the
// whole text when absent.
std::string TXT_AfterLast(std::string_view text, std::string_view sep, VbBool case_flag,
                          std::string& before_OUT);
std::string TXT_AfterLast(std::string_view text, std::string_view sep, VbBool case_flag = kTrue);
// The text up to and including its last `sep`, then `new_tail`; a text
// without `sep` gets `sep` and `new_tail` appended.
std::string TXT_ReplaceAfterLast(std::string_view text, std::string_view sep,
                                 std::string_view new_tail, VbBool case_flag = kTrue);

// --- Bounded parts --------------------------------------------------------
// At most n characters; a cut text ends in `suffix` (the first
// max(1, n - length of suffix) characters, then the suffix).
std::string TXT_LeftN(std::string_view text, std::int32_t n, std::string_view suffix = {});
std::string TXT_RightN(std::string_view text, std::int32_t n, std::string_view prefix = {});
// The middle part from `start`; the length kLenNotGiven with an end given
// means up to `end` inclusive. Error 5 for a start below 1 with a positive length.
std::string TXT_MidB(std::string_view text, std::int32_t start, std::int32_t length = kLenNotGiven,
                     std::int32_t end = kEndNotGiven);
std::string TXT_DropLeft(std::string_view text, std::int32_t n);
std::string TXT_DropRight(std::string_view text, std::int32_t n);
void TXT_CutLeft(std::string& text_INOUT, std::int32_t n);
void TXT_CutRight(std::string& text_INOUT, std::int32_t n);

// --- Tests and comparison ------------------------------------------------------
VbBool TXT_Eq(std::string_view a, std::string_view b, VbBool case_flag);
VbBool TXT_StartsWith(std::string_view text, std::string_view prefix, VbBool case_flag);
VbBool TXT_EndsWith(std::string_view text, std::string_view suffix, VbBool case_flag);
VbBool TXT_Contains(std::string_view text, std::string_view find, VbBool case_flag,
                    std::int32_t start = 1, std::int32_t end = kEndNotGiven);
// Occurrences, overlapping ones included; an empty find counts the characters.
std::int32_t TXT_CountOf(std::string_view text, std::string_view find, VbBool case_flag);

// --- Replacing and removing ------------------------------------------------------
// Every occurrence, left to right, not overlapping (exact only when exactly
// kTrue). Unchanged when `find` is empty or equals `replacement`.
std::string TXT_Replace(std::string_view text, std::string_view find, std::string_view replacement,
                        VbBool case_flag);
// Applies finds(i) -> replacements(i) for i from 1 to the finds' upper bound.
std::string TXT_MultiReplace(std::string_view text, const VbArray<std::string>& finds,
                             const VbArray<std::string>& replacements, VbBool case_flag,
                             VbBool& replaced_OUT);
// Removes occurrences until none is left, also those a removal creates.
std::string TXT_RemoveAll(std::string_view text, std::string_view find, VbBool case_flag);
// Removes the access-key marks "&".
std::string TXT_NoAmp(std::string_view text);
// Removes every part from `opening` to the next `closing`, both included; an
// opening without a closing after it loses only itself.
std::string TXT_StripBetween(std::string_view text, std::string_view opening,
                             std::string_view closing);
void TXT_StripSuffixAll(std::string& text_INOUT, std::string_view suffix, VbBool trim_flag);
void TXT_EnsureSuffix(std::string& text_INOUT, std::string_view suffix, VbBool trim_flag,
                      VbBool case_flag);

// --- Shaping texts -----------------------------------------------------------------
// "&" before the first occurrence of `ch` (found ignoring case), written in
// the caller's case; "&", ch and the caption when it does not occur.
std::string TXT_SetAccel(std::string_view caption, std::string_view ch);
void TXT_AppendBarItem(std::string_view item, std::string& list_INOUT);
void TXT_LastBarToAnd(std::string& text_INOUT);
std::string TXT_ProperCase(std::string_view text);
// The text n times; stops with what was built when the text grows too long.
std::string TXT_Repeat(std::string_view text, std::int32_t n);
// Puts `text` after (or, with `before`, in front of) the target; kFalse, the
// target unchanged, when the result would be too long.
VbBool TXT_SafeConcat(std::string_view text, std::string& target_INOUT, VbBool before);
// "Shift" 1 + "Ctrl" 2 + "Alt" 4; when none is named, 0 if the text contains
// `other_word`, else -1.
std::int16_t TXT_ModBits(std::string_view text, std::string_view other_word);
// Line-break normalisation: every break (CR LF, LF CR, and with `lone_breaks`
// a single CR or LF) counts as one; runs are cut to `count` breaks (0 or 1:
// one), blanks after a run move before it and breaks among them are dropped.
// count 0 writes each break as `fill`, other counts as CR LF.
std::string TXT_JoinLines(std::string_view text, std::int32_t count, std::string_view fill,
                          VbBool lone_breaks, VbBool tabs);

// --- Numbers and booleans -------------------------------------------------------
// The number at the start of the text ("." is the decimal point), 0 when none.
// When the reader fails (overflow), "&" and "%" are removed and it reads once more.
double TXT_Val(std::string_view text);
VbBool TXT_IsOne(std::string_view text);
std::string TXT_Bool10(VbBool flag);
// Chunk 1 of the "|" pair for a non-zero flag, chunk 2 for 0.
std::string TXT_PickPair(std::int32_t flag, std::string_view pair);
std::int16_t TXT_BoolInt(std::int32_t flag);
// With a format: the flag as a Boolean in that format ("" on failure);
// without one: TXT_PickPair(flag, pair).
std::string TXT_FmtBool(VbBool flag, std::string_view format, std::string_view pair);

// --- Formats ----------------------------------------------------------------------
// The runtime's Format; a run-time error while formatting gives "".
std::string TXT_Fmt(const runtime::Variant& value, std::string_view format);
std::string TXT_FmtStr(std::string_view text, std::string_view format);
std::string TXT_FmtNum(double value, std::string_view format);
// Keeps as many characters as the format has text placeholders ("@", "&"):
// the first ones when the format holds "!", else the last ones; then formats.
std::string TXT_FmtChars(std::string_view text, std::string_view format);
// The value as text (Null as ""), then trimmed, lower-cased, upper-cased as
// the flags ask; `default_text` when the result is empty.
std::string TXT_Norm(const runtime::Variant& value, std::string_view default_text, VbBool trim_flag,
                     VbBool lower_flag, VbBool upper_flag);

// --- Dates and times -----------------------------------------------------------------
// Whole days since 30 December 1899 of the value's date, time dropped; 0 when
// the value is no date.
std::int32_t TXT_DayNo(const runtime::Variant& value);
// The time of day with the seconds dropped, as a Date; Empty on failure.
runtime::Variant TXT_ShortTime(const runtime::Variant& value);

// --- Bits --------------------------------------------------------------------------
// bits_OUT gets bounds 1 to 8; element k is bit k (bit 1 = value 1). A value
// outside 0..255 gives eight kFalse elements.
void TXT_ByteBits(std::int32_t value, VbArray<VbBool>& bits_OUT);
// Bit numbers 1 to 8; any other raises error 9.
void TXT_SetBit(std::int32_t bit, Byte& byte_INOUT);
void TXT_ClrBit(std::int32_t bit, Byte& byte_INOUT);
void TXT_PutBit(std::int32_t bit, Byte& byte_INOUT, VbBool flag);

// --- Shared line-break texts --------------------------------------------------------
// Carriage return, two carriage returns (the paragraph break of messages) and
// line feed; empty until TXT_InitConsts has run.
struct TxtState {
  std::string gCR;
  std::string gCRCR;
  std::string gLF;
  void reset() { *this = TxtState{}; }
};
TxtState& TXT_State();
void TXT_InitConsts();
inline const std::string& gCR() { return TXT_State().gCR; }
inline const std::string& gCRCR() { return TXT_State().gCRCR; }
inline const std::string& gLF() { return TXT_State().gLF; }

}  // namespace velto
