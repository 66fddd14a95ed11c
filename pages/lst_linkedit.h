// A link's editable values: its text and its comment.
//
// The link text lives twice: in the set's link-source list (the entry's second
// chunk, beside the request file the link came from) and as `LnkTxts` in the
// link's section of that request file. The comment lives only in the request
// file: `Save_Comments` of the link's section, or, when the link has none of
// its own, the request-wide `Save_Comments` of [Main] (written when a page is
// saved).
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"

namespace velto {

// The item's comment: [link number] Save_Comments of its request file, else
// [Main] Save_Comments; "" when neither is set.
std::string LST_ItemComments(const std::string& item);

// Link `link_index`'s source entry becomes "<from_req_file>|<new_text>" (in
// place, no uniqueness test) and [link_no] LnkTxts of the request file
// becomes `new_text`.
void LST_SetLinkText(std::int32_t link_index, const L_ListS& link_arr, L_ListS& link_src_arr,
                     const std::string& new_text, const std::string& from_req_file,
                     const std::string& link_no);

}  // namespace velto
