// Deleting list items and withdrawing the fetches nobody needs any more.
//
// A list item leaves its set for good through LST_DeleteItems: its pages
// (its own and the components it still waits for) are collected with
// LST_ItemPages, which also takes the item's link number out of [Main]
// "AbsURLs" of its request file, so that reloading the request never brings
// the item back. The items go, and UAU_WithdrawFetches erases the queued
// fetch of every collected page that no Blue or Amber item of any loaded set
// window still uses.
//
// Page indexes are 32-bit everywhere here, as in the page table: a 16-bit
// list would move or withdraw the wrong pages past 32,767.
//
// The usage check reads every Blue and Amber list once per call, whatever
// the number of pages asked about, and leaves the shared colour list of the
// list dialogs alone.
//
// Everything here runs on the main program's window thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/core/llist.h"

namespace velto {

class BlocksSetfrm;

// Adds the item's page and then its pending components ("|-n" entries, in
// their order) to `pages`, each once (element 0 carries no page; a list
// without storage is given one). Then drops the item's link number (after
// the last ";" of field 3, "0" without one) from its request file's
// "AbsURLs". A request index that names no request file is reported under
// "LST_ItemPages"; the pages are collected all the same.
void LST_ItemPages(const std::string& item, L_ListL& pages);

// Removes the items of `sel` ("|" list of positions, any order, repeats
// allowed) from `list` and withdraws the fetches nothing else needs. A
// position outside 1..upper bound raises run-time error 9 before anything
// changes (element 0 is the list's permanent blank). Counters are the
// caller's.
void LST_DeleteItems(const std::string& sel, L_ListS& list);
// The same for positions already known: distinct, within 1..upper bound.
// The list is rebuilt once, whatever the number of positions.
void LST_DeleteItemsAt(std::vector<std::int32_t> positions, L_ListS& list);

// Redraws the counters of the changed colours through the window's
// "pSetCnt" (elements 1 to 5; the list is grown to 5 with -1).
void LST_SetCntArr(BlocksSetfrm& win, L_ListI& changed);

// Removes from `pages` (from element 1) every page that a Blue or Amber item
// of a loaded set window uses: as its page (field 1) or as a pending
// component ("|-<page>|"). The window whose whole Tag equals `skip_tag` is
// not looked at.
void UAU_DropPagesInUse(L_ListL& pages, const std::string& skip_tag);
// UAU_DropPagesInUse, then for each page left: its queued fetch (field 6 of
// its record, "<channel>]<entry>") is erased from the request queue, and the
// page leaves the pending-fetch list. Field 6 stays as it is.
void UAU_WithdrawFetches(L_ListL& pages, const std::string& skip_tag);

// The loaded set windows, in the forms' order.
std::vector<BlocksSetfrm*> SET_LoadedWins();

}  // namespace velto
