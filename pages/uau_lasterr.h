// The error details of one page of the page table, opened from the list
// dialogs in debug mode: the fetch error, HTTP status, byte counts and reply
// header that the page information file keeps for the page's cache file.
//
// Contract:
// - UAU_ShowLastErr(page) shows "InxUAU=<page>", "WhyFailed: <LastErr> -
//   <fetch error text>", "HTTP Reply Code: ", "Bytes: " and "HTTP Header:"
//   with the values of the section named by the cache file. LastErr reads 0
//   when missing, every other value "*** not found ***".
// - Buttons "&OK" (also Esc) and "Open &File". Open File puts the cache
//   file's path on the clipboard and shows its length and its first 10,000
//   bytes (saying whether that is all of it), or the reason it could not be
//   read; then the details are shown again.
// - UAU_LastErrText(page) is the details text alone.
#pragma once

#include <cstdint>
#include <string>

namespace velto {

// The most the Open File message shows of the cache file.
inline constexpr std::int32_t kUauShowFileLimit = 10000;

std::string UAU_LastErrText(std::int32_t page);
void UAU_ShowLastErr(std::int32_t page);

}  // namespace velto
