// Tag attributes: the names and values of one tag, given as its full text
// from "<" to ">" (as the splitter gives it out).
//
// Reading rules (HTML_SplitTagAttrs):
// - CR, LF and tab count as blanks; a final ">" and the blanks around it go;
//   " /" at the end sets the self-closing flag (a "/" directly after a name or
//   value is part of it); the tag name (up to the first blank) is skipped.
// - Each part is name "=" value; only the first "=" of a part separates, so
//   an unquoted value may hold "=" (a query string). Names are trimmed and
//   ASCII letters upper-cased; each name is listed once, in the order of the
//   tag, from index 1 of the caller's lists (index 0 holds one empty entry).
// - A value is either quoted (double or single quote, up to the same quote;
//   an unclosed quote takes the rest of the tag) or runs to the next blank.
//   With `strip_quotes` the quotes are dropped, otherwise kept as written
//   (only the opening one when unclosed). Values keep their case and bytes.
// - An empty value (also an empty quoted one when quotes are stripped) reads
//   as `empty_marker`. A name without "=" followed by further attributes
//   reads as ""; one that stands last in the tag reads as `empty_marker`.
// - A repeated attribute keeps one name; its values are joined with `sep`
//   (through the chunk list adder, each distinct value once ignoring case,
//   with the chunk escape trailer when a value holds `sep`). That joined form
//   is what is shown to the user; for resolving or requesting a URL use the
//   first value (`first_values_OUT`, or HTML_TagAttrValue), as browsers do.
//
// Failures: only running out of memory while adding a name, raised as error
// 18282 (a name split off at a blank) or 18283 (the last name of a part). An
// odd tag never fails: it gives odd names or values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/llist.h"

namespace velto {

inline constexpr std::int32_t kErrAttrNameAtBlank = 18282;
inline constexpr std::int32_t kErrAttrLastName = 18283;
// The separator and empty marker of every reader in this layer.
inline constexpr std::string_view kAttrSep = "|";
inline constexpr std::string_view kAttrEmpty = "**Empty**";

// Fills `names_INOUT` and `values_INOUT` (parallel, from index 1) and, when
// given, `first_values_OUT` with each name's first value (parallel too).
void HTML_SplitTagAttrs(std::string_view tag, L_ListS& names_INOUT, L_ListS& values_INOUT,
                        std::string_view sep, std::string_view empty_marker, bool strip_quotes,
                        bool& self_closing_OUT, L_ListS* first_values_OUT = nullptr);

// The first value of the attribute named exactly `name` (give it upper
// case), quotes stripped, "**Empty**" for an empty one; "" when absent.
std::string HTML_TagAttrValue(std::string_view tag, std::string_view name);

// Removes a leading double or single quote, then trailing blanks, then a
// trailing double or single quote (the two need not match). A text that does
// not start with a quote is left as it is.
void HTML_StripQuotes(std::string& text_INOUT);

}  // namespace velto
