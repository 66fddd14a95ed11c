// The three questions a grab asks the user: go on past the link limit, what
// to do when nothing (or nothing new) was found, and which links to take in
// pick-from-list mode.
//
// Contract:
// - Each dialog shows, below its text, the option controls named by the
//   confirmation key ("NoneOrLmt" with a link filter rule in force,
//   "NoneOrLmtESonly" without, "NoneOrLmtGrabSel" in pick-from-list mode) of
//   section "ColDef" in screens.ini; their values live in the main settings
//   file, so a retried grab reads what the user switched.
// - Result true: the grab goes on, or runs again when repeat_OUT is set.
//   False: the grab ends.
// - Warnings (in/out) are shown at most once: a dialog that shows them
//   empties them, so the grab does not show them again.
// - After a dialog that carries the option controls, the set window's check
//   marks of "&Selected Only" (ES) and "Get Only &Links Containing" (EL)
//   follow the values now stored, so menu and settings never disagree.
// - Nothing is trapped: dialog failures reach the caller.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"

namespace velto {

class SetWin;

// Confirmation keys: names of the option-control definitions of [ColDef].
inline constexpr const char* kGrabKeyRule = "NoneOrLmt";
inline constexpr const char* kGrabKeyNoRule = "NoneOrLmtESonly";
inline constexpr const char* kGrabKeyPick = "NoneOrLmtGrabSel";

// Asks before a grab of `count` links when the count reaches [Main]
// "WngNoLinks" of the main settings file; below it nothing is shown and the
// result is true. Yes: true; No (and Esc): false; Retry (the default):
// true with repeat_OUT set.
bool GRAB_ConfirmLimit(double count, SetWin* set_window, const std::string& confirm_key,
                       std::string& warnings_INOUT, const std::string& rule_text, bool& repeat_OUT);

// The none-found message. `rule_section` non-empty: a rule was applied and
// `count_before_rule` links were found without it. `problem_frame_url`
// non-empty adds a button that opens that frame in a new browser window.
// `page_tags` are the page's tag names (a "FRAME" among them explains how to
// grab a frame's links). True = Retry (the default); OK, Esc and the
// problem-frame button give false. `rule_text_INOUT` comes back as given:
// the texts added for this showing are not carried into a later one.
bool GRAB_NoneFoundDlg(const std::string& message, const std::string& rule_section, std::int32_t count_before_rule,
                       const std::string& problem_frame_url, const L_ListS& page_tags, SetWin* set_window,
                       const std::string& confirm_key, std::string& warnings_INOUT, std::string& rule_text_INOUT);

// Lets the user choose links (1-based lists of URLs and texts, element 0
// unused) in the two-list dialog. OK: both lists hold only the chosen links,
// in the order the user arranged them; true. Cancel: false, lists unchanged.
// "Change Op&tions" shows the "NoneOrLmtGrabSel" options; Retry there gives
// true with repeat_OUT set and the lists unchanged.
bool GRAB_PickFromList(L_ListS& urls_INOUT, L_ListS& texts_INOUT, std::string& warnings_INOUT, bool& repeat_OUT);

// The list entry of link `number` among `count` links: the number
// right-aligned to the width of the count, ". ", the text, a dotted tail and
// the URL on a line of its own.
std::string GRAB_PickEntry(std::int32_t number, std::int32_t count, const std::string& text, const std::string& url);

}  // namespace velto
