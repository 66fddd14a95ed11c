// The marker groups the localisation engine writes around the elements a page
// may show or hide (images, scripts, plug-in objects, link labels), and the
// one hidden form that both the writer (lcl_rewrite, lcl_linkinfo) and the
// display switcher (pages/pg_markers) use.
//
// A group has an open word O, a close word E and a reopen word R.
// - Shown: "<!-- O -->" element "<!-- E -->": two complete comments, the
//   element between them is live.
// - Hidden: "<!-- O" element' "E -->": one comment around the element, where
//   element' is the element with "<!-- R" written after every comment end
//   in it: "-->" and "--!>", where a browser ends a comment, and "--"
//   followed by blanks and ">" ("-- >"), where the page splitter also ends
//   one. So no text of the page (a script holding "-->", say) can end the
//   comment early: every end it holds is followed at once by a new comment
//   opening, and the switcher finds the whole element again.
// LCL_Unreopen undoes exactly what LCL_Reopen did, so hiding and showing a
// group again and again gives back the element byte for byte.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velto {

struct LclMarkerGroup {
  std::string_view Open;
  std::string_view Close;
  std::string_view Reopen;
};

// Images (flag EM), scripts (EP), plug-in objects (EN), link labels (EFK).
inline constexpr LclMarkerGroup kLclImageMarkers{"NoImages1", "NoImages2", "NoImages1"};
inline constexpr LclMarkerGroup kLclScriptMarkers{"NoScripts3", "NoScripts2", "NoScripts1"};
inline constexpr LclMarkerGroup kLclObjectMarkers{"NoObj1", "NoObj2", "NoObj1"};
inline constexpr LclMarkerGroup kLclLinkInfoMarkers{",,1", ",,2", ",,1"};

// "<!-- name -->" and "<!-- name".
std::string LCL_ShownMarker(std::string_view name);
std::string LCL_HiddenMarker(std::string_view name);
// Writes `reopen` after every comment end of `body` ("-->", "--!>", "--"
// blanks ">"); nothing when `reopen` is empty.
std::string LCL_Reopen(std::string_view body, std::string_view reopen);
// Removes `reopen` where it follows a comment end.
std::string LCL_Unreopen(std::string_view body, std::string_view reopen);

}  // namespace velto
