// Character references: writing a text with printable characters only, and
// reading numeric and named references back into characters.
//
// Texts are bytes in code page 1252; UTF-8 text passes through untouched
// except for the references themselves.
//
// The escape form is "&#" and the decimal code, ended by ";" ("&#9;" for a
// tab), so a digit that follows an escaped character is never read as part of
// its number. Older stored texts used the form without ";"; the decoder still
// reads that form, but only when no further digit follows the (at most three)
// digits, so "&#13&#10" still gives CR LF.
//
// Decoding never garbles:
// - a reference is replaced only when its character can be written in the
//   target: into code page 1252, the codes 0 to 255 give their byte and the
//   27 characters 1252 places at 128-159 (such as "&#8217;") give that byte;
//   into UTF-8, every valid code point gives its UTF-8 bytes;
// - any other reference ("&#12354;" into 1252, "&#xD800;" into UTF-8, "&#"
//   without digits, four or more digits without ";") stays exactly as written;
// - decoded characters are never read again, so "&amp;lt;" gives "&lt;" and
//   "&#38;#65;" gives "&#65;", and the page's own bytes ("¡" is byte 161, the
//   second byte of UTF-8 "á") are never touched.
// Hexadecimal references ("&#x41;", "&#X41;") are read when they end in ";".
//
// Named references: a "&", a name and a ";" at most 10 characters after the
// "&". The names nbsp (a blank), quot, amp, lt, gt, copy, reg, pound, frac14,
// frac12, frac34 and acute (180), and the empty name (an "&" directly followed
// by ";", read as "&"), are found ignoring case; eth (240), ETH (208) and the
// accented letters of the HTML 4 Latin-1 set listed in the table are found
// exactly. Any other name is marked "???" on both sides, so the reader sees
// that it was not understood. After the first "&" that has no ";" anywhere
// behind it, named references are no longer read (numeric ones still are).
#pragma once

#include <string>
#include <string_view>

namespace velto {

// Where decoded text goes: kept as 1252 text (settings, page table, pages kept
// as HTML) or handed to a screen or a UTF-8 page.
enum class HtmlTarget { kCp1252, kUtf8 };

// The message a kept (undecodable) numeric reference shows when asked.
inline constexpr std::string_view kHtmlBadNumberHead = "&# followed by >>";
inline constexpr std::string_view kHtmlBadNumberTail =
    "<< found. This is invalid. Should be follwed by numeric value 0-255";

// Every byte outside 32..126 and 160..255 (LF and CR stay when
// `keep_line_breaks`) written as "&#" code ";". Works on texts of any length.
std::string HTML_EscNonPrintable(std::string_view text, bool keep_line_breaks);

// The text with its numeric and named references replaced (see above). With
// `show_message`, each numeric reference that had to stay as written is
// reported through the message box.
std::string HTML_DecodeEntities(std::string_view text, bool show_message,
                                HtmlTarget target = HtmlTarget::kCp1252);

// The text as it may stand in an element's content or a quoted attribute
// value: "&", "<", ">", the double and the single quote become references, so
// no text taken from a web page can open a tag or end an attribute.
std::string HTML_EscText(std::string_view text);

// An address that may stand in an href written by this program: only http,
// https and file addresses are kept (the scheme compared ignoring case, with
// nothing before it), so "javascript:", "data:" and addresses that a browser
// would read relative to the written file give "". A kept address has its
// blanks and control characters percent-encoded and is escaped as text.
std::string HTML_SafeHref(std::string_view url);

}  // namespace velto
