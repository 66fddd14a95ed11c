// Readers of a list item. A list item (LstItem) is a "|" chunk string: chunk
// 1 the page index, chunk 2 the link index (position in the set's link
// list), chunk 3 the request index (position in ReqFileList), ";" and the
// link number (the name of the link's section in that request file), then
// component entries. These readers turn an item into what it points at: the
// file to show, the request file and link section, the cache folder and the
// page file a saved page overrides, the link's text and URL, and, the other
// way round, an item of a page in a set window.
//
// A request index outside ReqFileList or a link index outside the link list
// raises run-time error 9 for the caller's error handler.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"
#include "pages/set_win.h"

namespace velto {

// The cache folder token of the default pages folder.
inline constexpr std::string_view kLstPagesToken = "gPAFN_DirPages";


// A list or link position written in an item: its number, raising run-time
// error 9 when it does not fit a 32-bit index.
std::int32_t LST_ItemIndex(std::string_view text);
// The file to show: field 5 of the page record (the display copy) with
// other_OUT field 1 when field 5 is set, else field 1 with other_OUT empty.
std::string LST_ItemShowFile(const std::string& item, std::string& other_OUT);
// The path of the item's request file; link_no_OUT the part of chunk 3 after
// its last ";" (empty when there is none).
std::string LST_ItemReqFile(const std::string& item, std::string& link_no_OUT);
// The number after the last `sep` in chunk n of `text`, 0 when the chunk
// holds no `sep`.
std::int32_t LST_ItemLinkSecNo(std::int32_t n, const std::string& text, const std::string& sep);
// "#" and the fragment of a link-list entry (its chunk 3); "" without one.
std::string LST_LinkFragment(const std::string& link_entry);
// From link entry `link_index`: the URL of its page (with "#" and the
// fragment when it has one), and from its link-source entry the request
// file and the link text.
void LST_ItemLinkInfo(std::int32_t link_index, const L_ListS& link_arr, const L_ListS& link_src_arr,
                      std::string& link_text_OUT, std::string& link_url_OUT,
                      std::string& from_req_file_OUT);
// The cache folder token of the item: [Main] UseCacheDir of its request
// file, or "gPAFN_DirPages" when that is empty or missing.
std::string LST_ItemCacheDir(const std::string& item);
// The page file a saved page names for the item's link: OverrdPAFN of the
// link's section is "file|number|kind"; kind_OUT is "HTML" when empty.
std::string LST_ItemPageFile(const std::string& item, std::int32_t& num_OUT, std::string& kind_OUT);
// An item of `page` in the set window (the current one when win_INOUT is
// null, which is then returned; none: false): marked colours first, then Purple, Green,
// Amber, Blue, Red, each once; the first item of the first colour holding
// the page, except that when `previous` ("colour|position") names exactly
// that item the second one is taken, or the next colour when there is no
// second. False when no colour gives an item.
bool LST_ItemsOfPage(std::int32_t page, SetWin*& win_INOUT, std::string& item_OUT,
                     std::int16_t& colour_OUT, std::int32_t& item_idx_OUT,
                     const std::string& previous);

}  // namespace velto
