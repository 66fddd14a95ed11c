// Notes on pages: what went wrong with a page or what was done to it (a
// failed fetch, a truncated HTML file, a cache file that could not be opened,
// circular frames, a re-request), kept for the error details the list
// dialogs and index pages show.
//
// ExtraInfoList holds one element per page that has notes; element 0 holds
// no page. A page's element index is written into field 4 of its page record
// the first time a note is added and never changes. An element is a "|"
// chunk string in bracket mode ("{}"): the page index, then one chunk
// "{kind|text}" per note, oldest first.
//
// Note kinds: 1 fetch failed (text: the fetch outcome code), 2 internal
// error, 3 asked for again (text: chunk 2 the request time "dd mmm yyyy
// hh:mm:ss", chunk 3 True when automatic, chunk 4 the outcome code causing
// it), 4 HTML cut (the byte), 5 file not accessible, 6 circular frames, 7
// cache file cannot be opened (the system's message), 8 the site's "not
// found" page, 9 problem with the cache folder (a code or a message).
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"

namespace velto {

inline constexpr std::string_view kUauErrUnknown = "Error details UNKNOWN.";
inline constexpr std::string_view kUauSeeAll = "[Double click to see all]";

// The list of notes (without storage until the first note).
L_ListS& UAU_ExtraInfoList();
// Empties the list (at start and in tests).
void UAU_ResetExtraInfo();

// Adds a note to the page (the body of the host operation PG_AddExtraInfo).
// The same note twice in a row is stored once. A page outside the table
// gets no note (UAU_PutFld refuses and logs it).
void UAU_AddExtraInfo(std::int32_t page, std::int32_t kind, const std::string& text);
// Puts UAU_AddExtraInfo behind the host operation PG_AddExtraInfo.
void UAU_InstallExtraInfo();

// The error details of the page whose field 4 is `extra_index`: the notes
// newest first, numbered from the oldest, one per line (character 13 ends
// each line); "Error details UNKNOWN." for an index of 0 or less. An index
// above the list raises run-time error 9.
std::string UAU_ErrText(std::int32_t extra_index);

}  // namespace velto
