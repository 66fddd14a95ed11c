// The items-required dialog: for chosen items of one colour list, a grid of
// what each still needs or what went wrong (its own page when it carries
// notes, every pending component, every component with an error), with the
// page the link was grabbed from one button away and a Refresh of chosen rows.
//
// Refresh: a main-page row re-checks its whole item (lst_recheck.h); a
// component row runs the page check for that component, takes the component's
// old pending and error entries out of the item, and stores the item with the
// colour check's entries; an item whose colour comes out Amber (or Blue) is
// moved to Amber. Run-time error 10102 (the check answered for another page)
// and any other failure reach the caller's error handler; rows handled before
// it keep their changes.
//
// The rows' list and page indexes are 32-bit, as in the list store and the
// page table.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"

namespace velto {

class BlocksSetfrm;

inline constexpr std::int32_t kErrRefreshOtherPage = 10102;
inline constexpr std::string_view kReqdNoRows = "No Requested or Error items for the selected Links";

// The page numbers of the item's component entries starting with `prefix`
// ("-" pending, "::ERR::" with an error), each once, in item order; element
// 0 holds no page.
void LST_ItemEntryPages(const std::string& item, L_ListL& pages_OUT, const std::string& prefix);
// [Main] locationurl of the request file and its site name.
void REQ_PageAndSite(const std::string& req_file, std::string& page_url_OUT, std::string& site_OUT);
// The link text with its character references decoded; tabs removed from
// both (a tab separates the grid's cells).
void LST_CleanLinkTexts(std::string& link_text_INOUT, std::string& link_url_INOUT);

// False when the user chose Cancel (or closed the dialog by key), else true.
bool LST_ItemsReqdDlg(BlocksSetfrm& win, L_ListS& colour_list, const std::string& sel, const L_ListS& link_arr,
                      const L_ListS& link_src_arr, std::int16_t colour);

}  // namespace velto
