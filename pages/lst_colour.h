// The colour of a list item: which colour list of a set window a link goes
// into after its page check, and the component entries its item carries.
//
// Colours (ColourInx): 0 Blue requested, 1 Red cannot be had, 2 Amber present
// with components still pending, 3 Green complete, 4 Yellow a counter slot
// only (no list), 5 Purple complete and viewed.
//
// An item (LstItem) is a "|" chunk string: page index, link index, request
// index ";" link number, then component entries taken from the page check's
// component text: n (component page n present), "-" n (still pending),
// "::ERR::" n (an error is recorded for page n).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto {

inline constexpr std::int16_t kClrBlue = 0;
inline constexpr std::int16_t kClrRed = 1;
inline constexpr std::int16_t kClrAmber = 2;
inline constexpr std::int16_t kClrGreen = 3;
inline constexpr std::int16_t kClrYellow = 4;
inline constexpr std::int16_t kClrPurple = 5;
// The chunk a Red item of a missing local file carries.
inline constexpr std::string_view kLstLocalMissing = "13";
// The chunks of an item before its component entries.
inline constexpr std::int32_t kLstHeadChunks = 3;

// The colour of a checked link, from the check's answers:
//   present, no components        -> Green, item unchanged;
//   present with components       -> each entry not yet among the item's
//                                    component entries is appended, then one
//                                    empty chunk; Amber when an entry is
//                                    pending ("-" n), else Green (error
//                                    entries do not change the colour);
//   not present, a local file     -> "13" appended, Red;
//   otherwise                     -> Blue, item unchanged.
// Only the component entries (chunks after the first three) count as already
// there: a link or request number equal to a component's page index does not
// hide that component.
std::int16_t LST_ChooseColour(bool is_local, bool present, std::string_view comp_text,
                              std::string& item_INOUT);

}  // namespace velto
